/*
 * Keeps a command's caption, state and handler together and tells registered clients when the
 * caption or state changes. A property setter that finds a new value stores it and calls Changed,
 * which goes through the clients; Execute updates the check and then runs the handler. Action and
 * list refer to each other by plain pointers, so SetActionList changes both sides together, and
 * BeforeDestruction on either side breaks the link.
 */
#include "platform/ui/widgets/actions.h"

#include <algorithm>

#include "platform/rtl/exceptions.h"

namespace ui {

RTL_DEFINE_CLASS(TActionList) {}

TActionList::TActionList(rtl::TComponent* owner) : rtl::TComponent(owner) {}

TActionList::~TActionList() = default;

// SetActionList(nullptr) erases the action from this very vector, so the loop ends when the list
// is empty.
void TActionList::BeforeDestruction() {
  // The actions stay with their owner; they only leave the list.
  while (!actions_.empty()) actions_.back()->SetActionList(nullptr);
  rtl::TComponent::BeforeDestruction();
}

TAction* TActionList::Actions(int index) const {
  if (index < 0 || index >= ActionCount()) throw rtl::EListError(u"List index out of bounds");
  return actions_[static_cast<size_t>(index)];
}

RTL_DEFINE_CLASS(TAction) {
  b.Text(u"Caption", &TAction::Caption, &TAction::SetCaption);
  b.Boolean(u"Enabled", &TAction::Enabled, &TAction::SetEnabled, true);
  b.Boolean(u"Visible", &TAction::Visible, &TAction::SetVisible, true);
  b.Boolean(u"Checked", &TAction::Checked, &TAction::SetChecked, false);
  b.Boolean(u"AutoCheck", &TAction::AutoCheck, &TAction::SetAutoCheck, false);
  b.Integer(u"GroupIndex", &TAction::GroupIndex, &TAction::SetGroupIndex, 0);
  b.Text(u"Hint", &TAction::Hint, &TAction::SetHint);
  b.Event(u"OnExecute", &TAction::OnExecute, &TAction::SetOnExecute);
}

TAction::TAction(rtl::TComponent* owner) : rtl::TComponent(owner) {}

TAction::~TAction() = default;

void TAction::BeforeDestruction() {
  SetActionList(nullptr);
  // A client may unregister itself while told: work on a copy.
  for (TActionClient* c : std::vector<TActionClient*>(clients_)) c->ActionFreed(this);
  clients_.clear();
  rtl::TComponent::BeforeDestruction();
}

void TAction::SetActionList(TActionList* value) {
  if (value == list_) return;
  if (list_) std::erase(list_->actions_, this);
  list_ = value;
  if (list_) list_->actions_.push_back(this);
}

void TAction::SetCaption(const rtl::String& value) {
  if (value == caption_) return;
  caption_ = value;
  Changed();
}

void TAction::SetEnabled(bool value) {
  if (value == enabled_) return;
  enabled_ = value;
  Changed();
}

void TAction::SetVisible(bool value) {
  if (value == visible_) return;
  visible_ = value;
  Changed();
}

void TAction::SetChecked(bool value) {
  if (value == checked_) return;
  checked_ = value;
  // checked_ is already set here, and the others are set to false, which skips this block, so the
  // calls go one level deep. Clients hear of the unchecked actions before this one.
  if (value && groupIndex_ > 0 && list_)
    for (TAction* other : list_->actions_)
      if (other != this && other->groupIndex_ == groupIndex_) other->SetChecked(false);
  Changed();
}

void TAction::SetAutoCheck(bool value) {
  if (value == autoCheck_) return;
  autoCheck_ = value;
  Changed();
}

void TAction::SetGroupIndex(int value) {
  if (value == groupIndex_) return;
  groupIndex_ = value;
  Changed();
}

void TAction::SetHint(const rtl::String& value) {
  if (value == hint_) return;
  hint_ = value;
  Changed();
}

bool TAction::Execute() {
  if (!enabled_) return false;
  // In a group, an action already checked gets true again and SetChecked returns at once; outside
  // a group the check flips.
  if (autoCheck_) SetChecked(groupIndex_ > 0 ? true : !checked_);
  // A copy: the handler may free this action and with it the event.
  if (TNotifyEvent handler = onExecute_) handler(this);
  return true;
}

void TAction::RegisterClient(TActionClient* client) {
  // A client registered twice is still told once per change.
  if (std::find(clients_.begin(), clients_.end(), client) == clients_.end()) clients_.push_back(client);
}

void TAction::UnregisterClient(TActionClient* client) { std::erase(clients_, client); }

void TAction::Changed() {
  // The copy lets a client register or unregister while it is told.
  for (TActionClient* c : std::vector<TActionClient*>(clients_)) c->ActionChanged(this);
}

}  // namespace ui
