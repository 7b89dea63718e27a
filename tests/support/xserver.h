// A real X desktop of the test's own: Xvfb on the first free display from :81 to :89, with openbox as window
// manager and picom as compositor where the test asks for them, a plain desktop colour, screenshots taken
// from the root window (what is shown, composited included) and pointer input through xdotool.
//
// Checks that need windows on it run in a fresh copy of the test program (InFreshProcess), whose application
// object is then made on this display: the test makes an XDesktop, skips when it is not Ready, and runs its
// checks in the copy. In the copy the XDesktop takes the display that the first one left in the environment
// instead of starting anything.
//
// Why screenshots come from the root window: `xwd -root` reads every window by its own visual and pastes the
// pieces together when windows of several depths are shown, so a 32-bit window comes out with its stored
// (premultiplied) pixels as if opaque, whatever the compositor shows. GetImage of the root window gives the
// screen as composited.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace zt::test {

struct TRgb {
  int R = 0, G = 0, B = 0;
  bool Near(TRgb other, int tolerance) const;
};

// The screen's pixels at one moment.
class TScreenshot {
 public:
  TScreenshot(int width, int height, std::vector<uint32_t> pixels);
  int Width() const { return width_; }
  int Height() const { return height_; }
  TRgb At(int x, int y) const;
  // The mean colour of the rectangle (right and bottom excluded), clipped to the screen.
  TRgb Mean(int left, int top, int right, int bottom) const;
  // The share (0 to 1) of the rectangle's pixels within tolerance of the colour.
  double ShareNear(int left, int top, int right, int bottom, TRgb colour, int tolerance) const;
  // Writes a PNG for a person to look at (through imagemagick); false when that is not possible.
  bool SavePng(const std::string& path) const;

 private:
  int width_, height_;
  std::vector<uint32_t> pixels_;  // 0x00RRGGBB
};

struct TXDesktopOptions {
  int Width = 320, Height = 240;
  bool WindowManager = true;
  bool Compositor = false;
  TRgb Desktop{0, 160, 0};
};

class XDesktop {
 public:
  explicit XDesktop(const TXDesktopOptions& options = {});
  ~XDesktop();
  XDesktop(const XDesktop&) = delete;
  XDesktop& operator=(const XDesktop&) = delete;

  // Whether the server (and what was asked of it) runs; when not, Why says why, for GTEST_SKIP.
  bool Ready() const { return ready_; }
  const std::string& Why() const { return why_; }
  const std::string& Display() const { return display_; }

  std::optional<TScreenshot> Shot() const;
  // Runs xdotool with the arguments on this display and waits for it while the message loop runs; its exit
  // code, or -1 when it could not run.
  int XDoTool(const std::vector<std::string>& args) const;
  // Presses the left button at (x, y), moves the pointer by (dx, dy) in 20 steps, as a hand would, while the
  // program runs, and lets go. False when xdotool failed at any step.
  bool DragLeft(int x, int y, int dx, int dy) const;
  // The top-left corner of a window's frame (the window manager's frame when it has one) in root coordinates.
  std::optional<std::pair<int, int>> FrameOrigin(uint32_t window) const;

 private:
  bool StartServer(const TXDesktopOptions& options);
  bool StartWindowManager();
  bool StartCompositor();
  bool SetDesktopColour(TRgb colour, int width, int height);
  bool Connect();
  // Starts a program on this display, quiet; keep (when not -1) becomes its descriptor 3.
  pid_t Spawn(const std::vector<std::string>& argv, int keep = -1) const;

  bool child_ = false;  // the copy of the test program: uses the server, owns nothing
  bool ready_ = false;
  std::string why_;
  std::string display_;
  pid_t server_ = 0, windowManager_ = 0, compositor_ = 0;
  xcb_connection_t* connection_ = nullptr;
  std::vector<std::pair<std::string, std::optional<std::string>>> savedEnv_;
};

}  // namespace zt::test
