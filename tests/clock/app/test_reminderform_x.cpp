// The reminder screens on a real desktop, with pictures to look at.
#include <gtest/gtest.h>

#include <QWidget>
#include <string>
#include <vector>

#include "clock/app/alarmform.h"
#include "clock/app/reminderform.h"
#include "platform/ui/loop.h"
#include "tests/framework/dialogs/later.h"
#include "tests/support/fresh_process.h"
#include "tests/support/xserver.h"

namespace zentick {
namespace {

// The colour searched for inside a form's area, where finding it means that the desktop shows
// through.
constexpr zt::test::TRgb kDesktop{0, 160, 0};

// Waits for the form on the screen, saves the screen, and checks that the form covers the desktop.
void ShootForm(const zt::test::XDesktop& x, ui::TCustomForm* form, const std::string& name) {
  // A failed ASSERT returns from this helper alone; the calling test goes on.
  ASSERT_TRUE(ui::RunUntil([&] { return form->Peer() && form->Peer()->isVisible(); }, 10000)) << name;
  // The condition is never true, so this simply runs the loop for the whole time and lets the
  // painting finish before the picture is taken.
  ui::RunUntil([] { return false; }, 500);
  const auto shot = x.Shot();
  ASSERT_TRUE(shot) << name;
  shot->SavePng(std::string(ZT_SCREENSHOT_DIR) + "/" + name + ".png");
  const ui::TPoint o = form->ClientOrigin();
  // Less than one hundredth of the client area may come within 20 of the desktop colour. An
  // unpainted or misplaced form would exceed that.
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
      // An afternoon hour tells the modes apart: 18 shows as 18 in one and as 6 in the other.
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
        // Ends the modal run; ShowModal below waits for it.
        form->CancelBtn->Click();
      });
      EXPECT_EQ(dialog->ShowModal(), ui::mrCancel);
    }

    rtl::Weak<TAlarmFrm> alarm(rtl::New<TAlarmFrm>(nullptr));
    alarm->SetCaption(u"Today at 18:05");
    // The colour table's first entry is empty, so colour 1 is the red one. Font sizes count in
    // half points: 28 means 14 points.
    alarm->ShowNote(
        u"{\\rtf1\\ansi{\\colortbl;\\red200\\green0\\blue0;}{\\b\\fs28 Team meeting}\\par "
        u"{\\cf1 Room 4}, {\\i bring the slides}\\par "
        u"Agenda: {\\field{\\*\\fldinst HYPERLINK \"https://example.org/agenda\"}{\\fldrslt "
        u"https://example.org/agenda}}}");
    alarm->SetPosition(ui::poScreenCenter);
    alarm->Show();
    ShootForm(x, alarm.Get(), "zentick-alarm");

    // A click on a link of a shown note reaches the opener with the address; a file link never does.
    std::vector<String> opened;
    // The opener writes to a local list, so it is cleared below before that list goes out of
    // scope.
    SetOpenNoteLinkProc([&](TNoteLink, const String& address) {
      opened.push_back(address);
      return true;
    });
    rtl::Weak<TAlarmFrm> second(rtl::New<TAlarmFrm>(nullptr));
    second->ShowNote(u"https://example.org/agenda\r\nfile:///etc/passwd");
    // Keeps the window where the next line puts it, instead of centring it over the first alarm.
    second->SetPosition(ui::poDesigned);
    second->SetBounds(20, 20, second->Width(), second->Height());
    second->Show();
    ASSERT_TRUE(ui::RunUntil([&] { return second->Peer() && second->Peer()->isVisible(); }, 10000));
    ui::RunUntil([] { return false; }, 300);
    const auto click = [&](int line) {
      const ui::TPoint o = second->RE->ClientOrigin();
      const int y = o.Y + 8 + line * 14;  // the middle of the line in an 8-point font
      return x.XDoTool({"mousemove", std::to_string(o.X + 30), std::to_string(y), "click", "1"}) == 0;
    };
    // The web link goes first and is waited for, which proves that clicks do reach the note. The
    // file link can then only be given a fixed time in which nothing may arrive.
    ASSERT_TRUE(click(0));
    EXPECT_TRUE(ui::RunUntil([&] { return !opened.empty(); }, 10000));
    ASSERT_TRUE(click(1));
    ui::RunUntil([] { return false; }, 500);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], u"https://example.org/agenda");
    SetOpenNoteLinkProc({});

    alarm->Close();
    EXPECT_TRUE(ui::RunUntil([&] { return !alarm; }, 10000));
    ASSERT_TRUE(second) << "the other alarm window stays";
    second->Close();
    EXPECT_TRUE(ui::RunUntil([&] { return !second; }, 10000));
  });
}

}  // namespace
}  // namespace zentick
