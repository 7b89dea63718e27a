// What top-level windows need of the desktop beyond Qt's own: window regions, and how a window with per-pixel
// alpha (a layered window) reaches the screen. Blending needs a 32-bit visual and a compositor; without a
// compositor the X server shows a 32-bit window's pixels as they are, so the window is cut to the shape of
// its opaque pixels instead. The choice is made when a layered window is made, and written to standard error
// once each time it changes (so once, as a rule).
#pragma once

#include <cstdint>
#include <functional>

#include "platform/ui/graphics/region.h"
#include "platform/ui/types.h"

class QImage;
class QWidget;

namespace ui {

class TBitmap;

enum class TLayeredMode {
  PerPixelAlpha,  // the window is blended over what lies below it
  Shape,          // the window is opaque, cut to the pixels whose alpha reaches kShapeAlphaThreshold
};

// The alpha from which a pixel belongs to the window's shape when there is no blending.
constexpr uint8_t kShapeAlphaThreshold = 128;

// Whether a compositing manager runs on the display: on X11 the owner of the _NET_WM_CM_S<n> selection; other
// platforms blend by themselves.
bool CompositorRunning();
// The mode a layered window made now gets; logs the choice when it differs from the last one.
TLayeredMode ChooseLayeredMode();

// Puts a probe in place of CompositorRunning until destroyed (tests take both branches on any platform).
class ScopedCompositorProbe {
 public:
  explicit ScopedCompositorProbe(std::function<bool()> probe);
  ~ScopedCompositorProbe();
  ScopedCompositorProbe(const ScopedCompositorProbe&) = delete;
  ScopedCompositorProbe& operator=(const ScopedCompositorProbe&) = delete;

 private:
  std::function<bool()> previous_;
};

// Asks the desktop to leave the top-level window out of its task bar and pager, as Windows leaves out a form
// that the main form owns. Called as the window is about to be mapped: the window manager drops the state
// whenever the window is withdrawn. Nothing outside X11.
void KeepOutOfTaskBar(QWidget* window);
// The same asked of the window manager once the window is mapped (its map request sent): a withdrawal it
// handles late would otherwise drop the state set before the map.
void AskToStayOutOfTaskBar(QWidget* window);

// The pixels of a 32-bit bitmap whose alpha is at least minAlpha, as a region in bitmap coordinates.
TRegion RegionOfAlpha(const TBitmap& bitmap, uint8_t minAlpha);
TRegion RegionOfAlpha(const QImage& image, uint8_t minAlpha);

// The window shows, and takes the mouse, only inside the region (window coordinates); null gives it back all
// of its area. False for a handle that is not a windowed control's.
bool SetWindowRgn(HWND window, const TRegion* region, bool redraw);

}  // namespace ui
