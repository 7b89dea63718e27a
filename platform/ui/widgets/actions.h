// Actions and action lists: a command with its caption, state and handler in one place, shown by any number
// of menu items (clients) that follow its changes.
#pragma once

#include <functional>
#include <vector>

#include "platform/rtl/objects.h"

namespace ui {

class TAction;

// A client of an action (a menu item): told whenever the action's caption or state changes, and when the
// action goes.
class TActionClient {
 public:
  virtual void ActionChanged(TAction* action) = 0;
  virtual void ActionFreed(TAction* action) = 0;

 protected:
  ~TActionClient() = default;
};

class TActionList : public rtl::TComponent {
  RTL_CLASS(TActionList, rtl::TComponent)

 public:
  explicit TActionList(rtl::TComponent* owner);
  ~TActionList() override;
  void BeforeDestruction() override;

  int ActionCount() const { return static_cast<int>(actions_.size()); }
  TAction* Actions(int index) const;  // raises EListError when out of range

 private:
  friend class TAction;
  std::vector<TAction*> actions_;
};

class TAction : public rtl::TComponent {
  RTL_CLASS(TAction, rtl::TComponent)

 public:
  using TNotifyEvent = std::function<void(rtl::TObject* sender)>;

  explicit TAction(rtl::TComponent* owner);
  ~TAction() override;
  void BeforeDestruction() override;

  TActionList* ActionList() const { return list_; }
  void SetActionList(TActionList* value);

  const rtl::String& Caption() const { return caption_; }
  void SetCaption(const rtl::String& value);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  bool Visible() const { return visible_; }
  void SetVisible(bool value);
  // Checking an action of a group (GroupIndex above 0) unchecks the others of that group in its list.
  bool Checked() const { return checked_; }
  void SetChecked(bool value);
  bool AutoCheck() const { return autoCheck_; }
  void SetAutoCheck(bool value);
  int GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int value);
  const rtl::String& Hint() const { return hint_; }
  void SetHint(const rtl::String& value);

  const TNotifyEvent& OnExecute() const { return onExecute_; }
  void SetOnExecute(TNotifyEvent value) { onExecute_ = std::move(value); }

  // Runs the command: nothing when disabled; an AutoCheck action first toggles its check (an action of a
  // group only ever checks itself), then OnExecute. True when there was something to run.
  bool Execute();

  void RegisterClient(TActionClient* client);
  void UnregisterClient(TActionClient* client);

 private:
  void Changed();

  TActionList* list_ = nullptr;
  rtl::String caption_, hint_;
  bool enabled_ = true, visible_ = true, checked_ = false, autoCheck_ = false;
  int groupIndex_ = 0;
  TNotifyEvent onExecute_;
  std::vector<TActionClient*> clients_;
};

}  // namespace ui
