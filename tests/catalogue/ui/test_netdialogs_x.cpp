// The download dialog on a real X desktop, during a download from the loopback server and at its end
// (screenshots for a person to look at, and what they must show).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "catalogue/ui/netdialogs.h"
#include "catalogue/ui/netengine.h"
#include "framework/core/errors.h"
#include "framework/visual/progress.h"
#include "platform/ui/loop.h"
#include "platform/ui/stdctrls/buttons.h"
#include "platform/ui/stdctrls/labels.h"
#include "platform/ui/widgets/forms.h"
#include "tests/netsupport/file_server.h"
#include "tests/support/english.h"
#include "tests/support/fresh_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xserver.h"

namespace vl {
namespace {

using zt::test::TRgb;

// The mean colour on the screen of a vertical strip of the control, from one share of its width to another
// (its frame left out).
TRgb StripOf(const zt::test::TScreenshot& shot, ui::TControl* c, double from, double to) {
  const ui::TPoint o = c->ClientToScreen(ui::TPoint{0, 0});
  const int w = c->Width(), h = c->Height();
  return shot.Mean(o.X + int(w * from), o.Y + 3, o.X + int(w * to), o.Y + h - 3);
}

TEST(NetDownloadDialogOnX, DuringTheTransferAndAtItsEnd) {
  zt::test::TXDesktopOptions options;
  options.Width = 640;
  options.Height = 400;
  zt::test::XDesktop x(options);
  if (!x.Ready()) GTEST_SKIP() << x.Why();
  zt::test::InFreshProcess([&] {
    test::LoadEnglish();
    constexpr char kHost[] = "www.dl.example";
    // Held after half of it, so that the dialog shows a transfer under way.
    testnet::TFileServer files{kHost, 4000};
    SetNetClientPreparer([&](net::THTTPClient& c) {
      c.TrustedCertificatesPem = files.server.CertificatePem();
      c.ConnectTo = {files.server.ConnectTo(kHost)};
    });
    SetNetMessageBoxProc([](const String&, int32_t, TXNetButtons) { return kNetResultCancel; });
    zt::test::TempDir dir{"zt-download-x"};
    auto* engine = rtl::New<TXNetEngine>(nullptr);
    engine->SetDownloadFolder(dir.RtlPath("skins"));
    const std::filesystem::path shots = ZT_CATALOGUE_SHOT_DIR;
    std::filesystem::create_directories(shots);

    String name = u"slow.skn";
    bool ended = false;
    ASSERT_TRUE(engine->DownloadFile(u"Ocean", rtl::Utf8ToString(files.Url("/f/slow.skn")),
                                     kNetFlagDialog | kNetFlagShowFileName | kNetFlagOfferOpen, 0, {}, false,
                                     name, [&](rtl::TObject*, TXNetWrapper*) { ended = true; }));
    ASSERT_TRUE(ui::RunUntil([&] { return files.reachedSlow.load(); }, 30000));
    auto* dialog = dynamic_cast<TXNetDownloadDialog*>(engine->Jobs().at(0)->Dialog());
    ASSERT_NE(dialog, nullptr);
    TXNetDownloadDlg* form = dialog->DownloadForm();
    ASSERT_NE(form, nullptr);
    // The progress reaches the dialog within the refresh interval of the job.
    // (The server sends the file in quarters and holds after the second.)
    ui::RunUntil([&] { return form->ProgressBar->Position() >= 200; }, 10000);
    ui::RunUntil([] { return false; }, 500);
    TRgb filled;
    {
      auto shot = x.Shot();
      ASSERT_TRUE(shot);
      shot->SavePng((shots / "download-running.png").string());
      EXPECT_TRUE(form->Visible());
      EXPECT_EQ(form->Caption(), u"Downloading");
      EXPECT_EQ(form->FileLabel->Caption(), name);
      EXPECT_FALSE(form->StatusLabel->Caption().empty());
      EXPECT_GE(form->ProgressBar->Position(), 200);
      EXPECT_LT(form->ProgressBar->Position(), form->ProgressBar->Max());
      EXPECT_TRUE(form->CloseCheck->Visible());
      EXPECT_FALSE(form->OpenButton->Visible());
      EXPECT_EQ(form->CommandButton->Caption(), u"Cancel");
      // The bar is drawn part filled: its start in another colour than its end.
      filled = StripOf(*shot, form->ProgressBar, 0.03, 0.15);
      EXPECT_FALSE(filled.Near(StripOf(*shot, form->ProgressBar, 0.8, 0.95), 40));
    }

    files.Release();
    ASSERT_TRUE(ui::RunUntil([&] { return ended && dialog->Finished(); }, 30000));
    ui::RunUntil([] { return false; }, 500);
    {
      auto shot = x.Shot();
      ASSERT_TRUE(shot);
      shot->SavePng((shots / "download-finished.png").string());
      EXPECT_TRUE(form->Visible());
      EXPECT_EQ(form->Caption(), u"Download complete");
      EXPECT_TRUE(form->OpenButton->Visible());
      EXPECT_TRUE(form->FolderButton->Visible());
      EXPECT_FALSE(form->CloseCheck->Visible());
      EXPECT_EQ(form->ProgressBar->Position(), form->ProgressBar->Max());
      EXPECT_EQ(form->CommandButton->Caption(), u"Close");
      EXPECT_TRUE(StripOf(*shot, form->ProgressBar, 0.8, 0.95).Near(filled, 20)) << "full at the end";
    }
    dialog->Close(ui::mrOk);
    EXPECT_TRUE(ui::RunUntil([&] { return engine->Jobs().empty(); }, 30000));
    rtl::Free(engine);
    ui::RunUntilIdle();
    SetNetMessageBoxProc(nullptr);
    SetNetClientPreparer(nullptr);
    ClearError();
  });
}

}  // namespace
}  // namespace vl
