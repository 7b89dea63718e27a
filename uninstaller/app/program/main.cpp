// The uninstaller program: Drovan.
#include <cstdio>
#include <cstdlib>

#include "platform/os/process.h"
#include "platform/ui/startup.h"
#include "platform/ui/widgets/forms.h"
#include "uninstaller/app/program.h"
#include "uninstaller/app/scope.h"
#include "uninstaller/base/sysutils.h"

namespace xu {
namespace {

int RunDrovan(int argc, char** argv) {
  // The wizard is placed on the screen as the platform's windows are: X11 where both it and Wayland exist.
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (!platform || !*platform) {
    if (!ui::XDisplayAnswers()) {
      std::fprintf(stderr, "drovan: no X display was found; the uninstaller needs an X server.\n");
      return 1;
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
  }
  os::SetCommandLine(argc, argv);
  ui::InstallWidgetsApplication();
  ui::StartApplication(argc, argv, ui::TApplicationKind::Widgets);
  TDrovanScope scope;
  InitializeScreenValues();
  ui::TApplication* app = ui::Application();
  app->SetTitle(u"Uninstall");
  StartUninstaller();
  app->Run();
  // What the application owns goes while the scope still stands.
  for (int i = app->ComponentCount() - 1; i >= 0; --i) {
    rtl::TComponent* c = app->Components(i);
    if (dynamic_cast<TXUninstallEngine*>(c) || dynamic_cast<TData*>(c)) rtl::Free(c);
  }
  return 0;
}

}  // namespace
}  // namespace xu

int main(int argc, char** argv) { return xu::RunDrovan(argc, argv); }
