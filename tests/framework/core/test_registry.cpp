#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/core/registry.h"
#include "tests/support/config_home.h"
#include "tests/support/desktop_file_validate.h"

namespace vl {
namespace {

namespace fs = std::filesystem;
using V = std::vector<String>;

constexpr StringView kClock = u"/opt/velmora/zentick";

class Autorun : public ::testing::Test {
 protected:
  void TearDown() override {
    SetCardMode(false);
    SetDemoMode(false);
  }
  // The autostart values as name=data, in the key's order.
  static V Values() {
    TXRegistry reg;
    V out;
    if (!reg.OpenKeyReadOnly(os::kRunKeyPath)) return out;
    for (const String& name : reg.GetValueNames()) out.push_back(name + u"=" + reg.ReadString(name));
    return out;
  }
  static void Write(StringView name, StringView data) {
    TXRegistry reg;
    ASSERT_TRUE(reg.OpenKey(os::kRunKeyPath, true));
    reg.WriteString(name, data);
  }
  std::vector<std::string> AutostartFiles() const {
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(home_.Path("autostart"), ec))
      files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    return files;
  }
  zt::test::ScopedConfigHome home_{"zt-autorun"};
};

TEST(XRegistry, ReadsWithADefaultForAMissingValueAndAnotherType) {
  zt::test::ScopedConfigHome home;
  TXRegistry reg;
  EXPECT_EQ(reg.ReadIntegerDefault(u"LgID", 9), 9);  // no key open
  EXPECT_EQ(reg.ReadStringDefault(u"DataFolder", u"d"), u"d");
  ASSERT_TRUE(reg.OpenKey(u"Software\\Velmora\\Zentick", true));
  reg.WriteInteger(u"LgID", 1031);
  reg.WriteString(u"DataFolder", u"/data/");
  reg.WriteExpandString(u"Expand", u"%HOME%");
  reg.WriteString(u"Numeric", u"12");
  reg.WriteBinaryData(u"Bytes", "\x01\x00\x00\x00", 4);
  EXPECT_EQ(reg.ReadIntegerDefault(u"lgid", 9), 1031);
  EXPECT_EQ(reg.ReadIntegerDefault(u"Missing", 9), 9);
  EXPECT_EQ(reg.ReadIntegerDefault(u"Numeric", 9), 9);  // a string is no integer
  EXPECT_EQ(reg.ReadIntegerDefault(u"Bytes", 9), 9);
  EXPECT_EQ(reg.ReadStringDefault(u"DATAFOLDER", u"d"), u"/data/");
  EXPECT_EQ(reg.ReadStringDefault(u"Expand", u"d"), u"%HOME%");
  EXPECT_EQ(reg.ReadStringDefault(u"LgID", u"d"), u"d");
  EXPECT_EQ(reg.ReadStringDefault(u"Missing", u"d"), u"d");
}

TEST_F(Autorun, TheDataIsTheQuotedPathASlashAAndTheExtras) {
  EXPECT_EQ(AutorunData(u"C:\\P\\clock.exe", u""), u"\"C:\\P\\clock.exe\" /a ");
  ASSERT_TRUE(SetAutorun(true, u"Velmora Zentick", kClock, u""));
  EXPECT_EQ(Values(), V{u"Velmora Zentick=\"/opt/velmora/zentick\" /a "});
  ASSERT_TRUE(SetAutorun(true, u"Velmora Zentick", kClock, u"/min \"x y\""));
  EXPECT_EQ(Values(), V{u"Velmora Zentick=\"/opt/velmora/zentick\" /a /min \"x y\""});
  // What the session will run.
  ASSERT_EQ(AutostartFiles().size(), 1u);
  std::ifstream in(AutostartFiles()[0]);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("\nExec=\"/opt/velmora/zentick\" /a /min \"x y\"\n"), std::string::npos) << text;
}

TEST_F(Autorun, RemoveTakesEveryEntryThatNamesTheProgramInAnyLetterCase) {
  Write(u"Velmora Zentick", u"\"/opt/velmora/zentick\" /a ");
  Write(u"Old copy", u"\"/OPT/Velmora/ZENTICK\" /a");
  Write(u"Unquoted", u"/opt/velmora/zentick /x");
  Write(u"Other", u"\"/usr/bin/other\" /a");
  EXPECT_TRUE(RemoveAutorun(kClock));
  EXPECT_EQ(Values(), V{u"Other=\"/usr/bin/other\" /a"});
  EXPECT_TRUE(RemoveAutorun(kClock));  // nothing left to remove
  EXPECT_TRUE(SetAutorun(false, u"Other", u"/usr/bin/other", u""));
  EXPECT_TRUE(Values().empty());
}

TEST_F(Autorun, UpdateCountsOnlyTheQuotedPathAndKeepsAnEntryOfAnotherName) {
  // Only an unquoted entry: not counted, so the program's own is added.
  Write(u"Unquoted", u"/opt/velmora/zentick /x");
  EXPECT_TRUE(UpdateAutorun(true, u"Velmora Zentick", kClock, u""));
  EXPECT_EQ(Values(),
            (V{u"Unquoted=/opt/velmora/zentick /x", u"Velmora Zentick=\"/opt/velmora/zentick\" /a "}));
  // Disabling removes every entry that names the program, the unquoted one too.
  EXPECT_TRUE(UpdateAutorun(false, u"Velmora Zentick", kClock, u""));
  EXPECT_TRUE(Values().empty());
  // A quoted entry under another name counts as there and stays as it is.
  Write(u"Renamed", u"\"/OPT/VELMORA/ZENTICK\" /a");
  EXPECT_TRUE(UpdateAutorun(true, u"Velmora Zentick", kClock, u""));
  EXPECT_EQ(Values(), V{u"Renamed=\"/OPT/VELMORA/ZENTICK\" /a"});
  EXPECT_TRUE(UpdateAutorun(false, u"Velmora Zentick", kClock, u""));
  EXPECT_TRUE(Values().empty());
  EXPECT_TRUE(UpdateAutorun(false, u"Velmora Zentick", kClock, u""));  // nothing there: nothing to do
}

TEST_F(Autorun, EitherLockKeepsEveryOperationAwayFromTheRegistry) {
  for (void (*lock)(bool) : {&SetCardMode, &SetDemoMode}) {
    Write(u"Velmora Zentick", AutorunData(kClock, u""));
    lock(true);
    EXPECT_TRUE(CardMode() || DemoMode());
    EXPECT_FALSE(SetAutorun(true, u"New", kClock, u""));
    EXPECT_FALSE(SetAutorun(false, u"Velmora Zentick", kClock, u""));
    EXPECT_TRUE(RemoveAutorun(kClock));
    EXPECT_FALSE(UpdateAutorun(false, u"Velmora Zentick", kClock, u""));
    EXPECT_EQ(Values(), V{u"Velmora Zentick=\"/opt/velmora/zentick\" /a "});
    lock(false);
    EXPECT_TRUE(RemoveAutorun(kClock));
    EXPECT_TRUE(Values().empty());
  }
}

// The round trip on the desktop: the entry written passes the validator, a hand-written entry for the same
// program in another letter case is found, and disabling removes both files.
TEST_F(Autorun, TheDesktopEntryRoundTrip) {
  ASSERT_TRUE(SetAutorun(true, u"Velmora Zentick", kClock, u""));
  const std::string ours = home_.Path("autostart/Velmora-Zentick.desktop");
  ASSERT_EQ(AutostartFiles(), std::vector<std::string>{ours});
  if (auto result = zt::test::ValidateDesktopFile(ours)) {
    EXPECT_EQ(result->exitCode, 0) << result->output;
    EXPECT_EQ(result->output, "");
  }
  const std::string handWritten = home_.Path("autostart/zentick-by-hand.desktop");
  std::ofstream(handWritten)
      << "[Desktop Entry]\nType=Application\nName=Zentick\nExec=/OPT/Velmora/Zentick /a\n";
  EXPECT_EQ(Values(),
            (V{u"Velmora Zentick=\"/opt/velmora/zentick\" /a ", u"zentick-by-hand=/OPT/Velmora/Zentick /a"}));
  // Enabling again finds the program's entry and adds nothing.
  EXPECT_TRUE(UpdateAutorun(true, u"Velmora Zentick", kClock, u""));
  EXPECT_EQ(AutostartFiles().size(), 2u);
  EXPECT_TRUE(SetAutorun(false, u"Velmora Zentick", kClock, u""));
  EXPECT_TRUE(AutostartFiles().empty());
}

// Desktop entries written by hand count as the program's only where their Exec line quotes the program, as
// the data of the system's values would.
TEST_F(Autorun, AHandWrittenEntryCountsOnlyWhenItsExecQuotesTheProgram) {
  const std::string handWritten = home_.Path("autostart/by-hand.desktop");
  fs::create_directories(home_.Path("autostart"));
  std::ofstream(handWritten) << "[Desktop Entry]\nType=Application\nName=Z\nExec=/opt/velmora/zentick /a\n";
  EXPECT_TRUE(UpdateAutorun(true, u"Velmora Zentick", kClock, u""));
  EXPECT_EQ(Values(),
            (V{u"Velmora Zentick=\"/opt/velmora/zentick\" /a ", u"by-hand=/opt/velmora/zentick /a"}));
  EXPECT_TRUE(RemoveAutorun(kClock));
  EXPECT_TRUE(AutostartFiles().empty());

  std::ofstream(handWritten)
      << "[Desktop Entry]\nType=Application\nName=Z\nExec=\"/opt/velmora/zentick\" /a\n";
  EXPECT_TRUE(UpdateAutorun(true, u"Velmora Zentick", kClock, u""));
  EXPECT_EQ(AutostartFiles(), std::vector<std::string>{handWritten});
}

}  // namespace
}  // namespace vl
