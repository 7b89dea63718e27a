// The widgets application object of a benchmark, on the offscreen platform, made once on first call.
#pragma once

#include <cstdlib>

#include "platform/ui/startup.h"
#include "platform/ui/widgets/forms.h"

namespace bench {

inline void StartOffscreenWidgets() {
  static const bool started = [] {
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ui::InstallWidgetsApplication();
    ui::StartApplication(argc, argv, ui::TApplicationKind::Widgets);
    ui::StartWidgets();
    return true;
  }();
  (void)started;
}

}  // namespace bench
