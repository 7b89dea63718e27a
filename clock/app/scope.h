// The clock program's life: main() holds it after the Qt application object is made. Inside it stand the
// visual, framework and run-time layers' scopes. It registers the classes of the clock, its media, the skin
// catalogue and the dialogs, and gives the windows the program's icon; at its end it frees the clock's own
// process-wide objects (the settings, the time source, the catalogue's server list and proxy settings) before
// the layers below end.
#pragma once

#include "framework/visual/scope.h"

namespace zentick {

class TZentickScope {
 public:
  TZentickScope();
  ~TZentickScope();
  TZentickScope(const TZentickScope&) = delete;
  TZentickScope& operator=(const TZentickScope&) = delete;

 private:
  vl::TVisualScope visual_;
};

}  // namespace zentick
