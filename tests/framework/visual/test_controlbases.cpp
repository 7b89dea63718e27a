/*
 * Checks what the control base classes add to the platform's controls: notices of moves, size
 * changes and lost focus, placement, presses that drag the parent form, and the routing of
 * messages through a style engine. Observers attach to a control or to its skin, and a log
 * collects their notices along with the control's events, so that one list shows the order of
 * both. Small subclasses and fakes stand at the ends of each path and record what arrives. Posted
 * messages need a run of the message loop before they can be checked.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

#include <string>
#include <vector>

#include "framework/visual/controlbases.h"
#include "platform/ui/loop.h"
#include "platform/ui/widgets/forms.h"
#include "tests/framework/visual/notification_log.h"
#include "tests/platform/ui/form_test.h"

namespace vl {
namespace {

// Observers attached for TXChangedAspect hear both the moved and the size-changed aspect. In each
// pair the aspect comes before the matching event, and a move is announced before a change of
// size.
TEST(ControlBases, AGraphicControlAnnouncesMovesAndSizeChanges) {
  test::NotificationLog log;  // outlives what it watches
  auto form = rtl::MakeOwned<ui::TForm>(nullptr);
  auto* c = rtl::New<TXGraphicControl>(form.get());
  c->PlaceOn(form.get(), ui::alNone);
  c->SetBounds(10, 10, 20, 20);
  // Observers reach the skin through the control's own interface.
  IPtr<IXObservable> observable = rtl::Supports<IXObservable>(c);
  ASSERT_TRUE(observable);
  // The control's observable is its skin, yet the notices name the control as their sender, as the
  // loop at the end checks.
  EXPECT_EQ(c->GetObservable(), c->Skin());
  observable->Attach(&TXChangedAspect::StaticClass(), log.Method());
  c->OnMoved = [&](rtl::TObject*) { log.lines.push_back("OnMoved"); };
  c->OnSizeChanged = [&](rtl::TObject*) { log.lines.push_back("OnSizeChanged"); };
  struct Case {
    ui::TRect bounds;
    std::vector<std::string> want;
  };
  // clang-format off
  const Case cases[] = {
      {ui::Bounds(15, 10, 20, 20), {"TXMovedAspect", "OnMoved"}},
      {ui::Bounds(15, 10, 30, 20), {"TXSizeChangedAspect", "OnSizeChanged"}},
      {ui::Bounds(0, 0, 1, 1), {"TXMovedAspect", "OnMoved", "TXSizeChangedAspect", "OnSizeChanged"}},
      {ui::Bounds(0, 0, 1, 1), {}},
      {ui::Bounds(0, 0, -5, 1), {"TXSizeChangedAspect", "OnSizeChanged"}},  // a width below 0 is 0
  };
  // clang-format on
  for (const Case& k : cases) {
    log.lines.clear();
    // Each row starts from the bounds the previous one left. Repeating the same bounds is silent,
    // and a width of -5 counts as a change only because the width was 1 before and becomes 0.
    c->SetBoundsRect(k.bounds);
    EXPECT_EQ(log.lines, k.want) << k.bounds.Left << "," << k.bounds.Width();
  }
  for (rtl::TObject* s : log.senders) EXPECT_EQ(s, c);
}

// One call to PlaceOn sets parent and alignment and also shows the control, which is hidden
// beforehand to make that visible.
TEST(ControlBases, PlaceOnSetsParentAlignmentAndVisibility) {
  auto form = rtl::MakeOwned<ui::TForm>(nullptr);
  auto* c = rtl::New<TXCustomControl>(form.get());
  c->SetVisible(false);
  c->PlaceOn(form.get(), ui::alClient);
  EXPECT_EQ(c->GetParent(), form.get());
  EXPECT_EQ(c->Align(), ui::alClient);
  EXPECT_TRUE(c->GetVisible());
  EXPECT_EQ(c->GetBoundsRect(), form->ClientRect()) << "a client-aligned control fills its parent";
  // The alignment has to go first: a client-aligned control is kept at its parent's size, so the
  // bounds set next would not stay.
  c->SetAlign(ui::alNone);
  c->SetBounds(4, 6, 30, 20);
  c->ScaleToScreen();  // 96 pixels per inch here: nothing moves
  EXPECT_EQ(c->GetBoundsRect(), ui::Bounds(4, 6, 30, 20));
  // Multiplies position and size by 3/2: 4, 6, 30, 20 become 6, 9, 45, 30.
  ScaleControl(c, 3, 2);
  EXPECT_EQ(c->GetBoundsRect(), ui::Bounds(6, 9, 45, 30));
}

// A control whose top ten rows are a caption.
class TGrip : public TXCustomControl {
 public:
  explicit TGrip(rtl::TComponent* owner) : TXCustomControl(owner) {}

 protected:
  // The point is in the control's own coordinates: rows 0 to 9 answer as the caption, row 10 and
  // below as the client area.
  ui::LRESULT HitTest(ui::TPoint p) override { return p.Y < 10 ? ui::HTCAPTION : ui::HTCLIENT; }
};

// A form that records the non-client presses it receives.
class TPressForm : public ui::TForm {
 public:
  explicit TPressForm(rtl::TComponent* owner) : ui::TForm(owner) {}
  std::vector<std::pair<ui::WPARAM, ui::LPARAM>> presses;
  // The press ends here, because the base class would otherwise act on it as a real press on a
  // caption.
  void Dispatch(ui::TMessage& m) override {
    if (m.Msg == ui::WM_NCLBUTTONDOWN) {
      presses.emplace_back(m.WParam, m.LParam);
      return;
    }
    ui::TForm::Dispatch(m);
  }
};

// Three ways in are tried: a message sent straight to the control, a mouse press on its window,
// and the message again with MoveParentForm off. The grip sits on a panel, so its form has to be
// found beyond the direct parent.
TEST(ControlBases, NonClientPressesOfAGripGoToItsForm) {
  auto form = rtl::MakeOwned<TPressForm>(nullptr);
  form->SetBounds(100, 100, 200, 100);
  auto* panel = rtl::New<ui::TCustomControl>(form.get());
  panel->SetParent(form.get());
  panel->SetBounds(0, 0, 200, 100);
  auto* grip = rtl::New<TGrip>(form.get());
  grip->SetMoveParentForm(true);
  grip->SetParent(panel);
  grip->SetBounds(10, 20, 50, 30);
  form->Show();
  // Rows 3 and 15 of the grip lie on either side of its caption limit of 10. WM_NCHITTEST carries
  // screen coordinates, hence the conversion.
  ui::TPoint top = grip->ClientToScreen({5, 3}), low = grip->ClientToScreen({5, 15});
  EXPECT_EQ(grip->Perform(ui::WM_NCHITTEST, 0, ui::MakeLParam(top.X, top.Y)), ui::HTCAPTION);
  EXPECT_EQ(grip->Perform(ui::WM_NCHITTEST, 0, ui::MakeLParam(low.X, low.Y)), ui::HTCLIENT);

  const ui::LPARAM at = ui::MakeLParam(top.X, top.Y);
  grip->Perform(ui::WM_NCLBUTTONDOWN, ui::HTCAPTION, at);
  EXPECT_TRUE(form->presses.empty());  // posted, not sent
  ui::ProcessMessages();
  // The form receives the same hit code and the same screen point that the grip was given.
  EXPECT_EQ(form->presses, (std::vector<std::pair<ui::WPARAM, ui::LPARAM>>{{ui::HTCAPTION, at}}));

  // A press on the window itself: the caption part goes to the form, the rest is the control's own.
  auto press = [&](QPoint p) {
    // Built by hand and sent straight to the grip's widget, with the matching global position. The
    // loop runs afterwards, since the form gets its message by posting.
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(p), QPointF(grip->Peer()->mapToGlobal(p)), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(grip->Peer(), &e);
    ui::ProcessMessages();
  };
  int downs = 0;
  // Tells the two cases apart: a press on the caption part must not show up as a mouse press of
  // the control as well.
  grip->OnMouseDown = [&](rtl::TObject*, ui::TMouseButton, ui::TShiftState, int, int) { ++downs; };
  press(QPoint(5, 3));
  ASSERT_EQ(form->presses.size(), 2u);
  EXPECT_EQ(form->presses[1].first, ui::WPARAM(ui::HTCAPTION));
  EXPECT_EQ(downs, 0);
  press(QPoint(5, 15));
  EXPECT_EQ(form->presses.size(), 2u);
  EXPECT_EQ(downs, 1);
  // Back to one entry, so that the final check sees any further press as a second one.
  form->presses.resize(1);

  // Not asked to move its form: the press takes the platform's way and the form hears nothing.
  grip->SetMoveParentForm(false);
  grip->Perform(ui::WM_NCLBUTTONDOWN, ui::HTCAPTION, at);
  ui::ProcessMessages();
  EXPECT_EQ(form->presses.size(), 1u);
}

// The grip has an owner but no parent, so there is no form to post to. The message still counts as
// handled, with the result 0, and running the loop brings up nothing left behind.
TEST(ControlBases, WithoutAFormANonClientPressIsSwallowed) {
  auto owner = rtl::MakeOwned<rtl::TComponent>(nullptr);
  auto* grip = rtl::New<TGrip>(owner.get());
  grip->SetMoveParentForm(true);
  EXPECT_EQ(grip->Perform(ui::WM_NCLBUTTONDOWN, ui::HTCAPTION, 0), 0);
  ui::ProcessMessages();
}

using ControlBasesFocus = ui::test::FormTest;

// Only the loss of the focus is announced, with the event ahead of the notice. Comparing the whole
// list also catches a second notice.
TEST_F(ControlBasesFocus, LeavingTheFocusFiresOnExitThenNotifiesOnce) {
  test::NotificationLog log;  // outlives what it watches
  auto* c = Make<TXCustomControl>(10, 10);
  auto* next = Make<TXCustomControl>(10, 60);
  for (TXCustomControl* x : {c, next}) {
    x->SetBounds(x->Left(), x->Top(), 40, 40);
    // Makes both controls able to take the focus, which has to pass from one to the other.
    x->SetTabStop(true);
  }
  c->Attach(&TXFocusChangedAspect::StaticClass(), log.Method());
  c->OnExit = [&](rtl::TObject*) { log.lines.push_back("OnExit"); };
  ShowActive();
  c->SetFocus();
  // Run until idle before the check, so that a notice sent late would be seen as well.
  ui::RunUntilIdle();
  EXPECT_TRUE(log.lines.empty());  // receiving the focus is not announced
  next->SetFocus();
  ui::RunUntilIdle();
  EXPECT_EQ(log.lines, (std::vector<std::string>{"OnExit", "TXFocusChangedAspect"}));
  EXPECT_EQ(log.senders.back(), c);
}

// A style that hands messages to its engine, and an engine that takes one message number.
class TFancyStyle : public ui::TCustomStyleServices {
 public:
  rtl::String Name() const override { return u"Fancy"; }
  bool IsSystemStyle() const override { return false; }
  bool HandlesMessages() const override { return true; }
};

class TFakeEngine : public ui::TStyleEngine {
 public:
  std::vector<ui::UINT> offered;
  // True means the message is finished, with 77 as its result; false lets the normal handling go
  // on. The engine does not call defaultProc itself, so a message it takes never reaches the
  // control's Dispatch.
  bool HandleMessage(ui::TControl*, ui::TMessage& m, const ui::TWndMethod& defaultProc) override {
    offered.push_back(m.Msg);
    if (m.Msg != ui::WM_USER + 1) return false;
    m.Result = 77;
    return true;
  }
};

class TFakeManager : public ui::TStyleManager {
 public:
  TFancyStyle fancy;
  TFakeEngine engine;
  // Set by each row of the test; when true, the manager reports its engine as the base one, to
  // which no message is offered.
  bool base = false;
  // An unknown name gives null; the two known ones are the fake style and the system style.
  ui::TCustomStyleServices* Style(rtl::StringView name) override {
    return name == u"Fancy" ? &fancy : name == u"Windows" ? &ui::SystemStyle() : nullptr;
  }
  ui::TCustomStyleServices* ActiveStyle() override { return &ui::SystemStyle(); }
  bool EngineIsBase() override { return base; }
  ui::TStyleEngine* Engine() override { return &engine; }
};

// Counts what reaches the platform's handling.
class TCounting : public TXCustomControl {
 public:
  explicit TCounting(rtl::TComponent* owner) : TXCustomControl(owner) {}
  int handled = 0;
  void Dispatch(ui::TMessage& m) override {
    // Messages below WM_USER are left out, so that painting, focus and the like do not disturb the
    // count.
    if (m.Msg >= ui::WM_USER) ++handled;
    TXCustomControl::Dispatch(m);
  }
};

// A message is offered when the engine is not the base one, the skin's style handles messages, the
// control does not override the style's painting and it has a window. The rows and the part after
// them take away one condition at a time.
TEST(ControlBases, MessagesReachTheStyleEngineOnlyWhenTheSkinsStyleAsks) {
  TFakeManager manager;
  // The manager lives on this test's stack, so it has to be unset before the function returns.
  ui::SetStyleManager(&manager);
  auto fancy = rtl::MakeOwned<TXStyleSkin>(nullptr);
  fancy->SetStyleName(u"Fancy");
  fancy->SetSkinName(u"Fancy");
  // Registered under its skin name, so that a control can select it by that name; the skin in turn
  // names the style to use.
  SkinEngine()->Skins()->Add(fancy.get());

  auto form = rtl::MakeOwned<ui::TForm>(nullptr);
  auto* c = rtl::New<TCounting>(form.get());
  c->SetParent(form.get());
  form->Show();
  struct Case {
    bool base;
    const char16_t* skin;
    bool overridePaint;
    ui::UINT msg;
    bool offered;
    int handled;  // by the platform's procedure
  };
  // clang-format off
  const Case cases[] = {
      {true, u"Fancy", false, ui::WM_USER + 1, false, 1},    // the base engine: never offered, handled once
      {false, u"", false, ui::WM_USER + 1, false, 1},        // the system style has no message handling
      {false, u"Fancy", false, ui::WM_USER + 1, true, 0},    // the engine took it
      {false, u"Fancy", false, ui::WM_USER + 2, true, 1},    // offered, not taken
      {false, u"Fancy", true, ui::WM_USER + 1, false, 1},    // the control paints over the style
  };
  // clang-format on
  for (const Case& k : cases) {
    manager.base = k.base;
    c->Skin()->SetSkinName(k.skin);
    c->SetOverrideStylePaint(k.overridePaint);
    // Cleared after the settings are made, so that only the message performed below is counted.
    manager.engine.offered.clear();
    c->handled = 0;
    ui::LRESULT r = c->Perform(k.msg);
    EXPECT_EQ(!manager.engine.offered.empty(), k.offered) << rtl::StringToUtf8(k.skin) << k.msg;
    EXPECT_EQ(c->handled, k.handled) << rtl::StringToUtf8(k.skin) << k.msg;
    // Only a message taken by the engine returns the engine's 77.
    if (k.offered && k.handled == 0) {
      EXPECT_EQ(r, 77);
    }
  }
  // Without a window nothing is offered either.
  auto* loose = rtl::New<TCounting>(form.get());
  loose->Skin()->SetSkinName(u"Fancy");
  manager.engine.offered.clear();
  loose->Perform(ui::WM_USER + 1);
  EXPECT_TRUE(manager.engine.offered.empty());
  EXPECT_EQ(loose->handled, 1);

  // A skin freed while in force gives way to the default.
  fancy.reset();
  // The last row left the control on this skin, so freeing it tests the fallback on a skin in use.
  EXPECT_EQ(c->Skin()->StyleSkin(), SkinEngine()->DefaultStyleSkin());
  // The form and its controls go while the style manager is still set, and only then is the
  // manager withdrawn.
  form.reset();
  ui::SetStyleManager(nullptr);
}

}  // namespace
}  // namespace vl
