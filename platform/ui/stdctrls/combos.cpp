/*
 * Keeps a combo box's items, selection and text in the control and mirrors them to a QComboBox
 * while one exists. Changes made by code alter the stored state first and then call SyncNative,
 * which copies it to the widget; picks and typing come back through UserPicked and UserTyped,
 * which store the new state and raise the events. List edits change the vector in TComboBoxStrings
 * and then tell the combo, which corrects its selected index. The syncing_ flag marks text the
 * control sets itself, so that TextChanged does not react to it.
 */
#include "platform/ui/stdctrls/combos.h"

#include <QComboBox>
#include <QLineEdit>

#include "platform/ui/stdctrls/appearance.h"
#include "platform/ui/widgets/peer.h"

namespace ui {

// ---- TComboBoxStrings ------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TComboBoxStrings) {}

void TComboBoxStrings::CheckIndex(int index) const {
  if (index < 0 || index >= Count()) throw rtl::EListError(u"List index out of bounds");
}

rtl::String TComboBoxStrings::Get(int index) const {
  CheckIndex(index);
  return items_[static_cast<size_t>(index)].s;
}

rtl::TObject* TComboBoxStrings::GetObject(int index) const {
  CheckIndex(index);
  return items_[static_cast<size_t>(index)].obj;
}

void TComboBoxStrings::Put(int index, const rtl::String& s) {
  CheckIndex(index);
  items_[static_cast<size_t>(index)].s = s;
  combo_->ItemPut(index);
}

// The combo is not told: its widget is filled from the strings alone, so a new object changes
// nothing on screen.
void TComboBoxStrings::PutObject(int index, rtl::TObject* obj) {
  CheckIndex(index);
  items_[static_cast<size_t>(index)].obj = obj;
}

// An index equal to Count() appends. The vector changes before the combo is told, because
// SyncNative rereads the items; a bad index throws before anything has changed.
void TComboBoxStrings::Insert(int index, const rtl::String& s) {
  if (index < 0 || index > Count()) throw rtl::EListError(u"List index out of bounds");
  items_.insert(items_.begin() + index, Item{s, nullptr});
  combo_->ItemInserted(index);
}

void TComboBoxStrings::Delete(int index) {
  CheckIndex(index);
  items_.erase(items_.begin() + index);
  combo_->ItemDeleted(index);
}

void TComboBoxStrings::Clear() {
  items_.clear();
  combo_->ItemsCleared();
}

// ---- TCustomComboBox -------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TCustomComboBox) {
  b.Enum(u"Style", &TCustomComboBox::Style, &TCustomComboBox::SetStyle, EnumInfo(csDropDown), csDropDown);
  b.Integer(u"DropDownCount", &TCustomComboBox::DropDownCount, &TCustomComboBox::SetDropDownCount, 8);
  b.Object(u"Items", &TCustomComboBox::Items, &TCustomComboBox::SetItems);
  // SetItemIndex turns an index beyond the list into -1, so an index set ahead of its items would
  // be lost.
  b.Integer(u"ItemIndex", &TCustomComboBox::ItemIndex, &TCustomComboBox::SetItemIndex, -1);
  b.Text(u"Text", &TCustomComboBox::Text, &TCustomComboBox::SetText);
}

TCustomComboBox::TCustomComboBox(rtl::TComponent* owner)
    : TWinControl(owner), items_(rtl::MakeOwned<TComboBoxStrings>(this)) {
  SetBounds(0, 0, 145, 21);
  SetTabStop(true);
  SetColor(clWindow);
}

TCustomComboBox::~TCustomComboBox() = default;

RTL_DEFINE_CLASS(TComboBox) {}

void TCustomComboBox::SetItems(rtl::TStrings* value) {
  if (value) items_->Assign(value);
}

// With three items, 3 or -5 becomes -1 and empties the text. The text is settled before
// SyncNative, which copies it into the field.
void TCustomComboBox::SetItemIndex(int value) {
  if (value < 0 || value >= items_->Count()) value = -1;
  itemIndex_ = value;
  ShowItemText();
  SyncNative(false);
}

void TCustomComboBox::SetStyle(TComboBoxStyle value) {
  if (value == style_) return;
  style_ = value;
  if (style_ == csDropDownList) ShowItemText();
  // Whether the widget has a field is decided in CreateNativeWidget, so a new style needs a new
  // widget.
  RecreateWnd();
}

void TCustomComboBox::SetDropDownCount(int value) {
  dropDownCount_ = value;
  if (auto* c = static_cast<QComboBox*>(NativeWidget())) c->setMaxVisibleItems(std::max(1, value));
}

void TCustomComboBox::Change() {
  if (OnChange) OnChange(this);
}

void TCustomComboBox::Select() {
  if (OnSelect)
    OnSelect(this);
  else
    Change();
}

void TCustomComboBox::ShowItemText() { ShowText(itemIndex_ >= 0 ? items_->Get(itemIndex_) : rtl::String()); }

// Without the flag, TextChanged would look the text up again in a csDropDownList: with two equal
// items, selecting index 1 would jump back to index 0. The flag is also cleared when SetText
// throws, or later text changes would be ignored.
void TCustomComboBox::ShowText(const rtl::String& text) {
  syncing_ = true;
  try {
    TControl::SetText(text);
  } catch (...) {
    syncing_ = false;
    throw;
  }
  syncing_ = false;
}

void TCustomComboBox::TextChanged() {
  TWinControl::TextChanged();
  if (syncing_) return;
  if (style_ == csDropDownList) {
    // A list without a field shows one of its items or nothing: the text picks the item.
    SetItemIndex(items_->IndexOf(Text()));
    return;
  }
  SyncNative(false);
}

void TCustomComboBox::FontChanged() {
  if (QWidget* w = NativeWidget()) ApplyNativeLook(w, *this);
}

void TCustomComboBox::ColorChanged() {
  if (QWidget* w = NativeWidget()) ApplyNativeLook(w, *this);
}

void TCustomComboBox::ItemInserted(int index) {
  // With item 2 selected, an insertion at 2 moves the selection to 3 and one at 3 leaves it. No
  // selection (-1) stays, as index is at least 0.
  if (itemIndex_ >= index) ++itemIndex_;
  SyncNative(true);
}

void TCustomComboBox::ItemDeleted(int index) {
  if (index == itemIndex_) {
    // The selection is gone, but a combo with a field keeps its text; only a csDropDownList is
    // emptied.
    itemIndex_ = -1;
    if (style_ == csDropDownList) ShowItemText();
  } else if (index < itemIndex_) {
    --itemIndex_;
  }
  SyncNative(true);
}

void TCustomComboBox::ItemPut(int index) {
  if (index == itemIndex_) ShowItemText();
  SyncNative(true);
}

void TCustomComboBox::ItemsCleared() {
  itemIndex_ = -1;
  ShowItemText();
  SyncNative(true);
}

QWidget* TCustomComboBox::CreateNativeWidget() {
  auto* combo = new QComboBox;
  if (style_ != csDropDownList) {
    combo->setEditable(true);
    // The platform's field neither completes what is typed nor adds it to the list.
    combo->setCompleter(nullptr);
    combo->setInsertPolicy(QComboBox::NoInsert);
    QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, [this] { UserTyped(); });
  }
  combo->setMaxVisibleItems(std::max(1, dropDownCount_));
  ApplyNativeLook(combo, *this);
  for (int i = 0; i < items_->Count(); ++i) combo->addItem(ToQString(items_->Get(i)));
  // Qt selects the first item added to an empty combo box, so the index is set after filling, even
  // when it is -1. That also rewrites the field, hence the text comes last.
  combo->setCurrentIndex(itemIndex_);
  if (combo->isEditable()) combo->setEditText(ToQString(Text()));
  QObject::connect(combo, &QComboBox::activated, [this](int index) { UserPicked(index); });
  return combo;
}

void TCustomComboBox::SyncNative(bool items) {
  auto* combo = static_cast<QComboBox*>(NativeWidget());
  if (!combo) return;
  if (items) {
    combo->clear();
    for (int i = 0; i < items_->Count(); ++i) combo->addItem(ToQString(items_->Get(i)));
  }
  combo->setCurrentIndex(itemIndex_);
  // Equal text is left alone, since setting it would move the caret to the end.
  if (combo->isEditable() && combo->currentText() != ToQString(Text())) combo->setEditText(ToQString(Text()));
}

void TCustomComboBox::UserPicked(int index) {
  try {
    // An OnClick handler may free this control; the weak reference then skips Select.
    rtl::Weak<TCustomComboBox> self(this);
    itemIndex_ = index >= 0 && index < items_->Count() ? index : -1;
    ShowItemText();
    Click();
    if (self) Select();
  } catch (...) {
    HandleHandlerException(std::current_exception());
  }
}

void TCustomComboBox::UserTyped() {
  try {
    auto* combo = static_cast<QComboBox*>(NativeWidget());
    if (!combo) return;
    // Stores the typed text without writing it back to the widget; itemIndex_ stays as it was.
    ShowText(combo->currentText().toStdU16String());
    Change();
  } catch (...) {
    HandleHandlerException(std::current_exception());
  }
}

}  // namespace ui
