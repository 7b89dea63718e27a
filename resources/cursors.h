// The program's own cursors, drawn here as text: '#' is the outline (black), '.' the fill (white), ' ' clear.
#pragma once

namespace res {

struct CursorArt {
  const char* name;         // the resource name the program asks for
  int hotX, hotY;           // the hot spot
  const char* const* rows;  // equal-length rows
  int height;
};

// "XCRHMOVE" (moving a window by its skin), "XCRHPOINT" (a link or button), "XCRPICK" (picking a point).
const CursorArt* FindCursorArt(const char* name);

}  // namespace res
