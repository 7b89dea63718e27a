/*
 * Keeps a report-style list of columns and items in the control and mirrors it into a Qt tree
 * widget while one exists. The control's own vectors are the master copy: changes to captions,
 * items or their order go there first, and UpdateItems then rebuilds the widget from them. In the
 * other direction, header clicks and dropped files travel from the widget to the control through
 * callbacks that hold it weakly.
 */
#include "platform/ui/stdctrls/listviews.h"

#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QTreeWidget>
#include <QUrl>

#include <algorithm>

#include "platform/ui/widgets/peer.h"

namespace ui {

namespace {

// Qt's tree widget in report style that hands dropped local files on.
class TNativeList : public QTreeWidget {
 public:
  std::function<void(const std::vector<rtl::String>&)> Dropped;
  // Drops reach the view through its viewport, which must take them too.
  void SetFileDrops(bool on) {
    setAcceptDrops(on);
    viewport()->setAcceptDrops(on);
  }

 protected:
  static bool HasFiles(const QMimeData* mime) { return mime && mime->hasUrls(); }
  void dragEnterEvent(QDragEnterEvent* e) override {
    // Accepts whatever carries URLs, local or not; dropEvent sorts out the local files, and a drop
    // without one calls nobody.
    if (HasFiles(e->mimeData())) e->acceptProposedAction();
  }
  void dragMoveEvent(QDragMoveEvent* e) override {
    if (HasFiles(e->mimeData())) e->acceptProposedAction();
  }
  void dropEvent(QDropEvent* e) override {
    std::vector<rtl::String> files;
    for (const QUrl& url : e->mimeData()->urls())
      if (url.isLocalFile()) files.push_back(url.toLocalFile().toStdU16String());
    e->acceptProposedAction();
    if (!files.empty() && Dropped) RunGuarded([&] { Dropped(files); });
  }
};

// Searches by address and gives -1 for an object that is not in the list. Positions are not
// stored, so they need no upkeep after a sort, but each lookup is linear.
template <class T>
int IndexIn(const std::vector<std::unique_ptr<T>>& list, const T* x) {
  auto it = std::find_if(list.begin(), list.end(), [x](const auto& p) { return p.get() == x; });
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

}  // namespace

void TListColumn::SetCaption(const rtl::String& value) {
  caption_ = value;
  // Each caption change rebuilds the whole widget, so setting many of them costs a full rebuild
  // every time.
  owner_->UpdateItems();
}

int TListColumn::Index() const { return IndexIn(owner_->columns_, this); }

void TListItem::SetCaption(const rtl::String& value) {
  caption_ = value;
  owner_->UpdateItems();
}

int TListItem::Index() const { return IndexIn(owner_->items_, this); }

RTL_DEFINE_CLASS(TCustomListView) {}

TCustomListView::TCustomListView(rtl::TComponent* owner) : TWinControl(owner) {
  SetBounds(0, 0, 250, 150);
  SetTabStop(true);
  SetColor(clWindow);
}

TCustomListView::~TCustomListView() = default;

TListColumn* TCustomListView::AddColumn(const rtl::String& caption) {
  columns_.push_back(std::make_unique<TListColumn>(this));
  // Written to the field directly, since SetCaption would cause a second rebuild. The returned
  // pointer survives later additions, because the vector holds pointers to the columns and not the
  // columns themselves.
  columns_.back()->caption_ = caption;
  UpdateItems();
  return columns_.back().get();
}

TListColumn* TCustomListView::Column(int index) const {
  if (index < 0 || index >= ColumnCount()) throw rtl::EListError(u"List column index out of bounds");
  return columns_[static_cast<size_t>(index)].get();
}

TListItem* TCustomListView::AddItem(const rtl::String& caption, void* data) {
  items_.push_back(std::make_unique<TListItem>(this));
  items_.back()->caption_ = caption;
  items_.back()->data_ = data;
  UpdateItems();
  return items_.back().get();
}

TListItem* TCustomListView::Item(int index) const {
  if (index < 0 || index >= ItemCount()) throw rtl::EListError(u"List item index out of bounds");
  return items_[static_cast<size_t>(index)].get();
}

void TCustomListView::ClearItems() {
  // Destroys the items, so pointers obtained from AddItem or Item are dangling afterwards; the
  // columns stay.
  items_.clear();
  UpdateItems();
}

bool TCustomListView::CustomSort(const TLVCompare& compare, LPARAM data) {
  // A passed function takes precedence over OnCompare. A handler that leaves the result at 0
  // declares the two items equal.
  auto order = [&](TListItem* a, TListItem* b) {
    if (compare) return compare(a, b, data);
    int result = 0;
    if (OnCompare) OnCompare(this, a, b, data, result);
    return result;
  };
  if (!compare && !OnCompare) return false;
  // Equal items keep their order, so sorting by one key and then by another leaves ties in the
  // first key's order. Entries are moved about during the sort, so a comparison must not add or
  // clear items or rely on Index().
  std::stable_sort(items_.begin(), items_.end(),
                   [&](const auto& a, const auto& b) { return order(a.get(), b.get()) < 0; });
  UpdateItems();
  return true;
}

QTreeWidget* TCustomListView::List() const { return static_cast<QTreeWidget*>(NativeWidget()); }

void TCustomListView::UpdateItems() {
  QTreeWidget* list = List();
  if (!list) return;
  // At least one column, so that item captions show even before a column has been added.
  list->setColumnCount(std::max(1, ColumnCount()));
  QStringList captions;
  for (const auto& c : columns_) captions << ToQString(c->caption_);
  list->setHeaderLabels(captions);
  // The rows are made anew, so the widget's selection is lost with the old ones.
  list->clear();
  for (const auto& item : items_) {
    auto* row = new QTreeWidgetItem(list);
    row->setText(0, ToQString(item->caption_));
    // The caption takes column 0, so subItems_[0] goes to column 1, subItems_[1] to column 2 and
    // so on.
    for (size_t i = 0; i < item->subItems_.size(); ++i)
      row->setText(static_cast<int>(i) + 1, ToQString(item->subItems_[i]));
  }
}

QWidget* TCustomListView::CreateNativeWidget() {
  auto* list = new TNativeList();
  list->setRootIsDecorated(false);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->header()->setSectionsClickable(true);
  ApplyNativeLook(list, *this);
  // Applies a setting that may have been made before the widget existed.
  list->SetFileDrops(dropTarget_);
  rtl::Weak<TCustomListView> self(this);
  list->Dropped = [self](const std::vector<rtl::String>& files) {
    if (TCustomListView* v = self.Get()) v->FilesDropped(files);
  };
  QObject::connect(list->header(), &QHeaderView::sectionClicked, [self](int index) {
    RunGuarded([&] {
      TCustomListView* v = self.Get();
      // The widget has one column even when the control has none; a click on that header arrives
      // as index 0, for which Column would throw.
      if (v && index >= 0 && index < v->ColumnCount()) v->ColumnClick(v->Column(index));
    });
  });
  return list;
}

void TCustomListView::FontChanged() {
  TWinControl::FontChanged();
  ApplyNativeLook(NativeWidget(), *this);
}

void TCustomListView::ColorChanged() {
  TWinControl::ColorChanged();
  ApplyNativeLook(NativeWidget(), *this);
}

void TCustomListView::ColumnClick(TListColumn* column) {
  if (OnColumnClick) OnColumnClick(this, column);
}

void TCustomListView::SetDropTarget(bool value) {
  // Remembered as well as applied, because CreateNativeWidget reads it for each new widget.
  dropTarget_ = value;
  if (auto* list = static_cast<TNativeList*>(NativeWidget())) list->SetFileDrops(value);
}

}  // namespace ui
