/*
 * Checks the error record that XError() gives, and the EXuError exceptions raised from it. The
 * record is shared state, so each test starts and ends with it cleared. The setters differ in
 * whether they overwrite, keep or clear an earlier error, and raising reports the code that the
 * record then holds.
 */
#include "uninstaller/base/errors.h"

#include <gtest/gtest.h>

#include "platform/rtl/strings.h"

namespace xu {
namespace {

class UninstallerErrors : public ::testing::Test {
 protected:
  void SetUp() override { XError().Clear(); }
  void TearDown() override { XError().Clear(); }
};

// Runs an operation that must raise and gives the raised code.
template <class F>
int32_t RaisedCode(F f) {
  // The exception text must be the code in decimal. Another exception type is not caught here, and
  // a call that raises nothing fails the test and gives 0.
  try {
    f();
  } catch (const EXuError& e) {
    EXPECT_EQ(e.Message(), rtl::IntToStr(e.Code()));
    return e.Code();
  }
  ADD_FAILURE() << "nothing raised";
  return 0;
}

TEST_F(UninstallerErrors, RaiseOnClearedRecordStoresTwo) {
  // A cleared record has no code to raise, so 2 is used, and it is stored as well as thrown.
  EXPECT_EQ(RaisedCode([] { XError().RaiseError(); }), 2);
  EXPECT_EQ(XError().GetCode(), 2);
  EXPECT_STREQ(EXuError(25).what(), "25");
}

TEST_F(UninstallerErrors, FirstFailureWinsOnlyForTheIfClearForms) {
  TXError& e = XError();
  e.SetErrorIfClear(xeRead, 4, false, u"first");
  e.SetErrorIfClear(xeWrite, 5, false, u"second");
  EXPECT_EQ(e.GetCode(), xeRead);
  EXPECT_EQ(e.GetSubCode(), 4u);
  EXPECT_EQ(e.GetMessage(), u"first");
  // Raising from a filled record names the earlier code, not the one asked for.
  EXPECT_EQ(RaisedCode([&] { e.SetErrorIfClear(xeWrite, 0, true); }), xeRead);
  e.SetErrorIfClearOnFailure(false, xeHeader);
  EXPECT_EQ(e.GetCode(), xeRead);
  e.SetErrorIfClearOnFailure(true, xeHeader);
  EXPECT_EQ(e.GetCode(), xeRead);  // a success leaves the record alone

  // SetError replaces whatever is there, unlike the IfClear forms above.
  e.SetError(xeHeader, 7, false, u"m");
  EXPECT_EQ(e.GetCode(), xeHeader);
  EXPECT_EQ(e.GetSubCode(), 7u);
  EXPECT_EQ(RaisedCode([&] { e.SetError(xeFileNotFound, 0, true); }), xeFileNotFound);
  e.SetErrorOrClear(false, xeChecksum, 1);
  EXPECT_EQ(e.GetCode(), xeChecksum);
  // A success here wipes code, sub code and message, where SetErrorIfClearOnFailure would have
  // left them.
  e.SetErrorOrClear(true, xeChecksum, 1);
  EXPECT_EQ(e.GetCode(), 0);
  EXPECT_EQ(e.GetSubCode(), 0u);
  EXPECT_TRUE(e.GetMessage().empty());
  EXPECT_EQ(RaisedCode([&] { e.SetErrorOrClear(false, xeSilent, 0, true); }), xeSilent);
}

TEST_F(UninstallerErrors, ErrorObjectAssignCopiesAllFields) {
  auto a = rtl::MakeOwned<TXErrorObject>();
  auto b = rtl::MakeOwned<TXErrorObject>();
  a->Code = 17;
  a->SubCode = 3;
  a->Message = u"x";
  b->Assign(a.get());
  EXPECT_EQ(b->Code, 17);
  EXPECT_EQ(b->SubCode, 3u);
  EXPECT_EQ(b->Message, u"x");
}

}  // namespace
}  // namespace xu
