// The visual layer's life in a program (the visual framework and the platform's windows), inside the
// framework's: registers the classes, makes the application and screen objects and the shared drawing
// objects; at the end frees the forms that are left, the application and screen objects, and the process-wide
// visual objects (skins and the standard images, the skin list, the shared fonts, the shared drawing objects,
// the resampling filters, the window values). The Qt application object must exist first.
#pragma once

#include "framework/persistence/scope.h"

namespace vl {

class TVisualScope {
 public:
  TVisualScope();
  ~TVisualScope();
  TVisualScope(const TVisualScope&) = delete;
  TVisualScope& operator=(const TVisualScope&) = delete;

 private:
  TFrameworkScope framework_;
};

}  // namespace vl
