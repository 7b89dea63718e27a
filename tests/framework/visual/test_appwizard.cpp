// The application wizard: the start modes and their data folders, the settings and language ids it loads and
// saves, and the languages it offers and switches.
#include "framework/visual/appwizard.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/core/app.h"
#include "framework/core/registry.h"
#include "framework/persistence/lgfiler.h"
#include "platform/os/files.h"
#include "platform/ui/loop.h"
#include "resources/languages.h"
#include "tests/support/config_home.h"
#include "tests/support/temp_dir.h"

namespace vl::test {
namespace {

using zt::test::ScopedConfigHome;
using zt::test::TempDir;

// One log shared by the whole process: the wizard's handlers append to it and Events() reads it. A
// test that starts a second wizard clears it first, or the earlier events would stay in front.
std::vector<std::string> g_events;

std::string Utf8(const String& s) { return rtl::StringToUtf8(s); }

std::shared_ptr<rtl::TStream> StreamOf(std::string_view bytes) {
  // The stream comes from rtl::New, so the shared pointer is given the matching deleter instead of
  // its default delete.
  std::shared_ptr<rtl::TStream> s(rtl::New<rtl::TMemoryStream>(), rtl::FreeDeleter{});
  if (!bytes.empty()) s->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  // Writing leaves the position behind the last byte; without the rewind a reader would find
  // nothing.
  s->SetPosition(0);
  return s;
}

// The wizard with the program folder and the writability probe under the test's control (tests run as
// root, who may write anywhere).
class TTestWizard : public TXAppWizard {
 public:
  explicit TTestWizard(rtl::TComponent* owner) : TXAppWizard(owner) {}
  String programFolder;
  bool writable = true;

 protected:
  String ProgramFolder() const override { return programFolder; }
  bool FolderWritable(StringView folder) const override {
    // The flag can turn a yes into a no but not the reverse: when it is true, the real probe still
    // decides.
    return writable && TXAppWizard::FolderWritable(folder);
  }
};

// A language control that records what the wizard tells it.
class TFakeControl : public TXLanguageControl {
 public:
  explicit TFakeControl(TKind kind) : kind_(kind) {}
  TKind Kind() const override { return kind_; }
  void Fill(const std::vector<String>& names, int current, std::function<void(int)> onPick) override {
    this->names.clear();
    for (const String& n : names) this->names.push_back(Utf8(n));
    this->current = current;
    pick = std::move(onPick);
    ++fills;
  }
  void Select(int index) override { current = index; }

  std::vector<std::string> names;
  // Neither a list index nor -1 for no selection, so a control that was not told anything can be
  // recognised.
  int current = -2;
  int fills = 0;
  // The callback handed over by the wizard. Calling it plays the part of a user who picks that
  // index.
  std::function<void(int)> pick;

 private:
  TKind kind_;
};

// Each test gets a configuration home, a data root and a program folder of its own. The modes, the
// data folder and the current language belong to the process, so they are reset both before and
// after a test.
class AppWizardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_events.clear();
    SetCardMode(false);
    SetDemoMode(false);
    VLApp().SetDataFolder(String());
    SetDataRoot(rtl::Utf8ToString(root.Path() + "/"));
    os::ForceDirectories(rtl::Utf8ToString(program.Path()));
    CurrentLg().Clear();
    ini->SetFileName(u"<data>settings.ini");
    MakeWizard();
  }
  // A fresh wizard whose OnInitApp names the key, the stem and the settings, and whose events are logged.
  void MakeWizard() {
    // The assignment frees the previous wizard, while the settings object stays. A second start in
    // one test therefore meets the same ini with a new wizard, which has no languages until they
    // are added again.
    wizard = rtl::MakeOwned<TTestWizard>(nullptr);
    wizard->programFolder = rtl::Utf8ToString(program.Path() + "/");
    wizard->SetLgAppID(5000);
    wizard->SetLgAppVer(300);
    wizard->SetOnStartApp(Log("start"));
    // The handler reaches the wizard through the fixture's member when it runs, so it configures
    // whichever wizard is current. The key has to be known by the end of this event, because a
    // data folder preset in the registry is honoured by the same start.
    wizard->SetOnInitApp([this](rtl::TObject*) {
      g_events.push_back("init");
      wizard->SetRegKey(u"Velmora\\WizardTest");
      wizard->SetDataExt(u"Data");
      wizard->SetIni(ini.get());
    });
    wizard->SetOnLoadIni(Log("loadini"));
    wizard->SetOnSaveIni(Log("saveini"));
    wizard->SetOnLoadData(Log("loaddata"));
    wizard->SetOnSaveData(Log("savedata"));
    wizard->SetOnLanguageChanged(Log("language"));
  }
  void TearDown() override {
    // The wizard holds a bare pointer to the settings, so it goes first.
    wizard.reset();
    ini.reset();
    SetDemoMode(false);
    SetCardMode(false);
    SetDemo(false);
    VLApp().SetDataFolder(String());
    SetDataRoot(String());
    CurrentLg().Clear();
  }

  static TNotifyEvent Log(const char* what) {
    // The lambda keeps the pointer and not a copy of the text, so callers must pass a string
    // literal or something that lives as long as the wizard.
    return [what](rtl::TObject*) { g_events.push_back(what); };
  }
  static std::string Events() {
    std::string out;
    for (const std::string& e : g_events) out += (out.empty() ? "" : " ") + e;
    return out;
  }

  // The switch "/demo" on the command line, or not.
  static void SetDemo(bool on) {
    // The parameter list outlives a single test. Looking the switch up first makes repeated calls
    // harmless: it is not added twice, and removing it when absent does nothing.
    rtl::TStringList* params = VLParams().Params();
    const int at = params->IndexOf(u"/demo");
    if (on && at < 0) params->Add(u"/demo");
    if (!on && at >= 0) params->Delete(at);
  }

  bool RegistryHasLgID() const {
    TXRegistry reg;
    // A missing key and a missing value both give false.
    return reg.OpenKeyReadOnly(u"Software\\Velmora\\WizardTest") && reg.ValueExists(u"LgID");
  }
  // English is added first, so with no allowed list it has index 0 and German index 1. A failed
  // assertion here ends this helper but not the test that called it.
  void AddBuiltInLanguages() {
    ASSERT_TRUE(wizard->AddLanguage(StreamOf(res::EnglishLanguage())));
    ASSERT_TRUE(wizard->AddLanguage(StreamOf(res::GermanLanguage())));
  }

  // Declared first and therefore destroyed last, after the wizard and the settings.
  ScopedConfigHome home;
  TempDir root{"zt-root"};
  TempDir program{"zt-prog"};
  // Delayed steps become due when a test advances this clock, so no test has to wait in real time.
  ui::VirtualClock clock;
  rtl::Owned<TXIni> ini = rtl::MakeOwned<TXIni>(nullptr);
  rtl::Owned<TTestWizard> wizard;
};

// ---- Start modes
// -------------------------------------------------------------------------------------------

TEST_F(AppWizardTest, EachStartModeChoosesItsDataFolderAndRegistryValues) {
  // One row holds the situation before the start, then what is expected after it. Paths are
  // written with tags because the temporary folders differ from run to run.
  struct Case {
    const char* name;
    const char* cardIni;    // the file beside the program; null: none
    bool demo;              // "/demo" on the command line
    const char* presetReg;  // "DataFolder" before the start ("<root>", "<blocked>" expand); null: none
    bool writable;          // the probe's answer
    bool allowReadOnly;
    bool started;
    const char* folder;     // the data folder afterwards
    const char* regFolder;  // "DataFolder" afterwards ("-": none)
    const char* events;
    bool firstRun, readOnly, card;
  };
  // clang-format off
  const Case cases[] = {
      {"card mode",         "[x]\r\nCardMode= 1 \r\n", false, nullptr, true, false,
       true, "<prog>/Data/", "-", "start init loadini loaddata", true, false, true},
      {"card mode 0",       "CardMode=0\n", false, nullptr, true, false,
       true, "<root>/Data/", "<root>/Data/", "start init loadini loaddata", true, false, false},
      {"card mode abc",     "CardMode=abc\n", false, nullptr, true, false,
       true, "<root>/Data/", "<root>/Data/", "start init loadini loaddata", true, false, false},
      {"card.ini without",  "Other=1\n", false, nullptr, true, false,
       true, "<root>/Data/", "<root>/Data/", "start init loadini loaddata", true, false, false},
      {"demo",              nullptr, true, nullptr, true, false,
       true, "<root>/demo/Data/", "-", "start init loadini loaddata", true, false, false},
      {"registry folder",   nullptr, false, "<root>/Mine", true, false,
       true, "<root>/Mine/", "<root>/Mine", "start init loadini loaddata", true, false, false},
      {"cannot be created", nullptr, false, "<blocked>/sub", true, false,
       false, "", "<blocked>/sub", "start init", false, false, false},
      {"refused read-only", nullptr, false, nullptr, false, false,
       false, "", "<root>/Data/", "start init", false, false, false},
      {"allowed read-only", nullptr, false, nullptr, false, true,
       true, "<root>/Data/", "<root>/Data/", "start init loadini loaddata", true, true, false},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Hides the fixture's home for one row. Otherwise the "DataFolder" value that one row writes
    // would be the preset of the next.
    ScopedConfigHome registry;
    TempDir caseRoot{"zt-root"};
    SetDataRoot(rtl::Utf8ToString(caseRoot.Path() + "/"));
    // The program folder is shared by the rows, so a card.ini left by the row before has to go.
    os::DeleteFile(rtl::Utf8ToString(program.Path("card.ini")));
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the wizard looks for it.
    if (c.cardIni) std::ofstream(program.Path("card.ini")) << c.cardIni;
    SetDemo(c.demo);
    // A regular file where a folder is needed: no one can make a folder below it.
    std::ofstream(caseRoot.Path("blocked")) << "x";
    if (c.presetReg) {
      // The tag is replaced by the row's real path: "<root>/Mine" becomes the root's path followed
      // by "/Mine", and "<blocked>/sub" names a folder below a regular file.
      std::string preset = c.presetReg;
      for (auto [tag, path] :
           {std::pair{"<root>", caseRoot.Path()}, std::pair{"<blocked>", caseRoot.Path("blocked")}})
        if (preset.starts_with(tag)) preset = path + preset.substr(std::string(tag).size());
      WriteRegistryDataFolder(u"Velmora\\WizardTest", rtl::Utf8ToString(preset));
    }
    g_events.clear();
    MakeWizard();
    // These settings belong to one wizard, so they are made after MakeWizard has replaced the old
    // one.
    wizard->writable = c.writable;
    wizard->SetAllowReadOnly(c.allowReadOnly);

    EXPECT_EQ(wizard->StartApp(), c.started);
    // Past the 100 milliseconds of the data step, so a missing "loaddata" means that it was not
    // scheduled, not that it is still waiting.
    clock.Advance(150);
    // Turns real paths back into tags. The blocked file lies below the root, so it is tested
    // first; 8 is the length of "/blocked", which leaves "/sub" of the path to follow the tag.
    auto shown = [&](std::string s) {
      if (s.starts_with(caseRoot.Path() + "/blocked"))
        return "<blocked>" + s.substr(caseRoot.Path().size() + 8);
      if (s.starts_with(caseRoot.Path())) return "<root>" + s.substr(caseRoot.Path().size());
      if (s.starts_with(program.Path())) return "<prog>" + s.substr(program.Path().size());
      return s;
    };
    EXPECT_EQ(shown(Utf8(VLApp().DataFolder())), c.folder);
    TXRegistry reg;
    // The dash stands for a missing key or value and keeps that apart from a value that is an
    // empty string.
    std::string regFolder = "-";
    if (reg.OpenKeyReadOnly(u"Software\\Velmora\\WizardTest") && reg.ValueExists(u"DataFolder"))
      regFolder = shown(Utf8(reg.ReadString(u"DataFolder")));
    // A preset value is left as it was: the folder in use is "<root>/Mine/" while the registry
    // still says "<root>/Mine". A refused start leaves its value behind too, although no data
    // folder is set.
    EXPECT_EQ(regFolder, c.regFolder);
    EXPECT_EQ(Events(), c.events);
    EXPECT_EQ(wizard->FirstRun(), c.firstRun);
    EXPECT_EQ(wizard->ReadOnly(), c.readOnly);
    EXPECT_EQ(CardMode(), c.card);
    EXPECT_EQ(DemoMode(), c.demo);
    if (c.started && !c.readOnly) {
      EXPECT_TRUE(os::DirectoryExists(VLApp().DataFolder()));
    }
    // Saving writes the language id, except in demo mode.
    wizard->SaveIni();
    // This includes the starts that failed: their init event had already named the key, so the id
    // can be written without a data folder.
    EXPECT_EQ(RegistryHasLgID(), !c.demo);
    // Without a data folder the settings file is not written anywhere else.
    EXPECT_FALSE(os::FileExists(u"<data>settings.ini") || os::FileExists(u"settings.ini"));
    // The wizard must not outlive the registry and the root of its row, which end with this
    // iteration.
    wizard.reset();
    SetDemo(false);
  }
}

TEST_F(AppWizardTest, ALanguageIdInTheFileWinsOverTheRegistrysAndSavingWritesBoth) {
  AddBuiltInLanguages();
  // In the built-in languages 7 is German and 9 is English.
  WriteRegistryLgID(u"Velmora\\WizardTest", 7);
  // Registry only: German.
  ASSERT_TRUE(wizard->StartApp());
  // The data folder holds no settings.ini yet, which makes this a first run even though the
  // registry has a language.
  EXPECT_TRUE(wizard->FirstRun());
  EXPECT_EQ(wizard->CurrentLgID(), 7u);
  EXPECT_EQ(CurrentLgID(), 7u);
  // The clock has not moved, so "loaddata" is still outstanding. The language event follows the
  // loading of the settings, when both ids are known.
  EXPECT_EQ(Events(), "start init loadini language");

  // The file says English: it wins at the next start.
  ini->SetlgID(9);
  ini->SaveToFile(VLApp().DataFolder() + u"settings.ini", true);
  MakeWizard();
  // The languages are added before the start, so that the id read from the file finds one to
  // switch to.
  AddBuiltInLanguages();
  ASSERT_TRUE(wizard->StartApp());
  EXPECT_FALSE(wizard->FirstRun());
  EXPECT_EQ(wizard->CurrentLgID(), 9u);
  EXPECT_EQ(CurrentLgID(), 9u);

  // A completed batch of changes saves the file and the registry with the language in use.
  wizard->SelectLanguage(wizard->OfferedLanguages().IndexOfLgID(7));
  g_events.clear();
  ini->BeginUpdate();
  ini->SetDocType(u"changed");
  ini->EndUpdate();
  EXPECT_EQ(Events(), "saveini");
  EXPECT_EQ(ReadRegistryLgID(u"Velmora\\WizardTest"), 7u);
  // A second object reads the file, so the checks see what reached the disk and not what the first
  // object has in memory.
  auto back = rtl::MakeOwned<TXIni>(nullptr);
  ASSERT_TRUE(back->LoadFromFile(VLApp().DataFolder() + u"settings.ini"));
  EXPECT_EQ(back->DocType(), u"changed");
  // The id was set to 9 above; saving replaced it with that of the language in use.
  EXPECT_EQ(back->lgID(), 7u);

  // SaveAll: the program's data first, then the settings, then the folder.
  g_events.clear();
  wizard->SaveAll();
  EXPECT_EQ(Events(), "savedata saveini");
}

TEST_F(AppWizardTest, RegistryValuesNeedAKeyAndAHandEditedFolderGetsItsDelimiter) {
  // With an empty key nothing may be written. A value would otherwise land directly in "Software",
  // the parent of the programs' keys, which is where the checks look.
  WriteRegistryLgID(u"", 7);
  WriteRegistryDataFolder(u"", u"/somewhere");
  TXRegistry reg;
  ASSERT_TRUE(reg.OpenKey(u"Software", true));
  EXPECT_FALSE(reg.ValueExists(u"LgID"));
  EXPECT_FALSE(reg.ValueExists(u"DataFolder"));
  EXPECT_EQ(ReadRegistryLgID(u""), 0u);
  EXPECT_EQ(ReadRegistryLgID(u"Velmora\\Nothing"), 0u);
  EXPECT_EQ(ReadRegistryDataFolder(u"Velmora\\Nothing"), u"");

  WriteRegistryDataFolder(u"Velmora\\WizardTest", u"/data/by hand");
  // The delimiter is added on reading: the start mode test finds the raw value without one after
  // the same kind of write.
  EXPECT_EQ(ReadRegistryDataFolder(u"Velmora\\WizardTest"), u"/data/by hand/");
}

TEST_F(AppWizardTest, TheDataStepWaitsAHundredMillisecondsAndNotForAFreedWizard) {
  ASSERT_TRUE(wizard->StartApp());
  // One millisecond short of the delay; the next step reaches exactly 100, so both sides of the
  // limit are checked.
  clock.Advance(99);
  EXPECT_EQ(Events(), "start init loadini");
  clock.Advance(1);
  EXPECT_EQ(Events(), "start init loadini loaddata");

  MakeWizard();
  g_events.clear();
  ASSERT_TRUE(wizard->StartApp());
  // The data step is pending at this point. When its time passes it must not call into the freed
  // wizard, so "loaddata" stays out of the log.
  wizard.reset();
  clock.Advance(200);
  EXPECT_EQ(Events(), "start init loadini");
}

TEST_F(AppWizardTest, FreedSettingsAndFolderDialogAreForgotten) {
  ASSERT_TRUE(wizard->StartApp());
  // A plain component is enough, since what matters here is that it is freed while the wizard
  // still refers to it.
  auto dialog = rtl::MakeOwned<rtl::TComponent>(nullptr);
  wizard->SetFolderDlg(dialog.get());
  dialog.reset();
  EXPECT_EQ(wizard->FolderDlg(), nullptr);
  ini.reset();
  EXPECT_EQ(wizard->Ini(), nullptr);
  wizard->SaveIni();  // no settings object: only the registry
  EXPECT_TRUE(RegistryHasLgID());
}

// ---- Languages
// ---------------------------------------------------------------------------------------------

TEST_F(AppWizardTest, OnlyReadableNewLanguagesOfThisProgramAreAdded) {
  auto english = StreamOf(res::EnglishLanguage());
  EXPECT_TRUE(wizard->AddLanguage(english));
  EXPECT_FALSE(wizard->AddLanguage(english));
  // Another stream with the same language is refused as well, so a duplicate is recognised by its
  // content and not by the stream object.
  EXPECT_FALSE(wizard->AddLanguage(StreamOf(res::EnglishLanguage())));
  EXPECT_FALSE(wizard->AddLanguage(StreamOf("")));
  EXPECT_FALSE(wizard->AddLanguage(nullptr));
  EXPECT_FALSE(wizard->AddLanguage(StreamOf(std::string_view(res::GermanLanguage()).substr(0, 20))));
  // The built-in languages go with version 300; under 301 an otherwise readable German is turned
  // away.
  wizard->SetLgAppVer(301);
  EXPECT_FALSE(wizard->AddLanguage(StreamOf(res::GermanLanguage())));
  ASSERT_EQ(wizard->Languages().Count(), 1);
  wizard->SetLgAppVer(300);

  // The header holds the stream: the caller may let go of its copy.
  english.reset();
  EXPECT_TRUE(wizard->SelectLanguage(0));
  // This text is "Hourly" in English and "Stündlich" in German, so it shows which language is
  // really loaded.
  EXPECT_EQ(CurrentLg().GetText(0x82005156), u"Hourly");
}

TEST_F(AppWizardTest, TheDefaultLanguageIsOfferedFirstUnlessTheAllowedListSaysOtherwise) {
  // German is added first on purpose: the order of adding must not decide which language leads the
  // list.
  ASSERT_TRUE(wizard->AddLanguage(StreamOf(res::GermanLanguage())));
  ASSERT_TRUE(wizard->AddLanguage(StreamOf(res::EnglishLanguage())));
  auto names = [&] {
    std::string out;
    for (int i = 0; i < wizard->OfferedLanguages().Count(); ++i)
      out += (out.empty() ? "" : ",") + Utf8(wizard->OfferedLanguages()[i]->Name());
    return out;
  };
  EXPECT_EQ(names(), "English,Deutsch");
  wizard->AllowedLocaleIDs()->Add(u"7");
  // Neither built-in language has the id 1036, so this entry adds nothing to the offer.
  wizard->AllowedLocaleIDs()->Add(u"1036");
  wizard->RefreshLanguages();
  EXPECT_EQ(names(), "Deutsch");
  wizard->AllowedLocaleIDs()->Clear();
  // Now no entry of the list matches. The offer then falls back to both languages instead of being
  // empty.
  wizard->AllowedLocaleIDs()->Add(u"1036");
  wizard->RefreshLanguages();
  EXPECT_EQ(names(), "English,Deutsch");
}

TEST_F(AppWizardTest, ASwitchTellsEveryScreenOnceAndFallsBackToTheBuiltInLanguage) {
  AddBuiltInLanguages();
  struct TScreen {
    int refreshes = 0;
    void Refresh() { ++refreshes; }
  } screen;
  // The registration keeps the address of a local object, so it is taken back at the end of the
  // test.
  const TXAnyProcedure refresh = TXAnyProcedure::FromMethod<&TScreen::Refresh>(&screen);
  AddLanguageChangedProc(refresh);
  int& refreshes = screen.refreshes;
  refreshes = 0;

  EXPECT_TRUE(wizard->SelectLanguage(1));
  EXPECT_EQ(CurrentLg().GetText(0x82005156), u"Stündlich");
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(Events(), "language");
  EXPECT_FALSE(LanguageChangedHeld());
  // With two languages offered, 2 is one past the end. A refused index tells the screens nothing,
  // so the count stays at 1.
  EXPECT_FALSE(wizard->SelectLanguage(2));
  EXPECT_FALSE(wizard->SelectLanguage(-1));
  EXPECT_EQ(refreshes, 1);

  // German broken after its header was read: English takes over.
  std::shared_ptr<rtl::TStream> german = wizard->OfferedLanguages()[1]->SharedStream();
  // The stream is shared with the wizard's entry, so cutting it here damages the text the wizard
  // will load, while the header it has already read still offers German.
  german->SetSize(german->Size() / 2);
  refreshes = 0;
  EXPECT_TRUE(wizard->SelectLanguage(1));
  EXPECT_EQ(CurrentLg().GetText(0x82005156), u"Hourly");
  // Two languages were tried, but the screens hear of the switch once.
  EXPECT_EQ(refreshes, 1);

  // A handler that fails does not leave the screens deaf to later switches.
  wizard->SetOnLanguageChanged([](rtl::TObject*) { throw std::runtime_error("screen gone"); });
  // The exception reaches the caller, and the hold placed on the callbacks during the switch is
  // released on the way out.
  EXPECT_THROW(wizard->SelectLanguage(0), std::runtime_error);
  EXPECT_FALSE(LanguageChangedHeld());
  RemoveLanguageChangedProc(refresh);
}

TEST_F(AppWizardTest, LanguageControlsShowTheOfferedLanguagesAndSwitchOnAPick) {
  TFakeControl menu(TXLanguageControl::TKind::MenuItem), combo(TXLanguageControl::TKind::ComboBox);
  // The controls are registered while there are no languages; adding languages later has to fill
  // them.
  wizard->AddLanguageControl(&menu);
  wizard->AddLanguageControl(&combo);
  AddBuiltInLanguages();
  // No language loaded yet: the menu checks none, the combo box shows the first.
  EXPECT_EQ(menu.names, (std::vector<std::string>{"English", "Deutsch"}));
  EXPECT_EQ(menu.current, -1);
  EXPECT_EQ(combo.current, 0);

  // A pick in one control moves the other along with it.
  combo.pick(1);
  EXPECT_EQ(CurrentLgID(), 7u);
  EXPECT_EQ(menu.current, 1);
  EXPECT_EQ(combo.current, 1);
  wizard->RefreshLanguages();
  EXPECT_EQ(menu.current, 1);

  // While a switch holds the callbacks back, controls neither refill nor switch.
  const int fills = menu.fills;
  HoldLanguageChanged();
  wizard->RefreshLanguages();
  menu.pick(0);
  // The refresh made during the hold is dropped and not made up for: the fill count is unchanged
  // after the release.
  ReleaseLanguageChanged(false);
  EXPECT_EQ(menu.fills, fills);
  EXPECT_EQ(CurrentLgID(), 7u);
  menu.pick(0);
  EXPECT_EQ(CurrentLgID(), 9u);

  // The controls are locals, while the wizard lives until TearDown, so it must let go of them
  // here.
  wizard->RemoveLanguageControl(&menu);
  wizard->RemoveLanguageControl(&combo);
}

}  // namespace
}  // namespace vl::test
