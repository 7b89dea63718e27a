#pragma once

#include "platform/ui/startup.h"

namespace zt::test {
// Registers the classes of the libraries under test, as the programs do at start-up. Each test executable
// defines it once (in its folder's registration.cpp).
void RegisterAllClasses();
// The kind of application object the test program makes (core unless the folder says otherwise).
ui::TApplicationKind TestApplicationKind();
}  // namespace zt::test
