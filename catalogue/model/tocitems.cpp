/*
 * Holds the catalogue's data: entries with their actions, groups, and the two collections that
 * order them by date. The RTL_DEFINE_CLASS blocks list the properties by name, while DoAssign and
 * Clear handle the fields directly, so a new field usually has to be added in all three places.
 * Text and action collections are created with their object and live as long as it does; setters
 * and DoAssign copy into them and never exchange the pointers. Entries and groups can be assigned
 * to each other, which carries over just date and caption.
 */
#include "catalogue/model/tocitems.h"

#include "framework/core/appinfo.h"
#include "framework/core/strings_x.h"
#include "platform/rtl/strings.h"

namespace vl {

namespace {

rtl::Owned<TXStringCollection> NewTexts(rtl::TPersistent* owner) {
  return rtl::MakeOwned<TXStringCollection>(owner);
}

// The four numbers first to last: an update's version reads as people write it.
bool VersionInOrderAtLeast(const TXVersionNumber& a, const TXVersionNumber& b) {
  if (a.A != b.A) return a.A > b.A;
  if (a.B != b.B) return a.B > b.B;
  if (a.C != b.C) return a.C > b.C;
  return a.D >= b.D;
}

}  // namespace

// ---- Actions ---------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXTocActionItem) {
  // The last argument of these three is the property's default and equals the field's initial
  // value in the header; keep the two in step.
  b.Integer(u"ControlType", &TXTocActionItem::ControlType, &TXTocActionItem::SetControlType, 0);
  b.Boolean(u"Log", &TXTocActionItem::Log, &TXTocActionItem::SetLog, false);
  b.Boolean(u"Default", &TXTocActionItem::Default, &TXTocActionItem::SetDefault, false);
  b.Object(u"Caption", &TXTocActionItem::Caption, &TXTocActionItem::SetCaption);
  b.Object(u"Argument", &TXTocActionItem::Argument, &TXTocActionItem::SetArgument);
  b.Object(u"Hint", &TXTocActionItem::Hint, &TXTocActionItem::SetHint);
  b.Object(u"ActionData", &TXTocActionItem::ActionData, &TXTocActionItem::SetActionData);
}

TXTocActionItem::TXTocActionItem(rtl::TCollection* collection)
    : TXHitItem(collection),
      caption_(NewTexts(this)),
      argument_(NewTexts(this)),
      hint_(NewTexts(this)),
      actionData_(NewTexts(this)) {}

TXTocActionItem::~TXTocActionItem() = default;

// Copies this class's own fields, then leaves the inherited ones and the result to the base class.
// Assigning an object to itself, or from another type, skips the copying here and goes straight to
// the base.
bool TXTocActionItem::DoAssign(rtl::TPersistent* source) {
  if (auto* other = dynamic_cast<TXTocActionItem*>(source); other && other != this) {
    controlType_ = other->controlType_;
    log_ = other->log_;
    default_ = other->default_;
    caption_->Assign(other->caption_.get());
    argument_->Assign(other->argument_.get());
    hint_->Assign(other->hint_.get());
    actionData_->Assign(other->actionData_.get());
    flag1_ = other->flag1_;
    flag2_ = other->flag2_;
    checked_ = other->checked_;
  }
  return TXHitItem::DoAssign(source);
}

RTL_DEFINE_CLASS(TXTocActionCollection) {}

// ---- Entries ---------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXTocItem) {
  b.Float(u"TocDate", &TXTocItem::TocDate, &TXTocItem::SetTocDate, rtl::FloatType::DateTime);
  b.Text(u"GroupName", &TXTocItem::GroupName, &TXTocItem::SetGroupName);
  b.Text(u"Action", &TXTocItem::Action, &TXTocItem::SetAction);
  b.Text(u"ImageAction", &TXTocItem::ImageAction, &TXTocItem::SetImageAction);
  b.Text(u"TocData", &TXTocItem::TocData, &TXTocItem::SetTocData);
  b.Object(u"Caption", &TXTocItem::Caption, &TXTocItem::SetCaption);
  b.Object(u"Rtf", &TXTocItem::Rtf, &TXTocItem::SetRtf);
  b.Object(u"Actions", &TXTocItem::Actions, &TXTocItem::SetActions);
}

TXTocItem::TXTocItem(rtl::TCollection* collection)
    : TXImageItem(collection),
      caption_(NewTexts(this)),
      rtf_(NewTexts(this)),
      actions_(rtl::MakeOwned<TXTocActionCollection>(this)) {}

TXTocItem::~TXTocItem() = default;

String TXTocItem::UpdateVersion() const {
  return rtl::Trim(rtl::Utf8ToString(GetTagText("version", rtl::StringToUtf8(tocData_))));
}

// Empties the owned collections in place, so pointers obtained from Caption(), Rtf() or Actions()
// stay valid. flag_ and tag_ keep their values.
void TXTocItem::Clear() {
  TXImageItem::Clear();
  tocDate_ = 0;
  groupName_.clear();
  action_.clear();
  imageAction_.clear();
  tocData_.clear();
  if (caption_) caption_->Clear();
  if (rtf_) rtf_->Clear();
  if (actions_) actions_->Clear();
}

bool TXTocItem::DoAssign(rtl::TPersistent* source) {
  if (auto* other = dynamic_cast<TXTocItem*>(source); other && other != this) {
    tocDate_ = other->tocDate_;
    groupName_ = other->groupName_;
    action_ = other->action_;
    imageAction_ = other->imageAction_;
    tocData_ = other->tocData_;
    caption_->Assign(other->caption_.get());
    rtf_->Assign(other->rtf_.get());
    actions_->Assign(other->actions_.get());
    flag_ = other->flag_;
    tag_ = other->tag_;
  } else if (auto* group = dynamic_cast<TXTocGroupItem*>(source)) {
    // A group is no image item, so this branch finishes by itself and returns true without asking
    // the base class. The entry's other fields, its group name among them, stay as they were.
    caption_->Assign(group->Caption());
    tocDate_ = group->GroupDate();
    return true;
  }
  return TXImageItem::DoAssign(source);
}

// ---- Groups ----------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXTocGroupItem) {
  // Name and SetName are inherited; the date and the caption are this class's own.
  b.Text(u"Name", &TXTocGroupItem::Name, &TXTocGroupItem::SetName);
  b.Float(u"GroupDate", &TXTocGroupItem::GroupDate, &TXTocGroupItem::SetGroupDate, rtl::FloatType::DateTime);
  b.Object(u"Caption", &TXTocGroupItem::Caption, &TXTocGroupItem::SetCaption);
}

TXTocGroupItem::TXTocGroupItem(rtl::TCollection* collection)
    : TXFilerableItem(collection), caption_(NewTexts(this)) {}

TXTocGroupItem::~TXTocGroupItem() = default;

void TXTocGroupItem::Clear() {
  TXFilerableItem::Clear();
  groupDate_ = 0;
  if (caption_) caption_->Clear();
}

bool TXTocGroupItem::DoAssign(rtl::TPersistent* source) {
  if (auto* other = dynamic_cast<TXTocGroupItem*>(source); other && other != this) {
    groupDate_ = other->groupDate_;
    caption_->Assign(other->caption_.get());
  } else if (auto* entry = dynamic_cast<TXTocItem*>(source)) {
    // The mirror of the group branch in TXTocItem::DoAssign: the entry's date and caption are
    // taken over, the group's name is not, and the base class is not called.
    groupDate_ = entry->TocDate();
    caption_->Assign(entry->Caption());
    return true;
  }
  return TXFilerableItem::DoAssign(source);
}

// ---- Orderings and collections
// -----------------------------------------------------------------------------

int CompareTocDatesDesc(rtl::TDateTime a, rtl::TDateTime b) {
  // Zero means undated and needs its own case: as a plain number it would be the smallest date and
  // sort last. So 0 against 45000 gives -1 and comes first, two undated ones give 0, and 45001
  // against 45000 gives -1 because the later date leads.
  const bool undatedA = a == 0, undatedB = b == 0;
  if (undatedA || undatedB) return undatedA == undatedB ? 0 : (undatedA ? -1 : 1);
  return a > b ? -1 : (a < b ? 1 : 0);
}

RTL_DEFINE_CLASS(TXTocCollection) {}

TXTocCollection::TXTocCollection(rtl::TPersistent* owner)
    : TXLocalizedCollection<TXTocItem>(owner),
      defaultLog_(rtl::MakeOwned<rtl::TStringList>()),
      otherLog_(rtl::MakeOwned<rtl::TStringList>()),
      hidden_(rtl::MakeOwned<rtl::TStringList>()) {
  // These two settings belong together: as in Delphi's string list, dupIgnore takes effect only
  // while the list is sorted. Adding a name that is already there then changes nothing.
  hidden_->SetSorted(true);
  hidden_->SetDuplicates(rtl::TDuplicates::dupIgnore);
  SetComparer(TXTocDateDescComparer{});
}

TXTocCollection::~TXTocCollection() = default;

void TXTocCollection::DeleteGroup(const String& groupName) {
  // Runs from the end, because a deletion moves the later entries down by one. Going upwards, the
  // entry after a deleted one would be skipped.
  for (int i = Count() - 1; i >= 0; --i)
    if (GetItem(i)->GroupName() == groupName) Delete(i);
}

void TXTocCollection::CopyGroup(TXTocCollection* target, const String& groupName) const {
  // Copying onto itself must stop here, since the Clear below would empty the source before
  // anything was read. Any other target is cleared even if no entry matches.
  if (!target || target == this) return;
  target->Clear();
  for (int i = 0; i < Count(); ++i)
    if (TXTocItem* entry = GetItem(i); entry->GroupName() == groupName) target->Add()->Assign(entry);
}

void TXTocCollection::LogAction(TXTocItem* entry, TXTocActionItem* action) {
  // Logging is off until SetLogEnabled(true), and even then an action is recorded only if its own
  // Log flag is set.
  if (!logEnabled_ || !entry || !action || !action->Log()) return;
  // An entry shown as "Clock" with an action "Install" gives the line "Clock=Install".
  const String line = entry->GetDisplayName() + u"=" + action->GetDisplayName();
  (action->Default() ? defaultLog_ : otherLog_)->Add(line);
}

RTL_DEFINE_CLASS(TXTocGroupCollection) {}

TXTocGroupCollection::TXTocGroupCollection(rtl::TPersistent* owner) : TXCollection<TXTocGroupItem>(owner) {
  SetComparer(TXTocGroupDateDescComparer{});
}

void RemoveOutdatedUpdates(TXTocCollection* catalogue, const TXVersionNumber& running) {
  if (!catalogue) return;
  // Backwards for the same reason as in DeleteGroup: Delete shifts the entries behind it.
  for (int i = catalogue->Count() - 1; i >= 0; --i) {
    TXTocItem* entry = catalogue->GetItem(i);
    if (entry->GetDisplayName() != u"update") continue;
    const String version = entry->UpdateVersion();
    if (!version.empty() && VersionInOrderAtLeast(running, ParseVersion(version))) catalogue->Delete(i);
  }
}

void RemoveOutdatedUpdates(TXTocCollection* catalogue) {
  // The version is fetched before the other overload checks the catalogue for null, so the running
  // program's record must exist even then.
  RemoveOutdatedUpdates(catalogue, RunningAppInfo()->VersionNumber());
}

void RegisterTocItemClasses() {
  rtl::RegisterClasses({&TXTocActionItem::StaticClass(), &TXTocActionCollection::StaticClass(),
                        &TXTocItem::StaticClass(), &TXTocGroupItem::StaticClass(),
                        &TXTocCollection::StaticClass(), &TXTocGroupCollection::StaticClass()});
}

}  // namespace vl
