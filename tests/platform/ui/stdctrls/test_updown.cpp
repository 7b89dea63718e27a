// The up-down control: its place beside the associated edit, the position shown there, and steps by its
// arrows within the range or round it.
#include <QToolButton>

#include "platform/ui/stdctrls/edits.h"
#include "platform/ui/stdctrls/updown.h"
#include "tests/platform/ui/form_test.h"

namespace ui::test {
namespace {

struct UpDownTest : FormTest {
  TEdit* edit = nullptr;
  TUpDown* updown = nullptr;
  // The tests rely on the range 0 to 23 and the edit's width of 50 set here.
  void SetUp() override {
    FormTest::SetUp();
    edit = Make<TEdit>(20, 30);
    edit->SetWidth(50);
    updown = Make<TUpDown>();
    updown->SetMin(0);
    updown->SetMax(23);
  }
};

TEST_F(UpDownTest, TheAssociateNarrowsAndShowsThePosition) {
  updown->SetPosition(7);
  updown->SetAssociate(edit);
  // The edit gives up the control's width, so the two together still take the original 50.
  EXPECT_EQ(edit->Width(), 50 - updown->Width());
  EXPECT_EQ(updown->Left(), edit->Left() + edit->Width());
  EXPECT_EQ(updown->Top(), edit->Top());
  EXPECT_EQ(updown->Height(), edit->Height());
  EXPECT_EQ(edit->Text(), u"7");
  updown->SetPosition(30);  // kept in range
  EXPECT_EQ(updown->Position(), 23);
  EXPECT_EQ(edit->Text(), u"23");
}

TEST_F(UpDownTest, StepsStopAtTheEndsOrWrapAndStartFromTheTypedNumber) {
  updown->SetAssociate(edit);
  struct Case {
    bool wrap;
    int from;
    TUDBtnType button;
    int expected;
  } cases[] = {
      {false, 5, btNext, 6}, {false, 23, btNext, 23}, {false, 0, btPrev, 0},
      {true, 23, btNext, 0}, {true, 0, btPrev, 23},
  };
  // Without wrap a step past an end stays there (23 up is 23); with wrap it comes out at the other
  // end (23 up is 0, 0 down is 23).
  for (const Case& c : cases) {
    updown->SetWrap(c.wrap);
    updown->SetPosition(c.from);
    updown->Step(c.button);
    EXPECT_EQ(updown->Position(), c.expected) << c.from << (c.wrap ? " wrap" : "");
    EXPECT_EQ(edit->Text(), rtl::Utf8ToString(std::to_string(c.expected)));
  }
  updown->SetPosition(3);
  // The typed number wins over the stored position: 12 + 1 = 13, not 3 + 1 = 4.
  edit->SetText(u"12");
  updown->Step(btNext);
  EXPECT_EQ(updown->Position(), 13);
  edit->SetText(u"x");  // not a number: from the position
  updown->SetIncrement(5);
  updown->Step(btPrev);
  // "x" gives no number, so the step starts from the position 13 and takes off the increment: 13 -
  // 5 = 8.
  EXPECT_EQ(edit->Text(), u"8");
}

TEST_F(UpDownTest, TheArrowsStepAndAChangeHandlerMayFreeTheForm) {
  updown->SetAssociate(edit);
  updown->SetPosition(1);
  ShowActive();
  auto arrows = updown->NativeWidget()->findChildren<QToolButton*>();
  // Fatal, because the lines below index both arrows: the first steps up, the second down.
  ASSERT_EQ(arrows.size(), 2);
  arrows[0]->click();
  EXPECT_EQ(updown->Position(), 2);
  arrows[1]->click();
  arrows[1]->click();
  EXPECT_EQ(edit->Text(), u"0");
  // Runs inside the arrow's click, when the step writes the new text to the edit. The weak
  // reference is empty once the form is gone, so it is not freed twice.
  edit->OnChange = [&](rtl::TObject*) {
    if (TForm* f = alive.Get()) rtl::Free(f);
  };
  arrows[0]->click();
  EXPECT_FALSE(alive);
}

}  // namespace
}  // namespace ui::test
