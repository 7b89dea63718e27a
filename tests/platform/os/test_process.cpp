/*
 * Checks what a process can learn about itself: its path, arguments, environment and version. The
 * arguments and environment are state of the whole process, so the tests set them up first and
 * reset or unset them at the end. Several cases pass names with an embedded NUL, which must not be
 * mistaken for the shorter name before it.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include "platform/os/files.h"
#include "platform/os/process.h"

namespace os {
namespace {

TEST(Process, ProgramPathIsThisTestProgram) {
  rtl::String path = ProgramPath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path[0], u'/');
  EXPECT_EQ(ExtractFileName(path), u"test_platform_os");
  EXPECT_TRUE(FileExists(path));
}

TEST(Process, CommandLineStartsWithTheProgramPath) {
  // The two bytes C3 A9 are UTF-8 for one character, so the third argument must come back with a
  // single U+00E9.
  const char* argv[] = {"relative/name", "/a", "--x=\xC3\xA9"};
  SetCommandLine(3, argv);
  auto args = CommandLineArgs();
  ASSERT_EQ(args.size(), 3u);
  EXPECT_EQ(args[0], ProgramPath());  // argument 0 is the full path, whatever main() was given
  EXPECT_EQ(args[1], u"/a");
  EXPECT_EQ(args[2], u"--x=\u00E9");
  // Each call replaces the stored arguments, and even an empty list yields the program path as
  // argument 0.
  SetCommandLine(0, nullptr);
  EXPECT_EQ(CommandLineArgs(), std::vector<rtl::String>{ProgramPath()});
}

TEST(Process, EnvironmentReferencesExpandOnlyWhenSet) {
  setenv("ZT_OS_A", "alpha", 1);
  setenv("ZT_OS_EMPTY", "", 1);
  unsetenv("ZT_OS_UNSET");
  struct Case {
    rtl::String in, out;
  };
  const Case cases[] = {
      {u"%ZT_OS_A%", u"alpha"},
      {u"x%ZT_OS_A%y%ZT_OS_A%", u"xalphayalpha"},
      {u"[%ZT_OS_EMPTY%]", u"[]"},
      {u"%ZT_OS_UNSET%", u"%ZT_OS_UNSET%"},
      {u"%ZT_OS_UNSET%ZT_OS_A%", u"%ZT_OS_UNSETalpha"},  // the closing % may open the next reference
      {u"100%", u"100%"},
      {u"%%", u"%%"},
      {u"plain", u"plain"},
  };
  for (const auto& c : cases) EXPECT_EQ(ExpandEnvironmentStrings(c.in), c.out) << rtl::StringToUtf8(c.in);
  EXPECT_EQ(GetEnvironmentVariable(u"ZT_OS_A"), u"alpha");
  EXPECT_TRUE(HasEnvironmentVariable(u"ZT_OS_EMPTY"));
  EXPECT_FALSE(HasEnvironmentVariable(u"ZT_OS_UNSET"));
  // "=" separates name from value in an environment entry, so no variable can have it in its name.
  EXPECT_FALSE(HasEnvironmentVariable(u"A=B"));
  // A NUL would cut the name short at the system and find ZT_OS_A.
  const rtl::String cut = u"ZT_OS_A" + rtl::String(1, u'\0') + u"junk";
  EXPECT_FALSE(HasEnvironmentVariable(cut));
  EXPECT_EQ(GetEnvironmentVariable(cut), u"");
  EXPECT_EQ(ExpandEnvironmentStrings(u"%" + cut + u"%"), u"%" + cut + u"%");
  unsetenv("ZT_OS_A");
  unsetenv("ZT_OS_EMPTY");
}

TEST(Process, OnlyTheRunningProgramHasAVersion) {
  uint32_t ms = 1, ls = 1;
  ASSERT_TRUE(GetFileVersionInfo(ProgramPath(), ms, ls));
  // The version is packed in 16-bit halves: ms 0x00010002 with ls 0x00030000 reads "1.2.3". The
  // low half of ls is not compared.
  rtl::String expected =
      rtl::IntToStr(ms >> 16) + u"." + rtl::IntToStr(ms & 0xFFFF) + u"." + rtl::IntToStr(ls >> 16);
  EXPECT_EQ(ProgramVersionText().substr(0, expected.size()), expected);
  EXPECT_FALSE(GetFileVersionInfo(u"/bin/sh", ms, ls));
  // A failed call must clear both outputs, which still held the program's version from the call
  // above.
  EXPECT_EQ(ms, 0u);
  EXPECT_EQ(ls, 0u);
  EXPECT_FALSE(GetFileVersionInfo(u"/no/such/file", ms, ls));
  EXPECT_FALSE(GetFileVersionInfo(ProgramPath() + rtl::String(1, u'\0') + u".bak", ms, ls));
}

}  // namespace
}  // namespace os
