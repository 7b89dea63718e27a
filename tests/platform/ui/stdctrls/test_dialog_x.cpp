// A dialog of standard controls driven by the keyboard alone on a real X desktop: Tab order, typing, a list
// and a date changed by the arrows, Enter for the default button and Escape for the cancel button.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ui/loop.h"
#include "platform/ui/stdctrls/buttons.h"
#include "platform/ui/stdctrls/combos.h"
#include "platform/ui/stdctrls/datetime.h"
#include "platform/ui/stdctrls/edits.h"
#include "platform/ui/stdctrls/labels.h"
#include "platform/ui/widgets/forms.h"
#include "tests/support/fresh_process.h"
#include "tests/support/xserver.h"

namespace ui {
namespace {

using zt::test::XDesktop;

struct TReminderDialog {
  rtl::Owned<TForm> form = rtl::MakeOwned<TForm>(nullptr);
  TEdit* text = nullptr;
  TComboBox* repeat = nullptr;
  TDateTimePicker* date = nullptr;
  TButton* ok = nullptr;
  TButton* cancel = nullptr;

  TReminderDialog() {
    form->SetCaption(u"Keys alone");
    form->SetBorderStyle(bsDialog);
    form->SetBounds(80, 60, 330, 190);
    auto label = [&](const char16_t* caption, int top, TWinControl* focus) {
      auto* l = rtl::New<TLabel>(form.get());
      l->SetCaption(caption);
      l->SetBounds(12, top + 4, 80, 20);
      l->SetFocusControl(focus);
      l->SetParent(form.get());
    };
    text = Place(rtl::New<TEdit>(form.get()), 14);
    repeat = Place(rtl::New<TComboBox>(form.get()), 48);
    repeat->SetStyle(csDropDownList);
    for (const char16_t* s : {u"Once", u"Daily", u"Weekly"}) repeat->Items()->Add(s);
    repeat->SetItemIndex(0);
    date = Place(rtl::New<TDateTimePicker>(form.get()), 82);
    date->SetDateTime(rtl::EncodeDate(2026, 12, 17));
    label(u"&Note:", 14, text);
    label(u"&Repeat:", 48, repeat);
    label(u"&Date:", 82, date);
    ok = Button(u"OK", 150, mrOk);
    ok->SetDefault(true);
    cancel = Button(u"Cancel", 235, mrCancel);
    cancel->SetCancel(true);
  }
  template <class C>
  C* Place(C* c, int top) {
    c->SetBounds(100, top, 210, 26);
    c->SetTabStop(true);
    c->SetParent(form.get());
    return c;
  }
  TButton* Button(const char16_t* caption, int left, TModalResult result) {
    auto* b = rtl::New<TButton>(form.get());
    b->SetCaption(caption);
    b->SetBounds(left, 130, 75, 28);
    b->SetTabStop(true);
    b->SetModalResult(result);
    b->SetParent(form.get());
    return b;
  }
};

// Runs the dialog modally while the keys are pressed; a screenshot goes to ZT_SCREENSHOTS when it is set.
TModalResult RunWithKeys(const XDesktop& x, TReminderDialog& d,
                         const std::vector<std::vector<std::string>>& steps, const std::string& shotName) {
  QTimer::singleShot(0, [&] {
    if (!RunUntil([&] { return d.form->Peer() && d.form->Peer()->isActiveWindow(); }, 10000)) {
      ADD_FAILURE() << "the dialog never became active";
      d.form->SetModalResult(mrAbort);
      return;
    }
    for (const auto& step : steps) {
      std::vector<std::string> args = step;
      if (args.front() == "shot") {
        RunUntilIdle();
        const char* dir = std::getenv("ZT_SCREENSHOTS");
        if (const auto shot = x.Shot(); shot && dir)
          shot->SavePng(std::string(dir) + "/" + shotName + ".png");
        continue;
      }
      EXPECT_EQ(x.XDoTool(args), 0) << args.front();
      RunUntilIdle();
    }
  });
  return d.form->ShowModal();
}

TEST(DialogOnX, KeysAloneFillTheDialogAndEnterOrEscapeCloseIt) {
  XDesktop x({.Width = 480, .Height = 300});
  if (!x.Ready()) GTEST_SKIP() << x.Why();
  zt::test::InFreshProcess([&] {
    TReminderDialog d;
    const TModalResult result = RunWithKeys(x, d,
                                            {{"type", "--delay", "30", "Buy milk"},
                                             {"key", "Tab"},
                                             {"key", "Down"},
                                             {"key", "Tab"},
                                             {"key", "Up"},
                                             {"key", "alt+n"},
                                             {"key", "End"},
                                             {"type", "!"},
                                             {"shot"},
                                             {"key", "Return"}},
                                            "dialog-keys");
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(rtl::StringToUtf8(d.text->Text()), "Buy milk!");
    EXPECT_EQ(d.repeat->ItemIndex(), 1);
    EXPECT_NE(d.date->DateTime(), rtl::EncodeDate(2026, 12, 17));

    // Tab from the note reaches the buttons in order; Escape answers with the cancel button whatever has
    // the focus.
    TReminderDialog again;
    const TModalResult cancelled = RunWithKeys(
        x, again, {{"key", "Tab"}, {"key", "Tab"}, {"key", "Tab"}, {"key", "Escape"}}, "dialog-escape");
    EXPECT_EQ(cancelled, mrCancel);
  });
}

}  // namespace
}  // namespace ui
