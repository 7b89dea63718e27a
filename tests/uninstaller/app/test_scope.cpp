#include "uninstaller/app/scope.h"

#include <gtest/gtest.h>

#include "tests/support/fresh_process.h"
#include "uninstaller/base/shellfolders.h"
#include "uninstaller/base/sysutils.h"

namespace xu {
namespace {

// The program's scope stands from the start, as in the program: the shell-folder macros of install logs
// expand without anyone asking for the folders first. In a copy of its own, where no test touched them.
TEST(DrovanScope, ShellFolderMacrosExpandFromTheStart) {
  zt::test::InFreshProcess([] {
    const String expanded = ExpandMacros(u"<desk>a|<appdata>b|<home>c");
    EXPECT_EQ(expanded.find(u'<'), String::npos) << rtl::StringToUtf8(expanded);
    const TXShellFolders& f = ShellFolders();
    EXPECT_EQ(expanded, f.Desktop + u"a|" + f.AppData + u"b|" + f.Home + u"c");
  });
}

// At its end they leave the chain again.
TEST(DrovanScope, ShellFolderMacrosLeaveTheChainAtTheEnd) {
  zt::test::InFreshProcess([] {
    { TDrovanScope scope; }  // inside the test program's own: this one ends here
    EXPECT_EQ(ExpandMacros(u"<desk>"), u"<desk>");
  });
}

}  // namespace
}  // namespace xu
