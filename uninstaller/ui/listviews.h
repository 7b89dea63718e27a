// The uninstaller's list views: sorting by a click on a column header (none, ascending, descending, none
// again) through a compare routine per column, and the list that takes files dropped from the desktop.
// The default order compares each item's typed sort key (OnSortKey); without one the order stays.
#pragma once

#include <functional>

#include "platform/ui/stdctrls/listviews.h"
#include "uninstaller/base/base.h"

namespace xu {

class TXCustomListView;
class TXListSortItem;

// The order of two items for one column: below zero when item1 comes first. sortParam carries the
// column in its low 16 bits and the direction (+1, -1) in its high 16 bits.
using TXListCompareEvent = std::function<int(TXListSortItem* sortItem, int column, ui::TListItem* item1,
                                             ui::TListItem* item2, ui::LPARAM sortParam)>;
using TXListSortKeyEvent = std::function<int32_t(const ui::TListItem& item)>;
using TXDropFilesEvent = std::function<void(rtl::TObject* sender, const std::vector<String>& files)>;

class TXListSortItem : public rtl::TCollectionItem {
  RTL_CLASS(TXListSortItem, rtl::TCollectionItem)
 public:
  explicit TXListSortItem(rtl::TCollection* collection) : rtl::TCollectionItem(collection) {}
  TXListCompareEvent OnCompare;
};

class TXListSortCollection : public rtl::TCollection {
  RTL_CLASS(TXListSortCollection, rtl::TCollection)
 public:
  explicit TXListSortCollection(rtl::TPersistent* owner = nullptr)
      : rtl::TCollection(&TXListSortItem::StaticClass(), owner) {}
  TXListSortItem* Add() { return static_cast<TXListSortItem*>(rtl::TCollection::Add()); }
  TXListSortItem* Item(int index) const { return static_cast<TXListSortItem*>(GetItem(index)); }
};

RTL_ENUM(TXSortState, uint8_t, ssNone, ssAscending, ssDescending)

class TXCustomListView : public ui::TCustomListView {
  RTL_CLASS(TXCustomListView, ui::TCustomListView)

 public:
  explicit TXCustomListView(rtl::TComponent* owner);
  ~TXCustomListView() override;

  // Column clicks sort; turning it on or off forgets the sort column and state.
  bool ColumnSort() const { return columnSort_; }
  void SetColumnSort(bool value);
  TXListSortCollection* SortItems() const { return sortItems_.get(); }
  int SortColumn() const { return sortColumn_; }
  TXSortState SortState() const { return sortState_; }
  ui::LPARAM SortParam() const;
  // Sorts by the sort column and state and shows the column's sort image (0 ascending, 1 descending).
  void Sort();

  TXListSortKeyEvent OnSortKey;

 protected:
  void ColumnClick(ui::TListColumn* column) override;

 private:
  int DefaultCompare(ui::TListItem* a, ui::TListItem* b, int direction) const;
  int CompareItems(ui::TListItem* a, ui::TListItem* b);

  bool columnSort_ = false;
  rtl::Owned<TXListSortCollection> sortItems_;
  int sortColumn_ = 0;
  TXSortState sortState_ = ssNone;
};

class TXCustomDropListView : public TXCustomListView {
  RTL_CLASS(TXCustomDropListView, TXCustomListView)

 public:
  explicit TXCustomDropListView(rtl::TComponent* owner) : TXCustomListView(owner) {}

  bool AcceptFiles() const { return acceptFiles_; }
  void SetAcceptFiles(bool value);

  TXDropFilesEvent OnDropFiles;

 protected:
  void FilesDropped(const std::vector<String>& files) override;

 private:
  bool acceptFiles_ = false;
};

}  // namespace xu
