/*
 * Turns a hit kind into the window hit-test code and the mouse cursor that go with it.
 */
#include "framework/visual/hittypes.h"

namespace vl {

ui::LRESULT HitTypeToHitTest(TXHitType hit) {
  // Kinds 0 to 21 (xhtHelp) have the platform's own hit-test numbers, so a cast is enough; xhtRoll
  // (22) and later count as client area.
  return hit < 22 ? static_cast<ui::LRESULT>(hit) : ui::HTCLIENT;
}

ui::TCursor HitTypeCursor(TXHitType hit) {
  switch (hit) {
    case xhtCaption: return crXMove;
    case xhtSize:
    case xhtTopLeft:
    case xhtBottomRight: return ui::crSizeNWSE;
    case xhtLeft:
    case xhtRight: return ui::crSizeWE;
    case xhtTop:
    case xhtBottom: return ui::crSizeNS;
    case xhtTopRight:
    case xhtBottomLeft: return ui::crSizeNESW;
    case xhtNone:
    case xhtClient:
    case xhtMenu:
    case xhtHScroll:
    case xhtVScroll:
    case xhtBorder: return ui::crDefault;
    default: return hit <= xhtCustom ? crXPoint : ui::crDefault;
  }
}

}  // namespace vl
