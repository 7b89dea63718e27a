#include "framework/persistence/scope.h"

#include "framework/core/shutdown.h"
#include "framework/core/system.h"
#include "framework/persistence/register.h"

namespace vl {

TFrameworkScope::TFrameworkScope() {
  RegisterPersistenceClasses();  // the core's with them
  // Made now, not on first use: its path macros join the expansion only when it exists.
  VLSystem();
}

TFrameworkScope::~TFrameworkScope() { FinalizeFramework(); }

}  // namespace vl
