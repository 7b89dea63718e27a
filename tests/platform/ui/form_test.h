// A shown, active form to put controls on, and the user's keys and mouse sent to its widgets as the
// platform routes them (keys to the widget that has the keyboard).
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <string>
#include <vector>

#include "platform/ui/loop.h"
#include "platform/ui/widgets/forms.h"

namespace ui::test {

// A control that stands for the form's default button: it takes Enter as a dialog key.
class TDefaultProbe : public TGraphicControl {
 public:
  explicit TDefaultProbe(rtl::TComponent* owner) : TGraphicControl(owner) {}
  int pressed = 0;
  void Dispatch(TMessage& m) override {
    if (m.Msg == CM_DIALOGKEY && m.WParam == VK_RETURN) {
      ++pressed;
      m.Result = 1;
      return;
    }
    TGraphicControl::Dispatch(m);
  }
};

struct FormTest : ::testing::Test {
  TForm* form = nullptr;
  rtl::Weak<TForm> alive;  // null once a handler under test freed the form
  std::vector<std::string> log;
  void SetUp() override {
    form = rtl::New<TForm>(nullptr);
    alive = form;
    form->SetBounds(10, 10, 400, 300);
  }
  void TearDown() override {
    if (TForm* f = alive.Get()) rtl::Free(f);
    RunUntilIdle();
  }
  template <class T>
  T* Make(TWinControl* parent, int left, int top, int width = 0, int height = 0) {
    T* c = rtl::New<T>(form);
    if (width > 0) c->SetBounds(left, top, width, height);
    c->SetLeft(left);
    c->SetTop(top);
    c->SetParent(parent);
    return c;
  }
  template <class T>
  T* Make(int left = 10, int top = 10) {
    return Make<T>(form, left, top);
  }
  void ShowActive() {
    form->Show();
    QApplication::setActiveWindow(form->Peer());
    RunUntilIdle();
  }
  // A key pressed and released on the widget that has the keyboard, as the platform routes it.
  static void Press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QKeyEvent down(QEvent::KeyPress, key, mods, text);
    QCoreApplication::sendEvent(target, &down);
    if (QWidget* still = QApplication::focusWidget()) {
      QKeyEvent up(QEvent::KeyRelease, key, mods, text);
      QCoreApplication::sendEvent(still, &up);
    }
  }
  static void Press(int key, const QString& text) { Press(key, Qt::NoModifier, text); }
  // Letters and digits typed one by one.
  static void Type(const std::string& text) {
    for (char c : text) Press(c >= 'a' && c <= 'z' ? Qt::Key_A + (c - 'a') : c, QString(QChar(c)));
  }
  // A left click (or another button's) in the middle of the widget, or at a point of it.
  static void Click(QWidget* w, Qt::MouseButton button = Qt::LeftButton, QPoint at = QPoint(-1, -1)) {
    ASSERT_NE(w, nullptr);
    const QPointF p = at.x() < 0 ? QPointF(w->rect().center()) : QPointF(at);
    const QPointF g = w->mapToGlobal(p);
    QMouseEvent down(QEvent::MouseButtonPress, p, g, button, button, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, p, g, button, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &up);
  }
};

}  // namespace ui::test
