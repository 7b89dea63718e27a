// Pieces of the loop shared between its source files (and its tests).
#pragma once

#include <cstddef>
#include <string>

#include "platform/ui/loop.h"

namespace ui::detail {

// Watches for changes of the system clock and of the time zone and posts WM_TIMECHANGE to every window.
// Started with the main thread's loop.
void StartTimeChangeWatch();

// Also treats a change of the file `name` in `folder` as a change of the time zone (for tests; the main
// thread's loop must exist).
bool WatchTimeZoneFile(const std::string& folder, const std::string& name);

// Messages sent to the window from other threads that wait for its thread to take them (for tests).
size_t WaitingSends(HWND hwnd);

}  // namespace ui::detail
