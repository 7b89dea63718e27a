#include "uninstaller/app/wizard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/temp_dir.h"
#include "uninstaller/app/engine.h"
#include "uninstaller/app/lefttree.h"
#include "uninstaller/app/program.h"
#include "uninstaller/base/language.h"
#include "uninstaller/base/sysutils.h"
#include "uninstaller/model/installfiler.h"
#include "uninstaller/ui/treeviews.h"

namespace xu {
namespace {

namespace fs = std::filesystem;

// The finish page's tree as the wizard drives it.
class TFakeTree : public IXLeftoverTree {
 public:
  // The list belongs to the fixture, so a test can read the roots without going through the tree.
  explicit TFakeTree(std::vector<String>* roots) : roots_(roots) {}
  ui::TControl* Control() override { return nullptr; }
  void AddRoot(const String& path) override { roots_->push_back(path); }
  void Refresh() override { ++refreshes; }
  void FullExpand() override {}
  String SelectedPath() const override { return selected; }
  // Asks the disk, so a test picks the file or the folder branch just by setting the selected
  // path. A path that does not exist counts as a file.
  bool SelectedIsFolder() const override { return fs::is_directory(rtl::StringToUtf8(selected)); }
  void DeleteSelectedNode() override { ++nodesDeleted; }
  void ClearRoots() override { roots_->clear(); }
  int RootCount() const override { return static_cast<int>(roots_->size()); }

  String selected;
  int refreshes = 0;
  int nodesDeleted = 0;

 private:
  std::vector<String>* roots_;
};

class WizardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A static initialiser runs once per process, so the languages are added a single time however
    // many tests use the fixture. The TData is gone when the lambda returns; the languages it
    // added stay usable.
    static bool languages = [] {
      auto data = rtl::MakeOwned<TData>(nullptr);
      data->AddLanguages();
      return true;
    }();
    (void)languages;
    // The expected captions are English, so each test starts from that language whatever an
    // earlier one selected.
    LgWizard().SelectLanguageID(9);
    // Ownership goes to the caller of the factory; the fixture keeps a bare pointer for setting
    // the selection and reading the counters.
    SetLeftoverTreeFactory([this](ui::TCustomForm*) {
      auto tree = std::make_unique<TFakeTree>(&roots);
      this->tree = tree.get();
      return tree;
    });
    // The mutex reads as open for the first mutexOpenChecks calls and as closed afterwards. With
    // 2, calls one and two return true and the third returns false.
    SetWizardSystem({[this](StringView) { return mutexChecks++ < mutexOpenChecks; },
                     [this](StringView titles) {
                       // Reports success without closing anything; whether the program is gone is
                       // decided by the mutex counter alone.
                       closeRequests.push_back(String(titles));
                       return true;
                     },
                     [this](uint32_t ms) { waits.push_back(ms); }});
    // Takes the place of showing the box: its text is recorded and the next prepared answer is
    // returned at once.
    SetMessageBoxRunner([this](ui::TCustomForm& form) {
      // The label is found by its component name, and the cast relies on that name belonging to a
      // TLabel.
      for (int i = 0; i < form.ComponentCount(); ++i)
        if (form.Components(i)->Name() == u"MessageLabel")
          boxes.push_back(static_cast<ui::TLabel*>(form.Components(i))->Caption());
      // Answers are used up front to back; once none are left, a box is answered with OK. In the
      // delete confirmations 6 agrees and 7 declines.
      const ui::TModalResult a = answers.empty() ? ui::mrOk : answers.front();
      if (!answers.empty()) answers.erase(answers.begin());
      return a;
    });
    engine = rtl::MakeOwned<TXUninstallEngine>(nullptr);
    dialog = static_cast<TXUninstallDialog*>(engine->Dialog());
    // Turning the dynamic mode off makes the dialog hold a form, which the next line needs.
    dialog->SetDynamicDlg(false);
    form = dialog->WizardForm();
    // A fatal failure here also keeps the test body from running with a null form.
    ASSERT_NE(form, nullptr);
    app = engine->Root()->FirstAppItem();
    app->SetTitle(u"Zentick");
    app->SetFolder(dir.RtlPath("prog"));
    app->SetMutex(u"ZentickTestMutex");
    app->SetMutexTitle(u"Zentick");
    victim = dir.Path("prog/zentick");
    fs::create_directories(dir.Path("prog"));
    std::ofstream(victim) << "x";
    auto* item = rtl::New<TXUIDelFileItem>();
    item->SetFileName(rtl::Utf8ToString(victim));
    item->SetSection(isFile);
    engine->Root()->Items()->Add(item);
    // Comes last, because the welcome page shows the title and folder set above.
    form->ApplyDesign(engine.get());
  }
  void TearDown() override {
    // The engine goes first, while the hooks its form may use are still in place. The hooks must
    // then be dropped, since their lambdas capture this fixture, which is about to be destroyed.
    engine.reset();
    SetLeftoverTreeFactory(nullptr);
    SetWizardSystem({});
    SetMessageBoxRunner(nullptr);
  }
  // With make false the folder is named in the log but absent from the disk, as when a left-over
  // has already been removed.
  void AddCleanFolder(const std::string& rel, bool make = true) {
    if (make) fs::create_directories(dir.Path(rel));
    app->CleanFolders()->Add(dir.RtlPath(rel));
  }

  // Declared first and so destroyed last, after everything that may refer to files in it.
  zt::test::TempDir dir{"zt-drovan-wizard"};
  rtl::Owned<TXUninstallEngine> engine;
  TXUninstallDialog* dialog = nullptr;
  TXUninstallDlg* form = nullptr;
  TXUIAppItem* app = nullptr;
  TFakeTree* tree = nullptr;
  std::vector<String> roots, closeRequests, boxes;
  std::vector<uint32_t> waits;
  std::vector<ui::TModalResult> answers;
  int mutexChecks = 0, mutexOpenChecks = 0;
  std::string victim;
};

TEST_F(WizardTest, TheFormHasItsDesignAndTheWelcomePageInTheLanguage) {
  EXPECT_EQ(form->ClientWidth(), 472);
  EXPECT_EQ(form->ClientHeight(), 346);
  EXPECT_EQ(form->TopPanel()->Height(), 62);
  EXPECT_EQ(form->NextBtn()->BoundsRect(), (ui::TRect{307, 10, 382, 33}));
  EXPECT_EQ(form->UndoProgressBar()->Max(), 100);
  EXPECT_EQ(form->Page(), 0);
  EXPECT_TRUE(form->NextBtn()->Visible());
  EXPECT_EQ(form->NextBtn()->Caption(), u"Next >");
  EXPECT_EQ(form->Caption(), u"Uninstall");
  EXPECT_EQ(form->PageLabel()->Caption(), u"Welcome");
  EXPECT_EQ(form->WelcomeTitleLabel()->Caption(), u"Uninstalling: Zentick");
  EXPECT_NE(form->WelcomeDefaultLabel()->Caption().find(dir.RtlPath("prog")), String::npos);

  // A language change reaches the open form.
  LgWizard().SelectLanguageID(7);
  EXPECT_EQ(form->NextBtn()->Caption(), u"Weiter >");
  EXPECT_EQ(form->PageLabel()->Caption(), u"Willkommen");
  LgWizard().SelectLanguageID(9);
}

// For a named section the caption comes from the language and the text passed in does not appear;
// isNone leaves the label empty.
TEST_F(WizardTest, ProgressShowsTheSectionsNameAndThePercentage) {
  form->ShowProgress(engine.get(), isReg, u"ignored", 42);
  EXPECT_EQ(form->SectionLabel()->Caption(), u"Removing registry entries...");
  EXPECT_EQ(form->UndoProgressBar()->Position(), 42);
  form->ShowProgress(engine.get(), isNone, u"", 50);
  EXPECT_EQ(form->SectionLabel()->Caption(), u"");
}

// mutexOpenChecks stays 0, so the first mutex test already reports no running program. One click
// then leads from page 0 through the whole undo to page 2.
TEST_F(WizardTest, NoRunningProgramUndoesAtOnceAndShowsTheFinishPage) {
  form->NextBtnClick();
  EXPECT_TRUE(closeRequests.empty());
  EXPECT_TRUE(boxes.empty());
  EXPECT_FALSE(fs::exists(victim));
  EXPECT_EQ(form->Page(), 2);
  EXPECT_FALSE(form->NextBtn()->Visible());
  EXPECT_TRUE(form->CancelBtn()->Enabled());
  EXPECT_EQ(form->CancelBtn()->Caption(), u"Close");
  EXPECT_EQ(form->UndoProgressBar()->Position(), 100);
  EXPECT_FALSE(engine->ProgressCallback) << "the page's handler is let go";
}

// The first test finds the mutex open (0 < 1), the windows are asked to close, one wait follows,
// and the second test (1 < 1 fails) finds it closed. No prompt is needed and the undo goes ahead.
TEST_F(WizardTest, AProgramWithWindowsIsAskedToCloseAndWaitedFor) {
  app->SetWndTitle(u"Zentick Clock");
  mutexOpenChecks = 1;  // open at the first test, gone after the close request
  form->NextBtnClick();
  EXPECT_EQ(closeRequests, (std::vector<String>{u"Zentick Clock"}));
  EXPECT_EQ(waits, (std::vector<uint32_t>{6000}));
  EXPECT_TRUE(boxes.empty());
  EXPECT_FALSE(fs::exists(victim));
}

// Two open results lead to one box, because the first test alone does not prompt. The third test,
// after the OK, reports the mutex closed.
TEST_F(WizardTest, WithoutWindowTitlesTheRunningProgramIsPromptedAtOnce) {
  mutexOpenChecks = 2;  // open at the first test and at the first prompt's retest
  form->NextBtnClick();
  EXPECT_TRUE(closeRequests.empty());
  EXPECT_TRUE(waits.empty());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], u"Zentick is still running.\r\n\r\nPlease close Zentick and click OK to continue.");
  EXPECT_FALSE(fs::exists(victim));
  EXPECT_EQ(form->Page(), 2);
}

// The count of 100 keeps the program running through both prompts: OK tests again and prompts
// again, Cancel ends the loop. The log item is still in the list afterwards, so nothing of the
// undo has been consumed.
TEST_F(WizardTest, CancelInTheRunningProgramPromptUndoesNothing) {
  mutexOpenChecks = 100;
  answers = {ui::mrOk, ui::mrCancel};
  form->NextBtnClick();
  EXPECT_EQ(boxes.size(), 2u);
  EXPECT_TRUE(fs::exists(victim));
  EXPECT_EQ(form->ModalResult(), ui::mrCancel);
  EXPECT_EQ(engine->Root()->Items()->Count(), 1);
}

// The option is off in the first half, so an existing folder is not offered, yet the run still
// empties the folder list. That is why the second half adds both folders again.
TEST_F(WizardTest, LeftOversAreOfferedOnlyWhenTheLogAsksAndOneExists) {
  AddCleanFolder("data");
  AddCleanFolder("gone", false);
  form->NextBtnClick();
  EXPECT_EQ(form->FinishLabel()->Caption(), u"The program was removed from your computer.");
  EXPECT_FALSE(form->DeleteAllBtn()->Visible());
  EXPECT_TRUE(roots.empty());
  EXPECT_EQ(app->CleanFolders()->Count(), 0);

  // Puts the same form back on the welcome page, so that Next starts a second run.
  form->SetPage(0);
  AddCleanFolder("data");
  AddCleanFolder("gone", false);
  app->SetoptCleanFolders(true);
  form->NextBtnClick();
  EXPECT_EQ(form->FinishLabel()->Caption(),
            u"The following files were created before or after the installation.");
  EXPECT_TRUE(form->DeleteBtn()->Visible());
  EXPECT_TRUE(form->DeleteAllBtn()->Visible());
  // One existing folder is enough for the offer; the list then goes to the tree whole, with the
  // missing folder as a root too.
  EXPECT_EQ(roots, (std::vector<String>{dir.RtlPath("data"), dir.RtlPath("gone")}));
}

// A refused item does not stop the run: the file is still deleted, and the failure shows up as
// text on the finish page.
TEST_F(WizardTest, ItemsThatCouldNotBeUndoneAreListedOnTheFinishPage) {
  auto* item = rtl::New<TXUIDelRegKeyItem>();
  item->SetKeyName(u"Software");  // refused: too shallow to delete
  engine->Root()->Items()->Add(item);
  form->NextBtnClick();
  EXPECT_TRUE(form->FailedLabel()->Visible());
  EXPECT_NE(form->FailedLabel()->Caption().find(u"Software"), String::npos);
  EXPECT_FALSE(fs::exists(victim));
}

TEST_F(WizardTest, DeleteAllAsksOncePerExistingFolderAndADeclineMovesOn) {
  AddCleanFolder("one");
  AddCleanFolder("missing", false);
  AddCleanFolder("two");
  std::ofstream(dir.Path("one/f")) << "1";
  std::ofstream(dir.Path("two/f")) << "2";
  app->SetoptCleanFolders(true);
  form->NextBtnClick();
  // Set after the run so that no earlier box can take them. The 7 declines "one", "missing" raises
  // no box and uses no answer, and the 6 confirms "two".
  answers = {7, 6};
  form->DeleteAllBtnClick();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0], u"Delete " + dir.RtlPath("one") + u" and everything in it?");
  EXPECT_EQ(boxes[1], u"Delete " + dir.RtlPath("two") + u" and everything in it?");
  EXPECT_TRUE(fs::exists(dir.Path("one/f")));
  EXPECT_FALSE(fs::exists(dir.Path("two")));
  EXPECT_EQ(tree->refreshes, 1) << "a declined folder is left as it is";
}

// A left-over line may name anything: folders that hold the user's home, the installed programs' folder or
// a special folder are refused, and a link inside a left-over is removed, never followed.
TEST_F(WizardTest, DeleteRefusesFoldersHoldingOthersAndNeverFollowsLinks) {
  // The real folder above HOME, such as /home for /home/user. It is confirmed for deletion further
  // down, and the refusal is what keeps it.
  const String home = rtl::Utf8ToString(fs::path(std::getenv("HOME")).parent_path().string());
  const String programs = SystemValues().ProgramFolder;
  // The last path would resolve to a folder inside the test's own directory, but it is refused as
  // written.
  for (const String& refused : {String(u"/"), home, programs, String(u"/usr"), dir.RtlPath("a/../b")})
    EXPECT_FALSE(IsDeletableLeftover(refused)) << rtl::StringToUtf8(refused);

  fs::create_directories(dir.Path("outside"));
  std::ofstream(dir.Path("outside/keep")) << "k";
  AddCleanFolder("left");
  fs::create_directory_symlink(dir.Path("outside"), dir.Path("left/link"));
  EXPECT_TRUE(IsDeletableLeftover(dir.RtlPath("left")));
  app->SetoptCleanFolders(true);
  app->CleanFolders()->Add(home);
  form->NextBtnClick();
  // One confirmation each for "left" and the folder above HOME. The third box reports the refusal
  // and gets the default OK.
  answers = {6, 6};
  boxes.clear();
  form->DeleteAllBtnClick();
  EXPECT_FALSE(fs::exists(dir.Path("left")));
  EXPECT_TRUE(fs::exists(dir.Path("outside/keep")));
  EXPECT_TRUE(fs::exists(rtl::StringToUtf8(home)));
  ASSERT_EQ(boxes.size(), 3u) << "the refused folder's failure is reported";
  EXPECT_EQ(boxes[2], home + u" could not be deleted.");
}

TEST_F(WizardTest, DeleteOfASelectedFileRemovesItsNodeAndReportsAFailure) {
  AddCleanFolder("data");
  std::ofstream(dir.Path("data/file")) << "f";
  // Without write permission on the file itself, to show that this does not hinder its deletion.
  fs::permissions(dir.Path("data/file"), fs::perms::owner_read);
  app->SetoptCleanFolders(true);
  form->NextBtnClick();
  // A single file is deleted without a confirmation, hence no box and no prepared answer.
  tree->selected = dir.RtlPath("data/file");
  form->DeleteBtnClick();
  EXPECT_FALSE(fs::exists(dir.Path("data/file")));
  EXPECT_EQ(tree->nodesDeleted, 1);
  EXPECT_TRUE(boxes.empty());

  // A file that will not go: its path is reported and its node stays.
  tree->selected = u"relative/file";
  form->DeleteBtnClick();
  EXPECT_EQ(tree->nodesDeleted, 1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], u"relative/file could not be deleted.");

  // A selected folder goes through the confirmation.
  boxes.clear();
  answers = {7};
  tree->selected = dir.RtlPath("data");
  form->DeleteBtnClick();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(fs::exists(dir.Path("data")));
}

// The fixture's form pointer is not updated when the form is released and made anew, so the test
// asks only the dialog.
TEST_F(WizardTest, DynamicDlgKeepsOrReleasesTheForm) {
  EXPECT_FALSE(dialog->DynamicDlg());
  dialog->SetDynamicDlg(true);
  EXPECT_FALSE(dialog->HasForm());
  dialog->SetDynamicDlg(false);
  EXPECT_TRUE(dialog->HasForm());
}

}  // namespace
}  // namespace xu

namespace xu {
namespace {

// The whole run as the program makes it: the log from its file, its language, the wizard shown modally
// with the log's design, Next undoing it, and the finish page's close button ending the run.
TEST(UninstallRun, TheEngineRunsTheWizardOnTheLogFromItsFile) {
  zt::test::TempDir dir("zt-drovan-run");
  const std::string victim = dir.Path("zentick");
  std::ofstream(victim) << "x";
  {
    // The inner block frees this log after saving, so the engine can get its contents only from
    // the file.
    auto log = rtl::MakeOwned<TXUndo>();
    log->FirstAppItem()->SetTitle(u"Zentick");
    // The log names language 7, but the title is expected in English: without a language switch
    // this value does not choose the wizard's language.
    log->FirstAppItem()->SetLgID(7);
    log->Design()->SetTopColor1(0x00123456);
    auto* item = rtl::New<TXUIDelFileItem>();
    item->SetFileName(rtl::Utf8ToString(victim));
    log->Items()->Add(item);
    ASSERT_TRUE(SaveInstallLog(dir.RtlPath("u.xui"), log.get()));
  }
  rtl::MakeOwned<TData>(nullptr)->AddLanguages();
  // No close request or wait happens when the mutex reads as closed, so those two hooks can stay
  // null.
  SetWizardSystem({[](StringView) { return false; }, nullptr, nullptr});
  auto engine = rtl::MakeOwned<TXUninstallEngine>(nullptr);
  engine->SetArguments({u"drovan", u"/file:" + dir.RtlPath("u.xui")});
  String title;
  ui::TColor top = 0;
  // No page has this number, so the check below fails if the callback never ran.
  int page = -1;
  // Must be set up before Execute, which does not return until the wizard is closed. The callback
  // runs meanwhile, plays the user and keeps what it saw in the locals, to be checked afterwards.
  StartOnce(20, [&](rtl::TObject*) {
    TXUninstallDlg* form = static_cast<TXUninstallDialog*>(engine->Dialog())->WizardForm();
    title = form->WelcomeTitleLabel()->Caption();
    top = form->TopPanel()->Color();
    form->NextBtnClick();
    // Read before the close button, which ends the run.
    page = form->Page();
    form->CancelBtnClick();
  });
  EXPECT_FALSE(engine->Execute());
  EXPECT_EQ(title, u"Uninstalling: Zentick") << "English: no /lg: given";
  EXPECT_EQ(top, 0x00123456);
  EXPECT_EQ(page, 2);
  EXPECT_FALSE(fs::exists(victim));
  SetWizardSystem({});
}

}  // namespace
}  // namespace xu

namespace xu {
namespace {

// With the shell tree: deleting the only file under a root takes its node away, and a deleted root folder
// is gone from the tree once it is shown again.
TEST(UninstallFinishPage, DeletingInTheShellTreeUpdatesItsNodes) {
  zt::test::TempDir dir("zt-drovan-tree");
  fs::create_directories(dir.Path("one"));
  fs::create_directories(dir.Path("two/sub"));
  std::ofstream(dir.Path("one/only.txt")) << "x";
  rtl::MakeOwned<TData>(nullptr)->AddLanguages();
  UseShellLeftoverTree();
  SetWizardSystem({[](StringView) { return false; }, nullptr, nullptr});
  // Meant for the folder's confirmation alone, since deleting the file before it asks nothing.
  std::vector<ui::TModalResult> answers = {6};
  SetMessageBoxRunner([&](ui::TCustomForm&) {
    const ui::TModalResult a = answers.empty() ? ui::mrOk : answers.front();
    if (!answers.empty()) answers.erase(answers.begin());
    return a;
  });
  auto engine = rtl::MakeOwned<TXUninstallEngine>(nullptr);
  auto* dialog = static_cast<TXUninstallDialog*>(engine->Dialog());
  dialog->SetDynamicDlg(false);
  TXUninstallDlg* form = dialog->WizardForm();
  TXUIAppItem* app = engine->Root()->FirstAppItem();
  app->SetoptCleanFolders(true);
  app->CleanFolders()->Add(dir.RtlPath("one"));
  app->CleanFolders()->Add(dir.RtlPath("two"));
  form->ApplyDesign(engine.get());
  form->NextBtnClick();

  // The cast also proves that the real shell tree was installed and not another implementation.
  auto* tree = dynamic_cast<TXMultiShellTreeView*>(form->FindComponent(u"FilesTree"));
  ASSERT_NE(tree, nullptr);
  ASSERT_EQ(tree->RootCount(), 2);
  EXPECT_TRUE(tree->Visible());
  ui::TTreeNode* one = tree->Items()->GetFirstNode();
  ASSERT_EQ(one->Count(), 1);
  tree->SetSelected(one->Item(0));
  form->DeleteBtnClick();
  EXPECT_FALSE(fs::exists(dir.Path("one/only.txt")));
  // The node is fetched again, so the check does not depend on the old pointer surviving the
  // tree's update.
  EXPECT_EQ(tree->Items()->GetFirstNode()->Count(), 0);

  // Roots stand in the order they were added, so the second one is "two".
  tree->SetSelected(tree->Items()->GetFirstNode()->GetNextSibling());
  EXPECT_EQ(tree->SelectedPath(), dir.RtlPath("two"));
  form->DeleteBtnClick();
  EXPECT_FALSE(fs::exists(dir.Path("two")));
  EXPECT_EQ(tree->RootCount(), 1);

  // The runner captures a local by reference and must not outlive this function.
  SetMessageBoxRunner(nullptr);
  SetWizardSystem({});
  SetLeftoverTreeFactory(nullptr);
}

}  // namespace
}  // namespace xu
