// The clock program's main block, and the test switch of its time source.
#pragma once

#include <optional>

#include "platform/rtl/datetime.h"
#include "platform/rtl/strings.h"

namespace zentick {

// The environment variable that stops the clock's time at a fixed local time ("YYYY-MM-DD HH:MM" or with
// ":SS"), for screenshots and tests; the system's clock is left alone.
inline constexpr const char* kFixedTimeVariable = "ZENTICK_FIXED_TIME";
// The time the text names; none when it is not one.
std::optional<rtl::TDateTime> ParseFixedTime(const char* text);

// Starts the program, runs it and ends it; the process's exit code.
int RunZentick(int argc, char** argv);

}  // namespace zentick
