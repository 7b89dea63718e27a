/*
 * Holds the two arrow pictures as rows of characters and finds one by an exact, case-sensitive
 * name. Heights are counted from the arrays, so adding a row needs no other edit, while the equal
 * width of the rows has to be kept by hand.
 */
#include "resources/arrows.h"

#include <cstring>

namespace res {

namespace {

// clang-format off
const char* const kUp[] = {
    "    #    ",
    "   ###   ",
    "  #####  ",
    " ### ### ",
    "###   ###",
    "         ",
    "    #    ",
    "   ###   ",
    "  #####  ",
    " ### ### ",
    "###   ###",
};

const char* const kDown[] = {
    "###   ###",
    " ### ### ",
    "  #####  ",
    "   ###   ",
    "    #    ",
    "         ",
    "###   ###",
    " ### ### ",
    "  #####  ",
    "   ###   ",
    "    #    ",
};
// clang-format on

const ArrowArt kArrows[] = {
    {"XUARROWB", kUp, static_cast<int>(sizeof(kUp) / sizeof(kUp[0]))},
    {"XDARROWB", kDown, static_cast<int>(sizeof(kDown) / sizeof(kDown[0]))},
};

}  // namespace

const ArrowArt* FindArrowArt(const char* name) {
  for (const ArrowArt& a : kArrows)
    if (std::strcmp(a.name, name) == 0) return &a;
  return nullptr;
}

}  // namespace res
