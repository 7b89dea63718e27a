// The kinds of hit: what a click on an area, a sprite, a catalogue action or a gear command means, the window
// hit-test code a control answers for it, and the cursor a hit item shows.
#pragma once

#include <cstdint>

#include "platform/rtl/enums.h"
#include "platform/ui/types.h"

namespace vl {

// The first 22 members have the numbers of the window hit-test codes.
RTL_ENUM(TXHitType, uint8_t, xhtNone, xhtClient, xhtCaption, xhtSysMenu, xhtSize, xhtMenu, xhtHScroll,
         xhtVScroll, xhtMin, xhtMax, xhtLeft, xhtRight, xhtTop, xhtTopLeft, xhtTopRight, xhtBottom,
         xhtBottomLeft, xhtBottomRight, xhtBorder, xhtObject, xhtClose, xhtHelp, xhtRoll, xhtTray, xhtExe,
         xhtMail, xhtWeb, xhtDownload, xhtCgiDownload, xhtKeyDownload, xhtCustom)

// The program's own screen cursors, registered at start-up.
constexpr ui::TCursor crXMove = 4;   // "XCRHMOVE"
constexpr ui::TCursor crXPoint = 5;  // "XCRHPOINT"
constexpr ui::TCursor crXPick = 6;   // "XCRPICK"

// The window hit-test code of a hit kind: its ordinal below 22, else HTCLIENT.
ui::LRESULT HitTypeToHitTest(TXHitType hit);
// The cursor that a hit item of this kind shows.
ui::TCursor HitTypeCursor(TXHitType hit);

}  // namespace vl
