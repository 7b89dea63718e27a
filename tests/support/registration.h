#pragma once

#include <memory>

#include "platform/ui/startup.h"

namespace zt::test {
// Starts the layers of the libraries under test through the scopes the programs hold (os::TRunTimeScope,
// vl::TFrameworkScope, vl::TVisualScope, a program's scope), plus whatever the folder's tests register of
// their own; the result ends them after the last test. Each test executable defines it once (in its folder's
// registration.cpp).
std::shared_ptr<void> StartTestScope();
// The kind of application object the test program makes (core unless the folder says otherwise).
ui::TApplicationKind TestApplicationKind();
}  // namespace zt::test
