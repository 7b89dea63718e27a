// The control gallery on a real X desktop: every control paints, each state looks unlike the others, and
// the screenshots stay in the test run's output folder for people to look at.
#include <gtest/gtest.h>

#include <QWidget>

#include <filesystem>
#include <string>

#include "framework/visual/grouppanels.h"
#include "platform/ui/loop.h"
#include "tests/gallery/lib/gallery.h"
#include "tests/support/fresh_process.h"
#include "tests/support/xserver.h"

namespace zt::gallery {
namespace {

using zt::test::TRgb;
using zt::test::TScreenshot;
using zt::test::XDesktop;

struct TScreenRect {
  int Left, Top, Right, Bottom;
  int CentreX() const { return (Left + Right) / 2; }
  int CentreY() const { return (Top + Bottom) / 2; }
};

TScreenRect OnScreen(const ui::TControl* c) {
  const ui::TPoint o = c->ClientOrigin();
  return {o.X, o.Y, o.X + c->Width(), o.Y + c->Height()};
}

std::string Save(const TScreenshot& shot, const std::string& name) {
  const std::filesystem::path dir = ZT_GALLERY_DIR;
  std::filesystem::create_directories(dir);
  const std::string path = (dir / (name + ".png")).string();
  shot.SavePng(path);
  return path;
}

class GalleryOnX : public ::testing::Test {
 protected:
  XDesktop x{{.Width = 1000, .Height = 880}};
  void SetUp() override {
    if (!x.Ready()) GTEST_SKIP() << x.Why();
  }
};

TEST_F(GalleryOnX, EveryControlPaintsEachOfItsStates) {
  zt::test::InFreshProcess([&] {
    TGallery g;
    g.Form()->SetLeft(20);
    g.Form()->SetTop(20);
    g.Form()->Show();
    ASSERT_TRUE(ui::RunUntil([&] { return g.Form()->Peer() && g.Form()->Peer()->isActiveWindow(); }, 10000));
    // The pointer rests outside the form for the first picture.
    x.XDoTool({"mousemove", "995", "875"});
    ui::RunUntilIdle();
    auto shot = x.Shot();
    ASSERT_TRUE(shot);
    Save(*shot, "gallery");

    // Nothing is left blank: every control puts something other than the form's colour on the screen.
    const TRgb form = shot->Mean(OnScreen(g.Form()).Left + 2, OnScreen(g.Form()).Top + 2,
                                 OnScreen(g.Form()).Left + 6, OnScreen(g.Form()).Top + 6);
    for (const TGalleryItem& item : g.Items()) {
      const TScreenRect r = OnScreen(item.Control);
      EXPECT_LT(shot->ShareNear(r.Left, r.Top, r.Right, r.Bottom, form, 2), 0.995) << item.Name;
    }
    auto face = [&](const TScreenshot& s, const std::string& name) {
      const TScreenRect r = OnScreen(g.Find(name));
      return s.At(r.Left + 4, r.CentreY());
    };
    // Buttons: the default's edge, the disabled face.
    EXPECT_FALSE(face(*shot, "button.disabled").Near(face(*shot, "button.normal"), 8));
    auto edge = [&](const TScreenshot& s, const std::string& name) {
      const TScreenRect r = OnScreen(g.Find(name));
      return s.At(r.Left + 1, r.CentreY());
    };
    EXPECT_FALSE(edge(*shot, "button.default").Near(edge(*shot, "button.normal"), 8));
    // Check boxes: the box of a checked one is marked, of an unchecked one empty.
    auto boxInk = [&](const TScreenshot& s, const std::string& name) {
      const TScreenRect r = OnScreen(g.Find(name));
      const int top = r.CentreY() - 6;
      return s.ShareNear(r.Left + 2, top + 2, r.Left + 11, top + 11, TRgb{0x33, 0x33, 0x33}, 16);
    };
    EXPECT_EQ(boxInk(*shot, "checkbox.unchecked"), 0.0);
    EXPECT_GT(boxInk(*shot, "checkbox.checked"), 0.1);
    EXPECT_GT(boxInk(*shot, "checkbox.mixed"), 0.3);
    EXPECT_EQ(boxInk(*shot, "checkbox.disabled"), 0.0);

    // Progress: the bar is filled to its position; the marquee's chunk runs.
    auto share = [&](const TScreenshot& s, const std::string& name, double from, double to, TRgb colour) {
      const TScreenRect r = OnScreen(g.Find(name));
      const int w = r.Right - r.Left;
      return s.ShareNear(r.Left + static_cast<int>(w * from), r.Top + 2, r.Left + static_cast<int>(w * to),
                         r.Bottom - 2, colour, 24);
    };
    const TRgb chunk{0x06, 0xB0, 0x25};
    EXPECT_GT(share(*shot, "progress.normal", 0.02, 0.38, chunk), 0.8);
    EXPECT_EQ(share(*shot, "progress.normal", 0.45, 0.98, chunk), 0.0);
    ui::RunUntil([&] { return false; }, 450);
    auto later = x.Shot();
    ASSERT_TRUE(later);
    const TScreenRect m = OnScreen(g.Find("progress.marquee"));
    bool moved = false;
    for (int px = m.Left; px < m.Right && !moved; ++px)
      moved = !later->At(px, m.CentreY()).Near(shot->At(px, m.CentreY()), 8);
    EXPECT_TRUE(moved) << "the marquee stands still";
    // A rolled-up group panel is its header alone.
    auto* collapsed = static_cast<const vl::TXCustomGroupPanel*>(g.Find("grouppanel.collapsed"));
    EXPECT_EQ(collapsed->Height(), collapsed->HeaderHeight());

    // The focused button shows the focus frame (and takes Enter from the default one).
    static_cast<ui::TWinControl*>(g.Find("button.focused"))->SetFocus();
    ui::RunUntil([&] { return false; }, 200);
    auto focusShot = x.Shot();
    ASSERT_TRUE(focusShot);
    Save(*focusShot, "gallery-focus");
    auto inner = [&](const TScreenshot& s, const std::string& name) {
      const TScreenRect r = OnScreen(g.Find(name));
      return s.ShareNear(r.Left + 3, r.Top + 3, r.Right - 3, r.Top + 4, TRgb{0, 0, 0}, 40);
    };
    EXPECT_GT(inner(*focusShot, "button.focused"), 0.3);
    EXPECT_EQ(inner(*shot, "button.focused"), 0.0);

    // Hot: the pointer over a button and over a check box.
    const TScreenRect hot = OnScreen(g.Find("button.hot"));
    x.XDoTool({"mousemove", std::to_string(hot.CentreX()), std::to_string(hot.CentreY())});
    ui::RunUntil([&] { return false; }, 300);
    auto hotShot = x.Shot();
    ASSERT_TRUE(hotShot);
    Save(*hotShot, "gallery-hot");
    EXPECT_FALSE(face(*hotShot, "button.hot").Near(face(*hotShot, "button.normal"), 8));
    const TScreenRect box = OnScreen(g.Find("checkbox.hot"));
    x.XDoTool({"mousemove", std::to_string(box.Left + 6), std::to_string(box.CentreY())});
    ui::RunUntil([&] { return false; }, 300);
    auto boxShot = x.Shot();
    ASSERT_TRUE(boxShot);
    EXPECT_FALSE(boxShot->At(box.Left, box.CentreY()).Near(shot->At(box.Left, box.CentreY()), 8));
    // A link underlines itself while the pointer is on it.
    const TScreenRect link = OnScreen(g.Find("link.hot"));
    x.XDoTool({"mousemove", std::to_string(link.CentreX()), std::to_string(link.CentreY())});
    ui::RunUntil([&] { return false; }, 300);
    auto linkShot = x.Shot();
    ASSERT_TRUE(linkShot);
    Save(*linkShot, "gallery-link");
    const TRgb linkBlue{0x00, 0x66, 0xCC};
    EXPECT_GT(linkShot->ShareNear(link.Left, link.Top, link.Right, link.Bottom, linkBlue, 40),
              shot->ShareNear(link.Left, link.Top, link.Right, link.Bottom, linkBlue, 40) + 0.02);

    // Pressed: the button held down.
    const TScreenRect pressed = OnScreen(g.Find("button.pressed"));
    x.XDoTool({"mousemove", std::to_string(pressed.CentreX()), std::to_string(pressed.CentreY())});
    x.XDoTool({"mousedown", "1"});
    ui::RunUntil([&] { return false; }, 300);
    auto pressedShot = x.Shot();
    x.XDoTool({"mouseup", "1"});
    ASSERT_TRUE(pressedShot);
    Save(*pressedShot, "gallery-pressed");
    EXPECT_FALSE(face(*pressedShot, "button.pressed").Near(face(*hotShot, "button.hot"), 8));
    EXPECT_FALSE(face(*pressedShot, "button.pressed").Near(face(*shot, "button.normal"), 8));
  });
}

}  // namespace
}  // namespace zt::gallery
