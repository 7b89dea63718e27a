// Top-level windows on a real X server that each test starts for itself (Xvfb, openbox, picom where blending
// is needed). The checks run in a fresh copy of the test program whose application object lives on that
// server; screenshots are compared by pixel statistics.
#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <QGuiApplication>
#include <QImage>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/loop.h"
#include "platform/ui/widgets/forms.h"
#include "tests/support/fresh_process.h"
#include "tests/support/xserver.h"

namespace ui {
namespace {

using zt::test::TRgb;
using zt::test::XDesktop;

constexpr TRgb kDesktop{0, 160, 0};

// A form that fills itself with one colour.
class TColourForm : public TForm {
 public:
  // Without a border the client area fills the window, so bounds given to SetBounds can be used
  // directly as screenshot coordinates.
  explicit TColourForm(rtl::TComponent* owner) : TForm(owner) { SetBorderStyle(bsNone); }

 protected:
  void PaintWindow(TCanvas& canvas) override {
    canvas.Brush()->SetColor(Color());
    canvas.FillRect(ClientRect());
  }
};

// A frameless form whose top 20 pixels are its caption.
class TCaptionForm : public TColourForm {
 public:
  using TColourForm::TColourForm;

 protected:
  LRESULT NonClientHitTest(TPoint screen) override {
    // The point arrives in screen coordinates and is converted first, so the caption stays the top
    // 20 rows wherever the window has been moved.
    return ScreenToClient(screen).Y < 20 ? HTCAPTION : HTCLIENT;
  }
};

rtl::Owned<TBitmap> Filled(int width, int height, QRgb straight) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(straight);
  auto b = rtl::MakeOwned<TBitmap>();
  b->SetImage(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
  return b;
}

// Waits until the screen's rectangle shows mostly the colour.
bool Shows(const XDesktop& x, int l, int t, int r, int b, TRgb colour, int tolerance = 10) {
  // RunUntil keeps the event loop going between attempts, so the form can paint while the test
  // waits. A missing screenshot counts as not yet, and the result is false if the colour has not
  // appeared within the limit of 5000.
  return RunUntil(
      [&] {
        const auto shot = x.Shot();
        return shot && shot->ShareNear(l, t, r, b, colour, tolerance) > 0.95;
      },
      5000);
}

std::string Describe(const XDesktop& x, int l, int t, int r, int b) {
  // Takes a screenshot of its own, later than the one that failed. As a streamed message it is
  // evaluated only when the check fails.
  const auto shot = x.Shot();
  if (!shot) return "no screenshot";
  const TRgb m = shot->Mean(l, t, r, b);
  return "mean colour " + std::to_string(m.R) + "," + std::to_string(m.G) + "," + std::to_string(m.B);
}

TEST(TopLevelOnX, AHalfTransparentLayeredWindowShowsTheDesktopThroughItUnderACompositor) {
  XDesktop x({.Compositor = true, .Desktop = kDesktop});
  if (!x.Ready()) GTEST_SKIP() << x.Why();
  zt::test::InFreshProcess([&] {
    auto form = rtl::MakeOwned<TForm>(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(60, 40, 10, 10);
    // The picture replaces the 10 by 10 size, so the window covers 60 to 160 across and 40 to 120
    // down. At alpha 128 red gives 255 * 128 / 255 = 128, and the desktop's green gives 160 * 127
    // / 255, about 80.
    form->UpdateLayered(*Filled(100, 80, qRgba(255, 0, 0, 128)));
    form->Show();
    EXPECT_EQ(form->LayeredMode(), TLayeredMode::PerPixelAlpha);
    // Half red over the green desktop.
    const TRgb blend{128, 80, 0};
    EXPECT_TRUE(Shows(x, 70, 50, 150, 110, blend)) << Describe(x, 70, 50, 150, 110);
    // This corner lies outside the window and must keep the plain desktop colour.
    EXPECT_TRUE(Shows(x, 0, 0, 50, 30, kDesktop));
  });
}

TEST(TopLevelOnX, WithoutACompositorALayeredWindowIsCutToTheShapeOfItsAlpha) {
  XDesktop x({.Desktop = kDesktop});
  if (!x.Ready()) GTEST_SKIP() << x.Why();
  zt::test::InFreshProcess([&] {
    // The left half opaque blue, the right half nearly transparent.
    QImage image(100, 80, QImage::Format_ARGB32);
    // Alpha 40 is below the shape threshold, so these pixels are cut away instead of being shown
    // as solid blue.
    image.fill(qRgba(0, 0, 255, 40));
    for (int y = 0; y < 80; ++y)
      for (int xx = 0; xx < 50; ++xx) image.setPixel(xx, y, qRgba(0, 0, 255, 255));
    TBitmap picture;
    picture.SetImage(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    auto form = rtl::MakeOwned<TForm>(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(60, 40, 10, 10);
    form->UpdateLayered(picture);
    form->Show();
    EXPECT_EQ(form->LayeredMode(), TLayeredMode::Shape);
    // On screen the opaque half spans 60 to 110 across and the cut half 110 to 160. Both
    // rectangles stay 2 pixels inside their half, so a border pixel cannot disturb the share.
    EXPECT_TRUE(Shows(x, 62, 42, 108, 118, TRgb{0, 0, 255})) << Describe(x, 62, 42, 108, 118);
    EXPECT_TRUE(Shows(x, 112, 42, 158, 118, kDesktop)) << Describe(x, 112, 42, 158, 118);
  });
}

TEST(TopLevelOnX, AStayOnTopWindowStaysAboveANormalWindowBroughtForward) {
  XDesktop x({.Desktop = kDesktop});
  if (!x.Ready()) GTEST_SKIP() << x.Why();
  zt::test::InFreshProcess([&] {
    auto top = rtl::MakeOwned<TColourForm>(nullptr);
    top->SetColor(clRed);
    top->SetFormStyle(fsStayOnTop);
    top->SetBounds(40, 40, 100, 100);
    auto normal = rtl::MakeOwned<TColourForm>(nullptr);
    normal->SetColor(clBlue);
    // The windows overlap from 90 to 140 in both directions; the last check samples 95 to 135
    // inside that square.
    normal->SetBounds(90, 90, 100, 100);
    top->Show();
    // An ASSERT leaves only this lambda, which is enough to end the checks in the copy.
    ASSERT_TRUE(Shows(x, 45, 45, 85, 85, TRgb{255, 0, 0}));
    normal->ShowForm();
    // Waits for a part that only the normal window covers. Without this, the overlap could be seen
    // as red simply because the second window had not appeared yet.
    ASSERT_TRUE(Shows(x, 145, 145, 185, 185, TRgb{0, 0, 255})) << Describe(x, 145, 145, 185, 185);
    // Where the two overlap the stay-on-top window is seen, even after the other was brought forward.
    EXPECT_TRUE(Shows(x, 95, 95, 135, 135, TRgb{255, 0, 0})) << Describe(x, 95, 95, 135, 135);
  });
}

// The atom names of the window's _NET_WM_STATE.
std::vector<std::string> NetWmState(QWidget* window) {
  // The interface is null when Qt does not run on X11; the list is then empty.
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  if (!c) return {};
  auto atom = [c](const char* name) {
    // The caller must release xcb replies with free, hence the deleter. The 0 for only_if_exists
    // makes the server create an unknown atom instead of returning none.
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name),
                              nullptr),
        &std::free);
    return r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
  };
  // The limit of 64 counts 32-bit units, so up to 64 states are read.
  std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
      xcb_get_property_reply(c,
                             xcb_get_property(c, 0, static_cast<xcb_window_t>(window->winId()),
                                              atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 64),
                             nullptr),
      &std::free);
  std::vector<std::string> names;
  // A window without the property gets a reply of format 0, which gives an empty list like a
  // failed request.
  if (!reply || reply->format != 32) return names;
  const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
  // The length is in bytes and an atom takes four, so 12 bytes are three states.
  const int n = xcb_get_property_value_length(reply.get()) / 4;
  for (int i = 0; i < n; ++i) {
    std::unique_ptr<xcb_get_atom_name_reply_t, decltype(&std::free)> name(
        xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atoms[i]), nullptr), &std::free);
    // The name in the reply has no terminating zero, so its length must be passed along.
    if (name)
      names.emplace_back(xcb_get_atom_name_name(name.get()), xcb_get_atom_name_name_length(name.get()));
  }
  return names;
}

TEST(TopLevelOnX, AFormOutOfTheTaskBarStaysOutOfItAfterBeingShownAgain) {
  XDesktop x({.Desktop = kDesktop});
  if (!x.Ready()) GTEST_SKIP() << x.Why();
  zt::test::InFreshProcess([&] {
    auto inside = rtl::MakeOwned<TColourForm>(nullptr);
    inside->SetBounds(20, 20, 50, 50);
    auto outside = rtl::MakeOwned<TColourForm>(nullptr);
    outside->SetShowInTaskBar(false);
    outside->SetBounds(100, 20, 50, 50);
    auto skips = [](TCustomForm& f) {
      const auto state = NetWmState(f.Peer());
      return std::find(state.begin(), state.end(), "_NET_WM_STATE_SKIP_TASKBAR") != state.end();
    };
    inside->Show();
    outside->Show();
    // The window manager is another process and sets the state some time after the show, so the
    // check is repeated until it holds.
    EXPECT_TRUE(RunUntil([&] { return skips(*outside); }, 5000));
    // An absent state cannot be waited for, so it is checked once, after the other form has
    // received its own.
    EXPECT_FALSE(skips(*inside));
    // The window manager drops the state when the window is withdrawn; the next show puts it back.
    outside->Hide();
    // Lets the hide be processed before the next show, so that the window is really withdrawn in
    // between.
    RunUntilIdle();
    outside->Show();
    EXPECT_TRUE(RunUntil([&] { return skips(*outside); }, 5000));
  });
}

TEST(TopLevelOnX, DraggingTheCaptionAreaMovesTheWindow) {
  XDesktop x({.Desktop = kDesktop});
  if (!x.Ready()) GTEST_SKIP() << x.Why();
  zt::test::InFreshProcess([&] {
    auto form = rtl::MakeOwned<TCaptionForm>(nullptr);
    form->SetColor(clRed);
    form->SetBounds(40, 40, 100, 80);
    form->ShowForm();
    ASSERT_TRUE(Shows(x, 45, 45, 135, 115, TRgb{255, 0, 0}));
    // The window manager takes the drag over when the program asks it to.
    ASSERT_TRUE(x.DragLeft(60, 50, 80, 80));
    // The result is not used: the comparisons below report the actual position if the wait runs
    // out.
    RunUntil([&] { return form->Left() == 120 && form->Top() == 120; }, 10000);
    EXPECT_EQ(form->Left(), 120);
    EXPECT_EQ(form->Top(), 120);
    EXPECT_TRUE(Shows(x, 125, 125, 215, 195, TRgb{255, 0, 0})) << Describe(x, 125, 125, 215, 195);
    // The old place is sampled only up to 115, because the moved window starts at 120.
    EXPECT_TRUE(Shows(x, 45, 45, 115, 115, kDesktop)) << Describe(x, 45, 45, 115, 115);
  });
}

}  // namespace
}  // namespace ui
