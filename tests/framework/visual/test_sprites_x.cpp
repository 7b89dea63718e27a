// A sprite on a real X desktop with a compositor: blended over the desktop, and following its form while the
// user drags the form.
#include <gtest/gtest.h>

#include <QImage>

#include <string>

#include "framework/visual/sprites.h"
#include "platform/ui/loop.h"
#include "tests/support/fresh_process.h"
#include "tests/support/xserver.h"

namespace vl {
namespace {

using zt::test::TRgb;
using zt::test::XDesktop;

// A form whose top 20 pixels are its caption, filled with red.
class TClockForm : public TXCustomForm {
 public:
  explicit TClockForm(rtl::TComponent* owner) : TXCustomForm(owner) {
    SetBorderStyle(ui::bsNone);
    SetColor(ui::clRed);
  }

 protected:
  ui::LRESULT NonClientHitTest(ui::TPoint screen) override {
    return ScreenToClient(screen).Y < 20 ? ui::HTCAPTION : ui::HTCLIENT;
  }
};

bool Shows(const XDesktop& x, int l, int t, int r, int b, TRgb colour) {
  return ui::RunUntil(
      [&] {
        const auto shot = x.Shot();
        return shot && shot->ShareNear(l, t, r, b, colour, 12) > 0.95;
      },
      5000);
}

std::string Mean(const XDesktop& x, int l, int t, int r, int b) {
  const auto shot = x.Shot();
  if (!shot) return "no screenshot";
  const TRgb m = shot->Mean(l, t, r, b);
  return "mean colour " + std::to_string(m.R) + "," + std::to_string(m.G) + "," + std::to_string(m.B);
}

TEST(SpritesOnX, AHalfTransparentSpriteBlendsOverTheDesktopAndFollowsItsDraggedForm) {
  XDesktop x({.Compositor = true, .Desktop = TRgb{0, 160, 0}});
  if (!x.Ready()) GTEST_SKIP() << x.Why();
  zt::test::InFreshProcess([&] {
    auto clock = rtl::MakeOwned<TClockForm>(nullptr);
    clock->SetBounds(40, 120, 100, 60);
    clock->ShowForm();
    ASSERT_TRUE(Shows(x, 45, 125, 135, 175, TRgb{255, 0, 0}));

    // One frame of half-transparent blue, 40 x 30, 10 right of the form and 50 above it.
    auto box = rtl::MakeOwned<TXImagesBox>(nullptr);
    QImage image(40, 30, QImage::Format_ARGB32);
    image.fill(qRgba(0, 0, 255, 128));
    auto png = rtl::MakeOwned<ui::TPngImage>();
    png->SetFromImage(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    ASSERT_TRUE(box->Images()->Add()->Data()->LoadFrom(png.get()));
    auto sprites = rtl::MakeOwned<TXSpriteCollection>(nullptr);
    TXSpriteItem* sprite = sprites->Add();
    auto* movement = dynamic_cast<TXLinearSpriteMovement*>(sprite->Movement());
    ASSERT_NE(movement, nullptr);
    movement->SetPosType(xpoCtrlLeftTop);
    movement->SetPosX(10);
    movement->SetPosY(-50);
    sprite->SetImages(box.get());
    sprite->StartMovement(clock.get());
    sprite->Show();
    const TRgb blend{0, 80, 128};
    EXPECT_TRUE(Shows(x, 52, 72, 88, 98, blend)) << Mean(x, 52, 72, 88, 98);

    // The user drags the form by 60 pixels right and 40 down; the sprite keeps its place next to it.
    ASSERT_TRUE(x.DragLeft(60, 130, 60, 40));
    ui::RunUntil([&] { return clock->Left() == 100 && clock->Top() == 160; }, 10000);
    EXPECT_EQ(clock->Left(), 100);
    EXPECT_EQ(clock->Top(), 160);
    EXPECT_EQ(sprite->Window()->Left(), 110);
    EXPECT_EQ(sprite->Window()->Top(), 110);
    EXPECT_TRUE(Shows(x, 112, 112, 148, 138, blend)) << Mean(x, 112, 112, 148, 138);
  });
}

}  // namespace
}  // namespace vl
