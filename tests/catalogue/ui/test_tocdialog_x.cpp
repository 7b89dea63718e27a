// The catalogue dialog on a real X desktop: its groups and panels as the user sees them (screenshot).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "catalogue/ui/tocdialog.h"
#include "framework/core/errors.h"
#include "framework/visual/appwizard.h"
#include "platform/ui/graphics/pictures.h"
#include "platform/ui/loop.h"
#include "platform/ui/widgets/forms.h"
#include "tests/framework/dialogs/later.h"
#include "tests/support/english.h"
#include "tests/support/fresh_process.h"
#include "tests/support/xserver.h"

namespace vl {
namespace {

using zt::test::TRgb;

// A preview: a coloured picture with a darker band, as a PNG.
void SetPreview(TXTocItem* e, ui::TColor colour) {
  auto bitmap = rtl::MakeOwned<ui::TBitmap>();
  bitmap->SetSize(100, 75);
  bitmap->Canvas()->Brush()->SetColor(colour);
  bitmap->Canvas()->FillRect(ui::TRect{0, 0, 100, 75});
  bitmap->Canvas()->Brush()->SetColor(0x404040);
  // The band covers rows 50 to 59 over the full width, so 6,500 of the picture's 7,500 pixels keep
  // the plain colour.
  bitmap->Canvas()->FillRect(ui::TRect{0, 50, 100, 60});
  auto png = rtl::MakeOwned<ui::TPngImage>();
  png->Assign(bitmap.get());
  rtl::TMemoryStream stream;
  png->SaveToStream(stream);
  // Saving leaves the position at the end of the stream, and loading from there would find no
  // data.
  stream.SetPosition(0);
  ASSERT_TRUE(e->Data()->LoadFromStream(u"TPngImage", stream));
}

// Makes an entry with a download link and an unticked check box, so both kinds of control appear
// in the picture. The download has no address, as nothing here clicks it.
TXTocItem* Entry(TXTocCollection& toc, const String& name, const String& group, double date,
                 const String& rtf) {
  TXTocItem* e = toc.Add();
  e->SetDisplayName(name);
  e->SetGroupName(group);
  e->SetTocDate(date);
  e->Rtf()->SetValue(0, rtf);
  TXTocActionItem* get = e->Actions()->Add();
  get->SetDisplayName(u"get");
  get->SetHit(xhtDownload);
  get->Caption()->SetValue(0, u"Download " + name);
  TXTocActionItem* hide = e->Actions()->Add();
  hide->SetDisplayName(u"hide");
  hide->SetControlType(1);
  hide->SetChecked(false);
  hide->Caption()->SetValue(0, u"Do not show again");
  return e;
}

TEST(TocDialogOnX, ShowsItsGroupsAndPanels) {
  zt::test::TXDesktopOptions options;
  options.Width = 800;
  options.Height = 600;
  zt::test::XDesktop x(options);
  if (!x.Ready()) GTEST_SKIP() << x.Why();
  zt::test::InFreshProcess([&] {
    test::LoadEnglish();

    auto* dialog = rtl::New<TXNetTocDialog>(nullptr);
    TXTocCollection& toc = *dialog->Catalogue();
    SetPreview(Entry(toc, u"Ocean", u"Seasons", 45000,
                     u"{\\rtf1 {\\b Ocean} \\par A calm blue face with the sound of waves.}"),
               0xC08040);
    SetPreview(Entry(toc, u"Forest", u"Seasons", 44000, u"{\\rtf1 {\\b Forest} \\par Green, with birdsong.}"),
               0x40A040);
    // Has neither a date nor a preview, so the screenshot also covers a panel with text alone.
    Entry(toc, u"Minimal", u"Classic", 0, u"{\\rtf1 {\\b Minimal} \\par Hands only.}");
    dialogs::Later later;
    bool seen = false;
    dialog->SetOnExecute([&](rtl::TObject* sender) {
      auto* form = dynamic_cast<ui::TCustomForm*>(sender);
      // The form pointer is copied because it is a local of the handler, which may have returned
      // by the time this runs. The rest is taken by reference and outlives the call, since
      // ShowCatalogue does not return until the dialog closes.
      later.Post([&, form] {
        // The condition is never true, so this simply keeps the event loop going for half a second
        // to let the dialog be drawn.
        ui::RunUntil([] { return false; }, 500);
        auto shot = x.Shot();
        ASSERT_TRUE(shot);
        const std::filesystem::path dir = ZT_CATALOGUE_SHOT_DIR;
        std::filesystem::create_directories(dir);
        shot->SavePng((dir / "catalogue-dialog.png").string());
        // The panels are white with something drawn on them; the previews' colours are there.
        const ui::TPoint o = form->ClientOrigin();
        const int w = form->ClientWidth(), h = form->ClientHeight();
        EXPECT_GT(shot->ShareNear(o.X, o.Y, o.X + w, o.Y + h, TRgb{255, 255, 255}, 10), 0.3);
        // A TColor holds blue in its high byte, so Ocean's 0xC08040 appears as red 0x40, green
        // 0x80, blue 0xC0. Even a client area filling the 800 by 600 desktop would need only some
        // 2,400 such pixels.
        EXPECT_GT(shot->ShareNear(o.X, o.Y, o.X + w, o.Y + h, TRgb{0x40, 0x80, 0xC0}, 12), 0.005);
        seen = true;
        dialog->Close(ui::mrOk);
      });
    });
    dialog->ShowCatalogue();
    // Without this, a handler that never ran would skip the checks above unnoticed.
    EXPECT_TRUE(seen);
    rtl::Free(dialog);
    ui::RunUntilIdle();
    ClearError();
  });
}

}  // namespace
}  // namespace vl
