// Push buttons and check boxes: clicks from the mouse, Space, Enter (the default button), Escape (the cancel
// button) and accelerators; the modal result a click gives the form; check box states; handlers that free
// the form.
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>

#include <string>
#include <vector>

#include "platform/ui/stdctrls/buttons.h"
#include "tests/platform/ui/form_test.h"

namespace ui::test {
namespace {

struct ButtonTest : FormTest {
  // Presses the key once the modal form shows and is active.
  void PressWhenShown(int key, const char* text) {
    QTimer::singleShot(0, [this, key, text] {
      QApplication::setActiveWindow(form->Peer());
      QTimer::singleShot(0, [key, text] { Press(key, Qt::NoModifier, text); });
    });
  }
};

TEST_F(ButtonTest, WorksWithoutAWindowAndItsClickGivesTheFormItsModalResult) {
  auto* ok = Make<TButton>(form, 10, 10);
  ok->SetCaption(u"&OK");
  ok->SetModalResult(mrOk);
  ok->SetDefault(true);
  EXPECT_FALSE(ok->HandleAllocated());
  EXPECT_EQ(ok->Caption(), u"&OK");
  EXPECT_TRUE(ok->Active());
  TModalResult seen = -1;
  ok->OnClick = [&](rtl::TObject*) { seen = form->ModalResult(); };
  ok->Click();
  EXPECT_EQ(seen, mrOk) << "the form has its result before OnClick runs";
  EXPECT_FALSE(ok->HandleAllocated());
  EXPECT_EQ(rtl::GetOrdProp(ok, *rtl::GetPropInfo(ok, u"ModalResult")), mrOk);
}

TEST_F(ButtonTest, TheMouseAndSpaceClickOnceAndTheCaptionReachesTheNativeButton) {
  auto* b = Make<TButton>(form, 10, 10);
  b->SetCaption(u"&Save");
  std::vector<std::string> log;
  b->OnMouseDown = [&](rtl::TObject*, TMouseButton, TShiftState, int, int) { log.push_back("down"); };
  b->OnMouseUp = [&](rtl::TObject*, TMouseButton, TShiftState, int, int) { log.push_back("up"); };
  b->OnClick = [&](rtl::TObject*) { log.push_back("click"); };
  ShowActive();
  auto* native = qobject_cast<QPushButton*>(b->NativeWidget());
  ASSERT_NE(native, nullptr);
  EXPECT_EQ(native->text(), "&Save");
  EXPECT_TRUE(native->shortcut().isEmpty()) << "the control handles its accelerator";
  Click(native);
  EXPECT_EQ(log, (std::vector<std::string>{"down", "up", "click"}));
  log.clear();
  b->SetFocus();
  Press(Qt::Key_Space, Qt::NoModifier, " ");
  EXPECT_EQ(log, (std::vector<std::string>{"click"}));
  b->SetCaption(u"&Close");
  EXPECT_EQ(native->text(), "&Close");
  b->SetEnabled(false);
  log.clear();
  Click(native);
  EXPECT_TRUE(log.empty());
}

TEST_F(ButtonTest, EnterClicksTheDefaultButtonOrTheFocusedOneAndEscapeTheCancelButton) {
  auto* box = Make<TCheckBox>(form, 10, 10);
  auto* ok = Make<TButton>(form, 10, 40);
  auto* other = Make<TButton>(form, 100, 40);
  auto* cancel = Make<TButton>(form, 190, 40);
  ok->SetDefault(true);
  cancel->SetCancel(true);
  std::vector<std::string> log;
  ok->OnClick = [&](rtl::TObject*) { log.push_back("ok"); };
  other->OnClick = [&](rtl::TObject*) { log.push_back("other"); };
  cancel->OnClick = [&](rtl::TObject*) { log.push_back("cancel"); };
  ShowActive();
  ASSERT_EQ(form->ActiveControl(), box);
  EXPECT_EQ(ok->Perform(WM_GETDLGCODE), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
  EXPECT_EQ(other->Perform(WM_GETDLGCODE), DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON);
  Press(Qt::Key_Return, Qt::NoModifier, "\r");
  Press(Qt::Key_Escape, Qt::NoModifier, "\x1b");
  EXPECT_EQ(log, (std::vector<std::string>{"ok", "cancel"}));
  // Another button with the focus takes Enter; the default one is not the default meanwhile.
  log.clear();
  other->SetFocus();
  EXPECT_FALSE(ok->Active());
  EXPECT_TRUE(other->Active());
  EXPECT_EQ(ok->Perform(WM_GETDLGCODE), DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON);
  EXPECT_FALSE(qobject_cast<QPushButton*>(ok->NativeWidget())->isDefault());
  Press(Qt::Key_Return, Qt::NoModifier, "\r");
  EXPECT_EQ(log, (std::vector<std::string>{"other"}));
  // Back on the check box, the default button is again.
  log.clear();
  box->SetFocus();
  EXPECT_TRUE(ok->Active());
  EXPECT_TRUE(qobject_cast<QPushButton*>(ok->NativeWidget())->isDefault());
  Press(Qt::Key_Return, Qt::NoModifier, "\r");
  EXPECT_EQ(log, (std::vector<std::string>{"ok"}));
  // A default that moves while the form shows.
  log.clear();
  ok->SetDefault(false);
  other->SetDefault(true);
  Press(Qt::Key_Return, Qt::NoModifier, "\r");
  EXPECT_EQ(log, (std::vector<std::string>{"other"}));
}

TEST_F(ButtonTest, AcceleratorsClickWithAltAndAloneWhereTheFocusedControlTypesNothing) {
  auto* a = Make<TButton>(form, 10, 10);
  auto* save = Make<TButton>(form, 100, 10);
  save->SetCaption(u"&Save");
  int clicks = 0;
  save->OnClick = [&](rtl::TObject*) { ++clicks; };
  ShowActive();
  ASSERT_EQ(form->ActiveControl(), a);
  Press(Qt::Key_S, Qt::AltModifier, "s");
  Press(Qt::Key_S, Qt::NoModifier, "s");
  EXPECT_EQ(clicks, 2);
  save->SetEnabled(false);
  Press(Qt::Key_S, Qt::AltModifier, "s");
  EXPECT_EQ(clicks, 2);
}

TEST_F(ButtonTest, AClickEndsShowModalWithTheButtonsResult) {
  auto* ok = Make<TButton>(form, 10, 10);
  auto* no = Make<TButton>(form, 100, 10);
  ok->SetModalResult(mrOk);
  ok->SetDefault(true);
  no->SetModalResult(mrNo);
  no->SetCancel(true);
  PressWhenShown(Qt::Key_Escape, "\x1b");
  EXPECT_EQ(form->ShowModal(), mrNo);
  PressWhenShown(Qt::Key_Return, "\r");
  EXPECT_EQ(form->ShowModal(), mrOk);
  // Once freed, the form that ran modally is no longer among Qt's modal windows when another one shows.
  rtl::Free(form);
  form = rtl::New<TForm>(nullptr);
  ShowActive();
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(ButtonTest, AHandlerFreesTheFormFromAClick) {
  struct Case {
    const char* how;
    std::function<void(TButton*)> act;
  } cases[] = {
      {"mouse", [](TButton* b) { Click(b->NativeWidget()); }},
      {"enter", [](TButton*) { Press(Qt::Key_Return, Qt::NoModifier, "\r"); }},
      {"space", [](TButton*) { Press(Qt::Key_Space, Qt::NoModifier, " "); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    auto* b = Make<TButton>(form, 10, 10);
    b->SetDefault(true);
    rtl::Weak<TForm> alive(form);
    b->OnClick = [this](rtl::TObject*) { rtl::Free(std::exchange(form, nullptr)); };
    ShowActive();
    c.act(b);
    RunUntilIdle();
    EXPECT_FALSE(alive);
    form = rtl::New<TForm>(nullptr);
  }
}

TEST_F(ButtonTest, ACheckBoxClicksOnEveryChangeOfItsState) {
  auto* box = Make<TCheckBox>(form, 10, 10);
  box->SetCaption(u"&Music");
  std::vector<TCheckBoxState> clicks;
  box->OnClick = [&](rtl::TObject*) { clicks.push_back(box->State()); };
  // Without a window.
  box->SetChecked(true);
  box->SetChecked(true);
  EXPECT_TRUE(box->Checked());
  EXPECT_EQ(clicks, (std::vector<TCheckBoxState>{cbChecked}));
  ShowActive();
  auto* native = qobject_cast<QCheckBox*>(box->NativeWidget());
  ASSERT_NE(native, nullptr);
  EXPECT_EQ(native->checkState(), Qt::Checked);
  // The mouse runs through the grayed state only when allowed.
  clicks.clear();
  Click(native);
  EXPECT_EQ(native->checkState(), Qt::Unchecked);
  box->SetAllowGrayed(true);
  Click(native);
  Click(native);
  EXPECT_EQ(clicks, (std::vector<TCheckBoxState>{cbUnchecked, cbGrayed, cbChecked}));
  EXPECT_EQ(native->checkState(), Qt::Checked);
  // Space, the program and the accelerator.
  clicks.clear();
  box->SetFocus();
  Press(Qt::Key_Space, Qt::NoModifier, " ");
  box->SetState(cbGrayed);
  EXPECT_EQ(native->checkState(), Qt::PartiallyChecked);
  Press(Qt::Key_M, Qt::AltModifier, "m");
  EXPECT_EQ(clicks, (std::vector<TCheckBoxState>{cbUnchecked, cbGrayed, cbChecked}));
  EXPECT_EQ(rtl::GetEnumProp(box, *rtl::GetPropInfo(box, u"State")), u"cbChecked");
  box->SetAlignment(taLeftJustify);
  EXPECT_EQ(native->layoutDirection(), Qt::RightToLeft);
}

TEST_F(ButtonTest, AnAcceleratorFocusesTheCheckBoxAndAHandlerMayFreeTheForm) {
  auto* b = Make<TButton>(form, 10, 10);
  auto* box = Make<TCheckBox>(form, 10, 40);
  box->SetCaption(u"&Loop");
  ShowActive();
  ASSERT_EQ(form->ActiveControl(), b);
  Press(Qt::Key_L, Qt::NoModifier, "l");
  EXPECT_EQ(form->ActiveControl(), box);
  EXPECT_TRUE(box->Checked());
  rtl::Weak<TForm> alive(form);
  box->OnClick = [this](rtl::TObject*) { rtl::Free(std::exchange(form, nullptr)); };
  Click(box->NativeWidget());
  RunUntilIdle();
  EXPECT_FALSE(alive);
  form = rtl::New<TForm>(nullptr);
}

}  // namespace
}  // namespace ui::test
