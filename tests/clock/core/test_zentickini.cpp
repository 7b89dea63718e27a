// The clock's settings: the defaults of a first start, the file other tools can read, and files of older
// programs.
#include "clock/core/zentickini.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "tests/clock/core/clock_fixture.h"
#include "tests/support/temp_dir.h"

namespace zentick::test {
namespace {

// Binary mode keeps the bytes free of newline translation. A file that cannot be opened gives an
// empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Replaces whatever the file held. The unnamed stream closes at the end of the statement, so the
// bytes are written out before the caller reads the file again.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class ZentickIniTest : public ClockFixture {
 protected:
  // The clock is set to half past ten, not midnight, so a default date that kept its time of day
  // would fail the comparisons with a bare EncodeDate.
  void SetUp() override {
    ClockFixture::SetUp();
    SetLocal(At(2026, 12, 17, 10, 30));
  }
  // Values that differ from every default.
  static void Change(TXZentickIni& ini) {
    ini.SetlgID(7);
    ini.SetRunAtStartup(false);
    ini.SetRunAtStartupTray(false);
    ini.SetISO24Time(false);
    ini.SetAutoPlayMusic(false);
    // A quarter of a day after midnight, 06:00, so a round trip that drops the fraction shows up.
    ini.SetLastUpdatesDate(rtl::EncodeDate(2026, 9, 1) + 0.25);
    ini.SetSkinFileName(u"/home/someone/Skins/Blue Glass.skn");
  }

  // The framework builds a new fixture for each test, so no file passes from one test to the next.
  zt::test::TempDir dir;
};

TEST_F(ZentickIniTest, AFirstStartHasEverySwitchOnTheBuiltInSkinAndTodayAsTheLastLook) {
  auto ini = rtl::MakeOwned<TXZentickIni>(nullptr);
  EXPECT_EQ(ini->FileName(), u"<data>zentick.ini");
  // Changing the values first proves that SetDefaults itself writes them, not just the
  // constructor.
  Change(*ini);
  ini->SetDefaults();
  EXPECT_EQ(ini->lgID(), 9u);
  EXPECT_TRUE(ini->RunAtStartup());
  EXPECT_TRUE(ini->RunAtStartupTray());
  EXPECT_TRUE(ini->ISO24Time());
  EXPECT_TRUE(ini->AutoPlayMusic());
  EXPECT_EQ(ini->SkinFileName(), u"");
  // Today, without the time of day: the update prompt (90 days on) is not due.
  EXPECT_EQ(ini->LastUpdatesDate(), rtl::EncodeDate(2026, 12, 17));

  // No file: the defaults stay.
  EXPECT_FALSE(ini->LoadFromFile(dir.RtlPath("zentick.ini")));
  EXPECT_TRUE(ini->RunAtStartup());
  EXPECT_EQ(ini->LastUpdatesDate(), rtl::EncodeDate(2026, 12, 17));
}

TEST_F(ZentickIniTest, TheSavedFileReadsBackAndOpensWithOtherTools) {
  auto ini = rtl::MakeOwned<TXZentickIni>(nullptr);
  ini->SetDefaults();
  Change(*ini);
  const std::string file = dir.Path("zentick.ini");
  // With true the file is a zlib stream, as the script below needs; the test of the older file
  // passes false and edits plain text.
  ASSERT_TRUE(ini->SaveToFile(rtl::Utf8ToString(file), true));

  auto read = rtl::MakeOwned<TXZentickIni>(nullptr);
  // Every value expected below differs from these defaults, so it can only have come from the
  // file.
  read->SetDefaults();
  ASSERT_TRUE(read->LoadFromFile(rtl::Utf8ToString(file)));
  EXPECT_EQ(read->lgID(), 7u);
  EXPECT_FALSE(read->RunAtStartup());
  EXPECT_FALSE(read->RunAtStartupTray());
  EXPECT_FALSE(read->ISO24Time());
  EXPECT_FALSE(read->AutoPlayMusic());
  EXPECT_DOUBLE_EQ(read->LastUpdatesDate(), rtl::EncodeDate(2026, 9, 1) + 0.25);
  EXPECT_EQ(read->SkinFileName(), u"/home/someone/Skins/Blue Glass.skn");

  // zlib and an XML parser of another world read the same properties in declaration order.
  const std::string script =
      "import sys, zlib, xml.etree.ElementTree as E\n"
      "r = E.fromstring(zlib.decompress(open(sys.argv[1], 'rb').read()))\n"
      "print(';'.join(p.get('name') + '=' + (p.text or '') for p in r.find('o').findall('p')))\n";
  WriteFile(dir.Path("check.py"), script);
  const std::string out = dir.Path("out.txt");
  // The single quotes keep each path one shell argument even if it holds spaces.
  const std::string cmd = "python3 '" + dir.Path("check.py") + "' '" + file + "' > '" + out + "' 2>/dev/null";
  const int rc = std::system(cmd.c_str());
  // Skips only when python3 cannot run even an empty program. If it can, a non-zero result comes
  // from the script and fails the next line.
  if (rc != 0 && std::system("python3 -c pass >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  ASSERT_EQ(rc, 0);
  const std::string props = ReadFile(out);
  // The whole output has to match, so a missing, extra or reordered property fails. 1 September
  // 2026 is day 46266 counted from 30 December 1899, and 06:00 adds .25. DocType may be absent,
  // but has to be empty if it is written.
  EXPECT_TRUE(std::regex_match(
      props, std::regex("(DocType=;)?DocVer=0;lgID=7;RunAtStartup=False;RunAtStartupTray=False;"
                        "ISO24Time=False;AutoPlayMusic=False;LastUpdatesDate=46266\\.25;"
                        "SkinFileName=/home/someone/Skins/Blue Glass\\.skn\n")))
      << props;
}

TEST_F(ZentickIniTest, AFileOfAnOlderProgramWithoutTheSkinLoadsTheOtherValues) {
  auto ini = rtl::MakeOwned<TXZentickIni>(nullptr);
  ini->SetDefaults();
  Change(*ini);
  const std::string file = dir.Path("zentick.ini");
  ASSERT_TRUE(ini->SaveToFile(rtl::Utf8ToString(file), false));
  std::string doc = ReadFile(file);
  // Cuts the property's whole line, from its indentation to its newline, and leaves the rest of
  // the XML as it was.
  const std::string older = std::regex_replace(doc, std::regex("[ \t]*<p name=\"SkinFileName\"[^\n]*\n"), "");
  // Stops here if the saved layout no longer matches the pattern and nothing was cut.
  ASSERT_NE(older, doc);
  WriteFile(file, older);

  auto read = rtl::MakeOwned<TXZentickIni>(nullptr);
  read->SetDefaults();
  ASSERT_TRUE(read->LoadFromFile(rtl::Utf8ToString(file)));
  // A property absent from the file keeps what SetDefaults gave it, while the others are still
  // read.
  EXPECT_EQ(read->SkinFileName(), u"");
  EXPECT_FALSE(read->RunAtStartup());
  EXPECT_FALSE(read->AutoPlayMusic());
  EXPECT_EQ(read->lgID(), 7u);
  EXPECT_DOUBLE_EQ(read->LastUpdatesDate(), rtl::EncodeDate(2026, 9, 1) + 0.25);
}

TEST_F(ZentickIniTest, TheProgramsSettingsLiveBetweenInitializeAndFinalize) {
  EXPECT_EQ(ZentickIni(), nullptr);
  InitializeZentickIni();
  TXZentickIni* ini = ZentickIni();
  ASSERT_NE(ini, nullptr);
  // A second call has to keep the existing object, since callers may hold its pointer.
  InitializeZentickIni();
  EXPECT_EQ(ZentickIni(), ini);
  FinalizeZentickIni();
  EXPECT_EQ(ZentickIni(), nullptr);
}

}  // namespace
}  // namespace zentick::test
