// A list view in report style on Qt's tree widget: columns with a caption and a header image index, items
// with a caption, sub-item texts and the program's data. The items are ours and live without a window;
// sorting reorders them and the window follows. A click on a column header runs ColumnClick; files dropped
// from the desktop reach FilesDropped while drops are accepted.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/stdctrls/appearance.h"

class QTreeWidget;

namespace ui {

class TCustomListView;

class TListColumn {
 public:
  explicit TListColumn(TCustomListView* owner) : owner_(owner) {}
  const rtl::String& Caption() const { return caption_; }
  void SetCaption(const rtl::String& value);
  // The header's image: -1 for none.
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int value) { imageIndex_ = value; }
  int Index() const;

 private:
  friend class TCustomListView;
  TCustomListView* owner_;
  rtl::String caption_;
  int imageIndex_ = -1;
};

class TListItem {
 public:
  explicit TListItem(TCustomListView* owner) : owner_(owner) {}
  const rtl::String& Caption() const { return caption_; }
  void SetCaption(const rtl::String& value);
  std::vector<rtl::String>& SubItems() { return subItems_; }
  const std::vector<rtl::String>& SubItems() const { return subItems_; }
  // The program's data; not owned by the item.
  void* Data() const { return data_; }
  void SetData(void* value) { data_ = value; }
  int Index() const;

 private:
  friend class TCustomListView;
  TCustomListView* owner_;
  rtl::String caption_;
  std::vector<rtl::String> subItems_;
  void* data_ = nullptr;
};

// The order of two items: below zero when item1 comes first.
using TLVCompare = std::function<int(TListItem* item1, TListItem* item2, LPARAM data)>;
using TLVCompareEvent =
    std::function<void(rtl::TObject* sender, TListItem* item1, TListItem* item2, LPARAM data, int& compare)>;
using TLVColumnClickEvent = std::function<void(rtl::TObject* sender, TListColumn* column)>;

class TCustomListView : public TWinControl {
  RTL_CLASS(TCustomListView, TWinControl)

 public:
  explicit TCustomListView(rtl::TComponent* owner);
  ~TCustomListView() override;

  TListColumn* AddColumn(const rtl::String& caption);
  int ColumnCount() const { return static_cast<int>(columns_.size()); }
  TListColumn* Column(int index) const;
  TListItem* AddItem(const rtl::String& caption, void* data = nullptr);
  int ItemCount() const { return static_cast<int>(items_.size()); }
  TListItem* Item(int index) const;
  void ClearItems();

  // Sorts the items with the routine, or with OnCompare when there is none; equal items keep their order.
  bool CustomSort(const TLVCompare& compare, LPARAM data);
  // The view shows the items and the header images as they are now.
  void UpdateItems();

  TLVCompareEvent OnCompare;
  TLVColumnClickEvent OnColumnClick;

 protected:
  QWidget* CreateNativeWidget() override;
  void FontChanged() override;
  void ColorChanged() override;
  virtual void ColumnClick(TListColumn* column);
  // Drops of files from the desktop are taken while set.
  void SetDropTarget(bool value);
  virtual void FilesDropped(const std::vector<rtl::String>& files) {}

 private:
  friend class TListColumn;
  friend class TListItem;
  QTreeWidget* List() const;

  std::vector<std::unique_ptr<TListColumn>> columns_;
  std::vector<std::unique_ptr<TListItem>> items_;
  bool dropTarget_ = false;
};

}  // namespace ui
