/*
 * Sorts a list view by clicks on its column headers and passes dropped files to a handler. A click
 * advances the sort state, then Sort marks the header and runs the comparer of the sort item whose
 * index equals the column's. CompareItems gives the same order through OnCompare, reading the same
 * sort column and state.
 */
#include "uninstaller/ui/listviews.h"

namespace xu {

RTL_DEFINE_CLASS(TXListSortItem) {}
RTL_DEFINE_CLASS(TXListSortCollection) {}

RTL_DEFINE_CLASS(TXCustomListView) {
  b.Boolean(u"ColumnSort", &TXCustomListView::ColumnSort, &TXCustomListView::SetColumnSort, false);
}

TXCustomListView::TXCustomListView(rtl::TComponent* owner)
    : ui::TCustomListView(owner), sortItems_(rtl::MakeOwned<TXListSortCollection>(this)) {}

TXCustomListView::~TXCustomListView() = default;

void TXCustomListView::SetColumnSort(bool value) {
  columnSort_ = value;
  for (int i = 0; i < ColumnCount(); ++i) Column(i)->SetImageIndex(-1);
  sortColumn_ = 0;
  sortState_ = ssNone;
  // No visual theme is set on this desktop; the compare event is ours while sorting by columns.
  if (value && !(ComponentState() & rtl::csDesigning))
    OnCompare = [this](rtl::TObject*, ui::TListItem* a, ui::TListItem* b, ui::LPARAM, int& result) {
      result = CompareItems(a, b);
    };
}

ui::LPARAM TXCustomListView::SortParam() const {
  const int direction = sortState_ == ssDescending ? -1 : 1;
  // Column 2 ascending gives 0x00010002; descending gives 0xFFFF0002, since -1 is cut to 16 bits
  // before the shift. A comparer must read the high half as a signed 16-bit number.
  return static_cast<ui::LPARAM>(static_cast<uint32_t>(static_cast<uint16_t>(sortColumn_)) |
                                 (static_cast<uint32_t>(static_cast<uint16_t>(direction)) << 16));
}

void TXCustomListView::ColumnClick(ui::TListColumn* column) {
  const int index = column->Index();
  // A column without a sort item leaves the sort state alone, but the base class still gets the
  // click.
  if (columnSort_ && index < sortItems_->Count()) {
    sortColumn_ = index;
    // Steps 0, 1, 2 and back to 0, so it depends on the order of the values in TXSortState.
    sortState_ = static_cast<TXSortState>((static_cast<int>(sortState_) + 1) % 3);
    Sort();
  }
  ui::TCustomListView::ColumnClick(column);
}

void TXCustomListView::Sort() {
  // The image may still sit on the column sorted before, so all are cleared first.
  for (int i = 0; i < ColumnCount(); ++i) Column(i)->SetImageIndex(-1);
  if (sortColumn_ < ColumnCount())
    Column(sortColumn_)->SetImageIndex(sortState_ == ssAscending ? 0 : sortState_ == ssDescending ? 1 : -1);
  const ui::LPARAM param = SortParam();
  if (sortState_ == ssNone) {
    CustomSort([this](ui::TListItem* a, ui::TListItem* b, ui::LPARAM) { return DefaultCompare(a, b, 1); },
               param);
    return;
  }
  if (sortColumn_ >= sortItems_->Count()) return;
  TXListSortItem* sortItem = sortItems_->Item(sortColumn_);
  if (!sortItem->OnCompare) return;
  // The result is used as it comes: the column's comparer has to apply the direction carried in
  // the parameter itself.
  CustomSort([sortItem, this](ui::TListItem* a, ui::TListItem* b,
                              ui::LPARAM p) { return sortItem->OnCompare(sortItem, sortColumn_, a, b, p); },
             param);
}

int TXCustomListView::DefaultCompare(ui::TListItem* a, ui::TListItem* b, int direction) const {
  // Equal keys count as greater, so that a stable sort keeps their order.
  if (!OnSortKey) return direction;
  return (OnSortKey(*a) < OnSortKey(*b) ? -1 : 1) * direction;
}

int TXCustomListView::CompareItems(ui::TListItem* a, ui::TListItem* b) {
  if (sortState_ == ssNone) return DefaultCompare(a, b, 1);
  // Zero treats the items as equal when the column has no sort item or no comparer.
  if (sortColumn_ >= sortItems_->Count()) return 0;
  TXListSortItem* sortItem = sortItems_->Item(sortColumn_);
  return sortItem->OnCompare ? sortItem->OnCompare(sortItem, sortColumn_, a, b, SortParam()) : 0;
}

RTL_DEFINE_CLASS(TXCustomDropListView) {
  b.Boolean(u"AcceptFiles", &TXCustomDropListView::AcceptFiles, &TXCustomDropListView::SetAcceptFiles, false);
}

void TXCustomDropListView::SetAcceptFiles(bool value) {
  acceptFiles_ = value;
  // In the designer the flag is only stored, and no drop target is set.
  if (!(ComponentState() & rtl::csDesigning)) SetDropTarget(value);
}

void TXCustomDropListView::FilesDropped(const std::vector<String>& files) {
  if (!acceptFiles_ || !OnDropFiles) return;
  // The handler gets its own copy, which later changes to the caller's list cannot touch.
  const std::vector<String> names(files);
  OnDropFiles(this, names);
}

}  // namespace xu
