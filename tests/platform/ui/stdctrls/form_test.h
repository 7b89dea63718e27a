// A shown, active form to put standard controls on, and the user's keys and mouse sent to its widgets.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include "platform/ui/loop.h"
#include "platform/ui/widgets/forms.h"

namespace ui::test {

struct FormTest : ::testing::Test {
  TForm* form = nullptr;
  void SetUp() override {
    form = rtl::New<TForm>(nullptr);
    form->SetBounds(10, 10, 400, 300);
  }
  void TearDown() override {
    rtl::Free(form);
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
