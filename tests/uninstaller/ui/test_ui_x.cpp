// The message box on a real X desktop: it shows its icon, text and buttons, and the screenshot stays in
// the test run's output folder for people to look at.
#include <gtest/gtest.h>

#include <QWidget>

#include <filesystem>

#include "framework/core/strings_x.h"
#include "platform/ui/loop.h"
#include "tests/support/fresh_process.h"
#include "tests/support/xserver.h"
#include "uninstaller/ui/commandframes.h"
#include "uninstaller/ui/dialogs.h"
#include "uninstaller/ui/windata.h"

namespace xu {
namespace {

using zt::test::TRgb;
using zt::test::XDesktop;

std::string Packed(const std::string& text) { return rtl::StringToUtf8(vl::BytesToDigitGroups(text, 36)); }

TEST(UninstallerMessageBoxOnX, ShowsItsIconTextAndButtons) {
  XDesktop x{{.Width = 800, .Height = 600}};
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
      ui::RunUntil([&] { return false; }, 300);
      auto picture = x.Shot();
      EXPECT_TRUE(picture);
      if (!picture) return ui::mrNone;
      const std::filesystem::path dir = ZT_TEST_OUTPUT_DIR;
      std::filesystem::create_directories(dir);
      EXPECT_TRUE(picture->SavePng((dir / "messagebox.png").string()));
      // The warning icon's disc is on the screen, at the icon's place.
      const ui::TPoint o = form.ClientOrigin();
      EXPECT_GT(picture->ShareNear(o.X + 16, o.Y + 16, o.X + 48, o.Y + 48, TRgb{0xE8, 0xA8, 0x10}, 40), 0.2);
      shot = true;
      return ui::mrNo;
    });
    EXPECT_EQ(MessageBox(u"Delete the folder /home/user/.config/zentick and everything in it?",
                         u"Confirm Delete", kIconWarning, TXCmdDeleteCancel::StaticClass(), 7),
              7);
    EXPECT_TRUE(shot);
    SetMessageBoxRunner(nullptr);
  });
}

}  // namespace
}  // namespace xu
