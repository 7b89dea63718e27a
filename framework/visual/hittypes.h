/*
 * Numbers the hit kinds in a fixed order, because values 0 to 21 are cast unchanged to window
 * hit-test codes.
 */
#pragma once

#include "platform/rtl/enums.h"

namespace vl {
RTL_ENUM(TXHitType, uint8_t, xhtNone, xhtClient, xhtCaption, xhtSysMenu, xhtSize, xhtMenu, xhtHScroll,
         xhtVScroll, xhtMin, xhtMax, xhtLeft, xhtRight, xhtTop, xhtTopLeft, xhtTopRight, xhtBottom,
         xhtBottomLeft, xhtBottomRight, xhtBorder, xhtObject, xhtClose, xhtHelp, xhtRoll, xhtTray, xhtExe,
         xhtMail, xhtWeb, xhtDownload, xhtCgiDownload, xhtKeyDownload, xhtCustom)
}  // namespace vl
