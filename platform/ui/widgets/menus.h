// Menus: items in a tree under a popup menu, shown through Qt's menus. Our items are the model: each one
// keeps a QAction of its own (and a QMenu when it has items), made when the menu is first shown and kept in
// step with every change after that, so items may be added, changed and removed while a menu is open.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/rtl/objects.h"
#include "platform/ui/types.h"
#include "platform/ui/widgets/actions.h"

class QAction;
class QActionGroup;
class QMenu;

namespace ui {

class TPopupMenu;

class TMenuItem : public rtl::TComponent, private TActionClient {
  RTL_CLASS(TMenuItem, rtl::TComponent)

 public:
  using TNotifyEvent = std::function<void(rtl::TObject* sender)>;

  explicit TMenuItem(rtl::TComponent* owner);
  ~TMenuItem() override;
  void BeforeDestruction() override;

  // A caption of "-" makes the item a separator line.
  const rtl::String& Caption() const { return caption_; }
  void SetCaption(const rtl::String& value);
  bool IsLine() const { return caption_ == u"-"; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  bool Visible() const { return visible_; }
  void SetVisible(bool value);
  // Checking a radio item unchecks the other radio items of its group among its siblings.
  bool Checked() const { return checked_; }
  void SetChecked(bool value);
  bool RadioItem() const { return radioItem_; }
  void SetRadioItem(bool value);
  bool AutoCheck() const { return autoCheck_; }
  void SetAutoCheck(bool value);
  int GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int value);
  // The item shows the action's caption and state and runs it when clicked.
  TAction* Action() const { return action_; }
  void SetAction(TAction* value);
  const TNotifyEvent& OnClick() const { return onClick_; }
  void SetOnClick(TNotifyEvent value) { onClick_ = std::move(value); }

  // The sub-items; an item with any is a submenu.
  int Count() const { return static_cast<int>(items_.size()); }
  TMenuItem* Items(int index) const;  // raises EListError when out of range
  TMenuItem* Parent() const { return parent_; }
  int IndexOf(const TMenuItem* item) const;
  // The position among its parent's items; -1 without a parent.
  int MenuIndex() const { return parent_ ? parent_->IndexOf(this) : -1; }
  void Add(TMenuItem* item);
  void Insert(int index, TMenuItem* item);
  // Takes the item out of this one without freeing it.
  void Delete(int index);
  void Remove(TMenuItem* item);
  // Frees every sub-item.
  void Clear();

  // As a click of the user: the action runs when there is one, else AutoCheck toggles and OnClick runs.
  virtual void Click();

  // For the stand-in: the Qt action, made on first need.
  QAction* QtAction();
  // For the stand-in: the Qt menu of the sub-items, made on first need (the root item's is the popup).
  QMenu* QtMenu();

 private:
  void ActionChanged(TAction* action) override;
  void ActionFreed(TAction* action) override;
  void SyncQtAction();
  void RebuildQtMenu();
  void ChildrenChanged();
  void UncheckRadioSiblings();
  QActionGroup* RadioGroup(int index);

  rtl::String caption_;
  bool enabled_ = true, visible_ = true, checked_ = false, radioItem_ = false, autoCheck_ = false;
  int groupIndex_ = 0;
  TAction* action_ = nullptr;
  TNotifyEvent onClick_;
  TMenuItem* parent_ = nullptr;
  std::vector<TMenuItem*> items_;
  std::unique_ptr<QAction> qtAction_;
  std::unique_ptr<QMenu> qtMenu_;
  std::map<int, std::unique_ptr<QActionGroup>> radioGroups_;  // of the sub-items, by group index
};

// Shows the item's sub-items as a pop-up menu at the screen point and returns at once (a menu bar opening
// one of its menus).
void PopupItems(TMenuItem* item, int x, int y);

class TPopupMenu : public rtl::TComponent {
  RTL_CLASS(TPopupMenu, rtl::TComponent)

 public:
  using TNotifyEvent = std::function<void(rtl::TObject* sender)>;

  explicit TPopupMenu(rtl::TComponent* owner);
  ~TPopupMenu() override;
  void BeforeDestruction() override;

  TMenuItem* Items() const { return items_.get(); }
  // Runs just before the menu shows, wherever it is shown from.
  const TNotifyEvent& OnPopup() const { return onPopup_; }
  void SetOnPopup(TNotifyEvent value) { onPopup_ = std::move(value); }

  // Shows the menu at the screen point and returns at once; a chosen item's click runs from the loop.
  virtual void Popup(int x, int y);
  // For the stand-in (the tray icon): the Qt menu, which runs OnPopup whenever it is about to show.
  QMenu* QtMenu();

 private:
  rtl::Owned<TMenuItem> items_;
  TNotifyEvent onPopup_;
  bool hooked_ = false;
};

}  // namespace ui
