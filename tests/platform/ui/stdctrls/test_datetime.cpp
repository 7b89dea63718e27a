// The date and time picker: its value's day and time apart, the value in the widget and back from the user,
// the platform's display pictures in Qt's terms, and a handler that frees the form.
#include <QDateTimeEdit>

#include "platform/ui/stdctrls/datetime.h"
#include "tests/platform/ui/form_test.h"

namespace ui::test {
namespace {

using DateTimePickerTest = FormTest;

TEST_F(DateTimePickerTest, DateAndTimeAreSetApartWithoutAWindow) {
  auto* picker = Make<TDateTimePicker>();
  picker->SetDateTime(rtl::EncodeDate(2024, 3, 31) + rtl::EncodeTime(2, 30, 0, 0));
  picker->SetDate(rtl::EncodeDate(2025, 1, 2) + 0.75);  // the time of day is not taken
  EXPECT_EQ(picker->DateTime(), rtl::EncodeDate(2025, 1, 2) + rtl::EncodeTime(2, 30, 0, 0));
  picker->SetTime(rtl::EncodeTime(18, 5, 0, 0) + 3);  // the day is not taken
  EXPECT_EQ(picker->DateTime(), rtl::EncodeDate(2025, 1, 2) + rtl::EncodeTime(18, 5, 0, 0));
  EXPECT_EQ(picker->Date(), rtl::EncodeDate(2025, 1, 2));
  EXPECT_FALSE(picker->HandleAllocated());
}

TEST_F(DateTimePickerTest, TheWidgetShowsTheValueAndTheUsersChangeComesBack) {
  auto* picker = Make<TDateTimePicker>();
  int changes = 0;
  picker->OnChange = [&](rtl::TObject*) { ++changes; };
  // 02:30 is skipped by daylight saving in many zones on this day; the picker keeps it.
  picker->SetDateTime(rtl::EncodeDate(2024, 3, 31) + rtl::EncodeTime(2, 30, 0, 0));
  picker->HandleNeeded();
  auto* edit = qobject_cast<QDateTimeEdit*>(picker->NativeWidget());
  ASSERT_NE(edit, nullptr);
  EXPECT_TRUE(edit->calendarPopup());
  EXPECT_EQ(edit->date(), QDate(2024, 3, 31));
  EXPECT_EQ(edit->time(), QTime(2, 30));
  picker->SetDate(rtl::EncodeDate(2026, 12, 24));
  EXPECT_EQ(edit->date(), QDate(2026, 12, 24));
  EXPECT_EQ(changes, 0);  // the program's changes are not told
  edit->setDate(QDate(2027, 2, 28));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(picker->DateTime(), rtl::EncodeDate(2027, 2, 28) + rtl::EncodeTime(2, 30, 0, 0));
  picker->SetKind(dtkTime);
  edit = qobject_cast<QDateTimeEdit*>(picker->NativeWidget());
  ASSERT_NE(edit, nullptr);
  EXPECT_FALSE(edit->calendarPopup());
  EXPECT_EQ(edit->time(), QTime(2, 30));
}

TEST_F(DateTimePickerTest, ThePlatformsPicturesBecomeQtsFormats) {
  auto* picker = Make<TDateTimePicker>();
  picker->HandleNeeded();
  auto* edit = static_cast<QDateTimeEdit*>(picker->NativeWidget());
  struct Case {
    const char16_t* format;
    const char* qt;
  } cases[] = {
      {u"dd/MM/yyyy", "dd/MM/yyyy"},
      {u"h:mm tt", "h:mm AP"},
      {u"'Day' d, MMMM yy", "'Day' d, MMMM yy"},
      {u"HH:mm:ss", "HH:mm:ss"},
      {u"d. MMM y z", "d. MMM yy 'z'"},
  };
  for (const Case& c : cases) {
    picker->SetFormat(c.format);
    EXPECT_EQ(edit->displayFormat().toStdString(), c.qt);
  }
}

TEST_F(DateTimePickerTest, AChangeHandlerMayFreeTheForm) {
  auto* picker = Make<TDateTimePicker>();
  picker->OnChange = [&](rtl::TObject*) {
    if (TForm* f = alive.Get()) rtl::Free(f);
  };
  ShowActive();
  picker->SetFocus();
  Press(Qt::Key_Up);
  EXPECT_FALSE(alive);
}

}  // namespace
}  // namespace ui::test
