#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "clock/ui/clockcontrol.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/pictures.h"
#include "tests/clock/core/clock_fixture.h"

namespace zentick::test {
namespace {

rtl::String Material(const char* name) { return rtl::S(std::string(ZT_SKIN_MATERIAL_DIR) + "/" + name); }

// The built-in skin's face, from the pictures and points the skin tool made, shows the time as the tool's
// own preview of 21:47 on Thursday 17 December does.
TEST_F(ClockFixture, TheBuiltInFacePaintsTheTimeAsItsDesignerDrewIt) {
  StartClockAt(At(2026, 12, 17, 21, 47, 0));
  if (!VLClock().Tick()) TickAt(At(2026, 12, 17, 21, 47, 1));  // the lit tick, as in the preview
  ASSERT_TRUE(VLClock().Tick());

  auto style = rtl::MakeOwned<TXClockStyle>(nullptr);
  style->SetClockMode(clkDigital);
  style->SetWidth(196);
  style->SetHeight(40);
  // The points as the tool lays them out (tools/skinart/art.h).
  const int points[8][2] = {{8, 4}, {35, 4}, {60, 4}, {71, 4}, {98, 4}, {133, 6}, {133, 21}, {157, 21}};
  for (const auto& p : points) {
    TXPointItem* item = style->Points()->Add();
    item->SetX(p[0]);
    item->SetY(p[1]);
  }
  for (const char* name : {"Bg.png", "Digits.png", "Tick.png", "WeekDays.png", "Days.png", "Months.png"})
    ASSERT_TRUE(style->Images()->Add()->Data()->LoadFromFile(Material(name))) << name;

  auto clock = rtl::MakeOwned<TXClock>(nullptr);
  clock->SetStyle(style.get());
  auto painted = rtl::MakeOwned<ui::TBitmap>();
  painted->SetSize(clock->Width(), clock->Height());
  clock->Perform(ui::WM_PAINT, reinterpret_cast<ui::WPARAM>(painted->Canvas()));
  if (const char* out = std::getenv("ZT_CLOCK_SNAPSHOT")) painted->SaveToFile(rtl::S(out));

  ui::TPngImage preview;
  preview.LoadFromFile(Material("preview.png"));
  auto expected = rtl::MakeOwned<ui::TBitmap>();
  expected->SetSize(preview.Width(), preview.Height());
  expected->Canvas()->Draw(0, 0, preview);
  // Inside the face's rounded corners the two agree (the preview has the window behind the corners).
  long total = 0, worst = 0, count = 0;
  for (int y = 2; y < 38; ++y)
    for (int x = 6; x < 190; ++x) {
      const ui::TColor a = painted->Canvas()->Pixel(x, y), b = expected->Canvas()->Pixel(x + 5, y + 5);
      for (int shift : {0, 8, 16}) {
        const long d =
            std::labs(static_cast<long>((a >> shift) & 0xFF) - static_cast<long>((b >> shift) & 0xFF));
        total += d;
        worst = std::max(worst, d);
        ++count;
      }
    }
  EXPECT_LT(total / static_cast<double>(count), 1.0);
  EXPECT_LE(worst, 8);
}

}  // namespace
}  // namespace zentick::test
