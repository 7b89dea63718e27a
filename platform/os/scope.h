// The run-time layer's life in a program (the run-time library and the system services): one object that
// main() holds, through the scopes of the layers above it. The Qt application object is made before it
// (ui::StartApplication) and outlives it.
#pragma once

namespace os {

class TRunTimeScope {
 public:
  // Registers the run-time library's classes.
  TRunTimeScope();
  ~TRunTimeScope();
  TRunTimeScope(const TRunTimeScope&) = delete;
  TRunTimeScope& operator=(const TRunTimeScope&) = delete;
};

}  // namespace os
