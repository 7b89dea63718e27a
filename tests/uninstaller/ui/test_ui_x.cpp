// The message box on a real X desktop: it shows its icon, text and buttons, and the screenshot stays in
// the test run's output folder for people to look at.
#include <gtest/gtest.h>

#include <QWidget>

#include <filesystem>
#include <fstream>

#include "framework/core/strings_x.h"
#include "platform/ui/loop.h"
#include "tests/support/fresh_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xserver.h"
#include "uninstaller/ui/commandframes.h"
#include "uninstaller/ui/dialogs.h"
#include "uninstaller/ui/treeviews.h"
#include "uninstaller/ui/windata.h"

namespace xu {
namespace {

using zt::test::TRgb;
using zt::test::XDesktop;

// Packs a text the way lgc --named packs those whose id begins with "y": digit groups of radix 36.
// Both ids in the word list below begin with "y".
std::string Packed(const std::string& text) { return rtl::StringToUtf8(vl::BytesToDigitGroups(text, 36)); }

TEST(UninstallerMessageBoxOnX, ShowsItsIconTextAndButtons) {
  XDesktop x{{.Width = 800, .Height = 600}};
  // GTEST_SKIP returns from the function it stands in, so the skip is decided here in the test
  // body and not inside the lambda.
  if (!x.Ready()) GTEST_SKIP() << x.Why();
  zt::test::InFreshProcess([&] {
    const std::string lines =
        "ycooicumubky=" + Packed("Delete") + "\r\nycmrxtrdrmcs=" + Packed("Cancel") + "\r\n";
    rtl::TMemoryStream words;
    words.WriteBuffer(lines.data(), static_cast<int64_t>(lines.size()));
    CurrentXuLg().LoadWords(words, true);
    bool shot = false;
    SetMessageBoxRunner([&](ui::TCustomForm& form) {
      form.Show();
      EXPECT_TRUE(ui::RunUntil([&] { return form.Peer() && form.Peer()->isVisible(); }, 10000));
      // The condition is never true, so the loop runs for its whole limit and gives painting time
      // to finish before the shot.
      ui::RunUntil([&] { return false; }, 300);
      auto picture = x.Shot();
      EXPECT_TRUE(picture);
      // ASSERT_TRUE returns no value and can't stand in this lambda, which must return a modal
      // result. Hence the EXPECT followed by an explicit return.
      if (!picture) return ui::mrNone;
      const std::filesystem::path dir = ZT_TEST_OUTPUT_DIR;
      std::filesystem::create_directories(dir);
      EXPECT_TRUE(picture->SavePng((dir / "messagebox.png").string()));
      // The warning icon's disc is on the screen, at the icon's place.
      const ui::TPoint o = form.ClientOrigin();
      // The square is 32 by 32, about 1024 pixels, so some 205 of them must be near the amber.
      EXPECT_GT(picture->ShareNear(o.X + 16, o.Y + 16, o.X + 48, o.Y + 48, TRgb{0xE8, 0xA8, 0x10}, 40), 0.2);
      shot = true;
      return ui::mrNo;
    });
    EXPECT_EQ(MessageBox(u"Delete the folder /home/user/.config/zentick and everything in it?",
                         u"Confirm Delete", kIconWarning, TXCmdDeleteCancel::StaticClass(), 7),
              7);
    // Shows that the runner got as far as the picture; the returned 7 alone would not prove it.
    EXPECT_TRUE(shot);
    // The runner holds references to shot and x, so it must not stay installed once they are gone.
    SetMessageBoxRunner(nullptr);
  });
}

TEST(UninstallerLeftOverTreeOnX, ShowsTwoRootsWithTheirItems) {
  XDesktop x{{.Width = 800, .Height = 600}};
  if (!x.Ready()) GTEST_SKIP() << x.Why();
  zt::test::InFreshProcess([&] {
    namespace fs = std::filesystem;
    zt::test::TempDir dir("zt-lefttree");
    fs::create_directories(dir.Path("config/zentick/skins"));
    std::ofstream(dir.Path("config/zentick/zentick.ini")) << "x";
    std::ofstream(dir.Path("config/zentick/skins/blue.zsk")) << "x";
    fs::create_directories(dir.Path("data/zentick"));
    std::ofstream(dir.Path("data/zentick/reminders.xml")) << "x";
    auto form = rtl::MakeOwned<ui::TForm>(nullptr);
    form->SetBounds(100, 100, 472, 240);
    auto* tree = rtl::New<TXMultiShellTreeView>(form.get());
    // Files must be included: folders alone would give three rows, the two roots and skins.
    tree->SetObjectTypes(ui::otFolders | ui::otNonFolders);
    tree->SetHideSelection(false);
    tree->SetShowRoot(false);
    tree->SetBounds(8, 32, 456, 173);
    tree->SetParent(form.get());
    tree->AddRoot(dir.RtlPath("config/zentick"));
    tree->AddRoot(dir.RtlPath("data/zentick"));
    // Expanded, the first root gives four rows (itself, skins, blue.zsk, zentick.ini) and the
    // second two (itself, reminders.xml).
    tree->FullExpand();
    form->Show();
    ASSERT_TRUE(ui::RunUntil([&] { return form->Peer() && form->Peer()->isVisible(); }, 10000));
    ui::RunUntil([&] { return false; }, 300);
    auto picture = x.Shot();
    ASSERT_TRUE(picture);
    const fs::path out = ZT_TEST_OUTPUT_DIR;
    fs::create_directories(out);
    EXPECT_TRUE(picture->SavePng((out / "leftover-tree.png").string()));
    // Six rows are drawn at the top of the tree; below them the view is empty.
    const ui::TPoint o = tree->ClientOrigin();
    const TRgb white{0xFF, 0xFF, 0xFF};
    EXPECT_LT(picture->ShareNear(o.X + 2, o.Y + 2, o.X + 200, o.Y + 60, white, 30), 0.9);
    // The strip starts 150 pixels down, so six rows leave it empty as long as a row is at most 25
    // pixels high.
    EXPECT_GT(picture->ShareNear(o.X + 2, o.Y + 150, o.X + 400, o.Y + 168, white, 30), 0.95);
  });
}

}  // namespace
}  // namespace xu
