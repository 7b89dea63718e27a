// The reminder screens on a real desktop, with pictures to look at.
#include <gtest/gtest.h>

#include <QWidget>
#include <string>

#include "clock/app/alarmform.h"
#include "clock/app/reminderform.h"
#include "platform/ui/loop.h"
#include "tests/framework/dialogs/later.h"
#include "tests/support/fresh_process.h"
#include "tests/support/xserver.h"

namespace zentick {
namespace {

constexpr zt::test::TRgb kDesktop{0, 160, 0};

// Waits for the form on the screen, saves the screen, and checks that the form covers the desktop.
void ShootForm(const zt::test::XDesktop& x, ui::TCustomForm* form, const std::string& name) {
  ASSERT_TRUE(ui::RunUntil([&] { return form->Peer() && form->Peer()->isVisible(); }, 10000)) << name;
  ui::RunUntil([] { return false; }, 500);
  const auto shot = x.Shot();
  ASSERT_TRUE(shot) << name;
  shot->SavePng(std::string(ZT_SCREENSHOT_DIR) + "/" + name + ".png");
  const ui::TPoint o = form->ClientOrigin();
  EXPECT_LT(shot->ShareNear(o.X, o.Y, o.X + form->ClientWidth(), o.Y + form->ClientHeight(), kDesktop, 20),
            0.01)
      << name;
}

TEST(ReminderScreensOnX, TheEditorInBothModesAndAnAlarmWithAFormattedNote) {
  zt::test::XDesktop x({.Width = 640, .Height = 480});
  if (!x.Ready()) GTEST_SKIP() << x.Why();
  zt::test::InFreshProcess([&] {
    for (bool hours24 : {false, true}) {
      rtl::Owned<TReminderDialog> dialog{rtl::New<TReminderDialog>(nullptr)};
      dialog->TypedOptions()->Hours24 = hours24;
      TReminderItem* item = dialog->Data();
      item->SetHour(18);
      item->SetMinute(5);
      item->SetPlayMusic(true);
      item->SetNote(u"{\\rtf1\\ansi Team meeting\\par {\\b room 4}, bring the {\\i slides}}");
      vl::dialogs::Later later;
      later.Post([&] {
        auto* form = dynamic_cast<TReminderFrm*>(dialog->FormObject());
        ASSERT_NE(form, nullptr);
        ShootForm(x, form, hours24 ? "zentick-reminder-24h" : "zentick-reminder-12h");
        EXPECT_EQ(form->EditHour->Text(), hours24 ? u"18" : u"6");
        form->CancelBtn->Click();
      });
      EXPECT_EQ(dialog->ShowModal(), ui::mrCancel);
    }

    rtl::Weak<TAlarmFrm> alarm(rtl::New<TAlarmFrm>(nullptr));
    alarm->SetCaption(u"Today at 18:05");
    alarm->ShowNote(
        u"{\\rtf1\\ansi{\\colortbl;\\red200\\green0\\blue0;}{\\b\\fs28 Team meeting}\\par "
        u"{\\cf1 Room 4}, {\\i bring the slides}\\par "
        u"Agenda: {\\field{\\*\\fldinst HYPERLINK \"https://example.org/agenda\"}{\\fldrslt "
        u"https://example.org/agenda}}}");
    alarm->SetPosition(ui::poScreenCenter);
    alarm->Show();
    ShootForm(x, alarm.Get(), "zentick-alarm");
    alarm->Close();
    EXPECT_TRUE(ui::RunUntil([&] { return !alarm; }, 10000));
  });
}

}  // namespace
}  // namespace zentick
