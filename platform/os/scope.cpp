#include "platform/os/scope.h"

#include "platform/rtl/datetime.h"
#include "platform/rtl/register.h"

namespace os {

TRunTimeScope::TRunTimeScope() { rtl::RegisterRtlClasses(); }

// A time source set by the program is its own and goes with it.
TRunTimeScope::~TRunTimeScope() { rtl::SetTimeSource(nullptr); }

}  // namespace os
