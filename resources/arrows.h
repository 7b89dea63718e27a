// The two small arrows of a group panel's roll button, drawn here as text: '#' is ink (black), ' ' clear.
#pragma once

namespace res {

struct ArrowArt {
  const char* name;         // the resource name the program asks for
  const char* const* rows;  // equal-length rows
  int height;
};

// "XUARROWB" (up: rolls the panel up) and "XDARROWB" (down: rolls it down again); null for another name.
const ArrowArt* FindArrowArt(const char* name);

}  // namespace res
