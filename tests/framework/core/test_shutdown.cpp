/*
 * Gives the framework's process-wide objects some state, shuts the framework down, and checks that
 * the state is gone and that reporting an error afterwards does nothing. The order of the checks
 * matters: those on the silent error channel and the unexpanded macro come before the calls that
 * make the objects anew.
 */
#include "framework/core/shutdown.h"

#include <gtest/gtest.h>

#include "framework/core/app.h"
#include "framework/core/codetrek.h"
#include "framework/core/errors.h"
#include "framework/core/io.h"
#include "framework/core/language.h"
#include "framework/core/locale.h"
#include "framework/core/random.h"
#include "tests/support/fresh_process.h"

namespace vl {
namespace {

void Refresh() {}

TEST(FrameworkShutdown, FreesTheProcessWideObjectsAndLeavesTheErrorChannelSilent) {
  zt::test::InFreshProcess([] {
    VLApp().SetDataFolder(u"/data/");
    ASSERT_EQ(ExpandPathMacros(u"<data>"), u"/data/");
    ASSERT_NE(GetAppEngine(), nullptr);
    VLParams();
    VLVersion();
    AddLanguageChangedProc(TXAnyProcedure::FromProcedure(&Refresh));
    CodeTrek().Add(u"a line");
    VLLocale().Items()->DefaultLanguage()->SetLgID(1031);
    VLRandom().SetSource([] { return 0u; });
    SetError(errRead);

    FinalizeFramework();

    EXPECT_EQ(GetErrorCode(), errUnspecified);
    EXPECT_NO_THROW(RaiseError());
    EXPECT_NO_THROW(SetError(errWrite, 0, {}, true));
    EXPECT_EQ(GetErrorCode(), errUnspecified);
    EXPECT_EQ(ExpandPathMacros(u"<data>"), u"<data>");  // the application's expander went with it
    EXPECT_EQ(LanguageChangedProcCount(), 0);
    // Made afresh on their next use.
    EXPECT_TRUE(CodeTrek().Lines().empty());
    EXPECT_EQ(VLLocale().Items()->DefaultLanguage()->LgID(), 0u);
    // The source set above gives only zeros. A fresh generator could give two zeros in a row too,
    // but with 2^30 values per draw that is practically ruled out.
    EXPECT_FALSE(VLRandom().Next(1 << 30) == 0 && VLRandom().Next(1 << 30) == 0);
    EXPECT_NE(GetAppEngine(), nullptr);
    EXPECT_EQ(VLApp().DataFolder(), u"");
    // The application exists again, so the macro expands once more, now to its empty data folder.
    EXPECT_EQ(ExpandPathMacros(u"<data>"), u"");
    FinalizeFramework();  // a second shut-down finds nothing left to free
  });
}

}  // namespace
}  // namespace vl
