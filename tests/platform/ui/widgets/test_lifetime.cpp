// A handler may free its own control, its parent or its whole form, from any message: the peer touches
// nothing afterwards. Under the sanitizer build each of these was a use after free.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <functional>

#include "platform/ui/loop.h"
#include "platform/ui/widgets/extctrls.h"
#include "platform/ui/widgets/forms.h"

namespace ui {
namespace {

// Builds a left-button event at p, given in w's own coordinates, with the global point worked out
// from it. The held-buttons value is the state after the event, so a release reports no button
// while a press or move reports the left one. sendEvent delivers at once, so the handlers have run
// by the time this returns.
void Mouse(QWidget* w, QEvent::Type type, QPoint p) {
  QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), Qt::LeftButton,
                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
}

// The release goes to the same raw w after the press handlers have run, so the widget must outlast
// a control that was freed during the press.
void Click(QWidget* w, QPoint p) {
  Mouse(w, QEvent::MouseButtonPress, p);
  Mouse(w, QEvent::MouseButtonRelease, p);
}

void Key(QWidget* w, int key, const QString& text = {}) {
  QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
  QCoreApplication::sendEvent(w, &down);
  QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QCoreApplication::sendEvent(w, &up);
}

// Has no window of its own: the tests reach it by clicking the form's peer at a point inside its
// bounds.
class TProbeGraphic : public TGraphicControl {
 public:
  explicit TProbeGraphic(rtl::TComponent* owner) : TGraphicControl(owner) {}
};

// The windowed counterpart: events are sent straight to its own Peer(), in its own coordinates.
class TProbeWindowed : public TCustomControl {
 public:
  explicit TProbeWindowed(rtl::TComponent* owner) : TCustomControl(owner) {}
};

// The fixture holds its form weakly, so the same member that handlers use to free the form tells
// the test that it is gone.
struct LifetimeTest : ::testing::Test {
  rtl::Weak<TForm> form;
  // Tests also call this midway to get a second form. Do so only once the first is gone, because
  // the assignment drops the old reference without freeing anything.
  void SetUp() override {
    form = rtl::New<TForm>(nullptr);
    form->SetBounds(10, 10, 200, 120);
    form->Show();
  }
  // The form may already have been freed by a handler. The loop runs either way, so work still
  // queued is finished before the next test.
  void TearDown() override {
    if (form) rtl::Free(form.Get());
    RunUntilIdle();
  }
  // The form is both owner and parent. Each child is 40 by 30 at top 10, so Child(10) covers x 10
  // to 50 and y 10 to 40: a click on the form at (20, 20) hits it, and Child(60) stays clear of
  // it.
  template <class C>
  C* Child(int left) {
    auto* c = rtl::New<C>(form.Get());
    c->SetBounds(left, 10, 40, 30);
    c->SetParent(form.Get());
    return c;
  }
};

TEST_F(LifetimeTest, AControlFreedOnItsOwnMousePress) {
  auto* graphic = Child<TProbeGraphic>(10);
  // Taken before the click, since the raw pointer dangles after it and only the weak one may be
  // tested.
  rtl::Weak<TControl> weakGraphic(graphic);
  graphic->OnMouseDown = [](rtl::TObject* sender, TMouseButton, TShiftState, int, int) {
    rtl::Free(static_cast<TControl*>(sender));
  };
  Click(form->Peer(), {20, 20});
  EXPECT_FALSE(weakGraphic);

  auto* windowed = Child<TProbeWindowed>(60);
  rtl::Weak<TControl> weakWindowed(windowed);
  windowed->HandleNeeded();
  windowed->OnMouseDown = [](rtl::TObject* sender, TMouseButton, TShiftState, int, int) {
    rtl::Free(static_cast<TControl*>(sender));
  };
  Click(windowed->Peer(), {5, 5});
  EXPECT_FALSE(weakWindowed);
  RunUntilIdle();
  EXPECT_TRUE(form);
  EXPECT_EQ(form->ControlCount(), 0);
}

TEST_F(LifetimeTest, AFormFreedByItsButtonsClickHandler) {
  // A painted button on the form's own window, and a windowed one.
  auto* painted = Child<TProbeGraphic>(10);
  painted->OnClick = [this](rtl::TObject*) { rtl::Free(form.Get()); };
  Click(form->Peer(), {20, 20});
  EXPECT_FALSE(form);
  RunUntilIdle();

  SetUp();
  auto* windowed = Child<TProbeWindowed>(60);
  windowed->HandleNeeded();
  windowed->OnClick = [this](rtl::TObject*) { rtl::Free(form.Get()); };
  // Moves between the press and the release, and a move after it, reach nothing freed.
  QWidget* peer = windowed->Peer();
  Mouse(peer, QEvent::MouseButtonPress, {5, 5});
  Mouse(peer, QEvent::MouseMove, {6, 6});
  // One pixel from the press and still inside the 40 by 30 control, so the release counts as a
  // click and the form is freed during this call.
  Mouse(peer, QEvent::MouseButtonRelease, {6, 6});
  EXPECT_FALSE(form);
  RunUntilIdle();
}

TEST_F(LifetimeTest, AFormFreedFromAKeyHandler) {
  auto* windowed = Child<TProbeWindowed>(60);
  windowed->SetTabStop(true);
  windowed->HandleNeeded();
  windowed->OnKeyDown = [this](rtl::TObject*, WORD& key, TShiftState) {
    if (key == VK_RETURN) rtl::Free(form.Get());
  };
  // The character that follows the key, and the key's release, find nothing.
  Key(windowed->Peer(), Qt::Key_Return, "\r");
  EXPECT_FALSE(form);
  RunUntilIdle();

  SetUp();
  // The key is sent to the child, but with the preview on, the form's own OnKeyPress runs and
  // frees the form together with the child that was receiving the key.
  form->SetKeyPreview(true);
  auto* other = Child<TProbeWindowed>(10);
  other->HandleNeeded();
  form->OnKeyPress = [this](rtl::TObject*, char16_t&) { rtl::Free(form.Get()); };
  Key(other->Peer(), Qt::Key_A, "a");
  EXPECT_FALSE(form);
}

TEST_F(LifetimeTest, AFormFreedFromATimerAndFromItsClose) {
  // The form owns the timer, so the handler destroys the timer that is calling it.
  auto* timer = rtl::New<TTimer>(form.Get());
  timer->SetInterval(1);
  timer->SetOnTimer([this](rtl::TObject*) { rtl::Free(form.Get()); });
  timer->SetEnabled(true);
  EXPECT_TRUE(RunUntil([this] { return !form; }, 5000));

  SetUp();
  form->OnClose = [this](rtl::TObject*, TCloseAction&) { rtl::Free(form.Get()); };
  form->Peer()->close();
  // Checked without running the loop: the handler must have run inside close().
  EXPECT_FALSE(form);
}

TEST_F(LifetimeTest, AParentFreedFromItsChildsHandlerAndADeferredFree) {
  auto* panel = Child<TProbeWindowed>(10);
  panel->SetBounds(10, 10, 120, 80);
  // Owned by the form but parented to the panel, so its handler frees the window that contains it
  // and not its owner.
  auto* inner = rtl::New<TProbeWindowed>(form.Get());
  inner->SetBounds(5, 5, 30, 30);
  inner->SetParent(panel);
  panel->HandleNeeded();
  rtl::Weak<TControl> weakPanel(panel);
  inner->OnMouseDown = [panel](rtl::TObject*, TMouseButton, TShiftState, int, int) { rtl::Free(panel); };
  Click(inner->Peer(), {3, 3});
  EXPECT_FALSE(weakPanel);
  EXPECT_TRUE(form);

  // A deferred free waits for the messages of now; one for a component freed meanwhile does nothing.
  auto* later = Child<TProbeGraphic>(10);
  rtl::Weak<TControl> weakLater(later);
  later->OnClick = [](rtl::TObject* sender) { ReleaseComponent(static_cast<rtl::TComponent*>(sender)); };
  Click(form->Peer(), {20, 20});
  // Still alive after the whole click: ReleaseComponent has only queued the free, which the next
  // run of the loop carries out.
  EXPECT_TRUE(weakLater);
  RunUntilIdle();
  EXPECT_FALSE(weakLater);
  auto* twice = Child<TProbeGraphic>(10);
  ReleaseComponent(twice);
  rtl::Free(twice);
  RunUntilIdle();
  EXPECT_TRUE(form);
}

}  // namespace
}  // namespace ui
