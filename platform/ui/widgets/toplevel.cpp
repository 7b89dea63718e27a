/*
 * Chooses how layered windows reach the screen, turns a bitmap's alpha into a region, masks
 * windows and talks to the X11 window manager over Qt's own connection. ChooseLayeredMode relies
 * on CompositorRunning, which consults a replaceable probe before it looks at the platform. A
 * region from RegionOfAlpha can go to SetWindowRgn as a window's shape. The two task bar functions
 * act only on the xcb platform: one edits the window's state property itself, the other sends the
 * request to the root window.
 */
#include "platform/ui/widgets/toplevel.h"

#include <xcb/xcb.h>
#include <QGuiApplication>
#include <QImage>
#include <QRegion>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/graphics/graphics.h"
#include "platform/ui/widgets/controls.h"

namespace ui {

namespace {

// A function-local static is constructed at first use, so the order of static initialisation
// across files does not matter.
std::function<bool()>& Probe() {
  static std::function<bool()> probe;
  return probe;
}

// The screen number of the display name ("host:display.screen"), 0 when it names none.
int ScreenNumber() {
  const char* name = std::getenv("DISPLAY");
  if (!name) return 0;
  const char* colon = std::strrchr(name, ':');
  // Looking for the dot only after the last colon keeps the dots of a host name out: "a.b:0.1"
  // gives 1, "a.b:0" gives 0.
  const char* dot = colon ? std::strchr(colon, '.') : nullptr;
  return dot ? std::atoi(dot + 1) : 0;
}

// Null without an application or when Qt does not run on X11. The connection belongs to Qt and
// must not be closed here.
xcb_connection_t* X11Connection() {
  auto* app = qGuiApp;
  auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

// XCB_ATOM_NONE when the name is unknown and onlyIfExists.
xcb_atom_t Atom(xcb_connection_t* c, const std::string& name, bool onlyIfExists) {
  // Waits for the server's answer. xcb hands out replies that the caller must release with free,
  // hence the deleter; a failed request gives a null reply and so XCB_ATOM_NONE.
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
      xcb_intern_atom_reply(
          c, xcb_intern_atom(c, onlyIfExists ? 1 : 0, static_cast<uint16_t>(name.size()), name.c_str()),
          nullptr),
      &std::free);
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

bool X11CompositorRunning() {
  xcb_connection_t* c = X11Connection();
  if (!c) return false;
  // For screen 1 the name is _NET_WM_CM_S1. If no client has ever interned it, nobody can own the
  // selection, and the second request is spared.
  const xcb_atom_t selection = Atom(c, "_NET_WM_CM_S" + std::to_string(ScreenNumber()), true);
  if (selection == XCB_ATOM_NONE) return false;
  std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr), &std::free);
  return owner && owner->owner != XCB_NONE;
}

}  // namespace

bool CompositorRunning() {
  if (Probe()) return Probe()();
  if (QGuiApplication::platformName() == QLatin1String("xcb")) return X11CompositorRunning();
  return true;
}

void KeepOutOfTaskBar(QWidget* window) {
  if (!window || !window->isWindow() || QGuiApplication::platformName() != QLatin1String("xcb")) return;
  xcb_connection_t* c = X11Connection();
  if (!c) return;
  // winId makes the native window if there is none yet, so the property can be set before the
  // window is first shown.
  const auto id = static_cast<xcb_window_t>(window->winId());
  const xcb_atom_t state = Atom(c, "_NET_WM_STATE", false);
  std::vector<xcb_atom_t> atoms;
  // The property is replaced as a whole below, so the states already in it are read first;
  // otherwise they would be lost. The length 1024 counts 32-bit units.
  std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
      xcb_get_property_reply(c, xcb_get_property(c, 0, id, state, XCB_ATOM_ATOM, 0, 1024), nullptr),
      &std::free);
  if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
    const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    atoms.assign(data, data + xcb_get_property_value_length(reply.get()) / sizeof(xcb_atom_t));
  }
  for (const char* name : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
    const xcb_atom_t a = Atom(c, name, false);
    // Adding only what is absent keeps the list free of duplicates when this is called again for
    // the same window.
    if (std::find(atoms.begin(), atoms.end(), a) == atoms.end()) atoms.push_back(a);
  }
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                      static_cast<uint32_t>(atoms.size()), atoms.data());
  // xcb buffers requests, and without the flush the change might reach the server only after the
  // map request.
  xcb_flush(c);
}

void AskToStayOutOfTaskBar(QWidget* window) {
  if (!window || !window->isWindow() || QGuiApplication::platformName() != QLatin1String("xcb")) return;
  xcb_connection_t* c = X11Connection();
  if (!c) return;
  const auto id = static_cast<xcb_window_t>(window->winId());
  // The geometry is wanted only for its root: the message must go to the root window of the screen
  // that holds this window.
  std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
      xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr), &std::free);
  if (!geometry) return;
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = id;
  message.type = Atom(c, "_NET_WM_STATE", false);
  message.data.data32[0] = 1;  // add
  message.data.data32[1] = Atom(c, "_NET_WM_STATE_SKIP_TASKBAR", false);
  message.data.data32[2] = Atom(c, "_NET_WM_STATE_SKIP_PAGER", false);
  message.data.data32[3] = 1;  // from an application
  // The window manager listens on the root with these two event masks, so it receives the message
  // although the message names the client's window.
  xcb_send_event(c, 0, geometry->root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&message));
  xcb_flush(c);
}

TLayeredMode ChooseLayeredMode() {
  // No mode has the value -1, so the first call logs; later calls log only when the mode differs
  // from the one before.
  static int logged = -1;
  const TLayeredMode mode = CompositorRunning() ? TLayeredMode::PerPixelAlpha : TLayeredMode::Shape;
  if (static_cast<int>(mode) != logged) {
    logged = static_cast<int>(mode);
    std::fprintf(
        stderr, "%s\n",
        mode == TLayeredMode::PerPixelAlpha
            ? "Layered windows: blended with their per-pixel alpha (a compositor runs)"
            : "Layered windows: no compositor runs, so each is cut to the shape of its opaque pixels");
  }
  return mode;
}

// The former probe is kept and put back by the destructor, so probes may nest as long as they are
// destroyed in the reverse order.
ScopedCompositorProbe::ScopedCompositorProbe(std::function<bool()> probe) : previous_(std::move(Probe())) {
  Probe() = std::move(probe);
}

ScopedCompositorProbe::~ScopedCompositorProbe() { Probe() = std::move(previous_); }

TRegion RegionOfAlpha(const TBitmap& bitmap, uint8_t minAlpha) {
  return RegionOfAlpha(bitmap.Image(), minAlpha);
}

// Collects one rectangle, one pixel high, for each unbroken run in a row. With minAlpha 128, a row
// of alphas 0, 200, 200, 0, 255 gives the runs 1 to 3 and 4 to 5, right edge excluded. The rows
// are read as QRgb, so the image must hold 32-bit pixels with alpha in the top byte.
TRegion RegionOfAlpha(const QImage& image, uint8_t minAlpha) {
  std::vector<TRect> runs;
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    int x = 0;
    while (x < image.width()) {
      while (x < image.width() && qAlpha(row[x]) < minAlpha) ++x;
      const int start = x;
      while (x < image.width() && qAlpha(row[x]) >= minAlpha) ++x;
      if (x > start) runs.push_back(TRect{start, y, x, y + 1});
    }
  }
  return TRegion::FromRects(runs, TRect{0, 0, image.width(), image.height()});
}

// Null and an empty region are opposites here: null removes the mask, while an empty region hides
// the whole window. With redraw the repaint is only scheduled, not done before the return.
bool SetWindowRgn(HWND window, const TRegion* region, bool redraw) {
  TWinControl* control = FindControl(window);
  QWidget* peer = control ? control->Peer() : nullptr;
  if (!peer) return false;
  if (!region) {
    peer->clearMask();
  } else if (region->IsEmpty()) {
    // Qt takes an empty mask for none at all; a pixel outside the window leaves nothing of it to show.
    peer->setMask(QRegion(-2, -2, 1, 1));
  } else {
    peer->setMask(region->Region());
  }
  if (redraw) peer->update();
  return true;
}

}  // namespace ui
