// The open and save dialogs: the filter's pairs, what Execute asks and takes back (through a runner), and
// the real dialog opening and cancelled by Escape.
#include <QApplication>
#include <QFileDialog>
#include <QTimer>

#include "platform/ui/stdctrls/filedialogs.h"
#include "tests/platform/ui/form_test.h"

namespace ui::test {
namespace {

// Descriptions and patterns alternate between the bars. A bar at the end starts no further pair, a
// description without a pattern is dropped, and several patterns of one pair stay together with
// their semicolon.
TEST(FileFilter, SplitsIntoDescriptionsAndPatterns) {
  struct Case {
    const char16_t* filter;
    std::vector<std::pair<rtl::String, rtl::String>> expect;
  } cases[] = {
      {u"Clock Skin (*.skn)|*.skn", {{u"Clock Skin (*.skn)", u"*.skn"}}},
      {u"Text|*.txt|All|*.*", {{u"Text", u"*.txt"}, {u"All", u"*.*"}}},
      {u"Pictures|*.png;*.jpg|", {{u"Pictures", u"*.png;*.jpg"}}},
      {u"Lonely", {}},
      {u"", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<rtl::String, rtl::String>> got;
    // The result is copied into plain pairs so that it can be compared with the expected list in
    // one step.
    for (const auto& f : ParseFileFilter(c.filter)) got.emplace_back(f.Description, f.Patterns);
    EXPECT_EQ(got, c.expect) << rtl::StringToUtf8(c.filter);
  }
}

// The runner is set for the whole program and here refers to local variables of a test. It has to
// be taken out after each test, or a later dialog would call it with those variables gone.
struct FileDialogTest : FormTest {
  void TearDown() override {
    SetFileDialogRunner(nullptr);
    FormTest::TearDown();
  }
};

TEST_F(FileDialogTest, ExecuteAsksTheRunnerAndTakesItsAnswer) {
  auto* dialog = rtl::New<TSaveDialog>(form);
  dialog->SetFilter(u"Text|*.txt|All|*.*");
  dialog->SetFilterIndex(2);
  dialog->SetInitialDir(u"/tmp/skins");
  dialog->SetFileName(u"old.txt");
  dialog->SetDefaultExt(u"txt");
  dialog->SetTitle(u"Save as");
  // The option is added to those the dialog starts with. ofHideReadOnly, checked below and never
  // set here, shows that they were kept.
  dialog->SetOptions(dialog->Options() | ofOverwritePrompt);
  TFileDialogRequest seen;
  bool choose = true;
  SetFileDialogRunner([&](TFileDialogRequest& r) {
    // The request is copied before the answer is written into it, so the checks see what Execute
    // asked and not what the runner gave back.
    seen = r;
    if (!choose) return false;
    r.FileName = u"/tmp/skins/new.txt";
    r.FilterIndex = 1;
    return true;
  });
  form->HandleNeeded();
  EXPECT_TRUE(dialog->Execute(form->Handle()));
  EXPECT_TRUE(seen.Save);
  EXPECT_EQ(seen.Title, u"Save as");
  EXPECT_EQ(seen.InitialDir, u"/tmp/skins");
  ASSERT_EQ(seen.Filters.size(), 2u);
  // Filter indexes count from one, so the FilterIndex of 2 means this entry, Filters[1].
  EXPECT_EQ(seen.Filters[1].Patterns, u"*.*");
  EXPECT_EQ(seen.FilterIndex, 2);
  EXPECT_EQ(seen.FileName, u"old.txt");
  EXPECT_EQ(seen.DefaultExt, u"txt");
  EXPECT_TRUE(seen.Options.Contains(ofOverwritePrompt));
  EXPECT_TRUE(seen.Options.Contains(ofHideReadOnly));
  EXPECT_EQ(seen.Parent, form->Handle());
  EXPECT_EQ(dialog->FileName(), u"/tmp/skins/new.txt");
  EXPECT_EQ(dialog->FilterIndex(), 1);
  // Cancelled: nothing changes.
  choose = false;
  auto* open = rtl::New<TOpenDialog>(form);
  open->SetFileName(u"keep.skn");
  // The runner is still installed but now returns false. Save turning from true to false shows
  // that it was asked again, this time by an open dialog.
  EXPECT_FALSE(open->Execute());
  EXPECT_FALSE(seen.Save);
  EXPECT_EQ(open->FileName(), u"keep.skn");
}

// Execute doesn't return while the dialog is open, so all that happens to the dialog has to be
// arranged beforehand, with timers that fire in its event loop.
TEST_F(FileDialogTest, TheRealDialogOpensAndEscapeCancelsIt) {
  auto* dialog = rtl::New<TOpenDialog>(form);
  dialog->SetFilter(u"Clock Skin (*.skn)|*.skn");
  dialog->SetOptions(dialog->Options() | ofFileMustExist);
  dialog->SetFileName(u"keep.skn");
  ShowActive();
  bool seen = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    // The timer may fire before the dialog is up, so it keeps trying. Once found, it is stopped
    // before Escape is sent, so the checks run once.
    if (!shown) return;
    poll.stop();
    seen = true;
    // Qt wants the patterns in brackets behind the description. This description already names
    // them, hence the doubled ending.
    EXPECT_EQ(shown->nameFilters(), QStringList{"Clock Skin (*.skn) (*.skn)"});
    EXPECT_EQ(shown->fileMode(), QFileDialog::ExistingFile);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(shown, &escape);
  });
  poll.start(20);
  // If Escape never closes the dialog, this does after 30 seconds, so the test fails and doesn't
  // hang. It captures nothing, as it may fire when the test is over.
  QTimer::singleShot(30000, [] {
    if (QWidget* w = QApplication::activeModalWidget()) w->close();
  });
  EXPECT_FALSE(dialog->Execute(form->Handle()));
  EXPECT_TRUE(seen);
  EXPECT_EQ(dialog->FileName(), u"keep.skn");
}

}  // namespace
}  // namespace ui::test
