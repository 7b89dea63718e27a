// The framework's life in a program (core and persistence), inside the run-time layer's: registers the
// classes, makes the system values so that their path macros ("<tmp>", "<appdata>", ...) expand from the
// start, and at the end shuts the framework down in its order (framework/core/shutdown.h).
#pragma once

#include "platform/os/scope.h"

namespace vl {

class TFrameworkScope {
 public:
  TFrameworkScope();
  ~TFrameworkScope();
  TFrameworkScope(const TFrameworkScope&) = delete;
  TFrameworkScope& operator=(const TFrameworkScope&) = delete;

 private:
  os::TRunTimeScope runTime_;
};

}  // namespace vl
