/*
 * Drives the uninstall engine through its arguments, language choice, undo run, autostart cleaning
 * and log loading. The tests build a log in memory or in a temporary folder, run the engine, and
 * look at what is left: log items, progress reports, registry values, files and messages. The
 * install state and the current language are shared by the whole program, so the tests that depend
 * on the language set it themselves. Message boxes and file dialogs are answered by functions that
 * the tests install, so no run waits for a person.
 */
#include "uninstaller/app/engine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/os/autostart.h"
#include "platform/os/registry.h"
#include "platform/ui/stdctrls/filedialogs.h"
#include "platform/ui/stdctrls/labels.h"
#include "resources/languages.h"
#include "tests/support/config_home.h"
#include "tests/support/temp_dir.h"
#include "uninstaller/app/program.h"
#include "uninstaller/base/language.h"
#include "uninstaller/model/installactions.h"
#include "uninstaller/model/installfiler.h"

namespace xu {
namespace {

// An item that records the order it is undone in, and fails (by raising) when told to.
class TRecordingItem : public TXUICustomItem {
 public:
  // The log vector is only pointed to, so it has to outlive the item.
  TRecordingItem(String name, std::vector<String>* log, bool raise)
      : name_(std::move(name)), log_(log), raise_(raise) {
    SetSection(isFile);
  }
  bool Perform(rtl::Owned<TXUICustomItem>*) override {
    // The name is recorded before raising, so a failing item still shows up in the order.
    log_->push_back(name_);
    if (raise_) throw rtl::Exception(u"cannot");
    return true;
  }
  String Describe() const override { return name_; }

 private:
  String name_;
  std::vector<String>* log_;
  bool raise_;
};

// The arguments of one progress call, kept so that they can be checked after the run.
struct TProgressRecord {
  TXUISection Section;
  int Percent;
  String Text;
};

// The two built-in languages are registered once for the whole program.
void EnsureLanguages() {
  // The static's initialiser runs on the first call only. The data object is gone when it returns,
  // so the languages must outlive the object that adds them.
  static bool done = [] {
    auto data = rtl::MakeOwned<TData>(nullptr);
    data->AddLanguages();
    return true;
  }();
  (void)done;
}

TEST(UninstallEngine, TheCommandLineSetsLogLanguageStartAndAdministratorRequest) {
  struct Case {
    std::vector<String> Args;
    String LogPath;
    int32_t LgID;
    int32_t Start;
    bool Admin;
  };
  // The first argument is the program's name. Switches are matched without regard to case, a value
  // that is not a number gives the default (9 for the language, 0 for the start), and quotes
  // around the path are removed.
  const Case cases[] = {
      {{u"drovan"}, u"", 9, 0, false},
      {{u"drovan", u"/file:/opt/zen/uninstall.xui", u"/lg:7"}, u"/opt/zen/uninstall.xui", 7, 0, false},
      {{u"drovan", u"/LG:abc", u"/start:12", u"/admin"}, u"", 9, 12, true},
      {{u"drovan", u"/file:\"/a b/c.xui\"", u"/start:x"}, u"/a b/c.xui", 9, 0, false},
  };
  for (const Case& c : cases) {
    auto engine = rtl::MakeOwned<TXCustomUninstallEngine>(nullptr);
    // Gives Init something to remove; an empty log would prove nothing about the emptying.
    engine->Root()->Items()->Add(rtl::New<TXUIDelFileItem>());
    engine->SetArguments(c.Args);
    int inits = 0;
    engine->OnInit = [&](rtl::TObject*) { ++inits; };
    engine->Init();
    // The state is shared between the rounds, so Init must also reset old values: the second case
    // leaves language 7 and the third expects 9 again.
    const TXInstallState& s = InstallState();
    EXPECT_EQ(s.LogPath, c.LogPath);
    EXPECT_EQ(s.StartLgID, c.LgID);
    EXPECT_EQ(s.Start, c.Start);
    EXPECT_EQ(engine->AdminRequest(), c.Admin);
    EXPECT_EQ(engine->Root()->Items()->Count(), 0) << "the log root is emptied";
    EXPECT_EQ(inits, 1);
  }
}

TEST(UninstallEngine, TheStartLanguageWinsOverTheLogsLanguage) {
  EnsureLanguages();
  struct Case {
    std::vector<String> Args;
    int32_t LogLgID;
    int32_t Expected;
  };
  // The log's language differs from the expected one in every case. Even without /lg the start
  // language 9 wins over the log's 7.
  const Case cases[] = {
      {{u"drovan", u"/lg:7"}, 9, 7},
      {{u"drovan"}, 7, 9},
      {{u"drovan", u"/lg:abc"}, 7, 9},
      // A language nobody has: the first one.
      {{u"drovan", u"/lg:42"}, 7, 9},
  };
  for (const Case& c : cases) {
    auto engine = rtl::MakeOwned<TXCustomUninstallEngine>(nullptr);
    engine->SetArguments(c.Args);
    engine->Init();
    // Set after Init, because Init empties the log.
    engine->Root()->FirstAppItem()->SetLgID(c.LogLgID);
    engine->LoadLanguage();
    EXPECT_EQ(CurrentXuLg().GetLangID(), c.Expected);
  }
  // The choice holds for the whole program, so it is put back for the tests that follow.
  LgWizard().SelectLanguageID(9);
}

TEST(UninstallEngine, PercentagesRoundHalfToEvenAndStartAtTwo) {
  struct Case {
    int Index, Count, Percent;
  };
  // Items are undone from the last index down, so the share done is (Count - Index) / Count. Index
  // 195 of 200 gives 2.5, rounded to the even 2; 1 of 8 gives 87.5, rounded to 88; 199 of 200
  // gives 0.5, raised to the minimum of 2.
  const Case cases[] = {{3, 4, 25},    {2, 4, 50},    {0, 4, 100}, {199, 200, 2}, {197, 200, 2},
                        {196, 200, 2}, {195, 200, 2}, {1, 8, 88},  {5, 8, 38},    {0, 1, 100}};
  for (const Case& c : cases)
    EXPECT_EQ(UndoPercent(c.Index, c.Count), c.Percent) << c.Index << "/" << c.Count;
}

TEST(UninstallEngine, UndoRunsFromLastToFirstReportingEachItemAndEmptiesTheLog) {
  std::vector<String> order;
  auto engine = rtl::MakeOwned<TXCustomUninstallEngine>(nullptr);
  for (const char16_t* name : {u"a", u"b", u"c", u"d"})
    engine->Root()->Items()->Add(rtl::New<TRecordingItem>(name, &order, false));
  std::vector<TProgressRecord> progress;
  engine->ProgressCallback = [&](rtl::TObject* sender, TXUISection section, const String& text, int percent) {
    EXPECT_EQ(sender, engine.get());
    progress.push_back({section, percent, text});
  };
  EXPECT_TRUE(engine->Undo(false));
  EXPECT_EQ(order, (std::vector<String>{u"d", u"c", u"b", u"a"}));
  ASSERT_EQ(progress.size(), 4u);
  // Indexes 3, 2, 1 and 0 of 4 items, in the order they are undone.
  const int expected[] = {25, 50, 75, 100};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(progress[i].Percent, expected[i]);
    EXPECT_EQ(progress[i].Section, isFile);
    // The text reported for an item is its Describe, here the recorded name.
    EXPECT_EQ(progress[i].Text, order[i]);
  }
  EXPECT_EQ(engine->Root()->Items()->Count(), 0);
  EXPECT_TRUE(engine->FailedItems().empty());

  // Two hundred items: the first reports the minimum.
  for (int i = 0; i < 200; ++i) engine->Root()->Items()->Add(rtl::New<TRecordingItem>(u"x", &order, false));
  // Drops the first run's four reports, so that front and back belong to the second run.
  progress.clear();
  EXPECT_TRUE(engine->Undo(false));
  // Index 199 of 200 is only half a percent done.
  EXPECT_EQ(progress.front().Percent, 2);
  EXPECT_EQ(progress.back().Percent, 100);
}

// The result is every item's, not the last performed one's: a failure in the middle is not hidden by the
// first item's success. Failed items stay in the log and are named.
TEST(UninstallEngine, AFailingItemStaysMakesTheResultFalseAndIsNamed) {
  // Undoing runs backwards, so these are the last, the middle and the first item undone.
  for (int failing : {0, 1, 2}) {
    std::vector<String> order;
    auto engine = rtl::MakeOwned<TXCustomUninstallEngine>(nullptr);
    // Adding to a char16_t gives an int, so the sum is cast back in order to append a digit and
    // not a number.
    for (int i = 0; i < 3; ++i)
      engine->Root()->Items()->Add(
          rtl::New<TRecordingItem>(String(u"item") + char16_t(u'0' + i), &order, i == failing));
    EXPECT_FALSE(engine->Undo(false)) << failing;
    EXPECT_EQ(order.size(), 3u) << "the other items are still undone";
    ASSERT_EQ(engine->Root()->Items()->Count(), 1);
    // The one item left must be the failed one, not merely any single item.
    EXPECT_EQ(engine->Root()->Items()->GetItem(0)->Describe(), String(u"item") + char16_t(u'0' + failing));
    EXPECT_EQ(engine->FailedItems(), (std::vector<String>{String(u"item") + char16_t(u'0' + failing)}));
  }
}

// Writes and lists autostart entries, opening the registry anew in each call, so Names sees what
// the engine has stored and not a state kept by the test.
class RunKeyTest : public ::testing::Test {
 protected:
  void Write(const String& name, const String& commandLine) {
    os::TRegistry reg;
    // A failed assertion here leaves only this helper, not the test; the test that writes several
    // entries therefore counts them before it goes on.
    ASSERT_TRUE(reg.OpenKey(os::kRunKeyPath, true));
    reg.WriteString(name, commandLine);
  }
  // A key that cannot be opened gives an empty set. A set also makes the order of the values
  // irrelevant.
  std::set<String> Names() {
    os::TRegistry reg;
    std::set<String> names;
    if (reg.OpenKeyReadOnly(os::kRunKeyPath))
      for (const String& n : reg.GetValueNames()) names.insert(n);
    return names;
  }
  // Only the name goes into the log. The autostart tests never create the file, so matching cannot
  // depend on its existence.
  void AddDeletedFile(TXCustomUninstallEngine& engine, const String& file) {
    auto* item = rtl::New<TXUIDelFileItem>();
    item->SetFileName(file);
    engine.Root()->Items()->Add(item);
  }
  zt::test::ScopedConfigHome home_;
  zt::test::TempDir dir_{"zt-drovan-run"};
};

// An entry goes only when the program it starts is a deleted file (letter case aside); one that starts
// another program, however much of its text names the file, stays.
TEST_F(RunKeyTest, OnlyEntriesWhoseProgramIsADeletedFileGo) {
  // ZentickTwo's path merely begins with the logged one, and Helper names the file only as an
  // argument, so both stay. Shouting differs in case alone, and Dotted comes down to the same path
  // once "." and "sub/.." are resolved, so both go along with Zentick.
  const String prog = dir_.RtlPath("Zen/zentick");
  Write(u"Zentick", u"\"" + prog + u"\" /a");
  Write(u"ZentickTwo", u"\"" + prog + u"2\" /a");
  Write(u"Helper", u"\"/usr/bin/helper\" --watch \"" + prog + u"\"");
  Write(u"Shouting", u"\"" + dir_.RtlPath("ZEN/Zentick") + u"\"");
  Write(u"Dotted", u"\"" + dir_.RtlPath("Zen/./sub/../zentick") + u"\" /x");
  ASSERT_EQ(Names().size(), 5u);

  auto engine = rtl::MakeOwned<TXCustomUninstallEngine>(nullptr);
  // Logged in yet another mix of upper and lower case, so that none of the entries matches it
  // letter for letter.
  AddDeletedFile(*engine, dir_.RtlPath("zen/ZENTICK"));
  std::vector<TProgressRecord> progress;
  engine->ProgressCallback = [&](rtl::TObject*, TXUISection s, const String& t, int p) {
    progress.push_back({s, p, t});
  };
  EXPECT_TRUE(engine->Undo(true));
  EXPECT_EQ(Names(), (std::set<String>{u"ZentickTwo", u"Helper"}));
  ASSERT_FALSE(progress.empty());
  // Cleaning the autostart entries is reported first, at 0 percent, before any item's own
  // progress.
  EXPECT_EQ(progress.front().Section, isReg);
  EXPECT_EQ(progress.front().Percent, 0);
}

TEST_F(RunKeyTest, ALogWithoutDeletedFilesLeavesAutostartAlone) {
  Write(u"Zentick", u"\"/opt/zen/zentick\" /a");
  auto engine = rtl::MakeOwned<TXCustomUninstallEngine>(nullptr);
  // The folder holds the program the entry starts, yet a deleted folder does not count as a
  // deleted file.
  auto* folder = rtl::New<TXUIDelFolderItem>();
  folder->SetFolderName(u"/opt/zen");
  engine->Root()->Items()->Add(folder);
  engine->Undo(true);
  EXPECT_EQ(Names(), (std::set<String>{u"Zentick"}));
  // Without the clean flag nothing is looked at either.
  AddDeletedFile(*engine, u"/opt/zen/zentick");
  // The log now names the very program of the entry, so only the missing flag keeps it.
  engine->Undo(false);
  EXPECT_EQ(Names(), (std::set<String>{u"Zentick"}));
}

// Answers each message box with OK and records its caption and text, so a test can count the
// messages and compare them.
class LoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureLanguages();
    LgWizard().SelectLanguageID(9);
    SetMessageBoxRunner([this](ui::TCustomForm& form) {
      captions.push_back(form.Caption());
      // The text is found by the component's name; the cast relies on the component with that name
      // being a label.
      for (int i = 0; i < form.ComponentCount(); ++i)
        if (form.Components(i)->Name() == u"MessageLabel")
          texts.push_back(static_cast<ui::TLabel*>(form.Components(i))->Caption());
      return ui::mrOk;
    });
  }
  // The installed functions capture this fixture or a test's local variables, so they must be
  // removed before those are gone.
  void TearDown() override {
    SetMessageBoxRunner(nullptr);
    ui::SetFileDialogRunner(nullptr);
  }
  std::vector<String> captions, texts;
  zt::test::TempDir dir_{"zt-drovan-load"};
};

TEST_F(LoadTest, AMissingOrForeignLogShowsOneMessageWithItsPathAndEndsTheRun) {
  std::ofstream(dir_.Path("foreign.xui")) << "not a log at all";
  for (const std::string name : {"missing.xui", "foreign.xui"}) {
    // Both rounds share these lists; without clearing, the second would count the first one's
    // message.
    captions.clear();
    texts.clear();
    auto engine = rtl::MakeOwned<TXCustomUninstallEngine>(nullptr);
    engine->SetArguments({u"drovan", u"/file:" + dir_.RtlPath(name)});
    EXPECT_FALSE(engine->Execute());
    // An assertion and not an expectation, because the elements are read below.
    ASSERT_EQ(texts.size(), 1u) << name;
    EXPECT_EQ(captions[0], u"Install log");
    EXPECT_EQ(texts[0], u"The install log " + dir_.RtlPath(name) + u" could not be read.");
  }
}

TEST_F(LoadTest, WithoutALogTheOpenDialogAsksAndItsCancelEndsTheRunSilently) {
  ui::TFileDialogRequest asked;
  ui::SetFileDialogRunner([&](ui::TFileDialogRequest& r) {
    // Copied, so that the request can be checked after Execute has returned.
    asked = r;
    // False is the answer of a cancelled dialog.
    return false;
  });
  auto engine = rtl::MakeOwned<TXCustomUninstallEngine>(nullptr);
  engine->SetArguments({u"drovan"});
  EXPECT_FALSE(engine->Execute());
  EXPECT_TRUE(texts.empty());
  ASSERT_EQ(asked.Filters.size(), 1u);
  EXPECT_EQ(asked.Filters[0].Description, u"Install logs (*.xui)");
  EXPECT_EQ(asked.Filters[0].Patterns, u"*.xui");
  EXPECT_TRUE(asked.Options.Contains(ui::ofFileMustExist));
}

// Without a dialog the engine undoes the log it loaded (what the open dialog chose), from its file.
TEST_F(LoadTest, WithoutADialogTheChosenLogIsUndone) {
  const std::string victim = dir_.Path("installed.txt");
  std::ofstream(victim) << "x";
  auto log = rtl::MakeOwned<TXUndo>();
  // An empty relative path gives the folder with a trailing "/". The same text is expected as the
  // install folder after the run.
  log->FirstAppItem()->SetFolder(dir_.RtlPath(""));
  auto* item = rtl::New<TXUIDelFileItem>();
  item->SetFileName(rtl::Utf8ToString(victim));
  log->Items()->Add(item);
  ASSERT_TRUE(SaveInstallLog(dir_.RtlPath("u.xui"), log.get()));
  // Plays a user who picks the saved log: the name goes into the request, and true accepts it.
  ui::SetFileDialogRunner([&](ui::TFileDialogRequest& r) {
    r.FileName = dir_.RtlPath("u.xui");
    return true;
  });
  auto engine = rtl::MakeOwned<TXCustomUninstallEngine>(nullptr);
  engine->SetArguments({u"drovan"});
  // False here does not mean that the undo failed; that it worked shows in the missing file below.
  EXPECT_FALSE(engine->Execute());
  EXPECT_TRUE(texts.empty());
  EXPECT_FALSE(std::filesystem::exists(victim));
  EXPECT_EQ(InstallState().InstallFolder, dir_.RtlPath(""));
  // The install macros leave the chain with the run.
  EXPECT_EQ(ExpandMacros(u"<install>"), u"<install>");
}

TEST(UninstallData, BothBuiltInLanguagesHaveATextForEveryId) {
  auto data = rtl::MakeOwned<TData>(nullptr);
  EXPECT_EQ(data->lgEnStream()->Data()->DataClass(), u".xlg");
  EXPECT_TRUE(data->lgHrStream()->Data()->Compressed());
  // Keeps the loaded languages alive after the loop that reads them.
  std::vector<rtl::Owned<TXuLg>> langs;
  for (TXStoredStream* stored : {data->lgEnStream(), data->lgHrStream()}) {
    auto project = rtl::MakeOwned<TXuLgProject>();
    project->SetAppID(kXuLgAppID);
    project->SetAppVer(kXuLgAppVer);
    // The stream belongs to the stored object, so it is rewound in case an earlier reader left it
    // elsewhere.
    stored->Data()->DataStream()->SetPosition(0);
    ASSERT_TRUE(project->ReadProject(*stored->Data()->DataStream()));
    auto lg = rtl::MakeOwned<TXuLg>();
    lg->LoadWords(*project->WordsStream(), true);
    langs.push_back(std::move(lg));
  }
  EXPECT_EQ(langs[0]->GetLangID(), 9);
  EXPECT_EQ(langs[1]->GetLangID(), 7);
  std::ifstream source(std::string(ZT_SOURCE_DIR) + "/resources/lang/uninstaller-english.txt");
  int ids = 0;
  for (std::string line; std::getline(source, line);) {
    // A line with a text starts with a 12-character id beginning with "y", then a space at index
    // 12, as "ycooicumubky" would be; other lines are skipped.
    if (line.size() < 13 || line[0] != 'y' || line[12] != ' ') continue;
    const String id = rtl::Utf8ToString(line.substr(0, 12));
    ++ids;
    EXPECT_FALSE(langs[1]->GetCaption(id).empty()) << "no German text for " << line.substr(0, 12);
  }
  // Without this minimum the test would pass with nothing compared when the source list cannot be
  // opened or its layout changes.
  EXPECT_GE(ids, 41);
  // The umlaut also shows that letters beyond ASCII survive storing and loading.
  EXPECT_EQ(langs[1]->GetCaption(u"ycooicumubky"), u"Löschen");
}

}  // namespace
}  // namespace xu
