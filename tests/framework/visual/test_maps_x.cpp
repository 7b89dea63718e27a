// A hit map on a real X desktop: dragging the map where its base area is a caption moves the map's window.
#include <gtest/gtest.h>

#include <string>

#include "framework/visual/maps.h"
#include "platform/ui/loop.h"
#include "platform/ui/widgets/forms.h"
#include "tests/framework/visual/picture_items.h"
#include "tests/support/fresh_process.h"
#include "tests/support/xserver.h"

namespace vl {
namespace {

using zt::test::TRgb;
using zt::test::XDesktop;

// Runs the message loop until over 95 percent of the rectangle lies within 12 of the colour, or
// gives up after 5000. A failed screenshot counts as not there yet, so the next round tries again.
bool Shows(const XDesktop& x, int l, int t, int r, int b, TRgb colour) {
  return ui::RunUntil(
      [&] {
        const auto shot = x.Shot();
        return shot && shot->ShareNear(l, t, r, b, colour, 12) > 0.95;
      },
      5000);
}

TEST(HitMapOnX, DraggingTheCaptionAreaOfAMapMovesItsWindow) {
  XDesktop x({.Desktop = TRgb{0, 160, 0}});
  if (!x.Ready()) GTEST_SKIP() << x.Why();
  zt::test::InFreshProcess([&] {
    // Declared before the form, so it is destroyed after the form and the map that points to it.
    auto data = rtl::MakeOwned<TXMapDataObject>();
    data->Areas()->Add()->SetHit(xhtCaption);
    TXHitAreaItem* button = data->Areas()->Add();
    button->SetHit(xhtCustom);
    button->SetAreaRect({80, 0, 100, 20});
    test::AddColourPicture(*data->Images(), u"Off_map", ui::clRed, 100, 60);
    auto form = rtl::MakeOwned<ui::TForm>(nullptr);
    form->SetBorderStyle(ui::bsNone);
    form->SetBounds(40, 40, 100, 60);
    auto* map = rtl::New<TXMap>(form.get());
    map->SetParent(form.get());
    map->SetBounds(0, 0, 100, 60);
    map->SetMoveParentForm(true);
    map->SetMapData(data.get());
    form->ShowForm();
    ASSERT_TRUE(Shows(x, 45, 45, 135, 95, TRgb{255, 0, 0}));

    // The press at (70, 70) on the desktop is (30, 30) in the map, outside the button's area, so
    // the caption area takes it. The window then goes from (40, 40) by (80, 60) to (120, 100).
    ASSERT_TRUE(x.DragLeft(70, 70, 80, 60));
    // The outcome is ignored here because the two checks below report the position reached if the
    // wait runs out.
    ui::RunUntil([&] { return form->Left() == 120 && form->Top() == 100; }, 10000);
    EXPECT_EQ(form->Left(), 120);
    EXPECT_EQ(form->Top(), 100);
    EXPECT_TRUE(Shows(x, 125, 105, 215, 155, TRgb{255, 0, 0}));
    EXPECT_FALSE(data->Areas()->GetItem(0)->HasState(xsnOn)) << "a drag is no click";
    map->SetMapData(nullptr);
  });
}

}  // namespace
}  // namespace vl
