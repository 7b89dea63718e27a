// The settings component: its file forms, the atomic save, the registry form and the change notification.
#include "framework/persistence/settings.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/core/aspects.h"
#include "framework/core/compress.h"
#include "platform/os/filesystem.h"
#include "platform/rtl/streams.h"
#include "tests/support/config_home.h"
#include "tests/support/temp_dir.h"

namespace vl::test {

// Settings as a program declares them: the three common ones and a few of its own.
class TTestSettings : public TXIni {
  RTL_CLASS(TTestSettings, TXIni)
 public:
  explicit TTestSettings(rtl::TComponent* owner = nullptr) : TXIni(owner) {}

  bool Sound() const { return sound_; }
  void SetSound(bool v) { sound_ = v; }
  const String& SkinFileName() const { return skin_; }
  void SetSkinFileName(const String& v) { skin_ = v; }
  // Refuses "bad" as one value; "fatal" throws what no reader takes for one value's failure, after the
  // values before it in the file were set.
  const String& Checked() const { return checked_; }
  void SetChecked(const String& v) {
    // The reader takes a std::exception as the refusal of one value and goes on. The int thrown
    // for "fatal" is not one, so the whole load fails and values already set must be put back.
    if (v == u"bad") throw std::runtime_error("refused");
    if (v == u"fatal") throw 42;
    checked_ = v;
  }

  // The counters show that the hooks run once per load or save, including loads that fail.
  // failBeforeSave makes a save break off from inside, and SaveToFile must turn the exception into
  // false.
  int afterLoads = 0;
  int beforeSaves = 0;
  bool failBeforeSave = false;
  void AfterLoad() override { ++afterLoads; }
  void BeforeSave() override {
    ++beforeSaves;
    if (failBeforeSave) throw std::runtime_error("no save");
  }
  // The base sets the language, and this adds the program's own values. They differ from the
  // members' initial values (sound_ starts false, the default is true), so a forgotten call would
  // show. checked_ is not reset.
  void SetDefaults() override {
    TXIni::SetDefaults();
    sound_ = true;
    skin_ = u"default.skin";
  }

 private:
  bool sound_ = false;
  String skin_;
  String checked_;
};

// Registration order is the order in the file, after the inherited DocType, DocVer and lgID.
// Checked must stay last: the "fatal" case needs the other values to be set before it throws.
RTL_DEFINE_CLASS(TTestSettings) {
  b.Boolean(u"Sound", &TTestSettings::Sound, &TTestSettings::SetSound);
  b.Text(u"SkinFileName", &TTestSettings::SkinFileName, &TTestSettings::SetSkinFileName);
  b.Text(u"Checked", &TTestSettings::Checked, &TTestSettings::SetChecked);
}

namespace {

using zt::test::TempDir;

// Reads in binary so that line ends and packed bytes arrive unchanged. A file that cannot be
// opened gives an empty string and no error.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The stream is a temporary, so the file is flushed and closed when the statement ends and can be
// opened right after the call. Existing content is replaced.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename());
  // A directory is listed in no fixed order, so the names are sorted before tests compare them
  // with a whole list. Comparing the whole list also catches leftover temporary files.
  std::sort(names.begin(), names.end());
  return names;
}

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Class registration lasts for the whole process while SetUp runs for each test, so the class
    // is registered just the first time.
    if (!rtl::GetClass(u"TTestSettings")) rtl::RegisterClass(&TTestSettings::StaticClass());
    ini->SetDefaults();
  }
  // A second instance holding only defaults. Loading into it proves that the values came from the
  // file and not from the instance that wrote them.
  rtl::Owned<TTestSettings> Fresh() {
    auto s = rtl::MakeOwned<TTestSettings>();
    s->SetDefaults();
    return s;
  }
  // The values set here differ from the defaults, such as 1031 against 9 and Sound false against
  // true, so a setting that was not loaded is noticed. The skin name has angle brackets that XML
  // must escape and a backslash that must survive.
  void Fill(TTestSettings& s) {
    s.SetDocType(u"Zentick");
    s.SetDocVer(3);
    s.SetlgID(1031);
    s.SetSound(false);
    s.SetSkinFileName(u"<data>Skins\\Blue.skin");
    s.SetChecked(u"fine");
  }
  void ExpectFilled(const TTestSettings& s) {
    EXPECT_EQ(s.DocType(), u"Zentick");
    EXPECT_EQ(s.DocVer(), 3);
    EXPECT_EQ(s.lgID(), 1031u);
    EXPECT_FALSE(s.Sound());
    EXPECT_EQ(s.SkinFileName(), u"<data>Skins\\Blue.skin");
    EXPECT_EQ(s.Checked(), u"fine");
  }
  void ExpectDefaults(const TTestSettings& s) {
    EXPECT_EQ(s.lgID(), 9u);
    EXPECT_TRUE(s.Sound());
    EXPECT_EQ(s.SkinFileName(), u"default.skin");
    EXPECT_EQ(s.DocType(), u"");
  }

  TempDir dir{"zt-settings"};
  rtl::Owned<TTestSettings> ini = rtl::MakeOwned<TTestSettings>();
};

TEST_F(SettingsTest, DefaultsOfTheCommonSettingsSetOnlyTheLanguage) {
  auto plain = rtl::MakeOwned<TXIni>();
  // DocVer is set first to show that SetDefaults leaves it alone; it is still 5 afterwards.
  plain->SetDocVer(5);
  plain->SetDefaults();
  EXPECT_EQ(plain->lgID(), 9u);
  EXPECT_EQ(plain->DocVer(), 5);
}

// Every form a settings file may have comes back into a fresh instance.
TEST_F(SettingsTest, EveryFileFormReadsBack) {
  Fill(*ini);
  rtl::TMemoryStream packed, plain;
  ASSERT_TRUE(ini->SaveToStream(packed, true));
  ASSERT_TRUE(ini->SaveToStream(plain, false));
  const std::string plainBytes(reinterpret_cast<const char*>(plain.Memory()), plain.Size());
  ASSERT_TRUE(plainBytes.starts_with("<?xml"));
  // The text form names another object and class than the one loading it. Neither may stop the
  // load, and the name must not be taken over.
  const std::string textForm =
      "object Other: TSomethingElse\r\n  DocType = 'Zentick'\r\n  DocVer = 3\r\n  lgID = 1031\r\n"
      "  Sound = False\r\n  SkinFileName = '<data>Skins\\Blue.skin'\r\n  Checked = 'fine'\r\nend\r\n";
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"compressed", std::string(reinterpret_cast<const char*>(packed.Memory()), packed.Size())},
      {"plain", plainBytes},
      {"plain with BOM", "\xEF\xBB\xBF" + plainBytes},
      {"text form of another name and class", textForm},
      {"text form of another class only", "object TSomethingElse" + textForm.substr(textForm.find("\r\n"))},
  };
  // Each form is loaded into an instance that already has a name, and the name must still be
  // "Settings" afterwards, although the files carry "Other", an empty name or none.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto other = Fresh();
    other->SetName(u"Settings");
    rtl::TMemoryStream s;
    // Writing leaves the position at the end of the stream, so the load has to go back to the
    // beginning by itself.
    s.WriteBuffer(c.bytes.data(), static_cast<int64_t>(c.bytes.size()));
    EXPECT_TRUE(other->LoadFromStream(s));
    ExpectFilled(*other);
    EXPECT_EQ(other->Name(), u"Settings");
    EXPECT_EQ(other->afterLoads, 1);
  }
}

TEST_F(SettingsTest, TheFileIsTheIndentedDocumentOfThePublishedProperties) {
  Fill(*ini);
  rtl::TMemoryStream s;
  ASSERT_TRUE(ini->SaveToStream(s, false));
  EXPECT_EQ(ini->beforeSaves, 1);
  const std::string bytes(reinterpret_cast<const char*>(s.Memory()), s.Size());
  // Checks line ends, indentation and property order together, from the object down to Sound. The
  // name attribute is empty because the instance was given no name.
  EXPECT_NE(bytes.find("\r\n  <o name=\"\">\r\n    <p name=\"DocType\">Zentick</p>\r\n"
                       "    <p name=\"DocVer\">3</p>\r\n    <p name=\"lgID\">1031</p>\r\n"
                       "    <p name=\"Sound\">False</p>\r\n"),
            std::string::npos)
      << bytes;
}

// Unreadable content of every kind leaves every setting as it was, and AfterLoad still runs.
TEST_F(SettingsTest, UnreadableContentChangesNothing) {
  auto writer = Fresh();
  Fill(*writer);
  // The setter would throw for "fatal" itself, so the writer stores "fatal_" and the extra
  // character, at index 5 of the value, is cut from the finished document. Loading then throws at
  // the last property, after the others were set.
  writer->SetChecked(u"fatal_");
  rtl::TMemoryStream written;
  ASSERT_TRUE(writer->SaveToStream(written, false));
  std::string fatal(reinterpret_cast<const char*>(written.Memory()), written.Size());
  fatal.erase(fatal.find("fatal_") + 5, 1);
  // The failures come at different points: in a setter, while inflating, in a document that breaks
  // off, and at a text form value that is missing after a good DocType. Where values had already
  // been read, they must be undone.
  const std::string cases[] = {
      fatal,
      "\x78\x9c garbage that does not inflate",
      "<?xml version=\"1.0\"?><objects><o name=\"\"><p name=\"DocType\">cut",
      "object X: TY\r\n  DocType = 'Zentick'\r\n  lgID = \r\n",
  };
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(bytes.substr(0, 40));
    auto s = Fresh();
    rtl::TMemoryStream m;
    m.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    EXPECT_FALSE(s->LoadFromStream(m));
    ExpectDefaults(*s);
    EXPECT_EQ(s->afterLoads, 1);
  }
}

// A value that its setter refuses is passed over; the rest of the file is taken.
TEST_F(SettingsTest, ARefusedValueIsPassedOver) {
  auto writer = Fresh();
  Fill(*writer);
  rtl::TMemoryStream good;
  ASSERT_TRUE(writer->SaveToStream(good, false));
  std::string doc(reinterpret_cast<const char*>(good.Memory()), good.Size());
  // Replaces the six characters ">fine<" including the brackets, so that the match can only be the
  // content of an element.
  doc.replace(doc.find(">fine<"), 6, ">bad<");
  // "before" is neither the default nor in the file, so finding it afterwards proves that the
  // refused value changed nothing.
  ini->SetChecked(u"before");
  rtl::TMemoryStream m;
  m.WriteBuffer(doc.data(), static_cast<int64_t>(doc.size()));
  EXPECT_TRUE(ini->LoadFromStream(m));
  EXPECT_EQ(ini->Checked(), u"before");
  EXPECT_EQ(ini->lgID(), 1031u);
  EXPECT_EQ(ini->SkinFileName(), u"<data>Skins\\Blue.skin");
}

// A file of an older program, without a later setting, takes the others and leaves that one alone.
TEST_F(SettingsTest, AMissingSettingKeepsItsValue) {
  // This document lacks DocVer, SkinFileName and Checked and is not indented as saved files are,
  // so the load may depend neither on completeness nor on layout.
  const std::string doc =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<objects><o name=\"\"><p name=\"DocType\">Zentick</p>"
      "<p name=\"lgID\">1031</p><p name=\"Sound\">False</p></o></objects>\r\n";
  WriteBytes(dir.Path("old.ini"), doc);
  EXPECT_TRUE(ini->LoadFromFile(dir.RtlPath("old.ini")));
  EXPECT_EQ(ini->lgID(), 1031u);
  EXPECT_FALSE(ini->Sound());
  EXPECT_EQ(ini->SkinFileName(), u"default.skin");
}

TEST_F(SettingsTest, AMissingFileRunsAfterLoadAndKeepsTheDefaults) {
  EXPECT_FALSE(ini->LoadFromFile(dir.RtlPath("none.ini")));
  EXPECT_EQ(ini->afterLoads, 1);
  ExpectDefaults(*ini);
}

TEST_F(SettingsTest, SavedFilesReadBackCompressedOrNot) {
  Fill(*ini);
  // The second round saves over the packed file of the first, so it also covers replacing a file
  // with one of the other form. The folder must hold just the settings file each time.
  for (bool compress : {true, false}) {
    SCOPED_TRACE(compress);
    ASSERT_TRUE(ini->SaveToFile(dir.RtlPath("settings.ini"), compress));
    EXPECT_EQ(ReadBytes(dir.Path("settings.ini")).starts_with("<?xml"), !compress);
    auto back = Fresh();
    EXPECT_TRUE(back->LoadFromFile(dir.RtlPath("settings.ini")));
    ExpectFilled(*back);
    EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"settings.ini"});
  }
}

TEST_F(SettingsTest, AnExistingTmpFileIsLeftAlone) {
  // A save goes through a temporary file. This name is the obvious choice for it, so the save has
  // to pick another one when it is taken, and must remove only its own.
  WriteBytes(dir.Path("settings.tmp"), "someone else's");
  Fill(*ini);
  ASSERT_TRUE(ini->SaveToFile(dir.RtlPath("settings.ini"), true));
  EXPECT_EQ(ReadBytes(dir.Path("settings.tmp")), "someone else's");
  EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"settings.ini", "settings.tmp"}));
}

// Fails one step of a save: creating the temporary file or renaming it over the settings file.
class FailingFileSystem : public os::FileSystem {
 public:
  bool failCreate = false;
  bool failRename = false;
  int Open(const std::string& path, int flags, uint32_t perms, int& fd) override {
    // Only opens that create a file fail; plain reads still reach the real file system. The error
    // is returned as an errno value and fd is left untouched.
    if (failCreate && (flags & O_CREAT)) return EIO;
    return os::FileSystem::Open(path, flags, perms, fd);
  }
  int Rename(const std::string& from, const std::string& to) override {
    if (failRename) return EIO;
    return os::FileSystem::Rename(from, to);
  }
};

TEST_F(SettingsTest, AFailedSaveKeepsTheOldFileWhole) {
  Fill(*ini);
  ASSERT_TRUE(ini->SaveToFile(dir.RtlPath("settings.ini"), true));
  const std::string before = ReadBytes(dir.Path("settings.ini"));
  // Makes the settings in memory differ from the file, so a save that went through by mistake
  // would change the bytes compared below.
  ini->SetlgID(1036);

  enum Step { Create, Write, Rename };
  for (Step step : {Create, Write, Rename}) {
    SCOPED_TRACE(static_cast<int>(step));
    FailingFileSystem fs;
    fs.failCreate = step == Create;
    fs.failRename = step == Rename;
    // The file system has no switch for a failed write, so the middle step is broken by an
    // exception from BeforeSave.
    ini->failBeforeSave = step == Write;
    {
      os::ScopedFileSystem scope(fs);
      EXPECT_FALSE(ini->SaveToFile(dir.RtlPath("settings.ini"), true));
    }
    EXPECT_EQ(ReadBytes(dir.Path("settings.ini")), before);
    EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"settings.ini"});
  }
  ini->failBeforeSave = false;
  auto back = Fresh();
  EXPECT_TRUE(back->LoadFromFile(dir.RtlPath("settings.ini")));
  // 1031 is the value of the one save that succeeded; 1036 never reached the file.
  EXPECT_EQ(back->lgID(), 1031u);
}

// Writes past this many bytes fail as on a full disk (EFBIG) while it lives.
class ScopedFileSizeLimit {
 public:
  // Writing past the limit raises SIGXFSZ, which ends the process by default. It is ignored before
  // the limit is lowered, so that the write returns an error instead. Just the soft limit changes,
  // because an unprivileged process could not raise a lowered hard limit again.
  explicit ScopedFileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    oldHandler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  // Undone in reverse order: the limit goes back first, so no write can raise the signal once its
  // old handler is in place. Both settings hold for the whole process, so the object should live
  // only around the save under test.
  ~ScopedFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit old_{};
  sighandler_t oldHandler_;
};

// A full disk keeps the settings in memory and says so once; the next change tries again, and a failure
// after a save that worked is news again.
TEST_F(SettingsTest, AFailedSaveIsReportedOnceAndRetried) {
  std::vector<String> reports;
  // The callback is global and refers to the local vector. It is removed in the last line, and the
  // checks in between are EXPECT so that no early return can leave it pointing at a vector that is
  // gone.
  SetSettingsSaveFailedProc([&](const String& name) { reports.push_back(name); });
  const String file = dir.RtlPath("settings.ini");
  Fill(*ini);
  {
    // Saved without compression, the document is longer than 100 bytes, so the save cannot finish.
    ScopedFileSizeLimit full(100);
    EXPECT_FALSE(ini->SaveToFile(file, false));
    ini->SetlgID(1036);
    EXPECT_FALSE(ini->SaveToFile(file, false));
  }
  EXPECT_EQ(reports, std::vector<String>{file});
  EXPECT_EQ(ini->lgID(), 1036u);
  EXPECT_TRUE(ini->SaveToFile(file, false));
  auto back = Fresh();
  EXPECT_TRUE(back->LoadFromFile(file));
  EXPECT_EQ(back->lgID(), 1036u);
  {
    ScopedFileSizeLimit full(100);
    EXPECT_FALSE(ini->SaveToFile(file, false));
  }
  // Four saves gave two reports: the first failure reports, the second stays silent, the success
  // resets that, and the next failure reports again.
  EXPECT_EQ(reports.size(), 2u);
  SetSettingsSaveFailedProc(nullptr);
}

// A file that did not load, damaged or too large, is copied aside before the first save replaces it; one
// copy, replaced only by a newer damaged file.
TEST_F(SettingsTest, ADamagedFileIsKeptAsideBeforeTheFirstSave) {
  auto writer = Fresh();
  Fill(*writer);
  rtl::TMemoryStream good;
  ASSERT_TRUE(writer->SaveToStream(good, false));
  const std::string doc(reinterpret_cast<const char*>(good.Memory()), good.Size());
  std::string hugeValue = doc;
  // One byte over the limit for a single value is enough to refuse the whole file, unlike a value
  // that its setter refuses.
  hugeValue.replace(hugeValue.find(">fine<"), 6,
                    ">" + std::string(TXCustomIni::kMaxValueBytes + 1, 'v') + "<");
  std::string hugeDocument = doc;
  // Each value is half the allowed size, so the per-value limit does not apply and only their sum
  // is too large. The loop adds one value more than fits: if the document limit were 8 values
  // long, i would run from 0 to 8 and insert nine.
  const std::string value(TXCustomIni::kMaxValueBytes / 2, 'v');
  for (int i = 0; i * value.size() <= TXCustomIni::kMaxDocumentBytes; ++i)
    hugeDocument.insert(hugeDocument.find("</o>"), "<p name=\"Unknown\">" + value + "</p>");
  // Packed, the big document is small on disk and only inflating it would go over the limit.
  rtl::TMemoryStream plainHuge, packedHuge;
  plainHuge.WriteBuffer(hugeDocument.data(), static_cast<int64_t>(hugeDocument.size()));
  ASSERT_TRUE(WriteStreamPacked(packedHuge, plainHuge, clDefault));
  const std::string packed(reinterpret_cast<const char*>(packedHuge.Memory()), packedHuge.Size());

  const String file = dir.RtlPath("settings.ini");
  const std::string cases[] = {"<?xml version=\"1.0\"?><objects><o name=\"\"><p name=\"DocType\">cut",
                               hugeValue, packed};
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(bytes.size());
    WriteBytes(dir.Path("settings.ini"), bytes);
    auto s = Fresh();
    EXPECT_FALSE(s->LoadFromFile(file));
    ExpectDefaults(*s);
    // The first save after the failed load must copy the file before replacing it. The folder is
    // shared by the cases, so from the second case on the copy also has to replace the one of the
    // case before.
    ASSERT_TRUE(s->SaveToFile(file, true));
    EXPECT_EQ(ReadBytes(dir.Path("settings.ini.bak")), bytes);
    // Later saves keep the copy, and a good file read again makes none.
    s->SetlgID(1036);
    ASSERT_TRUE(s->SaveToFile(file, true));
    EXPECT_TRUE(s->LoadFromFile(file));
    ASSERT_TRUE(s->SaveToFile(file, true));
    EXPECT_EQ(ReadBytes(dir.Path("settings.ini.bak")), bytes);
  }
}

// Another program reads what we write: zlib inflates it and an XML parser takes it.
TEST_F(SettingsTest, TheCompressedFileOpensWithOtherTools) {
  Fill(*ini);
  ASSERT_TRUE(ini->SaveToFile(dir.RtlPath("settings.ini"), true));
  // The script inflates the file, parses it and prints name=value pairs in document order. An
  // element without content has no text in Python, hence the fallback to an empty string.
  const std::string script =
      "import sys, zlib, xml.etree.ElementTree as E\n"
      "r = E.fromstring(zlib.decompress(open(sys.argv[1], 'rb').read()))\n"
      "print(';'.join(p.get('name') + '=' + (p.text or '') for p in r.find('o').findall('p')))\n";
  WriteBytes(dir.Path("check.py"), script);
  const std::string out = dir.Path("out.txt");
  const std::string cmd =
      "python3 '" + dir.Path("check.py") + "' '" + dir.Path("settings.ini") + "' > '" + out + "' 2>/dev/null";
  const int rc = std::system(cmd.c_str());
  // A failed command may just mean that Python is missing. The test is skipped only if an empty
  // program fails too; otherwise the failure lies in the file or the script, and the next line
  // reports it.
  if (rc != 0 && std::system("python3 -c pass >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(
      ReadBytes(out),
      "DocType=Zentick;DocVer=3;lgID=1031;Sound=False;SkinFileName=<data>Skins\\Blue.skin;Checked=fine\n");
}

TEST_F(SettingsTest, TheRegistryFormKeepsTheSettings) {
  zt::test::ScopedConfigHome home;
  Fill(*ini);
  ASSERT_TRUE(ini->SaveToRegistry(u"Software\\Zentick\\Settings"));
  EXPECT_EQ(ini->beforeSaves, 1);
  auto back = Fresh();
  EXPECT_TRUE(back->LoadFromRegistry(u"Software\\Zentick\\Settings"));
  ExpectFilled(*back);
  EXPECT_EQ(back->afterLoads, 1);

  // A missing key behaves like a missing file: the load returns false, AfterLoad still runs and
  // the defaults stay.
  auto none = Fresh();
  EXPECT_FALSE(none->LoadFromRegistry(u"Software\\Nothing"));
  EXPECT_EQ(none->afterLoads, 1);
  ExpectDefaults(*none);
}

class ChangeCounter : public rtl::TObject {
 public:
  int changes = 0;
  void Handle(IXNotification*) { ++changes; }
};

TEST_F(SettingsTest, NestedUpdatesNotifyOnceAtTheOutermostEnd) {
  ChangeCounter counter;
  ini->GetObservable()->Attach(&TXChangedAspect::StaticClass(),
                               TXNotificationMethod::Of<&ChangeCounter::Handle>(&counter));
  // The update count goes 2, 1, 0. The change made at 2 is held back at 1 and reported once when
  // the count reaches 0.
  ini->BeginUpdate();
  ini->BeginUpdate();
  ini->SetlgID(7);
  ini->EndUpdate();
  EXPECT_EQ(counter.changes, 0);
  ini->EndUpdate();
  EXPECT_EQ(counter.changes, 1);
  EXPECT_EQ(ini->UpdateCount(), 0);
  // The counter is a local and is destroyed before the fixture's ini, so it must be detached while
  // it still exists.
  ini->GetObservable()->DetachObserver(&counter);
}

}  // namespace
}  // namespace vl::test
