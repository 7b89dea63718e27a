// Keys and focus: the virtual keys of Qt's keys, Tab order, the controls the focus enters and leaves, dialog
// keys and characters (accelerators), and the form's key preview.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <string>
#include <vector>

#include "platform/ui/loop.h"
#include "platform/ui/widgets/forms.h"
#include "platform/ui/widgets/keys.h"
#include "tests/platform/ui/form_test.h"

namespace ui {
namespace {

TEST(VirtualKeys, QtKeysMapToTheKeysMessagesCarry) {
  struct Case {
    int key;
    // The keypad flag tells apart keys that share a Qt code: Key_5 gives '5' without it and
    // VK_NUMPAD0 + 5 with it. A shifted character such as Key_Exclam maps back to its key, '1'.
    bool keypad;
    UINT vk;
  } cases[] = {
      {Qt::Key_Return, false, VK_RETURN},
      {Qt::Key_Enter, true, VK_RETURN},
      {Qt::Key_Escape, false, VK_ESCAPE},
      {Qt::Key_Tab, false, VK_TAB},
      {Qt::Key_Backtab, false, VK_TAB},
      {Qt::Key_Left, false, VK_LEFT},
      {Qt::Key_Down, false, VK_DOWN},
      {Qt::Key_F1, false, VK_F1},
      {Qt::Key_F12, false, VK_F1 + 11},
      {Qt::Key_A, false, 'A'},
      {Qt::Key_Z, false, 'Z'},
      {Qt::Key_5, false, '5'},
      {Qt::Key_5, true, VK_NUMPAD0 + 5},
      {Qt::Key_Plus, true, VK_ADD},
      {Qt::Key_Exclam, false, '1'},
      {Qt::Key_Semicolon, false, VK_OEM_1},
      {Qt::Key_Delete, false, VK_DELETE},
      {Qt::Key_Space, false, VK_SPACE},
      {Qt::Key_Alt, false, VK_MENU},
      {Qt::Key_unknown, false, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(VirtualKeyOfQtKey(c.key, c.keypad), c.vk) << std::hex << c.key;
}

// A match needs the letter right after a single ampersand, in either case: 's' matches "&Save",
// and the accented letter matches its capital. A doubled ampersand is a literal one, so "A && B"
// marks nothing, while "A && &B" marks B. An ampersand at the end marks nothing.
TEST(VirtualKeys, AcceleratorsFollowASingleAmpersand) {
  EXPECT_TRUE(IsAccel(u's', u"&Save"));
  EXPECT_TRUE(IsAccel(u'S', u"Sa&ve and &quit") == false);
  EXPECT_TRUE(IsAccel(u'v', u"Sa&ve"));
  EXPECT_FALSE(IsAccel(u'b', u"A && B"));
  EXPECT_TRUE(IsAccel(u'b', u"A && &B"));
  EXPECT_FALSE(IsAccel(u'x', u"Text&"));
  EXPECT_TRUE(IsAccel(u'\u00e9', u"&\u00c9t\u00e9"));
}

// Shared by the controls below. SetUp clears it, and tests clear it again to drop what showing the
// form or moving the focus logged.
std::vector<std::string> g_log;

// A windowed control that logs its focus and key messages; wants says which dialog keys it keeps.
class TProbe : public TCustomControl {
 public:
  explicit TProbe(rtl::TComponent* owner) : TCustomControl(owner) { SetTabStop(true); }
  // DLGC_ flags that DialogCode hands out; 0 keeps no dialog key.
  LRESULT wants = 0;
  std::string name;
  // Logs before the base class acts and passes each message on, so the log shows the order of
  // delivery without changing it.
  void Dispatch(TMessage& m) override {
    switch (m.Msg) {
      case CM_ENTER: g_log.push_back("enter " + name); break;
      case CM_EXIT: g_log.push_back("exit " + name); break;
      case WM_CHAR: g_log.push_back(name + " char " + std::string(1, static_cast<char>(m.WParam))); break;
      default: break;
    }
    TCustomControl::Dispatch(m);
  }

 protected:
  LRESULT DialogCode() const override { return wants; }
};

// A painted control with an accelerator and the default button's part: it takes Enter.
class TAccel : public TGraphicControl {
 public:
  explicit TAccel(rtl::TComponent* owner) : TGraphicControl(owner) {}
  bool takesReturn = false;
  void Dispatch(TMessage& m) override {
    // A result of 1 and the return without the base class mark the key as taken.
    if (m.Msg == CM_DIALOGCHAR && IsAccel(static_cast<char16_t>(m.WParam), Caption())) {
      g_log.push_back("accel " + rtl::StringToUtf8(Caption()));
      m.Result = 1;
      return;
    }
    if (m.Msg == CM_DIALOGKEY && takesReturn && m.WParam == VK_RETURN) {
      g_log.push_back("default");
      m.Result = 1;
      return;
    }
    TGraphicControl::Dispatch(m);
  }
};

struct KeysTest : test::FormTest {
  void SetUp() override {
    g_log.clear();
    FormTest::SetUp();
  }
  // The form owns each probe even when its parent is another control. Probes join their parent's
  // tab order in the order they are made.
  TProbe* Probe(const std::string& name, TWinControl* parent, int left) {
    auto* p = rtl::New<TProbe>(form);
    p->name = name;
    p->SetBounds(left, 10, 40, 30);
    p->SetParent(parent);
    return p;
  }
};

TEST_F(KeysTest, TabFollowsTabOrderAndSkipsWhatCannotTakeTheFocus) {
  TProbe* a = Probe("a", form, 10);
  TProbe* b = Probe("b", form, 60);
  TProbe* c = Probe("c", form, 110);
  TProbe* d = Probe("d", form, 160);
  TProbe* e = Probe("e", form, 210);
  c->SetTabStop(false);
  d->SetEnabled(false);
  // Moving b to the front pushes a from 0 to 1.
  b->SetTabOrder(0);  // b, a, c, d, e
  EXPECT_EQ(a->TabOrder(), 1);
  ShowActive();
  EXPECT_EQ(form->ActiveControl(), b);
  EXPECT_TRUE(b->Focused());
  Press(Qt::Key_Tab);
  EXPECT_EQ(form->ActiveControl(), a);
  // c has no tab stop and d is disabled, so the step from a lands on e.
  Press(Qt::Key_Tab);
  EXPECT_EQ(form->ActiveControl(), e);
  Press(Qt::Key_Tab);  // round again
  EXPECT_EQ(form->ActiveControl(), b);
  Press(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(form->ActiveControl(), e);
  EXPECT_TRUE(e->Focused());
  // A control that keeps Tab for itself gets it.
  e->wants = DLGC_WANTTAB;
  // Without the flag this Tab would go round to b again.
  Press(Qt::Key_Tab);
  EXPECT_EQ(form->ActiveControl(), e);
}

TEST_F(KeysTest, TheFocusLeavesAndEntersContainersInOrder) {
  TProbe* panel = Probe("panel", form, 10);
  panel->SetBounds(10, 10, 150, 100);
  // Without a tab stop the panel is not a target of its own, yet it still gets enter and exit when
  // the focus crosses its edge.
  panel->SetTabStop(false);
  TProbe* inner = Probe("inner", panel, 10);
  TProbe* outer = Probe("outer", form, 200);
  form->SetActiveControl(inner);
  ShowActive();
  EXPECT_EQ(form->ActiveControl(), inner);
  g_log.clear();
  outer->SetFocus();
  // Exits run from the inner control outwards, enters from the container inwards.
  EXPECT_EQ(g_log, (std::vector<std::string>{"exit inner", "exit panel", "enter outer"}));
  g_log.clear();
  inner->SetFocus();
  EXPECT_EQ(g_log, (std::vector<std::string>{"exit outer", "enter panel", "enter inner"}));
}

TEST_F(KeysTest, DialogKeysAndAcceleratorsReachTheControls) {
  TProbe* edit = Probe("edit", form, 10);
  // Enter is not among the kept keys, which lets it travel on as CM_DIALOGKEY to save.
  edit->wants = DLGC_WANTCHARS | DLGC_WANTARROWS;
  TProbe* button = Probe("button", form, 60);
  auto* save = rtl::New<TAccel>(form);
  save->SetCaption(u"&Save");
  save->SetParent(form);
  save->takesReturn = true;
  ShowActive();
  ASSERT_EQ(form->ActiveControl(), edit);
  g_log.clear();
  // Typing goes to the edit; with Alt the letter is an accelerator.
  Press(Qt::Key_S, Qt::NoModifier, "s");
  Press(Qt::Key_S, Qt::AltModifier, "s");
  // Enter: the edit does not keep it, so the default control takes it.
  Press(Qt::Key_Return, Qt::NoModifier, "\r");
  EXPECT_EQ(g_log, (std::vector<std::string>{"edit char s", "accel &Save", "default"}));
  // A control that types no characters lets the accelerator work alone.
  g_log.clear();
  button->SetFocus();
  Press(Qt::Key_S, Qt::NoModifier, "s");
  EXPECT_EQ(g_log, (std::vector<std::string>{"exit edit", "enter button", "accel &Save"}));
  // The arrows move the focus between controls that do not keep them.
  Press(Qt::Key_Left);
  EXPECT_EQ(form->ActiveControl(), edit);
}

TEST_F(KeysTest, TheFormPreviewsKeysAndAHandlerTakesOrChangesThem) {
  TProbe* edit = Probe("edit", form, 10);
  edit->wants = DLGC_WANTCHARS;
  std::vector<std::string> seen;
  // With the preview on, the form's handler runs before the focused control's and can change the
  // key it gets.
  form->SetKeyPreview(true);
  form->OnKeyDown = [&](rtl::TObject*, WORD& key, TShiftState shift) {
    seen.push_back("form down " + std::to_string(key) + (shift & ssCtrl ? " ctrl" : ""));
    // VK_F1 + 4 is F5, 116. Setting it to 0 takes the key, so the edit's handler does not run for
    // it.
    if (key == VK_F1 + 4) key = 0;
  };
  edit->OnKeyDown = [&](rtl::TObject*, WORD& key, TShiftState) {
    seen.push_back("edit down " + std::to_string(key));
  };
  edit->OnKeyPress = [&](rtl::TObject*, char16_t& c) {
    if (c == u'x') c = 0;
    if (c == u'a') c = u'b';
  };
  ShowActive();
  Press(Qt::Key_F5);
  Press(Qt::Key_A, Qt::ControlModifier);
  // Checked before the letters below are pressed, whose key-down events would add to seen.
  EXPECT_EQ(seen, (std::vector<std::string>{"form down 116", "form down 65 ctrl", "edit down 65"}));
  g_log.clear();
  Press(Qt::Key_X, Qt::NoModifier, "x");
  Press(Qt::Key_A, Qt::NoModifier, "a");
  // The press handler runs before WM_CHAR is dispatched: x, set to 0, never arrives, and a arrives
  // as b.
  EXPECT_EQ(g_log, (std::vector<std::string>{"edit char b"}));
}

}  // namespace
}  // namespace ui
