// Combo boxes: items, selection and text with and without a window, the user's picks and typing with their
// events, and handlers that free the form.
#include <QComboBox>
#include <QLineEdit>

#include "platform/ui/stdctrls/combos.h"
#include "tests/platform/ui/form_test.h"

namespace ui::test {
namespace {

struct ComboTest : FormTest {
  TComboBox* Combo(TComboBoxStyle style) {
    auto* combo = Make<TComboBox>();
    combo->SetStyle(style);
    for (const char16_t* s : {u"AM", u"PM", u"Noon"}) combo->Items()->Add(s);
    combo->OnChange = [this](rtl::TObject*) { log.push_back("change"); };
    combo->OnClick = [this](rtl::TObject*) { log.push_back("click"); };
    return combo;
  }
  static QComboBox* Native(TComboBox* c) { return qobject_cast<QComboBox*>(c->NativeWidget()); }
};

TEST_F(ComboTest, SelectionAndTextFollowTheItemsWithoutAWindow) {
  TComboBox* combo = Combo(csDropDownList);
  EXPECT_EQ(combo->ItemIndex(), -1);
  combo->SetItemIndex(1);
  EXPECT_EQ(combo->Text(), u"PM");
  combo->Items()->Insert(0, u"first");  // the selection stays on its item
  EXPECT_EQ(combo->ItemIndex(), 2);
  combo->Items()->Put(2, u"P.M.");
  EXPECT_EQ(combo->Text(), u"P.M.");
  combo->SetText(u"noon");  // a list without a field picks the item of the text
  EXPECT_EQ(combo->ItemIndex(), 3);
  EXPECT_EQ(combo->Text(), u"Noon");
  combo->Items()->Delete(3);
  EXPECT_EQ(combo->ItemIndex(), -1);
  EXPECT_EQ(combo->Text(), u"");
  combo->SetItemIndex(7);
  EXPECT_EQ(combo->ItemIndex(), -1);
  combo->SetItemIndex(0);
  combo->Items()->Clear();
  EXPECT_EQ(combo->ItemIndex(), -1);
  EXPECT_EQ(combo->Text(), u"");
  EXPECT_TRUE(log.empty());  // the program's changes fire nothing
  EXPECT_FALSE(combo->HandleAllocated());
}

TEST_F(ComboTest, TheWidgetShowsWhatTheControlHolds) {
  TComboBox* combo = Combo(csDropDownList);
  combo->SetItemIndex(1);
  combo->SetDropDownCount(5);
  combo->HandleNeeded();
  QComboBox* native = Native(combo);
  ASSERT_NE(native, nullptr);
  EXPECT_FALSE(native->isEditable());
  EXPECT_EQ(native->count(), 3);
  EXPECT_EQ(native->currentText(), "PM");
  EXPECT_EQ(native->maxVisibleItems(), 5);
  combo->Items()->Add(u"Midnight");
  combo->SetItemIndex(3);
  EXPECT_EQ(native->count(), 4);
  EXPECT_EQ(native->currentIndex(), 3);
  // Another style makes another widget.
  combo->SetStyle(csDropDown);
  ASSERT_NE(Native(combo), nullptr);
  EXPECT_TRUE(Native(combo)->isEditable());
  EXPECT_EQ(Native(combo)->currentText(), "Midnight");
  combo->SetText(u"typed");
  EXPECT_EQ(Native(combo)->currentText(), "typed");
  EXPECT_TRUE(log.empty());
}

TEST_F(ComboTest, APickByTheUserClicksThenSelectsOrChanges) {
  TComboBox* combo = Combo(csDropDownList);
  combo->SetItemIndex(0);
  ShowActive();
  combo->SetFocus();
  Press(Qt::Key_Down);
  EXPECT_EQ(combo->ItemIndex(), 1);
  EXPECT_EQ(combo->Text(), u"PM");
  EXPECT_EQ(log, (std::vector<std::string>{"click", "change"}));
  // With OnSelect the pick is told there instead.
  log.clear();
  combo->OnSelect = [&](rtl::TObject*) { log.push_back("select " + std::to_string(combo->ItemIndex())); };
  Press(Qt::Key_Down);
  EXPECT_EQ(log, (std::vector<std::string>{"click", "select 2"}));
  EXPECT_EQ(form->ActiveControl(), combo);  // the arrows stay in the combo box
}

TEST_F(ComboTest, TypingInTheFieldChangesTheText) {
  TComboBox* combo = Combo(csDropDown);
  combo->OnKeyPress = [&](rtl::TObject*, char16_t& c) {
    log.push_back("press " + std::string(1, static_cast<char>(c)));
  };
  ShowActive();
  combo->SetFocus();
  Type("pm");
  EXPECT_EQ(combo->Text(), u"pm");
  EXPECT_EQ(log, (std::vector<std::string>{"press p", "change", "press m", "change"}));
  EXPECT_EQ(Native(combo)->count(), 3);  // typed text is not added to the list
}

TEST_F(ComboTest, AHandlerMayFreeTheForm) {
  TComboBox* combo = Combo(csDropDownList);
  combo->OnChange = [&](rtl::TObject*) {
    if (TForm* f = alive.Get()) rtl::Free(f);
  };
  ShowActive();
  combo->SetFocus();
  Press(Qt::Key_Down);
  EXPECT_FALSE(alive);
}

}  // namespace
}  // namespace ui::test
