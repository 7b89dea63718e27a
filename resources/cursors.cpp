/*
 * Keeps the cursor pictures as rows of characters, with a table that gives each its name, hot spot
 * and height, and looks them up by exact name. Heights are counted from the arrays, but the hot
 * spots are written by hand as zero-based column and row, so redrawing a picture means checking
 * its pair.
 */
#include "resources/cursors.h"

#include <cstring>

namespace res {

namespace {

// clang-format off
const char* const kMove[] = {
    "          #          ",
    "         #.#         ",
    "        #...#        ",
    "       #.....#       ",
    "      ####.####      ",
    "         #.#         ",
    "    #    #.#    #    ",
    "   ##    #.#    ##   ",
    "  #.######.######.#  ",
    " #.................# ",
    "#...................#",
    " #.................# ",
    "  #.######.######.#  ",
    "   ##    #.#    ##   ",
    "    #    #.#    #    ",
    "         #.#         ",
    "      ####.####      ",
    "       #.....#       ",
    "        #...#        ",
    "         #.#         ",
    "          #          ",
};

// Hot spot 5, 0: the left of the two outline cells at the fingertip, in the top row.
const char* const kPoint[] = {
    "     ##             ",
    "    #..#            ",
    "    #..#            ",
    "    #..#            ",
    "    #..#            ",
    "    #..###          ",
    "    #..#..###       ",
    "    #..#..#..##     ",
    "    #..#..#..#.#    ",
    "### #..#..#..#..#   ",
    "#..##..........#    ",
    "#...#..........#    ",
    " #..#..........#    ",
    "  #............#    ",
    "  #...........#     ",
    "   #..........#     ",
    "   #.........#      ",
    "    #........#      ",
    "    #........#      ",
    "    ##########      ",
};

// Hot spot 8, 8: the single cell in the middle of the 17 by 17 cross, parted from the arms by
// three blanks each way.
const char* const kPick[] = {
    "        #        ",
    "        #        ",
    "        #        ",
    "        #        ",
    "        #        ",
    "                 ",
    "                 ",
    "                 ",
    "#####   #   #####",
    "                 ",
    "                 ",
    "                 ",
    "        #        ",
    "        #        ",
    "        #        ",
    "        #        ",
    "        #        ",
};
// clang-format on

const CursorArt kCursors[] = {
    {"XCRHMOVE", 10, 10, kMove, static_cast<int>(sizeof(kMove) / sizeof(kMove[0]))},
    {"XCRHPOINT", 5, 0, kPoint, static_cast<int>(sizeof(kPoint) / sizeof(kPoint[0]))},
    {"XCRPICK", 8, 8, kPick, static_cast<int>(sizeof(kPick) / sizeof(kPick[0]))},
};

}  // namespace

// The result points into a static table, so it stays valid and is not the caller's to free.
const CursorArt* FindCursorArt(const char* name) {
  for (const CursorArt& c : kCursors)
    if (std::strcmp(c.name, name) == 0) return &c;
  return nullptr;
}

}  // namespace res
