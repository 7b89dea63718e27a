/*
 * Mirrors a tree of nodes into a Qt tree widget and carries the user's clicks there back to the
 * nodes. Node and item point at each other: item_ in the node, the node's address in the item's
 * UserRole data. Program changes run from node to item with syncing_ raised, so that the widget's
 * signals are ignored; user changes arrive through NativeCurrentChanged and NativeExpanded, which
 * may put the widget back. Event handlers may free the view, so a weak reference is tested after
 * such calls before members are used again.
 */
#include "platform/ui/stdctrls/trees.h"

#include <QMouseEvent>
#include <QTreeWidget>

#include <algorithm>

namespace ui {

namespace {

// Qt's tree widget, where a right click selects only when the view says so.
class TNativeTree : public QTreeWidget {
 public:
  std::function<bool()> RightClickSelects;

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    // An unset callback counts as no. The press is accepted although nothing is done, so that Qt
    // does not pass it on to the parent widget.
    if (e->button() == Qt::RightButton && !(RightClickSelects && RightClickSelects())) {
      e->accept();
      return;
    }
    QTreeWidget::mousePressEvent(e);
  }
};

// Reads back the address that MakeItem stored. It holds only while the node lives, so an item must
// not be asked for its node once that node is freed.
TTreeNode* NodeOf(QTreeWidgetItem* item) {
  return item ? reinterpret_cast<TTreeNode*>(item->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

// The window is set by the program: its signals are not the user's.
class TSyncing {
 public:
  // The old value is kept, not just cleared at the end, so scopes can nest: an inner one finds
  // true and restores true, and signals stay muted until the outermost ends.
  explicit TSyncing(bool& flag) : flag_(flag), old_(std::exchange(flag, true)) {}
  ~TSyncing() { flag_ = old_; }

 private:
  bool& flag_;
  bool old_;
};

}  // namespace

// ---- TTreeNode -------------------------------------------------------------------------------------------

TTreeNode::~TTreeNode() = default;

void TTreeNode::SetText(const rtl::String& value) {
  text_ = value;
  if (item_) item_->setText(0, ToQString(value));
}

// The root is an implementation detail: callers see null for a top-level node, while parent_ still
// points at the root.
TTreeNode* TTreeNode::Parent() const { return parent_ == owner_->root_.get() ? nullptr : parent_; }

TTreeNode* TTreeNode::Item(int index) const {
  if (index < 0 || index >= Count()) throw rtl::EListError(u"Tree node index out of bounds");
  return children_[static_cast<size_t>(index)].get();
}

// Searches the parent's list, so the cost grows with the number of siblings. Only the root has no
// parent and gives -1.
int TTreeNode::Index() const {
  if (!parent_) return -1;
  const auto& siblings = parent_->children_;
  auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& n) { return n.get() == this; });
  return static_cast<int>(it - siblings.begin());
}

int TTreeNode::Level() const {
  int level = 0;
  for (const TTreeNode* p = Parent(); p; p = p->Parent()) ++level;
  return level;
}

TTreeNode* TTreeNode::GetNextSibling() const {
  if (!parent_) return nullptr;
  const int next = Index() + 1;
  return next < parent_->Count() ? parent_->children_[static_cast<size_t>(next)].get() : nullptr;
}

// Goes to the first child, else to the next sibling of the nearest ancestor-or-self that has one.
// With A(B, C) and D at the top, the order is A, B, C, D: C has no next sibling, so the climb
// reaches A and finds D.
TTreeNode* TTreeNode::GetNext() const {
  if (!children_.empty()) return children_.front().get();
  for (const TTreeNode* n = this; n && n != owner_->root_.get(); n = n->parent_)
    if (TTreeNode* sibling = n->GetNextSibling()) return sibling;
  return nullptr;
}

// The flag is independent of the real children: true on a childless node shows a button, and an
// OnExpanding handler can then add the children. With false, Qt still shows the button while the
// item has children.
void TTreeNode::SetHasChildren(bool value) {
  hasChildren_ = value;
  if (item_)
    item_->setChildIndicatorPolicy(value ? QTreeWidgetItem::ShowIndicator
                                         : QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

TCustomTreeView* TTreeNode::TreeView() const { return owner_->owner_; }

void TTreeNode::SetExpanded(bool value) {
  if (value)
    Expand(false);
  else
    Collapse(false);
}

// A refusal ends the call, so the children are not visited either. A node already expanded asks
// nothing, but recursion still goes through its children.
void TTreeNode::Expand(bool recurse) {
  TCustomTreeView* view = TreeView();
  rtl::Weak<TCustomTreeView> self(view);
  if (!expanded_) {
    if (!view->CanExpand(this) || !self) return;
    expanded_ = true;
    if (item_) {
      // The widget emits itemExpanded here; muted, it does not ask OnExpanding a second time.
      TSyncing syncing(view->syncing_);
      item_->setExpanded(true);
    }
  }
  // The children may have come with the expansion.
  for (size_t i = 0; recurse && self && i < children_.size(); ++i) children_[i]->Expand(true);
}

void TTreeNode::Collapse(bool recurse) {
  TCustomTreeView* view = TreeView();
  rtl::Weak<TCustomTreeView> self(view);
  if (expanded_) {
    if (!view->CanCollapse(this) || !self) return;
    expanded_ = false;
    if (item_) {
      TSyncing syncing(view->syncing_);
      item_->setExpanded(false);
    }
  }
  // The size is read on each pass because handlers may change the list, and self is tested first
  // because they may free the view and its nodes with it.
  for (size_t i = 0; recurse && self && i < children_.size(); ++i) children_[i]->Collapse(true);
}

bool TTreeNode::Selected() const { return TreeView()->Selected() == this; }

void TTreeNode::SetSelected(bool value) {
  if (value)
    TreeView()->SetSelected(this);
  else if (Selected())
    TreeView()->SetSelected(nullptr);
}

void TTreeNode::Delete() { owner_->Delete(this); }

// Deleting the last child each time avoids shifting the others; the final one also clears the
// children flag.
void TTreeNode::DeleteChildren() {
  while (!children_.empty()) owner_->Delete(children_.back().get());
}

// ---- TTreeNodes ------------------------------------------------------------------------------------------

TTreeNodes::TTreeNodes(TCustomTreeView* owner) : owner_(owner), root_(new TTreeNode(this, nullptr)) {}
TTreeNodes::~TTreeNodes() = default;

TTreeNode* TTreeNodes::AddObject(TTreeNode* sibling, const rtl::String& text, void* data) {
  return AddChildObject(sibling ? sibling->Parent() : nullptr, text, data);
}

TTreeNode* TTreeNodes::AddChildObject(TTreeNode* parent, const rtl::String& text, void* data) {
  TTreeNode* p = parent ? parent : root_.get();
  // Checked before anything is made, so a node of another tree leaves both trees unchanged.
  if (p->owner_ != this) throw rtl::EInvalidOperation(u"The node belongs to another tree");
  auto owned = std::unique_ptr<TTreeNode>(new TTreeNode(this, p));
  TTreeNode* node = owned.get();
  node->text_ = text;
  node->data_ = data;
  p->children_.push_back(std::move(owned));
  if (p != root_.get()) p->SetHasChildren(true);
  // The node must already be in its parent's list, since MakeItem takes the item's position from
  // Index(). Without a window this does nothing, and CreateNativeWidget makes the item later.
  owner_->MakeItem(node);
  return node;
}

// Tells OnDeletion for the whole subtree, takes the selection away, then removes the item and last
// the node. Null, the root and nodes of another tree are ignored.
void TTreeNodes::Delete(TTreeNode* node) {
  if (!node || node->owner_ != this || node == root_.get()) return;
  TCustomTreeView* view = owner_;
  rtl::Weak<TCustomTreeView> self(view);
  // Everything that goes is told first, children before their parent.
  std::vector<TTreeNode*> going;
  // For A with children B and C this gives B, C, A.
  std::function<void(TTreeNode*)> collect = [&](TTreeNode* n) {
    for (auto& c : n->children_) collect(c.get());
    going.push_back(n);
  };
  collect(node);
  for (TTreeNode* n : going) {
    view->Delete(n);
    if (!self) return;
  }
  // Done while the node and its parents still exist, because Unselect climbs through them.
  const bool unselected = view->Unselect(node);
  if (node->item_) {
    TSyncing syncing(view->syncing_);
    // Deleting a Qt item deletes its child items too, so the descendants' pointers to them are
    // cleared first.
    view->ForgetItems(node);
    delete std::exchange(node->item_, nullptr);
  }
  TTreeNode* parent = node->parent_;
  // Frees the node and its subtree; node must not be used below this line.
  std::erase_if(parent->children_, [node](const auto& n) { return n.get() == node; });
  if (parent != root_.get() && parent->children_.empty()) parent->SetHasChildren(false);
  // Told last, so that an OnChange handler finds the tree without the node.
  if (unselected) view->Change(nullptr);
}

void TTreeNodes::Clear() {
  BeginUpdate();
  rtl::Weak<TCustomTreeView> self(owner_);
  while (self && !root_->children_.empty()) Delete(root_->children_.back().get());
  // This object belongs to the view: if a handler freed the view, updateCount_ is gone as well.
  if (self) EndUpdate();
}

// Walks the whole tree on each call, as Item does up to its index; a loop over Item(i) therefore
// costs quadratic time.
int TTreeNodes::Count() const {
  int n = 0;
  for (const TTreeNode* node = GetFirstNode(); node; node = node->GetNext()) ++n;
  return n;
}

TTreeNode* TTreeNodes::Item(int index) const {
  TTreeNode* node = index >= 0 ? GetFirstNode() : nullptr;
  for (int i = 0; node && i < index; ++i) node = node->GetNext();
  if (!node) throw rtl::EListError(u"Tree node index out of bounds");
  return node;
}

// Only the outermost pair touches the widget: with two nested pairs the count runs 0, 1, 2, 1, 0,
// painting stops at the first step and resumes at the last.
void TTreeNodes::BeginUpdate() {
  if (updateCount_++ == 0)
    if (QTreeWidget* tree = owner_->Tree()) tree->setUpdatesEnabled(false);
}

void TTreeNodes::EndUpdate() {
  if (updateCount_ == 0) return;
  if (--updateCount_ == 0)
    if (QTreeWidget* tree = owner_->Tree()) tree->setUpdatesEnabled(true);
}

// ---- TCustomTreeView -------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TCustomTreeView) {}

RTL_DEFINE_CLASS(TTreeView) {
  b.Boolean(u"ReadOnly", &TTreeView::ReadOnly, &TTreeView::SetReadOnly, false);
  b.Boolean(u"ShowLines", &TTreeView::ShowLines, &TTreeView::SetShowLines, true);
  b.Boolean(u"ShowRoot", &TTreeView::ShowRoot, &TTreeView::SetShowRoot, true);
  b.Boolean(u"ShowButtons", &TTreeView::ShowButtons, &TTreeView::SetShowButtons, true);
  b.Boolean(u"HideSelection", &TTreeView::HideSelection, &TTreeView::SetHideSelection, true);
  b.Boolean(u"RightClickSelect", &TTreeView::RightClickSelect, &TTreeView::SetRightClickSelect, false);
}

TCustomTreeView::TCustomTreeView(rtl::TComponent* owner)
    : TWinControl(owner), items_(std::make_unique<TTreeNodes>(this)) {
  SetBounds(0, 0, 121, 97);
  SetTabStop(true);
  SetColor(clWindow);
}

TCustomTreeView::~TCustomTreeView() = default;

void TCustomTreeView::BeforeDestruction() {
  // The nodes go while the view is whole, so that those who own their data hear of it (weak references to
  // the view are already cleared: no handler may free it now).
  std::function<void(TTreeNode*)> tell = [&](TTreeNode* n) {
    for (auto& c : n->children_) tell(c.get());
    Delete(n);
  };
  TTreeNode* root = items_->root_.get();
  while (!root->children_.empty()) {
    tell(root->children_.back().get());
    // Cleared before the nodes are freed, so that selected_ never points at a dead one. OnChange
    // is not told here.
    selected_ = nullptr;
    root->children_.pop_back();
  }
  TWinControl::BeforeDestruction();
}

QTreeWidget* TCustomTreeView::Tree() const { return static_cast<QTreeWidget*>(NativeWidget()); }

QWidget* TCustomTreeView::CreateNativeWidget() {
  auto* tree = new TNativeTree();
  // Asked at each click, so a later SetRightClickSelect works without touching the widget.
  tree->RightClickSelects = [self = rtl::Weak<TCustomTreeView>(this)] {
    return self && self->rightClickSelect_;
  };
  tree->setHeaderHidden(true);
  tree->setColumnCount(1);
  tree->setSelectionMode(QAbstractItemView::SingleSelection);
  tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tree->setFocusPolicy(Qt::StrongFocus);
  tree->setRootIsDecorated(showRoot_);
  ApplyNativeLook(tree, *this);
  {
    TSyncing syncing(syncing_);
    // The widget is passed along because it is not yet the view's native widget, which Tree()
    // would look up.
    for (auto& n : items_->root_->children_) MakeItem(n.get(), tree);
    if (selected_) tree->setCurrentItem(selected_->item_);
  }
  rtl::Weak<TCustomTreeView> self(this);
  // Connected only after the items and the selection are in place, so building the window raises
  // no events.
  QObject::connect(tree, &QTreeWidget::currentItemChanged,
                   [self](QTreeWidgetItem* current, QTreeWidgetItem*) {
                     RunGuarded([&] {
                       if (TCustomTreeView* v = self.Get()) v->NativeCurrentChanged(current);
                     });
                   });
  QObject::connect(tree, &QTreeWidget::itemExpanded, [self](QTreeWidgetItem* item) {
    RunGuarded([&] {
      if (TCustomTreeView* v = self.Get()) v->NativeExpanded(item, true);
    });
  });
  QObject::connect(tree, &QTreeWidget::itemCollapsed, [self](QTreeWidgetItem* item) {
    RunGuarded([&] {
      if (TCustomTreeView* v = self.Get()) v->NativeExpanded(item, false);
    });
  });
  return tree;
}

void TCustomTreeView::MakeItem(TTreeNode* node, QTreeWidget* tree) {
  if (!tree) tree = Tree();
  if (!tree) return;
  TTreeNode* parent = node->Parent();
  // The children of a node without an item get theirs when MakeItem runs for that node.
  if (parent && !parent->item_) return;
  TSyncing syncing(syncing_);
  auto* item = new QTreeWidgetItem();
  item->setText(0, ToQString(node->text_));
  item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(node)));
  if (checkBoxStyle_) {
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // Qt draws a check box only for an item that has a check state, so the flag alone would not
    // show one.
    item->setCheckState(0, Qt::Unchecked);
  }
  node->item_ = item;
  const int index = node->Index();
  if (parent) {
    parent->item_->insertChild(index, item);
  } else {
    tree->insertTopLevelItem(index, item);
  }
  // Applies the stored flag to the new item; item_ must be set by now.
  node->SetHasChildren(node->hasChildren_);
  DecorateItem(node, item);
  for (auto& c : node->children_) MakeItem(c.get(), tree);
  // Qt keeps the expanded state in the view, not in the item, so this has to follow the insertion.
  item->setExpanded(node->expanded_);
}

// Clears the descendants only; the caller deals with the node's own item.
void TCustomTreeView::ForgetItems(TTreeNode* node) {
  for (auto& c : node->children_) {
    c->item_ = nullptr;
    ForgetItems(c.get());
  }
}

void TCustomTreeView::DestroyWnd() {
  // The window's items go with it.
  for (auto& n : items_->root_->children_) {
    // The nodes keep their text, expanded state and selection, from which CreateNativeWidget can
    // build the window again.
    n->item_ = nullptr;
    ForgetItems(n.get());
  }
  TWinControl::DestroyWnd();
}

void TCustomTreeView::FontChanged() {
  TWinControl::FontChanged();
  ApplyNativeLook(NativeWidget(), *this);
}

void TCustomTreeView::ColorChanged() {
  TWinControl::ColorChanged();
  ApplyNativeLook(NativeWidget(), *this);
}

void TCustomTreeView::SetShowRoot(bool value) {
  showRoot_ = value;
  if (QTreeWidget* tree = Tree()) tree->setRootIsDecorated(value);
}

void TCustomTreeView::SetShowButtons(bool value) { showButtons_ = value; }
void TCustomTreeView::SetHideSelection(bool value) { hideSelection_ = value; }

// Asks for the arrow keys and characters, which a dialog would otherwise use for navigation.
LRESULT TCustomTreeView::DialogCode() const { return DLGC_WANTARROWS | DLGC_WANTCHARS; }

bool TCustomTreeView::CanChange(TTreeNode* node) {
  bool allow = true;
  if (OnChanging) OnChanging(this, node, allow);
  return allow;
}

void TCustomTreeView::Change(TTreeNode* node) {
  if (OnChange) OnChange(this, node);
}

bool TCustomTreeView::CanExpand(TTreeNode* node) {
  bool allow = true;
  if (OnExpanding) OnExpanding(this, node, allow);
  return allow;
}

bool TCustomTreeView::CanCollapse(TTreeNode* node) {
  bool allow = true;
  if (OnCollapsing) OnCollapsing(this, node, allow);
  return allow;
}

// Only tells the handler; the removal itself is the work of TTreeNodes::Delete.
void TCustomTreeView::Delete(TTreeNode* node) {
  if (OnDeletion) OnDeletion(this, node);
}

// Null clears the selection and is asked about like a node. The new value is stored before
// OnChange, so the handler reads it from Selected().
void TCustomTreeView::SetSelected(TTreeNode* node) {
  if (node == selected_) return;
  if (node && node->owner_ != items_.get()) throw rtl::EInvalidOperation(u"The node belongs to another tree");
  rtl::Weak<TCustomTreeView> self(this);
  if (!CanChange(node) || !self) return;
  selected_ = node;
  SelectInWindow(node);
  Change(node);
}

void TCustomTreeView::SelectInWindow(TTreeNode* node) {
  QTreeWidget* tree = Tree();
  if (!tree) return;
  TSyncing syncing(syncing_);
  if (node && node->item_) {
    tree->setCurrentItem(node->item_);
  } else {
    tree->setCurrentItem(nullptr);
    // Qt keeps the current item and the selected items apart, so both are cleared.
    tree->clearSelection();
  }
}

// Climbs from the selection to see whether it lies in the subtree of node. With C selected under B
// under A, deleting A visits C, B, A and clears it. OnChanging is not asked, as a deletion cannot
// be refused here.
bool TCustomTreeView::Unselect(TTreeNode* node) {
  for (TTreeNode* n = selected_; n; n = n->Parent()) {
    if (n != node) continue;
    selected_ = nullptr;
    SelectInWindow(nullptr);
    return true;
  }
  return false;
}

void TCustomTreeView::FullExpand() {
  rtl::Weak<TCustomTreeView> self(this);
  for (size_t i = 0; self && i < items_->root_->children_.size(); ++i)
    items_->root_->children_[i]->Expand(true);
}

void TCustomTreeView::FullCollapse() {
  rtl::Weak<TCustomTreeView> self(this);
  for (size_t i = 0; self && i < items_->root_->children_.size(); ++i)
    items_->root_->children_[i]->Collapse(true);
}

// The widget has already moved when this runs, so consent only needs storing, while a refusal has
// to move it back.
void TCustomTreeView::NativeCurrentChanged(QTreeWidgetItem* item) {
  if (syncing_) return;
  TTreeNode* node = NodeOf(item);
  if (node == selected_) return;
  rtl::Weak<TCustomTreeView> self(this);
  if (!CanChange(node)) {
    // Refused: the window goes back to the selected node.
    if (self) SelectInWindow(selected_);
    return;
  }
  if (!self) return;
  selected_ = node;
  Change(node);
}

void TCustomTreeView::NativeExpanded(QTreeWidgetItem* item, bool expanded) {
  if (syncing_) return;
  TTreeNode* node = NodeOf(item);
  // Nothing to ask when the node already has this state.
  if (!node || node->expanded_ == expanded) return;
  rtl::Weak<TCustomTreeView> self(this);
  const bool allowed = expanded ? CanExpand(node) : CanCollapse(node);
  if (!self) return;
  if (!allowed) {
    TSyncing syncing(syncing_);
    // The widget has already changed, so a refusal reverses it; muted, or the reversal would ask
    // the opposite question.
    item->setExpanded(!expanded);
    return;
  }
  node->expanded_ = expanded;
}

}  // namespace ui
