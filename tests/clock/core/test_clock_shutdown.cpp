#include <gtest/gtest.h>

#include "clock/core/clocksource.h"
#include "framework/core/app.h"
#include "framework/core/errors.h"
#include "platform/ui/loop.h"
#include "tests/support/fresh_process.h"

namespace zentick {
namespace {

// The time source watches the application engine, so it goes first; freed the other way round, its
// detaching would touch a freed engine.
TEST(ClockShutdown, TheTimeSourceGoesBeforeTheFramework) {
  zt::test::InFreshProcess([] {
    const ui::HWND timer = VLClock().TimerWindow();
    ASSERT_TRUE(ui::IsWindow(timer));
    const ui::HWND engine = vl::GetAppEngine()->GetHandle();
    ASSERT_TRUE(ui::IsWindow(engine));

    FinalizeClock();

    EXPECT_EQ(VLClockIfCreated(), nullptr);
    EXPECT_FALSE(ui::IsWindow(timer));
    EXPECT_FALSE(ui::IsWindow(engine));
    EXPECT_EQ(vl::GetErrorCode(), vl::errUnspecified);
  });
}

}  // namespace
}  // namespace zentick
