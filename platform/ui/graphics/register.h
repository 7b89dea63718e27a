#pragma once

namespace ui {
// Registers the graphics classes (fonts, pens, brushes, bitmaps, pictures) and the picture file kinds.
void RegisterGraphicsClasses();
}  // namespace ui
