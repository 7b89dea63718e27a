#include "framework/persistence/register.h"

#include "framework/core/register.h"
#include "framework/persistence/filer.h"
#include "framework/persistence/rstream.h"

namespace vl {
void RegisterPersistenceClasses() {
  RegisterCoreClasses();
  RegisterRecordContainerClasses();
  RegisterFilerClasses();
}
}  // namespace vl
