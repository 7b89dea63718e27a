// Edits and memos: text, selection and limits with and without a window, the user's typing and its events,
// the keys an edit leaves to its form, lines of a memo, and the native widget's look.
#include <QLineEdit>
#include <QPlainTextEdit>

#include "platform/ui/stdctrls/edits.h"
#include "tests/platform/ui/form_test.h"

namespace ui::test {
namespace {

using EditTest = FormTest;

// Three changes come from four calls here: the first SetText, SetSelText and Clear each tell
// OnChange once, while setting the text it already has tells nothing.
TEST_F(EditTest, WithoutAWindowTextSelectionAndChangesWork) {
  auto* edit = Make<TEdit>();
  int changes = 0;
  edit->OnChange = [&](rtl::TObject*) { ++changes; };
  edit->SetText(u"hello world");
  edit->SetText(u"hello world");
  EXPECT_EQ(changes, 1);
  // Positions count from zero: "hello " takes 0 to 5, so a start of 6 and a length of 5 cover
  // "world" exactly.
  edit->SetSelStart(6);
  edit->SetSelLength(5);
  EXPECT_EQ(edit->SelText(), u"world");
  edit->SetSelText(u"there");
  EXPECT_EQ(edit->Text(), u"hello there");
  // The replacement leaves nothing selected and the caret behind what it put in, at 6 + 5 = 11.
  // That is the end of the text, so the length of 50 asked for next has no characters left to
  // take.
  EXPECT_EQ(edit->SelStart(), 11);
  EXPECT_EQ(edit->SelLength(), 0);
  edit->SetSelLength(50);  // kept within the text
  EXPECT_EQ(edit->SelLength(), 0);
  edit->SelectAll();
  EXPECT_EQ(edit->SelText(), u"hello there");
  edit->Clear();
  EXPECT_EQ(edit->Text(), u"");
  EXPECT_EQ(changes, 3);
  EXPECT_FALSE(edit->HandleAllocated());
}

// Everything set before HandleNeeded is held by the control alone and has to reach the widget when
// that is made. The text is set before the selection, since a selection is kept within the text
// there is.
TEST_F(EditTest, TheWindowTakesTheTextOptionsAndSelectionKeptBefore) {
  auto* edit = Make<TEdit>();
  edit->SetText(u"secret");
  edit->SetReadOnly(true);
  edit->SetPasswordChar(u'*');
  edit->SetSelStart(2);
  edit->SetSelLength(3);
  edit->HandleNeeded();
  // The cast gives null for a widget of another class, and the assertion then ends the test before
  // the pointer is used.
  auto* line = qobject_cast<QLineEdit*>(edit->NativeWidget());
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->text(), "secret");
  EXPECT_TRUE(line->isReadOnly());
  EXPECT_EQ(line->echoMode(), QLineEdit::Password);
  // In "secret" a start of 2 and a length of 3 take the characters 2, 3 and 4. The widget and the
  // control must agree on them.
  EXPECT_EQ(line->selectedText(), "cre");
  EXPECT_EQ(edit->SelText(), u"cre");
  // The widget's own changes read back as the control's.
  line->setSelection(0, 2);
  EXPECT_EQ(edit->SelStart(), 0);
  EXPECT_EQ(edit->SelLength(), 2);
  edit->SetMaxLength(4);
  EXPECT_EQ(line->maxLength(), 4);
  EXPECT_EQ(edit->Text(), u"secr");  // the widget cuts its text to the limit, and the control follows
}

// The log fixes the order for each character: OnKeyPress first, then the text, then OnChange. The
// third key is refused by the limit of 2, so it leaves a "press" without a "change".
TEST_F(EditTest, TypingChangesTextAfterTheKeyEventsAndStopsAtTheLimit) {
  auto* edit = Make<TEdit>();
  edit->SetMaxLength(2);
  edit->OnKeyPress = [&](rtl::TObject*, char16_t& c) { log.push_back("press " + std::string(1, char(c))); };
  // The handler reads the text back from the control, so the log also shows that the new text is
  // in place by the time OnChange runs.
  edit->OnChange = [&](rtl::TObject*) { log.push_back("change " + rtl::StringToUtf8(edit->Text())); };
  ShowActive();
  edit->SetFocus();
  Type("123");
  EXPECT_EQ(log, (std::vector<std::string>{"press 1", "change 1", "press 2", "change 12", "press 3"}));
  EXPECT_EQ(edit->Text(), u"12");
  // Only what SetText causes is left to compare: one change, and no key press.
  log.clear();
  edit->SetText(u"9");  // the program's change is told as the user's
  EXPECT_EQ(log, (std::vector<std::string>{"change 9"}));
  EXPECT_EQ(static_cast<QLineEdit*>(edit->NativeWidget())->text(), "9");
}

// Both edits get their text before the form is shown, so a selection found later comes from taking
// the focus and not from setting the text.
TEST_F(EditTest, FocusSelectsTheWholeTextUnlessAutoSelectIsOff) {
  auto* first = Make<TEdit>(10, 10);
  auto* second = Make<TEdit>(10, 40);
  first->SetText(u"abc");
  second->SetText(u"def");
  second->SetAutoSelect(false);
  ShowActive();
  first->SetFocus();
  EXPECT_EQ(first->SelText(), u"abc");
  second->SetFocus();
  EXPECT_EQ(second->SelLength(), 0);
}

// Return has two takers, the edit's OnKeyDown and the default button. Each must see it once, so a
// key sent round twice would show in one of the two counts.
TEST_F(EditTest, EnterGoesToTheFormOnceAndArrowsStayInTheEdit) {
  auto* edit = Make<TEdit>();
  auto* button = Make<TDefaultProbe>(10, 100);
  int downs = 0;
  edit->OnKeyDown = [&](rtl::TObject*, WORD& key, TShiftState) {
    // Only Return is counted, so the Left key pressed further down doesn't disturb the number.
    if (key == VK_RETURN) ++downs;
  };
  edit->SetText(u"ab");
  ShowActive();
  edit->SetFocus();
  Press(Qt::Key_Return, "\r");
  EXPECT_EQ(button->pressed, 1);
  EXPECT_EQ(downs, 1);
  // Without a default button the key reaches the edit once still.
  button->SetParent(nullptr);
  Press(Qt::Key_Return, "\r");
  EXPECT_EQ(downs, 2);
  // The caret starts at the end of "ab", so Left has room to go from 2 to 1. The active control is
  // checked as well, because a form that used arrows to move between controls would take the focus
  // away.
  edit->SetSelStart(2);
  Press(Qt::Key_Left);
  EXPECT_EQ(edit->SelStart(), 1);
  EXPECT_EQ(form->ActiveControl(), edit);
}

// The form, and the edit with it, is freed from inside the edit's own change event. The code that
// called OnChange returns into a control that is gone, so it must not touch its members after the
// call.
TEST_F(EditTest, AChangeHandlerMayFreeTheForm) {
  auto* edit = Make<TEdit>();
  edit->OnChange = [&](rtl::TObject*) {
    // The form is freed only while the fixture's reference still finds it, so a second change
    // event would not free it again.
    if (TForm* f = alive.Get()) rtl::Free(f);
  };
  ShowActive();
  edit->SetFocus();
  Type("x");
  EXPECT_FALSE(alive);
}

// The widget exists before any colour or font is set, so each setting has to be passed on at once
// and not just when the widget is made.
TEST_F(EditTest, TheWidgetFollowsTheControlsFontAndColour) {
  auto* edit = Make<TEdit>();
  edit->HandleNeeded();
  QWidget* w = edit->NativeWidget();
  EXPECT_EQ(w->palette().color(QPalette::Active, QPalette::Base), QColor(255, 255, 255));  // clWindow
  edit->SetColor(clYellow);
  edit->Font()->SetColor(clRed);
  edit->Font()->SetSize(20);
  EXPECT_EQ(w->palette().color(QPalette::Active, QPalette::Base), QColor(255, 255, 0));
  EXPECT_EQ(w->palette().color(QPalette::Active, QPalette::Text), QColor(255, 0, 0));
  EXPECT_EQ(w->font(), edit->Font()->ToQFont());
  // A parent's font reaches an edit that follows it.
  edit->SetParentFont(true);
  // The edit had a size of 20 of its own. Following the parent again, it must take the form's
  // whole font, also when that font changes later.
  form->Font()->SetSize(14);
  EXPECT_EQ(w->font(), form->Font()->ToQFont());
}

// ---- Memos -----------------------------------------------------------------------------------------------

using MemoTest = FormTest;

// The five changes are the two Add calls, Insert, Put and Delete, one each. Lines are joined by CR
// LF, with no break after the last.
TEST_F(MemoTest, LinesReadAndWriteTheTextWithoutAWindow) {
  auto* memo = Make<TMemo>();
  int changes = 0;
  memo->OnChange = [&](rtl::TObject*) { ++changes; };
  // The same Lines object is used to the end, also after SetText has replaced the whole text, so
  // it has to work on the memo's current text and not on a copy.
  TMemoStrings* lines = memo->Lines();
  lines->Add(u"one");
  lines->Add(u"three");
  lines->Insert(1, u"two");
  EXPECT_EQ(memo->Text(), u"one\r\ntwo\r\nthree");
  lines->Put(2, u"3");
  lines->Delete(0);
  EXPECT_EQ(memo->Text(), u"two\r\n3");
  EXPECT_EQ(changes, 5);
  // A last line break makes no line of its own; an empty line before it does.
  memo->SetText(u"a\r\n\r\n");
  // The first break ends "a" and the second ends an empty line. Nothing follows it, so the count
  // is 2 and not 3.
  EXPECT_EQ(lines->Count(), 2);
  // A lone LF and a lone CR each end a line as CR LF does, which gives "a", "b" and "c".
  memo->SetText(u"a\nb\rc");
  EXPECT_EQ(lines->Count(), 3);
  EXPECT_EQ(lines->Get(2), u"c");
  // With three lines the indexes run from 0 to 2, so 3 is the first one refused.
  EXPECT_THROW(lines->Get(3), rtl::EListError);
  lines->Clear();
  EXPECT_EQ(lines->Count(), 0);
  EXPECT_FALSE(memo->HandleAllocated());
}

// The two sides count differently. In the control's "ab\r\ncd" the "c" is at 4, while the widget
// holds a single LF and has it at 3. Positions must be converted both ways, or the selection slips
// by one for each line before it.
TEST_F(MemoTest, TheWidgetShowsLinesAndPositionsCountLineBreaksAsTwo) {
  auto* memo = Make<TMemo>();
  memo->SetText(u"ab\r\ncd");
  memo->SetWordWrap(false);
  memo->SetScrollBars(ssVertical);
  memo->HandleNeeded();
  auto* plain = qobject_cast<QPlainTextEdit*>(memo->NativeWidget());
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->toPlainText(), "ab\ncd");
  EXPECT_EQ(plain->lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_EQ(plain->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  memo->SetSelStart(4);
  memo->SetSelLength(2);
  EXPECT_EQ(memo->SelText(), u"cd");
  EXPECT_EQ(plain->textCursor().selectedText(), "cd");
  // The new text holds a break itself. It must come back as one CR LF, neither doubled nor cut to
  // an LF, and it turns two lines into three.
  memo->SetSelText(u"x\r\ny");
  EXPECT_EQ(memo->Text(), u"ab\r\nx\r\ny");
  EXPECT_EQ(memo->Lines()->Count(), 3);
}

// The second edit and the default button are there to catch the keys the memo lets go: Tab moves
// the focus to the edit, and Return presses the button.
TEST_F(MemoTest, ReturnsAndTabsAreTypedOnlyWhenWanted) {
  auto* memo = Make<TMemo>();
  auto* next = Make<TEdit>(10, 150);
  auto* button = Make<TDefaultProbe>(10, 200);
  ShowActive();
  memo->SetFocus();
  Type("a");
  Press(Qt::Key_Return, "\r");
  Type("b");
  EXPECT_EQ(memo->Text(), u"a\r\nb");
  EXPECT_EQ(button->pressed, 0);
  memo->SetWantTabs(true);
  Press(Qt::Key_Tab, "\t");
  EXPECT_EQ(memo->Text(), u"a\r\nb\t");
  // Return now goes to the button alone. That it left no line break in the memo is seen from the
  // text compared at the end.
  memo->SetWantReturns(false);
  Press(Qt::Key_Return, "\r");
  EXPECT_EQ(button->pressed, 1);
  memo->SetWantTabs(false);
  Press(Qt::Key_Tab, "\t");
  EXPECT_EQ(memo->Text(), u"a\r\nb\t");
  EXPECT_EQ(form->ActiveControl(), next);
}

// Backspace is pressed while the text is at its limit of 3. It shortens the text, so a limit that
// simply refused keys would wrongly block it.
TEST_F(MemoTest, TypingStopsAtTheLimit) {
  auto* memo = Make<TMemo>();
  memo->SetMaxLength(3);
  ShowActive();
  memo->SetFocus();
  Type("abcd");
  EXPECT_EQ(memo->Text(), u"abc");
  Press(Qt::Key_Backspace, "\b");
  EXPECT_EQ(memo->Text(), u"ab");
}

}  // namespace
}  // namespace ui::test
