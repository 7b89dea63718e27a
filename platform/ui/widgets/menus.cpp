/*
 * Keeps a tree of menu items as the model and mirrors it into Qt objects that are made on demand.
 * Setters change the model first and then push the item's whole state to its QAction; changes to
 * the list of sub-items also refill the parent's QMenu. Clicks travel the other way: Qt's trigger
 * is queued to the event loop, runs Click, and the model's state is then written back to Qt. An
 * item owns its sub-items and its Qt objects, so teardown has to detach each item from its parent
 * before those objects go.
 */
#include "platform/ui/widgets/menus.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QMenu>
#include <QPointer>
#include <algorithm>

#include "platform/rtl/exceptions.h"
#include "platform/ui/widgets/peer.h"

namespace ui {

namespace {}  // namespace

// The defaults given here match the initial values of the fields; keep the two in step.
RTL_DEFINE_CLASS(TMenuItem) {
  b.Text(u"Caption", &TMenuItem::Caption, &TMenuItem::SetCaption);
  b.Boolean(u"Enabled", &TMenuItem::Enabled, &TMenuItem::SetEnabled, true);
  b.Boolean(u"Visible", &TMenuItem::Visible, &TMenuItem::SetVisible, true);
  b.Boolean(u"Checked", &TMenuItem::Checked, &TMenuItem::SetChecked, false);
  b.Boolean(u"RadioItem", &TMenuItem::RadioItem, &TMenuItem::SetRadioItem, false);
  b.Boolean(u"AutoCheck", &TMenuItem::AutoCheck, &TMenuItem::SetAutoCheck, false);
  b.Integer(u"GroupIndex", &TMenuItem::GroupIndex, &TMenuItem::SetGroupIndex, 0);
  b.Object(u"Action", &TMenuItem::Action, &TMenuItem::SetAction);
  b.Event(u"OnClick", &TMenuItem::OnClick, &TMenuItem::SetOnClick);
}

TMenuItem::TMenuItem(rtl::TComponent* owner) : rtl::TComponent(owner) {}

TMenuItem::~TMenuItem() = default;

// The links to others go first, while the item is still whole: the action forgets its client, the
// sub-items are freed and the parent drops this item. Removal by the parent also takes the QAction
// out of the parent's radio group and menu, so it must precede the reset of qtAction_.
void TMenuItem::BeforeDestruction() {
  SetAction(nullptr);
  Clear();
  if (parent_) parent_->Remove(this);
  qtMenu_.reset();
  qtAction_.reset();
  radioGroups_.clear();
  rtl::TComponent::BeforeDestruction();
}

void TMenuItem::SetCaption(const rtl::String& value) {
  if (value == caption_) return;
  caption_ = value;
  SyncQtAction();
}

void TMenuItem::SetEnabled(bool value) {
  if (value == enabled_) return;
  enabled_ = value;
  SyncQtAction();
}

void TMenuItem::SetVisible(bool value) {
  if (value == visible_) return;
  visible_ = value;
  SyncQtAction();
}

void TMenuItem::SetChecked(bool value) {
  if (value == checked_) return;
  checked_ = value;
  // checked_ is already set here, and the siblings are only ever set to false, so the calls do not
  // come back to this item.
  if (value) UncheckRadioSiblings();
  SyncQtAction();
}

void TMenuItem::SetRadioItem(bool value) {
  if (value == radioItem_) return;
  radioItem_ = value;
  if (checked_) UncheckRadioSiblings();
  SyncQtAction();
}

void TMenuItem::SetAutoCheck(bool value) {
  if (value == autoCheck_) return;
  autoCheck_ = value;
  SyncQtAction();
}

void TMenuItem::SetGroupIndex(int value) {
  if (value == groupIndex_) return;
  groupIndex_ = value;
  // A checked radio item that moves to another group takes over there, as if it had just been
  // checked.
  if (checked_) UncheckRadioSiblings();
}

void TMenuItem::UncheckRadioSiblings() {
  if (!radioItem_ || !parent_) return;
  for (TMenuItem* s : parent_->items_)
    if (s != this && s->radioItem_ && s->groupIndex_ == groupIndex_) s->SetChecked(false);
}

// With null the item keeps the caption and state it last mirrored; only the link is cut.
void TMenuItem::SetAction(TAction* value) {
  if (value == action_) return;
  if (action_) action_->UnregisterClient(this);
  action_ = value;
  if (action_) {
    action_->RegisterClient(this);
    ActionChanged(action_);
  }
}

// Writes the fields directly instead of through the setters, so Qt is updated once and siblings
// are not unchecked from here.
void TMenuItem::ActionChanged(TAction* action) {
  caption_ = action->Caption();
  enabled_ = action->Enabled();
  visible_ = action->Visible();
  autoCheck_ = action->AutoCheck();
  groupIndex_ = action->GroupIndex();
  // The action keeps its own group exclusive; the item only mirrors it.
  checked_ = action->Checked();
  SyncQtAction();
}

void TMenuItem::ActionFreed(TAction* action) {
  if (action == action_) action_ = nullptr;
}

TMenuItem* TMenuItem::Items(int index) const {
  if (index < 0 || index >= Count()) throw rtl::EListError(u"Menu index out of range");
  return items_[static_cast<size_t>(index)];
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
  auto it = std::find(items_.begin(), items_.end(), item);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TMenuItem::Add(TMenuItem* item) { Insert(Count(), item); }

void TMenuItem::Insert(int index, TMenuItem* item) {
  if (!item) return;
  if (item->parent_) throw rtl::EInvalidOperation(u"Menu inserted twice");
  if (index < 0 || index > Count()) throw rtl::EListError(u"Menu index out of range");
  // Walks from this item up to the root, which refuses both the item itself and any ancestor; a
  // cycle would make the building of the Qt menus recurse without end.
  for (const TMenuItem* p = this; p; p = p->parent_)
    if (p == item) throw rtl::EInvalidOperation(u"A menu item cannot hold itself");
  items_.insert(items_.begin() + index, item);
  item->parent_ = this;
  // Needs parent_ to be set already, because the radio group is looked up in the parent.
  item->SyncQtAction();
  ChildrenChanged();
}

void TMenuItem::Delete(int index) {
  // Raises on a bad index before anything has changed.
  TMenuItem* item = Items(index);
  items_.erase(items_.begin() + index);
  item->parent_ = nullptr;
  item->SyncQtAction();
  ChildrenChanged();
}

void TMenuItem::Remove(TMenuItem* item) {
  const int i = IndexOf(item);
  if (i >= 0) Delete(i);
}

void TMenuItem::Clear() {
  while (!items_.empty()) {
    TMenuItem* last = items_.back();
    // Detached before it is freed, so that its own teardown finds no parent and does not try to
    // remove it a second time.
    Delete(Count() - 1);
    rtl::Free(last);
  }
}

void TMenuItem::Click() {
  if (!enabled_) return;
  if (action_) {
    action_->Execute();
    return;
  }
  // A radio item stays checked when clicked again; other items toggle.
  if (autoCheck_) SetChecked(radioItem_ ? true : !checked_);
  // A copy: the handler may free this item and with it the event.
  if (TNotifyEvent handler = onClick_) handler(this);
}

QAction* TMenuItem::QtAction() {
  if (!qtAction_) {
    qtAction_ = std::make_unique<QAction>();
    // The click runs from the loop once the menu has closed, as a menu command does, so that its handler
    // may change or free this very item; an item freed before then drops it with its action. Qt's own
    // check mark is put back by the model.
    QAction* a = qtAction_.get();
    QObject::connect(a, &QAction::triggered, [this, a] {
      // The call is queued on the application, not on the item, so it still arrives after the item
      // is gone. The QPointer turns null when the item's teardown destroys the QAction, and is
      // therefore tested before this is used, and again after Click.
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [this, alive = QPointer<QAction>(a)] {
            if (!alive) return;
            try {
              Click();
            } catch (...) {
              HandleHandlerException(std::current_exception());
            }
            if (alive) SyncQtAction();
          },
          Qt::QueuedConnection);
    });
    SyncQtAction();
  }
  return qtAction_.get();
}

void TMenuItem::SyncQtAction() {
  if (!qtAction_) return;
  QAction* a = qtAction_.get();
  a->setSeparator(IsLine());
  // A separator with a text would show it beside the line.
  a->setText(IsLine() ? QString() : ToQString(caption_));
  a->setEnabled(enabled_);
  a->setVisible(visible_);
  // An item that is merely checked must be checkable too, or Qt would show no mark for it.
  a->setCheckable(checked_ || autoCheck_ || radioItem_);
  a->setChecked(checked_);
  // Qt draws a radio mark for the actions of an exclusive group; the model still decides which is checked.
  QActionGroup* group = radioItem_ && parent_ ? parent_->RadioGroup(groupIndex_) : nullptr;
  if (a->actionGroup() != group) {
    if (a->actionGroup()) a->actionGroup()->removeAction(a);
    if (group) group->addAction(a);
  }
  // Making the menu asks each sub-item for its QAction, which syncs in turn, so one call builds
  // the whole subtree.
  if (!items_.empty()) a->setMenu(QtMenu());
}

QActionGroup* TMenuItem::RadioGroup(int index) {
  auto& group = radioGroups_[index];
  if (!group) {
    group = std::make_unique<QActionGroup>(nullptr);
    // The optional policy allows a group with nothing checked, a state the model can have too.
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  }
  return group.get();
}

QMenu* TMenuItem::QtMenu() {
  if (!qtMenu_) {
    // The pointer must be set before the rebuild, which does nothing without a menu.
    qtMenu_ = std::make_unique<QMenu>();
    RebuildQtMenu();
  }
  return qtMenu_.get();
}

void TMenuItem::RebuildQtMenu() {
  if (!qtMenu_) return;
  // Qt deletes only actions that the menu owns; these belong to the items and survive to be added
  // again.
  qtMenu_->clear();
  for (TMenuItem* item : items_) qtMenu_->addAction(item->QtAction());
}

void TMenuItem::ChildrenChanged() {
  RebuildQtMenu();
  // Once the last sub-item is gone the menu is detached, and the item acts as a plain command
  // again.
  if (qtAction_) qtAction_->setMenu(items_.empty() ? nullptr : QtMenu());
}

RTL_DEFINE_CLASS(TPopupMenu) {
  b.Object(u"Items", &TPopupMenu::Items, nullptr);
  b.Event(u"OnPopup", &TPopupMenu::OnPopup, &TPopupMenu::SetOnPopup);
}

TPopupMenu::TPopupMenu(rtl::TComponent* owner)
    : rtl::TComponent(owner), items_(rtl::MakeOwned<TMenuItem>(nullptr)) {}

TPopupMenu::~TPopupMenu() = default;

void TPopupMenu::BeforeDestruction() {
  items_.reset();
  rtl::TComponent::BeforeDestruction();
}

QMenu* TPopupMenu::QtMenu() {
  QMenu* menu = items_->QtMenu();
  // Connects once only, or OnPopup would run several times per showing. The root item keeps the
  // same QMenu for its whole life, so the connection lasts.
  if (!hooked_) {
    hooked_ = true;
    QObject::connect(menu, &QMenu::aboutToShow, [this] {
      try {
        if (onPopup_) onPopup_(this);
      } catch (...) {
        HandleHandlerException(std::current_exception());
      }
    });
  }
  return menu;
}

void TPopupMenu::Popup(int x, int y) { QtMenu()->popup(QPoint(x, y)); }

void PopupItems(TMenuItem* item, int x, int y) {
  if (item && item->Count() > 0) item->QtMenu()->popup(QPoint(x, y));
}

}  // namespace ui
