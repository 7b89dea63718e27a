/*
 * Tests how the clock control turns a time into pixels, and how its size and mode follow the style
 * it is given. Digital styles are built from strips in which each cell has its own colour, so
 * reading one pixel of the painted bitmap tells which cell was copied to a point. Painting goes
 * through WM_PAINT with the bitmap's canvas as the parameter, so no window is needed. The
 * fixture's clock must be started at a known time before a control is painted.
 */
#include "clock/ui/clockcontrol.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/ui/graphics/graphics.h"
#include "tests/clock/core/clock_fixture.h"

namespace zentick::test {
namespace {

using ui::TColor;

// A colour that names a cell: strip s, cell c.
TColor CellColour(int strip, int cell) {
  // Strip 2, cell 1 gives 0x780709: 40 + 2 * 40 = 0x78, 1 * 7 = 0x07 and a fixed 0x09. The values
  // stay within their bytes for strips up to 5 and cells up to 30 (240 and 210); a sixth strip
  // would overflow the top byte.
  return static_cast<TColor>(0x010000 * (40 + strip * 40) + 0x000100 * (cell * 7) + 9);
}
// Its low byte is not 9, so the face can never be mistaken for a cell.
constexpr TColor kFaceColour = 0x203040;

// Adds one strip of equal cells side by side; a negative strip number paints the plain face
// instead. The width should be a multiple of the cell count, since the division drops any
// remainder and would leave a bare edge.
void AddPicture(vl::TXImageCollection* images, int width, int height, int cells, int strip) {
  auto bmp = rtl::MakeOwned<ui::TBitmap>();
  bmp->SetSize(width, height);
  ui::TCanvas* c = bmp->Canvas();
  const int cellW = width / cells;
  for (int i = 0; i < cells; ++i) {
    c->Brush()->SetColor(strip < 0 ? kFaceColour : CellColour(strip, i));
    c->FillRect(ui::Rect(i * cellW, 0, (i + 1) * cellW, height));
  }
  ASSERT_TRUE(images->Add()->Data()->LoadFrom(bmp.get()));
}

// A digital style of 100 x 40 whose strips have cells of 5 x 6 in distinct colours; the points are spread
// out so that no two cells overlap.
void MakeStyle(TXClockStyle& style, int points = 8, int images = 6) {
  style.SetClockMode(clkDigital);
  style.SetWidth(100);
  style.SetHeight(40);
  for (int i = 0; i < points; ++i) {
    TXPointItem* p = style.Points()->Add();
    // Eight points start at 2, 14 and so on up to 86; with 5 pixel cells the last ends at 91,
    // inside the width of 100.
    p->SetX(2 + i * 12);
    p->SetY(10);
  }
  // Cell counts in the order of the style's images: face, digits, tick, weekdays, days, months.
  // The index also serves as the strip number in the colours, so the tests can pass the image
  // constants straight to CellAt.
  const int cells[] = {1, 10, 2, 7, 31, 12};
  for (int i = 0; i < images; ++i)
    AddPicture(style.Images(), i == 0 ? 100 : cells[i] * 5, i == 0 ? 40 : 6, cells[i], i == 0 ? -1 : i);
}

// Adds painting and cell recognition to the clock fixture.
class ClockControlTest : public ClockFixture {
 protected:
  // Paints the control as its window would, into a bitmap of its size.
  rtl::Owned<ui::TBitmap> Painted(TXClock& clock) {
    auto bmp = rtl::MakeOwned<ui::TBitmap>();
    bmp->SetSize(clock.Width(), clock.Height());
    clock.Perform(ui::WM_PAINT, reinterpret_cast<ui::WPARAM>(bmp->Canvas()));
    return bmp;
  }
  // The cell of strip `strip` found at point p of the style (centre of a 5 x 6 cell); -1 when none.
  static int CellAt(ui::TBitmap& bmp, int strip, int x, int y) {
    const TColor c = bmp.Canvas()->Pixel(x + 2, y + 3);
    // 31 covers the longest strip, the days. The face or any other colour matches nothing and
    // gives -1.
    for (int cell = 0; cell < 31; ++cell)
      if (c == CellColour(strip, cell)) return cell;
    return -1;
  }
};

TEST(DigitalFace, TheCellsForATimeFollowThe24HourSwitch) {
  // clang-format off
  const struct { int hour, minute; bool iso24; int tens, ones; } cases[] = {
    {9, 5, false, 0, 9}, {21, 5, false, 0, 9}, {21, 5, true, 2, 1}, {0, 30, false, 1, 2}, {0, 30, true, 0, 0},
    {12, 0, false, 1, 2}, {23, 59, true, 2, 3},
  };
  // clang-format on
  for (const auto& c : cases) {
    // Hour 0 and hour 12 both show as 12, and 21 becomes 9. The 12-hour display keeps its leading
    // zero, so 21:05 shows the cells 0 and 9.
    const int hour12 = c.hour % 12 == 0 ? 12 : c.hour % 12;
    const auto cells = DigitalFaceCells(4, 17, 12, c.hour, hour12, c.minute, c.iso24, true);
    const std::string at = std::to_string(c.hour) + ":" + std::to_string(c.minute);
    EXPECT_EQ(cells[3], (TXFaceCell{diDigits, c.tens, dpHourTens})) << at;
    EXPECT_EQ(cells[4], (TXFaceCell{diDigits, c.ones, dpHourOnes})) << at;
    EXPECT_EQ(cells[5], (TXFaceCell{diDigits, c.minute / 10, dpMinuteTens})) << at;
    EXPECT_EQ(cells[6], (TXFaceCell{diDigits, c.minute % 10, dpMinuteOnes})) << at;
  }
  // Weekday, day and month count from 1 and their cells from 0, so the 31st is cell 30 and January
  // is cell 0.
  const auto cells = DigitalFaceCells(1, 31, 1, 0, 12, 0, true, false);
  EXPECT_EQ(cells[0], (TXFaceCell{diWeekDays, 0, dpWeekDay})) << "Monday is cell 0";
  EXPECT_EQ(cells[1], (TXFaceCell{diDays, 30, dpDay}));
  EXPECT_EQ(cells[2], (TXFaceCell{diMonths, 0, dpMonth}));
  EXPECT_EQ(cells[7], (TXFaceCell{diTick, 1, dpTick})) << "the dark tick while the flag is clear";
}

TEST(DigitalFace, TextLinesAlwaysShow24Hours) {
  // The last argument adds the seconds; without it they are left out even when given.
  EXPECT_EQ(ClockTimeText(7, 3, 9, true), u"07:03:09");
  EXPECT_EQ(ClockTimeText(21, 5, 0, false), u"21:05");
  EXPECT_EQ(ClockDateText(4, 3, 2025), u"04.03.2025");
}

TEST_F(ClockControlTest, ADigitalFaceCopiesEachCellToItsPointOverTheBackground) {
  StartClockAt(At(2025, 3, 4, 21, 5, 30));  // a Tuesday
  auto style = rtl::MakeOwned<TXClockStyle>(nullptr);
  MakeStyle(*style);
  auto clock = rtl::MakeOwned<TXClock>(nullptr);
  clock->SetISO24Time(false);
  clock->SetStyle(style.get());
  EXPECT_EQ(clock->Mode(), clkDigital);
  EXPECT_EQ(clock->Width(), 100);
  EXPECT_EQ(clock->Height(), 40);

  auto bmp = Painted(*clock);
  // Captures the bitmap variable by reference, so after the repaint below it reads the new
  // picture.
  auto at = [&](int point, int strip) { return CellAt(*bmp, strip, 2 + point * 12, 10); };
  EXPECT_EQ(at(dpHourTens, diDigits), 0);
  EXPECT_EQ(at(dpHourOnes, diDigits), 9);
  EXPECT_EQ(at(dpMinuteTens, diDigits), 0);
  EXPECT_EQ(at(dpMinuteOnes, diDigits), 5);
  // Tuesday, the 4th and March are the cells 1, 3 and 2, each one less than its number.
  EXPECT_EQ(at(dpWeekDay, diWeekDays), 1);
  EXPECT_EQ(at(dpDay, diDays), 3);
  EXPECT_EQ(at(dpMonth, diMonths), 2);
  const int tick = at(dpTick, diTick);
  // The flag's state at the start is not assumed: cell 0 is the lit tick, cell 1 the dark one.
  EXPECT_EQ(tick, VLClock().Tick() ? 0 : 1);
  // The cells occupy rows 10 to 15, so this pixel shows the background picture.
  EXPECT_EQ(bmp->Canvas()->Pixel(50, 35), kFaceColour);

  // 24 hours, and the next tick flips the tick cell.
  clock->SetISO24Time(true);
  TickAt(At(2025, 3, 4, 21, 5, 31));
  bmp = Painted(*clock);
  EXPECT_EQ(at(dpHourTens, diDigits), 2);
  EXPECT_EQ(at(dpHourOnes, diDigits), 1);
  EXPECT_EQ(at(dpTick, diTick), 1 - tick);
}

TEST_F(ClockControlTest, AStyleShortOfPointsOrImagesDrawsTheMissingOnesFromTheFirst) {
  StartClockAt(At(2025, 3, 4, 9, 5));
  auto style = rtl::MakeOwned<TXClockStyle>(nullptr);
  MakeStyle(*style, 1, 2);  // one point, the face and the digits
  auto clock = rtl::MakeOwned<TXClock>(nullptr);
  clock->SetStyle(style.get());
  auto bmp = Painted(*clock);
  // Everything lands on point 0 and takes its cells from image 0 (the face) but the digits; the tick,
  // drawn last, is cut from the face, which covers the point with the face colour.
  EXPECT_EQ(bmp->Canvas()->Pixel(2 + 2, 10 + 3), kFaceColour);
  // Falling back to the first point must not add the missing ones to the style.
  EXPECT_EQ(style->Points()->Count(), 1);
}

TEST_F(ClockControlTest, TextModeFillsWithTheBackgroundAndWritesTimeAndDateLines) {
  StartClockAt(At(2025, 3, 4, 7, 3, 9));
  auto clock = rtl::MakeOwned<TXClock>(nullptr);
  clock->SetBounds(0, 0, 160, 80);
  clock->Font()->SetHeight(-24);
  clock->Font()->SetColor(ui::clNavy);
  clock->SetBgColor(ui::clYellow);
  // Counts the pixels in rows from up to, but not including, to that differ from the background.
  // The checks only ask for more than 50, so they do not depend on the exact shapes of the font.
  auto inkRows = [&](ui::TBitmap& bmp, int from, int to) {
    int ink = 0;
    for (int y = from; y < to; ++y)
      for (int x = 0; x < bmp.Width(); ++x) ink += bmp.Canvas()->Pixel(x, y) != ui::clYellow;
    return ink;
  };
  auto bmp = Painted(*clock);
  EXPECT_EQ(bmp->Canvas()->Pixel(2, 2), ui::clYellow);
  EXPECT_GT(inkRows(*bmp, 0, 24), 50);
  EXPECT_EQ(inkRows(*bmp, 30, 80), 0) << "no date line unless asked";
  clock->SetShowDate(true);
  bmp = Painted(*clock);
  EXPECT_GT(inkRows(*bmp, 24, 50), 50);
}

TEST_F(ClockControlTest, LeavingAStyleReturnsToTextAtTheLastTextSizeAndAFreedStyleIsLetGo) {
  StartClockAt(At(2025, 3, 4, 7, 3));
  auto clock = rtl::MakeOwned<TXClock>(nullptr);
  clock->SetBounds(5, 5, 241, 60);
  auto style = rtl::MakeOwned<TXClockStyle>(nullptr);
  MakeStyle(*style);
  clock->SetStyle(style.get());
  // The control takes the style's 100 x 40 but keeps its position.
  EXPECT_EQ(clock->BoundsRect(), ui::Rect(5, 5, 105, 45));
  clock->SetMode(clkText);
  // The 241 x 60 from before the style comes back, so the control has to remember its text size
  // while a style rules its bounds.
  EXPECT_EQ(clock->BoundsRect(), ui::Rect(5, 5, 246, 65));
  // The style is still attached, so leaving text mode applies its size again.
  clock->SetMode(clkAnalog);
  EXPECT_EQ(clock->Width(), 100);
  clock->SetStyle(nullptr);
  EXPECT_EQ(clock->Mode(), clkText);
  EXPECT_EQ(clock->BoundsRect(), ui::Rect(5, 5, 246, 65));

  clock->SetStyle(style.get());
  // The style dies while the control still refers to it. The control must drop its pointer and
  // fall back to text, or the painting below would read freed memory.
  style.reset();
  EXPECT_EQ(clock->Style(), nullptr);
  EXPECT_EQ(clock->Mode(), clkText);
  Painted(*clock);
}

TEST_F(ClockControlTest, AnalogPaintsNothingAndTheHitTestDragsTheFormOnlyWhenAsked) {
  StartClockAt(At(2025, 3, 4, 7, 3));
  auto clock = rtl::MakeOwned<TXClock>(nullptr);
  auto style = rtl::MakeOwned<TXClockStyle>(nullptr);
  MakeStyle(*style);
  style->SetClockMode(clkAnalog);
  clock->SetStyle(style.get());
  auto bmp = rtl::MakeOwned<ui::TBitmap>();
  bmp->SetSize(100, 40);
  // The bitmap is marked before painting, so the red pixel survives only if nothing is drawn
  // there, not even a background.
  bmp->Canvas()->SetPixel(50, 20, ui::clRed);
  clock->Perform(ui::WM_PAINT, reinterpret_cast<ui::WPARAM>(bmp->Canvas()));
  EXPECT_EQ(bmp->Canvas()->Pixel(50, 20), ui::clRed);

  EXPECT_EQ(clock->Perform(ui::WM_NCHITTEST, 0, ui::MakeLParam(10, 10)), ui::HTCLIENT);
  clock->SetMoveParentForm(true);
  // HTCAPTION makes the system treat a press on the clock as one on the title bar, which drags the
  // form.
  EXPECT_EQ(clock->Perform(ui::WM_NCHITTEST, 0, ui::MakeLParam(10, 10)), ui::HTCAPTION);
}

}  // namespace
}  // namespace zentick::test
