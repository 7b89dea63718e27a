// The question put to the user before a program that outside data names is run, on a real X desktop: Return
// and Escape answer No.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <string>
#include <vector>

#include "platform/ui/loop.h"
#include "platform/ui/widgets/confirm.h"
#include "tests/support/fresh_process.h"
#include "tests/support/xserver.h"

namespace ui {
namespace {

using zt::test::XDesktop;

// Asks, and while the question is up presses the keys in its message box, found by its own title.
bool AskAndPress(const XDesktop& x, const std::string& title, const std::vector<std::string>& keys) {
  QTimer::singleShot(0, [&] {
    std::vector<std::string> args{"search",          "--sync",      "--onlyvisible", "--name",
                                  "^" + title + "$", "windowfocus", "--sync",        "key",
                                  "--clearmodifiers"};
    args.insert(args.end(), keys.begin(), keys.end());
    // The tool's own answer says little (the box may go before the tool is done with it); whether the box
    // went is what counts. A loaded machine can take the keys before the box has the focus it was given:
    // they are pressed again then.
    for (int attempt = 0; attempt < 3; ++attempt) {
      x.XDoTool(args);
      if (RunUntil([] { return QApplication::activeModalWidget() == nullptr; }, 3000)) break;
    }
    if (QWidget* box = QApplication::activeModalWidget()) {
      ADD_FAILURE() << "the question is still up after " << keys.front();
      box->close();
    }
  });
  return AskYesNoDefaultNo(rtl::Utf8ToString(title), u"A skin asks to run:\n\n/usr/bin/true --flag");
}

TEST(ConfirmOnX, ReturnAndEscapeAnswerNo) {
  XDesktop x({.Width = 640, .Height = 480});
  if (!x.Ready()) GTEST_SKIP() << x.Why();
  zt::test::InFreshProcess([&] {
    EXPECT_FALSE(AskAndPress(x, "First question", {"Return"}));
    EXPECT_FALSE(AskAndPress(x, "Second question", {"Escape"}));
  });
}

}  // namespace
}  // namespace ui
