// The non-client area of a windowed control: what WM_NCCALCSIZE leaves of the window is the client area,
// where children are placed and WM_PAINT paints; the rest (borders, scroll bars, a skin's frame) is painted
// by WM_NCPAINT. The peer is the whole window, so client coordinates are window coordinates less the
// client area's offset.
#include <QWidget>

#include <algorithm>

#include "platform/ui/widgets/controls.h"

namespace ui {

bool TWinControl::UpdateClientArea() {
  const int w = Width(), h = Height();
  TRect r = Rect(0, 0, w, h);
  Perform(WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&r));
  // A frame larger than the window leaves an empty client area, never one outside the window.
  r.Left = std::clamp(r.Left, 0, w);
  r.Top = std::clamp(r.Top, 0, h);
  r.Right = std::clamp(r.Right, r.Left, w);
  r.Bottom = std::clamp(r.Bottom, r.Top, h);
  if (r == clientArea_) return false;
  const bool moved = r.TopLeft() != clientArea_.TopLeft();
  clientArea_ = r;
  if (moved) {
    for (TControl* c : controls_)
      if (auto* child = dynamic_cast<TWinControl*>(c)) child->UpdatePeerGeometry();
  }
  if (QWidget* w = Peer()) w->update();
  return true;
}

void TWinControl::FrameChanged() {
  UpdateClientArea();
  Realign();
}

}  // namespace ui
