// Keys, focus and handlers that free their form, with real input on a real X desktop: the keys the X server
// reports reach the controls as the same virtual keys as under the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <string>
#include <vector>

#include "platform/ui/loop.h"
#include "platform/ui/widgets/forms.h"
#include "tests/support/fresh_process.h"
#include "tests/support/xserver.h"

namespace ui {
namespace {

using zt::test::XDesktop;

class TKeyProbe : public TCustomControl {
 public:
  explicit TKeyProbe(rtl::TComponent* owner) : TCustomControl(owner) { SetTabStop(true); }

 protected:
  void Paint() override {
    Canvas()->Brush()->SetColor(Focused() ? clRed : clBlue);
    Canvas()->FillRect(ClientRect());
  }
  void Dispatch(TMessage& m) override {
    if (m.Msg == CM_ENTER || m.Msg == CM_EXIT) Invalidate();
    TCustomControl::Dispatch(m);
  }
};

struct Keyboard {
  const XDesktop& x;
  bool Press(const std::string& key) const { return x.XDoTool({"key", "--clearmodifiers", key}) == 0; }
};

TKeyProbe* Probe(TForm* form, int left, std::vector<std::string>& log, const char* name) {
  auto* p = rtl::New<TKeyProbe>(form);
  p->SetBounds(left, 20, 60, 40);
  p->SetParent(form);
  p->OnKeyDown = [&log, name](rtl::TObject*, WORD& key, TShiftState shift) {
    log.push_back(std::string(name) + " " + std::to_string(key) + (shift & ssShift ? " shift" : ""));
  };
  return p;
}

bool ActiveOnScreen(TForm* form) {
  return RunUntil([&] { return form->Peer() && form->Peer()->isActiveWindow(); }, 10000);
}

TEST(KeysOnX, RealKeysMoveTheFocusAndHandlersMayFreeTheirForm) {
  XDesktop x({.Width = 640, .Height = 480});
  if (!x.Ready()) GTEST_SKIP() << x.Why();
  zt::test::InFreshProcess([&] {
    Keyboard keys{x};
    std::vector<std::string> log;
    rtl::Weak<TForm> form(rtl::New<TForm>(nullptr));
    form->SetBounds(100, 100, 300, 120);
    TKeyProbe* a = Probe(form.Get(), 20, log, "a");
    TKeyProbe* b = Probe(form.Get(), 120, log, "b");
    form->Show();
    ASSERT_TRUE(ActiveOnScreen(form.Get()));
    ASSERT_TRUE(RunUntil([&] { return a->Focused(); }, 5000));
    ASSERT_TRUE(keys.Press("Tab"));
    EXPECT_TRUE(RunUntil([&] { return b->Focused(); }, 5000));
    ASSERT_TRUE(keys.Press("shift+Tab"));
    EXPECT_TRUE(RunUntil([&] { return a->Focused(); }, 5000));
    ASSERT_TRUE(keys.Press("Return"));
    ASSERT_TRUE(keys.Press("a"));
    ASSERT_TRUE(keys.Press("F5"));
    RunUntil([&] { return log.size() >= 6; }, 5000);
    // Shift is a key of its own, as on the platform.
    EXPECT_EQ(log, (std::vector<std::string>{"a 9", "b 16 shift", "b 9 shift", "a 13", "a 65", "a 116"}));
    // Escape frees the form from the control's key handler; the release and what follows find nothing.
    b->OnKeyDown = [&](rtl::TObject*, WORD& key, TShiftState) {
      if (key == VK_ESCAPE) rtl::Free(form.Get());
    };
    b->SetFocus();
    ASSERT_TRUE(RunUntil([&] { return b->Focused(); }, 5000));
    ASSERT_TRUE(keys.Press("Escape"));
    EXPECT_TRUE(RunUntil([&] { return !form; }, 5000));

    // A click whose handler frees the form.
    form = rtl::New<TForm>(nullptr);
    form->SetBounds(100, 100, 300, 120);
    TKeyProbe* button = Probe(form.Get(), 20, log, "button");
    button->OnClick = [&](rtl::TObject*) { rtl::Free(form.Get()); };
    form->Show();
    ASSERT_TRUE(ActiveOnScreen(form.Get()));
    const TPoint p = button->ClientToScreen({30, 20});
    ASSERT_EQ(x.XDoTool({"mousemove", "--sync", std::to_string(p.X), std::to_string(p.Y), "click", "1"}), 0);
    EXPECT_TRUE(RunUntil([&] { return !form; }, 5000));
    RunUntilIdle();
  });
}

}  // namespace
}  // namespace ui
