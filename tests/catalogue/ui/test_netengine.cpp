/*
 * Runs real downloads through TXNetEngine against a local file server, with the message boxes,
 * shell calls and save dialog replaced by scripted functions. A test starts a job, pumps the UI
 * loop until the completion callback fires, then checks the result code, the files on disk and the
 * state of the dialog. The replacements are global settings, so whoever installs them has to take
 * them out again before the objects they capture are gone. The last two tests need no server: one
 * checks the screen and version parameters of requests, the other drives the dialog directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>

#include "catalogue/ui/netdialogs.h"
#include "catalogue/ui/netengine.h"
#include "framework/core/errors.h"
#include "framework/visual/progress.h"
#include "platform/os/files.h"
#include "platform/ui/stdctrls/buttons.h"
#include "platform/ui/stdctrls/labels.h"
#include "platform/ui/widgets/forms.h"
#include "tests/netsupport/file_server.h"
#include "tests/support/temp_dir.h"

namespace vl {
namespace {

// The URLs carry this name, and ConnectTo in the client preparer leads connections for it to the
// test server.
constexpr char kHost[] = "www.dl.example";

struct TBox {
  String text;
  int32_t icon;
  TXNetButtons buttons;
};

// The message boxes and shell calls of the dialog, answered by script.
class Seams {
 public:
  // The installed functions capture this object, so it must outlive each dialog call made while
  // they are in place.
  Seams() {
    SetNetMessageBoxProc([this](const String& text, int32_t icon, TXNetButtons buttons) {
      boxes.push_back({text, icon, buttons});
      // With no answers left a box is still recorded and gets Cancel, so an unexpected question
      // cannot stall a test.
      return answers.empty() ? kNetResultCancel : Next();
    });
    SetNetShellOpenProc([this](const String& target, const String&) {
      opened.push_back(target);
      return true;
    });
  }
  // Also resets the save dialog function, which the constructor doesn't install but a test may.
  ~Seams() {
    SetNetMessageBoxProc(nullptr);
    SetNetShellOpenProc(nullptr);
    SetNetSaveDialogProc(nullptr);
  }
  // Takes the answers in order, first in, first out. The list must not be empty; the caller checks
  // that.
  int32_t Next() {
    const int32_t a = answers.front();
    answers.erase(answers.begin());
    return a;
  }
  std::vector<TBox> boxes;
  std::vector<int32_t> answers;
  std::vector<String> opened;
};

class NetEngine : public ::testing::Test {
 protected:
  // The preparer makes each client trust the server's certificate, so it has to be in place before
  // a download starts.
  void SetUp() override {
    SetNetClientPreparer([this](net::THTTPClient& c) {
      c.TrustedCertificatesPem = files.server.CertificatePem();
      c.ConnectTo = {files.server.ConnectTo(kHost)};
    });
    engine = rtl::New<TXNetEngine>(nullptr);
    engine->SetDownloadFolder(dir.RtlPath("skins"));
  }
  // Release comes first, so that a transfer the server is holding can go on. The engine is freed
  // and the loop drained while the preparer is still set, and the preparer is cleared before the
  // fixture it captures goes.
  void TearDown() override {
    files.Release();
    rtl::Free(engine);
    ui::RunUntilIdle();
    SetNetClientPreparer(nullptr);
    ClearError();
  }
  String Url(const std::string& path) const { return rtl::Utf8ToString(files.Url(path)); }

  // Starts a download and waits for its end; the wrapper's result code, -2 when it never ended.
  int32_t Download(const std::string& path, uint8_t flags, String& fileName) {
    // Reset on each call, since a test may download several times and would otherwise see the
    // previous result.
    ended = false;
    code = -2;
    const bool started = engine->DownloadFile(u"t", Url(path), flags, 0, {}, false, fileName,
                                              [this](rtl::TObject*, TXNetWrapper* w) {
                                                ended = true;
                                                code = w->ResultCode();
                                              });
    // -3 means that DownloadFile refused to start, so no callback is waited for.
    if (!started) return -3;
    ui::RunUntil([this] { return ended; }, 60000);
    return code;
  }

  testnet::TFileServer files{kHost, 200000};
  // Refers into files, so it must stay declared after it.
  const std::string& body = files.body;
  zt::test::TempDir dir{"zt-netengine"};
  TXNetEngine* engine = nullptr;
  Seams seams;
  bool ended = false;
  int32_t code = -2;
};

TEST_F(NetEngine, DownloadLandsInTheFolderAndTheJobIsFreedWhenItsDialogCloses) {
  int activations = 0, deactivations = 0;
  engine->SetOnActivate([&](rtl::TObject*) { ++activations; });
  engine->SetOnDeactivate([&](rtl::TObject*) { ++deactivations; });
  // Just the last part of the requested name is used: this path ends up as a.skn inside the
  // download folder, and the full path is written back to name.
  String name = u"../../../evil/a.skn";
  ASSERT_EQ(Download("/f/a.skn", kNetFlagDialog | kNetFlagOfferOpen | kNetFlagShowFileName, name), 0);
  EXPECT_EQ(name, dir.RtlPath("skins/a.skn"));
  EXPECT_TRUE(os::FileExists(name));
  ASSERT_EQ(engine->Jobs().size(), 1u);
  auto* dialog = dynamic_cast<TXNetDownloadDialog*>(engine->Jobs()[0]->Dialog());
  ASSERT_NE(dialog, nullptr);
  TXNetDownloadDlg* form = dialog->DownloadForm();
  ASSERT_NE(form, nullptr);
  // Finished state: open offer on the form, never a run.
  ui::RunUntil([&] { return engine->Jobs()[0]->Done(); }, 30000);
  EXPECT_TRUE(dialog->Finished());
  EXPECT_TRUE(form->OpenButton->Visible());
  EXPECT_TRUE(form->FolderButton->Visible());
  EXPECT_FALSE(form->CloseCheck->Visible());
  EXPECT_EQ(form->FileLabel->Caption(), name);
  EXPECT_EQ(form->ProgressBar->Position(), form->ProgressBar->Max());
  // Even with the job done and the loop idle, the job stays in the list as long as its dialog is
  // open.
  ui::RunUntilIdle();
  EXPECT_EQ(engine->Jobs().size(), 1u) << "freed while its dialog shows";
  // Opening the file also closes the dialog, and that is what lets the job go and the engine
  // deactivate.
  form->OpenButton->OnClick(form->OpenButton);
  EXPECT_EQ(seams.opened, std::vector<String>{name});
  EXPECT_TRUE(ui::RunUntil([&] { return engine->Jobs().empty(); }, 30000));
  EXPECT_EQ(activations, 1);
  EXPECT_EQ(deactivations, 1);
  EXPECT_TRUE(seams.boxes.empty());
}

TEST_F(NetEngine, TwoJobsActivateOnceAndDeactivateOnce) {
  int activations = 0, deactivations = 0;
  engine->SetOnActivate([&](rtl::TObject*) { ++activations; });
  engine->SetOnDeactivate([&](rtl::TObject*) { ++deactivations; });
  int done = 0;
  // Both jobs are started before the loop runs, so they overlap and count as one active period.
  // With no dialog flag they leave the list without anyone closing anything.
  for (const char* file : {"one.skn", "two.skn"}) {
    String name = rtl::Utf8ToString(file);
    ASSERT_TRUE(engine->DownloadFile(u"t", Url("/f/" + std::string(file)), 0, 0, {}, false, name,
                                     [&](rtl::TObject*, TXNetWrapper*) { ++done; }));
  }
  ASSERT_TRUE(ui::RunUntil([&] { return done == 2 && engine->Jobs().empty(); }, 60000));
  EXPECT_EQ(activations, 1);
  EXPECT_EQ(deactivations, 1);
  EXPECT_TRUE(os::FileExists(dir.RtlPath("skins/one.skn")));
  EXPECT_TRUE(os::FileExists(dir.RtlPath("skins/two.skn")));
}

TEST_F(NetEngine, UnusableNamesAndRefusedReplacementsStartNothing) {
  // No usable file name can be made from this, so the download is refused and name comes back
  // empty.
  String name = u"<sys>";
  EXPECT_EQ(Download("/f/a.skn", 0, name), -3);
  EXPECT_TRUE(name.empty());
  std::filesystem::create_directories(dir.Path("skins"));
  { std::ofstream(dir.Path("skins/b.skn")) << "mine"; }
  name = u"b.skn";
  // The file already exists, so the engine asks with a Yes/No box. Cancel refuses the download;
  // Yes, further down, lets it replace the file, and comparing the content with body shows that
  // "mine" is gone.
  seams.answers = {kNetResultCancel};
  EXPECT_EQ(Download("/f/b.skn", 0, name), -3);
  ASSERT_EQ(seams.boxes.size(), 1u);
  EXPECT_EQ(seams.boxes[0].buttons, TXNetButtons::YesNo);
  seams.answers = {kNetResultYes};
  EXPECT_EQ(Download("/f/b.skn", 0, name), 0);
  std::ifstream in(dir.Path("skins/b.skn"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), body);
}

TEST_F(NetEngine, APickedTargetIsWrittenEvenWithoutAName) {
  // The picked path lies outside the download folder and is used as it is.
  const String picked = dir.RtlPath("elsewhere/picked.skn");
  SetNetSaveDialogProc([&](String& file) {
    file = picked;
    return true;
  });
  String name;
  EXPECT_EQ(Download("/f/a.skn", kNetFlagAskTarget, name), 0);
  EXPECT_EQ(name, picked);
  EXPECT_TRUE(os::FileExists(picked));
  // Dismissing the save dialog starts nothing and empties name.
  SetNetSaveDialogProc([](String&) { return false; });
  name = u"x.skn";
  EXPECT_EQ(Download("/f/a.skn", kNetFlagAskTarget, name), -3);
  EXPECT_TRUE(name.empty());
}

TEST_F(NetEngine, TheCloseBoxCancelsFromTheStart) {
  String name = u"slow.skn";
  ended = false;
  // Started directly instead of through Download, which would wait for the end, while this test
  // has to act in the middle of the transfer.
  ASSERT_TRUE(engine->DownloadFile(u"t", Url("/f/slow.skn"), kNetFlagDialog, 0, {}, false, name,
                                   [this](rtl::TObject*, TXNetWrapper* w) {
                                     ended = true;
                                     code = w->ResultCode();
                                   }));
  ASSERT_TRUE(ui::RunUntil([&] { return files.reachedSlow.load(); }, 30000));
  auto* dialog = dynamic_cast<TXNetDownloadDialog*>(engine->Jobs()[0]->Dialog());
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->CanCancel());
  // The form refuses to close at once and the cancel is started instead; the job then ends through
  // its callback. The server is released only after that, so the cancel can't have waited for the
  // rest of the file.
  EXPECT_FALSE(dialog->DownloadForm()->CloseQuery());
  ASSERT_TRUE(ui::RunUntil([&] { return ended; }, 30000));
  files.Release();
  EXPECT_EQ(code, errFinished);
  EXPECT_TRUE(seams.boxes.empty()) << "a cancel shows no message";
  // By now name holds the full path, so these two checks cover the target and the temporary file
  // beside it.
  EXPECT_FALSE(os::FileExists(name));
  EXPECT_FALSE(os::FileExists(name + u".~tmp"));
  EXPECT_TRUE(ui::RunUntil([&] { return engine->Jobs().empty(); }, 30000));
}

TEST(ClientEnvironment, RequestsCarryTheRealScreenAndAFourNumberVersion) {
  UseScreenInClientEnvironment();
  auto lines = rtl::MakeOwned<rtl::TStringList>();
  NewParamsWriter(*lines)->AddScreen()->AddVersion();
  // Switched back before the first assertion, because a failed ASSERT leaves the test at once and
  // would keep the setting on for later tests.
  UseScreenInClientEnvironment(false);
  // AddScreen gives two lines, the size and the ratio, and AddVersion one. Three dots in the
  // version mean four numbers.
  ASSERT_EQ(lines->Count(), 3);
  const int w = ui::Screen()->Width(), h = ui::Screen()->Height();
  ASSERT_GT(w, 0);
  EXPECT_EQ((*lines)[0], u"scr=" + rtl::IntToStr(w) + u"x" + rtl::IntToStr(h));
  EXPECT_EQ((*lines)[1], u"scrr=" + ScreenRatioDigit(w, h));
  const String version = (*lines)[2];
  EXPECT_EQ(std::count(version.begin(), version.end(), u'.'), 3) << rtl::StringToUtf8(version);
}

// The end of a download without a job: the flags, the files done and the message decide what is offered.
TEST(NetDownloadDialog, FinishedStateOffersOpenNeverRun) {
  // clang-format off
  struct Case { bool success; uint8_t flags; std::vector<String> done; String message;
                size_t boxes; bool formOpen; bool visibleAfter; };
  // With OfferOpen and no files done, the offer is the button on the form. With files done, each
  // gets a message box instead and the button stays hidden: two files, two boxes.
  const Case cases[] = {
      {true, kNetFlagDialog | kNetFlagCloseWhenDone, {}, u"", 0, false, false},
      {false, kNetFlagDialog, {}, u"failed", 1, false, false},
      {true, kNetFlagDialog, {}, u"", 0, false, true},
      {true, kNetFlagDialog | kNetFlagOfferOpen, {}, u"", 0, true, true},
      {true, kNetFlagDialog | kNetFlagOfferOpen, {u"/d/A.EXE", u"/d/b.skn"}, u"", 2, false, true},
  };
  // clang-format on
  for (const Case& c : cases) {
    // The reference points into the array, so the difference is the index of the case, shown when
    // a check fails.
    SCOPED_TRACE(&c - cases);
    // New for each case, so the boxes are counted from zero; with no answers set, each box gets
    // Cancel.
    Seams seams;
    auto* dialog = rtl::New<TXNetDownloadDialog>(nullptr);
    dialog->DownloadStarted(c.flags);
    dialog->CurrentFileChanged(u"/d/current.skn");
    for (const String& f : c.done) dialog->FileDone(f);
    dialog->DownloadFinished(c.success, c.message);
    EXPECT_EQ(seams.boxes.size(), c.boxes);
    for (size_t i = 0; i < seams.boxes.size(); ++i) EXPECT_NE(seams.boxes[i].buttons, TXNetButtons::YesNo);
    if (!c.done.empty()) {
      EXPECT_EQ(seams.boxes[0].buttons, TXNetButtons::OpenOpenFolderCancel)
          << "an .EXE is offered to open only";
      EXPECT_EQ(seams.boxes[0].icon, kNetIconQuestion);
    }
    if (!c.message.empty()) {
      EXPECT_EQ(seams.boxes[0].icon, kNetIconWarning);
    }
    EXPECT_EQ(dialog->IsFormVisible(), c.visibleAfter);
    // The button is looked at only where the form is expected to stay visible.
    if (c.visibleAfter) {
      EXPECT_EQ(dialog->DownloadForm()->OpenButton->Visible(), c.formOpen);
    }
    rtl::Free(dialog);
    ui::RunUntilIdle();
  }
}

}  // namespace
}  // namespace vl
