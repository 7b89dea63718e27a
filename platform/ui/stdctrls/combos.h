// The combo box of the class library over Qt's combo box: an editable field with a drop-down list
// (csDropDown) or a drop-down list alone (csDropDownList). Items, selection and text live in the control, so
// it is filled and read without a window.
#pragma once

#include <vector>

#include "platform/rtl/objects.h"
#include "platform/ui/widgets/controls.h"

namespace ui {

RTL_ENUM(TComboBoxStyle, uint8_t, csDropDown, csSimple, csDropDownList)

class TCustomComboBox;

// A combo box's items: changes reach its list at once.
class TComboBoxStrings : public rtl::TStrings {
  RTL_CLASS(TComboBoxStrings, rtl::TStrings)

 public:
  explicit TComboBoxStrings(TCustomComboBox* combo) : combo_(combo) {}

  int Count() const override { return static_cast<int>(items_.size()); }
  rtl::String Get(int index) const override;
  void Put(int index, const rtl::String& s) override;
  rtl::TObject* GetObject(int index) const override;
  void PutObject(int index, rtl::TObject* obj) override;
  void Insert(int index, const rtl::String& s) override;
  void Delete(int index) override;
  void Clear() override;

 private:
  struct Item {
    rtl::String s;
    rtl::TObject* obj = nullptr;
  };
  void CheckIndex(int index) const;
  std::vector<Item> items_;
  TCustomComboBox* combo_;
};

class TCustomComboBox : public TWinControl {
  RTL_CLASS(TCustomComboBox, TWinControl)

 public:
  explicit TCustomComboBox(rtl::TComponent* owner);
  ~TCustomComboBox() override;

  TComboBoxStrings* Items() const { return items_.get(); }
  void SetItems(rtl::TStrings* value);
  // The selected item; -1 for none. Setting it selects without OnChange and shows the item's text.
  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int value);
  TComboBoxStyle Style() const { return style_; }
  void SetStyle(TComboBoxStyle value);
  // The most items the open list shows without scrolling.
  int DropDownCount() const { return dropDownCount_; }
  void SetDropDownCount(int value);

  // The user picked an item: OnSelect when set, else OnChange (after OnClick). The user typed in the field:
  // OnChange.
  TNotifyEvent OnChange, OnSelect;

 protected:
  virtual void Change();
  virtual void Select();
  LRESULT DialogCode() const override { return DLGC_WANTARROWS | DLGC_WANTCHARS; }
  QWidget* CreateNativeWidget() override;
  void TextChanged() override;
  void FontChanged() override;
  void ColorChanged() override;

 private:
  friend class TComboBoxStrings;
  void ItemInserted(int index);
  void ItemDeleted(int index);
  void ItemPut(int index);
  void ItemsCleared();
  // The widget shows the items, the selection and the text as the control holds them.
  void SyncNative(bool items);
  void UserPicked(int index);
  void UserTyped();
  // Text follows the selected item (a list without a field shows nothing without one).
  void ShowItemText();
  // Text without a change of the selection or the widget.
  void ShowText(const rtl::String& text);

  rtl::Owned<TComboBoxStrings> items_;
  int itemIndex_ = -1;
  TComboBoxStyle style_ = csDropDown;
  int dropDownCount_ = 8;
  bool syncing_ = false;
};

class TComboBox : public TCustomComboBox {
  RTL_CLASS(TComboBox, TCustomComboBox)

 public:
  explicit TComboBox(rtl::TComponent* owner) : TCustomComboBox(owner) {}
};

}  // namespace ui
