/*
 * Tests how the Run key of the current user is mapped to desktop entries in the autostart folder,
 * and the command-line conversions this rests on. The first tests check the Windows and the
 * desktop Exec quoting by splitting and joining argument lists. The RunKey tests then write values
 * through TRegistry and inspect the .desktop files, or plant files and read them as values. A
 * value's data is a Windows command line, while the file holds the same arguments in Exec quoting,
 * so data passes through both conversions on its way.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/os/autostart.h"
#include "platform/os/registry.h"
#include "tests/support/config_home.h"
#include "tests/support/desktop_file_validate.h"

namespace os {
namespace {

namespace fs = std::filesystem;
using rtl::String;
using V = std::vector<String>;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Blanks and tabs separate arguments, and quotes only group: in "a b"c d the c directly after the
// closing quote still belongs to the first argument, giving a bc and d. An unclosed group runs to
// the end of the line, and a line of blanks gives no arguments, while a pair of quotes gives an
// empty one.
TEST(WindowsCommandLine, SplitsAsTheSystemsOwnParser) {
  struct Case {
    const char16_t* line;
    V args;
  };
  // clang-format off
  const Case cases[] = {
      {u"\"C:\\P\\clock.exe\" /a ", {u"C:\\P\\clock.exe", u"/a"}},
      {u"  a b\tc  ",               {u"a", u"b", u"c"}},
      {u"\"a b\"c d",               {u"a bc", u"d"}},
      {u"a\\\"b",                   {u"a\"b"}},          // 1 backslash before a quote: a literal quote
      {u"a\\\\\"b c\"",             {u"a\\b c"}},        // 2: one backslash, and the quote groups
      {u"a\\\\\\\"b",               {u"a\\\"b"}},        // 3: one backslash and a literal quote
      {u"a\\b\\\\c\\",              {u"a\\b\\\\c\\"}},   // before anything else backslashes stay
      {u"\"a\"\"b\"",               {u"a\"b"}},          // "" inside a group
      {u"\"\" x",                   {u"", u"x"}},
      {u"\"unclosed group",         {u"unclosed group"}},
      {u"",                         {}},
      {u" \t ",                     {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(rtl::StringToUtf8(c.line));
    EXPECT_EQ(SplitWindowsCommandLine(c.line), c.args);
  }
}

TEST(WindowsCommandLine, JoinQuotesTheProgramWhenAskedAndSplitGivesTheArgumentsBack) {
  // By default the program is quoted even when it needs no quotes; with false it is quoted only
  // when it must be, as for the blank in /my prog. The other arguments get quotes only where
  // needed in both cases.
  EXPECT_EQ(JoinWindowsCommandLine({u"/opt/v/clock", u"/a"}), u"\"/opt/v/clock\" /a");
  EXPECT_EQ(JoinWindowsCommandLine({u"/opt/v/clock", u"/a"}, false), u"/opt/v/clock /a");
  EXPECT_EQ(JoinWindowsCommandLine({u"/my prog", u"a b"}, false), u"\"/my prog\" \"a b\"");
  for (const char16_t* quoted : {u"\"/p\"", u" \t\"/p q\" /a", u"\"\""})
    EXPECT_TRUE(WindowsProgramQuoted(quoted));
  // Only a quote at the very start of the program counts, after leading blanks. Quotes in a later
  // argument or in the middle of the program do not.
  for (const char16_t* bare : {u"/p", u"  /p \"/a\"", u"", u"/p\"q\""})
    EXPECT_FALSE(WindowsProgramQuoted(bare));
  EXPECT_EQ(JoinWindowsCommandLine({u"/p", u"", u"a b", u"q\"", u"e\\"}),
            u"\"/p\" \"\" \"a b\" \"q\\\"\" e\\");
  const V awkward[] = {{u"/my prog/x", u"\\\\server\\share\\", u"\"quoted\"", u"tab\there", u"a\\\"b", u"\\"},
                       {u"C:\\P\\x.exe", u"/a"},
                       {u"\u00E9", u"%HOME%", u"$x", u"`y`"}};
  // Checks that splitting undoes joining, whatever quotes and backslashes the join had to add.
  for (const V& args : awkward) EXPECT_EQ(SplitWindowsCommandLine(JoinWindowsCommandLine(args)), args);
}

TEST(DesktopExec, QuotesWhatTheSpecificationReservesAndReadsItBack) {
  std::string exec;
  ASSERT_TRUE(QuoteDesktopExec({u"/opt/velmora/zentick", u"/a"}, exec));
  EXPECT_EQ(exec, "/opt/velmora/zentick /a");
  ASSERT_TRUE(QuoteDesktopExec({u"/opt/velmora/zentick", u"/a"}, exec, true));
  EXPECT_EQ(exec, "\"/opt/velmora/zentick\" /a");
  ASSERT_TRUE(QuoteDesktopExec({u"/my prog/x", u"", u"50%", u"a\"b`c$d\\e", u"~", u"x;y"}, exec));
  EXPECT_EQ(exec, "\"/my prog/x\" \"\" 50%% \"a\\\"b\\`c\\$d\\\\e\" \"~\" \"x;y\"");

  const V awkward[] = {{u"/p", u"line\nfeed", u"tab\t", u"cr\r", u"'single'", u"(x)|<y>&*?#"},
                       {u"/\u00E9t\u00E9/\U0001F600", u"%f", u"100%%"}};
  // The argument %f has to come back as text: it is written as %%f, which reads as a percent sign
  // and an f and not as a field code to drop.
  for (const V& args : awkward) {
    ASSERT_TRUE(QuoteDesktopExec(args, exec));
    V back;
    ASSERT_TRUE(SplitDesktopExec(exec, back)) << exec;
    EXPECT_EQ(back, args) << exec;
  }
  // A bell or a NUL has no form in an Exec line, so the quoting reports failure instead of
  // dropping the character.
  EXPECT_FALSE(QuoteDesktopExec({u"/p", u"bell\a"}, exec));
  EXPECT_FALSE(QuoteDesktopExec({u"/p", String(u"nul\0", 4)}, exec));
}

TEST(DesktopExec, ReadingDropsFieldCodesAndRefusesBrokenQuoting) {
  V args;
  // Starts as true so that the false expected below shows that the call sets it. It tells about
  // the program alone: the quoted third argument of the env line leaves it false.
  bool quoted = true;
  ASSERT_TRUE(SplitDesktopExec("/usr/bin/foo --x \"a b\" %U %% 5%%", args, &quoted));
  EXPECT_EQ(args, (V{u"/usr/bin/foo", u"--x", u"a b", u"%", u"5%"}));
  EXPECT_FALSE(quoted);
  ASSERT_TRUE(SplitDesktopExec("  env  A=1 \"/p q\"", args, &quoted));
  EXPECT_EQ(args, (V{u"env", u"A=1", u"/p q"}));
  EXPECT_FALSE(quoted);
  ASSERT_TRUE(SplitDesktopExec(" %f \"/p\" /a", args, &quoted));  // the program after a dropped field code
  EXPECT_EQ(args, (V{u"/p", u"/a"}));
  EXPECT_TRUE(quoted);
  // In turn: a quote that is never closed, a backslash before a character that takes none inside
  // quotes, and a text that ends right after a backslash.
  for (const char* bad : {"/p \"open", "/p \"bad \\n escape\"", "/p \"end\\"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(SplitDesktopExec(bad, args));
  }
}

// ---- The Run key ------------------------------------------------------------------------------------------

class RunKey : public ::testing::Test {
 protected:
  // Without a name this is the folder itself, with one the path of a file in it.
  std::string Autostart(std::string_view file = {}) const {
    return home_.Path("autostart") + (file.empty() ? "" : "/" + std::string(file));
  }
  // Creates the folder first, since a test may plant an entry before the registry has written one.
  // An existing file of that name is overwritten.
  void WriteEntry(const std::string& file, const std::string& content) {
    fs::create_directories(Autostart());
    std::ofstream(Autostart(file), std::ios::binary) << content;
  }
  // Output is checked as well as the exit code, so a mere warning from the validator also fails
  // the test.
  void ExpectValid(const std::string& file) {
    auto result = zt::test::ValidateDesktopFile(file);
    if (!result) return;  // desktop-file-utils not installed
    EXPECT_EQ(result->exitCode, 0) << result->output << ReadFile(file);
    EXPECT_EQ(result->output, "") << ReadFile(file);
  }
  zt::test::ScopedConfigHome home_{"zt-autostart"};
};

TEST_F(RunKey, AValueIsADesktopEntryThatRunsItsCommandLine) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kRunKeyPath, true));
  const String data = u"\"/opt/velmora/zentick\" /a ";
  reg.WriteString(u"Velmora Zentick", data);

  // The blank in the value's name becomes a hyphen in the file name, while the Name line keeps it.
  const std::string file = Autostart("Velmora-Zentick.desktop");
  ASSERT_TRUE(fs::exists(file));
  const std::string text = ReadFile(file);
  EXPECT_NE(text.find("\nName=Velmora Zentick\n"), std::string::npos) << text;
  // The program in quotes, as in the command line.
  EXPECT_NE(text.find("\nExec=\"/opt/velmora/zentick\" /a\n"), std::string::npos) << text;
  ExpectValid(file);

  EXPECT_EQ(reg.GetValueNames(), V{u"Velmora Zentick"});
  // Exec has no trailing blank, so this text cannot be rebuilt from Exec alone: the data is kept
  // exactly as it was written.
  EXPECT_EQ(reg.ReadString(u"velmora zentick"), data);  // as written, the trailing blank too
  EXPECT_EQ(reg.GetDataType(u"Velmora Zentick"), rdString);
  TRegistry fresh;
  ASSERT_TRUE(fresh.OpenKeyReadOnly(u"SOFTWARE\\microsoft\\Windows\\CurrentVersion\\RUN"));
  EXPECT_EQ(fresh.ReadString(u"Velmora Zentick"), data);

  // Rewriting the value replaces its file; deleting it removes the file.
  reg.WriteString(u"VELMORA ZENTICK", u"\"/opt/velmora/zentick\" /a /x");
  // One file in the folder shows that the other spelling of the name found the existing entry and
  // did not add a second one.
  EXPECT_EQ(std::distance(fs::directory_iterator(Autostart()), fs::directory_iterator()), 1);
  EXPECT_EQ(reg.ReadString(u"Velmora Zentick"), u"\"/opt/velmora/zentick\" /a /x");
  EXPECT_TRUE(reg.DeleteValue(u"Velmora Zentick"));
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(reg.DeleteValue(u"Velmora Zentick"));
  EXPECT_TRUE(reg.GetValueNames().empty());
}

TEST_F(RunKey, EveryWrittenEntryPassesTheValidator) {
  if (zt::test::DesktopFileValidator().empty()) GTEST_SKIP() << "desktop-file-validate is not installed";
  const std::pair<const char16_t*, const char16_t*> values[] = {
      {u" Lead and trail ", u"\"/home/jos\u00E9/my prog/clock\" /a 50% \"$HOME\" `x` \\"},
      {u"Tab\tand\nline", u"/usr/bin/env \"a\"\"b\" \"c\\\"d\" ';' \"(x)\" ~"},
      {u"\u4E2D\u6587", u"\"/p/\U0001F600\" \"\" \"tab\there\""},
  };
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kRunKeyPath, true));
  for (const auto& [name, data] : values) {
    SCOPED_TRACE(rtl::StringToUtf8(name));
    reg.WriteString(name, data);
    // The data comes back in its own spelling, such as "a""b", and not in the form that joining
    // the arguments again would give.
    EXPECT_EQ(reg.ReadString(name), data);
  }
  // Goes through the folder because the file names made from these value names are not spelled out
  // here.
  for (const auto& entry : fs::directory_iterator(Autostart())) ExpectValid(entry.path().string());
  EXPECT_EQ(reg.GetValueNames().size(), std::size(values));
}

TEST_F(RunKey, OtherEntriesShowWhenTheyRunAProgramByItsPath) {
  WriteEntry("browser.desktop",
             "[Desktop Entry]\nType=Application\nName=Browser\nExec=/usr/bin/browser --x \"a b\" %U\n");
  WriteEntry("hidden.desktop", "[Desktop Entry]\nType=Application\nName=H\nExec=/usr/bin/h\nHidden=true\n");
  WriteEntry("bare.desktop", "[Desktop Entry]\nType=Application\nName=B\nExec=applet --tray\n");
  WriteEntry("link.desktop", "[Desktop Entry]\nType=Link\nName=L\nURL=https://example.com\n");
  WriteEntry("broken.desktop", "[Desktop Entry]\nType=Application\nName=X\nExec=/usr/bin/x \"open\n");
  WriteEntry("later.desktop",
             "[Other]\nExec=/usr/bin/no\n[Desktop Entry]\nType=Application\nExec=/usr/bin/l\n");
  WriteEntry("first-group-only.desktop",
             "[Desktop Entry]\nType=Application\nName=F\n[Desktop Action x]\nExec=/usr/bin/f\n");
  WriteEntry("notes.txt", "[Desktop Entry]\nType=Application\nExec=/usr/bin/notes\n");
  WriteEntry("escaped.desktop", "[Desktop Entry]\nType = Application\nExec= \"/opt/my\\\\$app\" \\s\n");
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly(kRunKeyPath));
  // The value is named after the file without its extension, not after Name: browser, not Browser.
  // Left out are the hidden entry, the one without a path, the link, the broken quoting, the entry
  // with Exec in another group and the .txt file.
  EXPECT_EQ(reg.GetValueNames(), (V{u"browser", u"escaped", u"later"}));
  // The program in quotes where Exec quotes it.
  EXPECT_EQ(reg.ReadString(u"Browser"), u"/usr/bin/browser --x \"a b\"");
  EXPECT_EQ(reg.ReadString(u"escaped"), u"\"/opt/my$app\"");
  EXPECT_EQ(reg.ReadString(u"later"), u"/usr/bin/l");

  // A value whose file name another entry has: a file of its own beside it.
  WriteEntry("My-Clock.desktop", "[Desktop Entry]\nType=Application\nName=V\nExec=/usr/bin/other\n");
  TRegistry writer;
  ASSERT_TRUE(writer.OpenKey(kRunKeyPath, false));
  // My Clock would also become My-Clock.desktop, which belongs to another value, so the new entry
  // gets -2 in its name.
  writer.WriteString(u"My Clock", u"/opt/v/clock");
  EXPECT_NE(ReadFile(Autostart("My-Clock-2.desktop")).find("Exec=/opt/v/clock\n"), std::string::npos);
  writer.WriteString(u"my-clock", u"/opt/v/clock2");  // the value of that other file: replaced
  EXPECT_NE(ReadFile(Autostart("My-Clock.desktop")).find("Exec=/opt/v/clock2\n"), std::string::npos);
  // In the order of their files' names.
  EXPECT_EQ(writer.GetValueNames(), (V{u"My Clock", u"My-Clock", u"browser", u"escaped", u"later"}));
  // Deleting a value removes its file even when the registry did not write it.
  EXPECT_TRUE(writer.DeleteValue(u"browser"));
  EXPECT_FALSE(fs::exists(Autostart("browser.desktop")));
  EXPECT_TRUE(fs::exists(Autostart("hidden.desktop")));
}

TEST_F(RunKey, AnEntryEditedByHandShowsItsNewCommand) {
  struct Case {
    std::string exec;
    const char16_t* data;
  };
  const Case cases[] = {
      {"Exec=\"/opt/v/clock\" /a", u"\"/opt/v/clock\" /a "},  // as written
      {"Exec=\"/opt/v/clock\" /b", u"\"/opt/v/clock\" /b"},
      {"Exec=/opt/v/clock /a", u"/opt/v/clock /a"},  // the program no longer in quotes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exec);
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kRunKeyPath, true));
    reg.WriteString(u"Clock", u"\"/opt/v/clock\" /a ");
    std::string text = ReadFile(Autostart("Clock.desktop"));
    // The search includes the line feed so that it matches only at the start of a line; adding 1
    // steps past it, and the replacement ends before the next line feed.
    const size_t at = text.find("\nExec=") + 1;
    text.replace(at, text.find('\n', at) - at, c.exec);
    WriteEntry("Clock.desktop", text);
    // Opened again so that the edit shows, and from the root, because the Run key is already open
    // and a relative path would start there. The first case returns the data as written, with its
    // trailing blank; the others are built from the new Exec line.
    ASSERT_TRUE(reg.OpenKeyReadOnly(u"\\" + String(kRunKeyPath)));
    EXPECT_EQ(reg.ReadString(u"Clock"), c.data);
  }
}

TEST_F(RunKey, TheKeyAlwaysExistsTakesOnlyStringsAndHasNoSubkeys) {
  TRegistry reg;
  // Holds before anything is written, with neither a store nor an autostart folder in place.
  EXPECT_TRUE(reg.KeyExists(kRunKeyPath));
  EXPECT_TRUE(reg.KeyExists(u"Software\\Microsoft"));
  EXPECT_FALSE(reg.KeyExists(String(kRunKeyPath) + u"\\Sub"));
  ASSERT_TRUE(reg.OpenKeyReadOnly(u"Software\\Microsoft\\Windows\\CurrentVersion"));
  EXPECT_EQ(reg.GetKeyNames(), V{u"Run"});
  EXPECT_FALSE(fs::exists(home_.Path("velmora")));  // looking writes nothing

  ASSERT_TRUE(reg.OpenKey(u"\\" + String(kRunKeyPath), true));  // from the root, not below the open key
  EXPECT_FALSE(reg.OpenKey(u"Sub", true));
  EXPECT_THROW(reg.CreateKey(u"Sub"), ERegistryException);
  EXPECT_THROW(reg.WriteInteger(u"n", 1), ERegistryException);
  EXPECT_THROW(reg.WriteBinaryData(u"b", "x", 1), ERegistryException);
  EXPECT_THROW(reg.WriteString(u"", u"/p"), ERegistryException);        // a name a desktop entry needs
  EXPECT_THROW(reg.WriteString(u"bell\a", u"/p"), ERegistryException);  // cannot be written
  EXPECT_THROW(reg.WriteString(u"empty", u"  "), ERegistryException);   // names no program
  EXPECT_THROW(reg.WriteString(u"ctl", u"/p \"\x01\""), ERegistryException);
  // An expandable string is accepted, but a desktop entry does not keep that type, so it reads
  // back as rdString.
  reg.WriteExpandString(u"Expand", u"/usr/bin/e");
  EXPECT_EQ(reg.GetDataType(u"Expand"), rdString);
  EXPECT_THROW(reg.ReadInteger(u"Expand"), ERegistryException);

  // A value written to a parent goes to the store; deleting a parent leaves the autostart entries.
  ASSERT_TRUE(reg.OpenKey(u"\\Software\\Microsoft", false));
  reg.WriteInteger(u"Stored", 1);
  // Removes what the store holds below Software and reports success, although the Run key and its
  // entries remain.
  EXPECT_TRUE(reg.DeleteKey(u"\\Software"));
  EXPECT_FALSE(reg.DeleteKey(u"\\" + String(kRunKeyPath)));
  ASSERT_TRUE(reg.OpenKeyReadOnly(u"\\" + String(kRunKeyPath)));
  EXPECT_EQ(reg.GetValueNames(), V{u"Expand"});

  // The machine root has no autostart folder behind it: an ordinary key.
  TRegistry machine;
  machine.SetRootKey(HKEY_LOCAL_MACHINE);
  EXPECT_FALSE(machine.KeyExists(kRunKeyPath));
  ASSERT_TRUE(machine.OpenKey(kRunKeyPath, true));
  // The current user's Run key refuses an integer; under the machine root the same path takes one.
  machine.WriteInteger(u"n", 1);
  EXPECT_EQ(machine.ReadInteger(u"n"), 1);
}

}  // namespace
}  // namespace os
