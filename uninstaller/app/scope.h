// The uninstaller program's life: main() holds it after the Qt application object is made. Inside it stand
// the visual, framework and run-time layers' scopes. It registers the uninstaller's classes and the dialogs
// and puts the shell-folder macros ("<desk>", "<mydoc>", "<appdata>", ...) into the macro chain; at its end
// it takes them out again and frees the uninstaller's process-wide drawing objects.
#pragma once

#include "framework/visual/scope.h"

namespace xu {

class TDrovanScope {
 public:
  TDrovanScope();
  ~TDrovanScope();
  TDrovanScope(const TDrovanScope&) = delete;
  TDrovanScope& operator=(const TDrovanScope&) = delete;

 private:
  vl::TVisualScope visual_;
};

}  // namespace xu
