// The progress bar: its chunk geometry, its position and its marquee's timer.
#include <QImage>
#include <QWidget>

#include "framework/visual/progress.h"
#include "tests/platform/ui/form_test.h"

namespace vl {
namespace {

TEST(MarqueeChunk, ATenthOfTheBarRunsAcrossItInTenSteps) {
  const ui::TRect bar = ui::Bounds(0, 0, 200, 17);
  int step = 0;
  for (int tick = 0; tick < 10; ++tick) {
    const ui::TRect chunk = MarqueeChunkRect(bar, false, step);
    EXPECT_EQ(chunk, ui::Rect(1 + 20 * tick, 1, tick < 9 ? 21 + 20 * tick : 199, 16)) << tick;
    step = NextMarqueeStep(step);
  }
  EXPECT_EQ(step, 0) << "back at the start";
  struct Case {
    ui::TRect bar;
    bool vertical;
    int step;
    ui::TRect chunk;
  } cases[] = {
      {ui::Bounds(0, 0, 207, 17), false, 1, ui::Rect(22, 1, 43, 16)},   // 20.5 rounds up
      {ui::Bounds(0, 0, 206, 17), false, 1, ui::Rect(21, 1, 41, 16)},   // 20.4 rounds down
      {ui::Bounds(5, 5, 200, 17), false, 2, ui::Rect(46, 6, 66, 21)},   // from the bar's own left
      {ui::Bounds(0, 0, 17, 200), true, 0, ui::Rect(1, 179, 16, 199)},  // upwards from the bottom
      {ui::Bounds(0, 0, 17, 200), true, 2, ui::Rect(1, 139, 16, 159)},
      {ui::Bounds(0, 0, 6, 17), false, 0, ui::TRect{}},  // too short for a chunk
  };
  for (const Case& c : cases) EXPECT_EQ(MarqueeChunkRect(c.bar, c.vertical, c.step), c.chunk) << c.step;
}

ui::TColor At(ui::TWinControl* c, int x, int y) {
  ui::RunUntilIdle();
  const QRgb p = c->Peer()->grab().toImage().pixel(x, y);
  return ui::RGB(qRed(p), qGreen(p), qBlue(p));
}

using ProgressBarTest = ui::test::FormTest;

TEST_F(ProgressBarTest, ItsPositionFillsItsShareOfTheBar) {
  auto* bar = Make<TXProgressBar>(form, 10, 10, 200, 17);
  ShowActive();
  const ui::TColor empty = At(bar, 100, 8);
  bar->SetPosition(50);
  const ui::TColor chunk = At(bar, 10, 8);
  EXPECT_NE(chunk, empty);
  EXPECT_EQ(At(bar, 98, 8), chunk);
  EXPECT_EQ(At(bar, 101, 8), empty);
  EXPECT_NE(At(bar, 0, 8), chunk) << "the frame stays";
}

TEST_F(ProgressBarTest, TheMarqueeMovesEachTickUntilTheBarLeavesItAndRunsAgainWhenEntered) {
  ui::VirtualClock clock;
  auto* bar = Make<TXProgressBar>(form, 10, 10, 200, 17);
  ShowActive();
  TXProgressBarStyleHook* marquee = bar->Marquee();
  EXPECT_FALSE(marquee->TimerRunning());
  const ui::TColor empty = At(bar, 100, 8);
  bar->SetStyle(ui::pbstMarquee);
  EXPECT_TRUE(marquee->TimerRunning());
  const ui::TColor chunk = At(bar, 11, 8);
  EXPECT_NE(chunk, empty);
  EXPECT_EQ(At(bar, 21, 8), empty);

  clock.Advance(199);
  EXPECT_EQ(marquee->Step(), 0);
  clock.Advance(1);
  EXPECT_EQ(marquee->Step(), 1);
  EXPECT_EQ(At(bar, 11, 8), empty);
  EXPECT_EQ(At(bar, 21, 8), chunk) << "20 pixels further";
  EXPECT_EQ(At(bar, 40, 8), chunk);
  EXPECT_EQ(At(bar, 41, 8), empty);
  clock.Advance(9 * 200);
  EXPECT_EQ(marquee->Step(), 0) << "ten moves bring it back";
  EXPECT_EQ(At(bar, 11, 8), chunk);

  // Leaving the marquee: the timer stops at its next tick, without a move.
  clock.Advance(3 * 200);
  bar->SetStyle(ui::pbstNormal);
  EXPECT_TRUE(marquee->TimerRunning());
  clock.Advance(200);
  EXPECT_FALSE(marquee->TimerRunning());
  EXPECT_EQ(marquee->Step(), 3);

  // Entering it again runs it again, from the start.
  bar->SetStyle(ui::pbstMarquee);
  EXPECT_TRUE(marquee->TimerRunning());
  EXPECT_EQ(marquee->Step(), 0);
  clock.Advance(200);
  EXPECT_EQ(marquee->Step(), 1);

  // Hidden it stops at the next tick; shown again it runs.
  bar->Hide();
  clock.Advance(200);
  EXPECT_FALSE(marquee->TimerRunning());
  bar->Show();
  EXPECT_TRUE(marquee->TimerRunning());
  clock.Advance(200);
  EXPECT_EQ(marquee->Step(), 1);
}

}  // namespace
}  // namespace vl
