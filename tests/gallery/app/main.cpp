// Shows the control gallery until it is closed.
#include "framework/visual/scope.h"
#include "platform/ui/startup.h"
#include "platform/ui/widgets/forms.h"
#include "tests/gallery/lib/gallery.h"

int main(int argc, char** argv) {
  ui::InstallWidgetsApplication();
  ui::StartApplication(argc, argv, ui::TApplicationKind::Widgets);
  vl::TVisualScope scope;
  zt::gallery::TGallery gallery;
  gallery.Form()->ShowModal();
  return 0;
}
