#include "framework/core/register.h"

#include "framework/core/classes.h"
#include "framework/core/collections.h"
#include "platform/rtl/register.h"

namespace vl {
void RegisterCoreClasses() {
  rtl::RegisterRtlClasses();
  RegisterClassesUnit();
  RegisterCollectionClasses();
}
}  // namespace vl
