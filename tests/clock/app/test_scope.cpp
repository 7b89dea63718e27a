#include "clock/app/scope.h"

#include <gtest/gtest.h>

#include "framework/core/io.h"
#include "framework/core/system.h"
#include "tests/support/fresh_process.h"

namespace zentick {
namespace {

// The clock's scope stands from the start, as in the running program, where nothing asks for the system
// values before the first path is expanded: "<tmp>" and "<appdata>" must expand all the same. In a copy of
// its own, where no test made the system values first.
TEST(ZentickScope, SystemPathMacrosExpandFromTheStart) {
  zt::test::InFreshProcess([] {
    const rtl::String expanded = vl::ExpandPathMacros(u"<tmp>a|<appdata>b");
    EXPECT_EQ(expanded, vl::VLSystem().Tmp() + u"a|" + vl::VLSystem().AppData() + u"b");
    EXPECT_EQ(expanded.find(u'<'), rtl::String::npos);
  });
}

}  // namespace
}  // namespace zentick
