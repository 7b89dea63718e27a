// The program's standard pictures, drawn by code from a few shapes: the four message pictures (information,
// question, error, warning) and the program icon (a clock face). Each is drawn on a 64-unit square and can be
// rendered at any size; edges are anti-aliased from the shapes' distance fields.
#pragma once

#include <cstdint>
#include <vector>

namespace res {

// "Info", "Question", "Error", "Warning" and "MainIcon".
bool HasStandardImage(const char* name);
// Straight (not premultiplied) R, G, B, A bytes, size by size pixels, rows top first; empty for an unknown
// name or a size outside 1 to 256.
std::vector<uint8_t> RenderStandardImage(const char* name, int size);

}  // namespace res
