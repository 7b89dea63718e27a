// A form for the standard controls' tests, with keys sent as the platform routes them: to the widget that has
// the keyboard.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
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
  rtl::Weak<TForm> form;
  std::vector<std::string> log;

  void SetUp() override {
    form = rtl::New<TForm>(nullptr);
    form->SetBounds(10, 10, 400, 300);
  }
  void TearDown() override {
    if (TForm* f = form.Get()) rtl::Free(f);
    RunUntilIdle();
  }
  template <class T>
  T* Make(int left = 10, int top = 10) {
    T* c = rtl::New<T>(form.Get());
    c->SetLeft(left);
    c->SetTop(top);
    c->SetParent(form.Get());
    return c;
  }
  void ShowActive() {
    form->Show();
    QApplication::setActiveWindow(form->Peer());
    RunUntilIdle();
  }
  // A key pressed and released on the widget that has the keyboard.
  void Press(int key, const QString& text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QKeyEvent down(QEvent::KeyPress, key, mods, text);
    QCoreApplication::sendEvent(target, &down);
    if (QWidget* still = QApplication::focusWidget()) {
      QKeyEvent up(QEvent::KeyRelease, key, mods, text);
      QCoreApplication::sendEvent(still, &up);
    }
  }
  // Letters and digits typed one by one.
  void Type(const std::string& text) {
    for (char c : text) {
      const int key = c >= 'a' && c <= 'z' ? Qt::Key_A + (c - 'a') : c;
      Press(key, QString(QChar(c)));
    }
  }
};

}  // namespace ui::test
