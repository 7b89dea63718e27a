// The skin catalogue's model: entries with their actions, groups, the catalogue and its group list, the
// orderings newest first, and the removal of program updates that the running program already has.
//
// Entries arrive from the servers: nothing here runs an action; the panels decide what an action may do.
#pragma once

#include <cstdint>

#include "framework/core/app.h"
#include "framework/core/filerable.h"
#include "framework/core/locale.h"
#include "framework/visual/hititems.h"
#include "framework/visual/images.h"
#include "platform/rtl/datetime.h"

namespace vl {

// One action of an entry. Caption and Hint are texts per language here, in place of the hit item's plain
// texts; Argument carries the download keys.
class TXTocActionItem : public TXHitItem {
  RTL_CLASS(TXTocActionItem, TXHitItem)

 public:
  explicit TXTocActionItem(rtl::TCollection* collection);
  ~TXTocActionItem() override;

  // 1: shown as a check box.
  int32_t ControlType() const { return controlType_; }
  void SetControlType(int32_t value) { controlType_ = value; }
  bool Log() const { return log_; }
  void SetLog(bool value) { log_ = value; }
  bool Default() const { return default_; }
  void SetDefault(bool value) { default_ = value; }
  TXStringCollection* Caption() const { return caption_.get(); }
  void SetCaption(TXStringCollection* value) { caption_->Assign(value); }
  TXStringCollection* Argument() const { return argument_.get(); }
  void SetArgument(TXStringCollection* value) { argument_->Assign(value); }
  TXStringCollection* Hint() const { return hint_.get(); }
  void SetHint(TXStringCollection* value) { hint_->Assign(value); }
  TXStringCollection* ActionData() const { return actionData_.get(); }
  void SetActionData(TXStringCollection* value) { actionData_->Assign(value); }

  // Held and copied, never stored; the third is the tick of a check-box action.
  bool Flag1() const { return flag1_; }
  void SetFlag1(bool value) { flag1_ = value; }
  bool Flag2() const { return flag2_; }
  void SetFlag2(bool value) { flag2_ = value; }
  bool Checked() const { return checked_; }
  void SetChecked(bool value) { checked_ = value; }

 protected:
  bool DoAssign(rtl::TPersistent* source) override;

 private:
  int32_t controlType_ = 0;
  bool log_ = false;
  bool default_ = false;
  rtl::Owned<TXStringCollection> caption_, argument_, hint_, actionData_;
  bool flag1_ = true, flag2_ = true, checked_ = true;
};

class TXTocActionCollection : public TXHitCollection<TXTocActionItem> {
  RTL_CLASS(TXTocActionCollection, TXHitCollection<TXTocActionItem>)

 public:
  explicit TXTocActionCollection(rtl::TPersistent* owner) : TXHitCollection<TXTocActionItem>(owner) {}
};

class TXTocGroupItem;

// One entry: its preview picture is the image item's Data.
class TXTocItem : public TXImageItem {
  RTL_CLASS(TXTocItem, TXImageItem)

 public:
  explicit TXTocItem(rtl::TCollection* collection);
  ~TXTocItem() override;

  // 0: no date.
  rtl::TDateTime TocDate() const { return tocDate_; }
  void SetTocDate(rtl::TDateTime value) { tocDate_ = value; }
  const String& GroupName() const { return groupName_; }
  void SetGroupName(const String& value) { groupName_ = value; }
  const String& Action() const { return action_; }
  void SetAction(const String& value) { action_ = value; }
  const String& ImageAction() const { return imageAction_; }
  void SetImageAction(const String& value) { imageAction_ = value; }
  // Tag elements; an update entry has <version>a.b.c.d</version>.
  const String& TocData() const { return tocData_; }
  void SetTocData(const String& value) { tocData_ = value; }
  TXStringCollection* Caption() const { return caption_.get(); }
  void SetCaption(TXStringCollection* value) { caption_->Assign(value); }
  TXStringCollection* Rtf() const { return rtf_.get(); }
  void SetRtf(TXStringCollection* value) { rtf_->Assign(value); }
  TXTocActionCollection* Actions() const { return actions_.get(); }
  void SetActions(TXTocActionCollection* value) { actions_->Assign(value); }

  // Held and copied, never stored.
  bool Flag() const { return flag_; }
  void SetFlag(bool value) { flag_ = value; }
  const String& Tag() const { return tag_; }
  void SetTag(const String& value) { tag_ = value; }

  // The text of the "version" element of TocData, trimmed.
  String UpdateVersion() const;
  void Clear() override;

 protected:
  // From an entry: everything; from a group: its caption, and its date as the entry's date.
  bool DoAssign(rtl::TPersistent* source) override;

 private:
  rtl::TDateTime tocDate_ = 0;
  String groupName_, action_, imageAction_, tocData_;
  rtl::Owned<TXStringCollection> caption_, rtf_;
  rtl::Owned<TXTocActionCollection> actions_;
  bool flag_ = true;
  String tag_;
};

class TXTocGroupItem : public TXFilerableItem {
  RTL_CLASS(TXTocGroupItem, TXFilerableItem)

 public:
  explicit TXTocGroupItem(rtl::TCollection* collection);
  ~TXTocGroupItem() override;

  rtl::TDateTime GroupDate() const { return groupDate_; }
  void SetGroupDate(rtl::TDateTime value) { groupDate_ = value; }
  TXStringCollection* Caption() const { return caption_.get(); }
  void SetCaption(TXStringCollection* value) { caption_->Assign(value); }
  void Clear() override;

 protected:
  // From a group: date and caption; from an entry: its date and caption.
  bool DoAssign(rtl::TPersistent* source) override;

 private:
  rtl::TDateTime groupDate_ = 0;
  rtl::Owned<TXStringCollection> caption_;
};

// Newest first; undated entries before all dated ones.
int CompareTocDatesDesc(rtl::TDateTime a, rtl::TDateTime b);

struct TXTocDateDescComparer {
  int operator()(TXTocItem* a, TXTocItem* b) const { return CompareTocDatesDesc(a->TocDate(), b->TocDate()); }
};
struct TXTocGroupDateDescComparer {
  int operator()(TXTocGroupItem* a, TXTocGroupItem* b) const {
    return CompareTocDatesDesc(a->GroupDate(), b->GroupDate());
  }
};

// The catalogue, sorted newest first.
class TXTocCollection : public TXLocalizedCollection<TXTocItem> {
  RTL_CLASS(TXTocCollection, TXLocalizedCollection<TXTocItem>)

 public:
  explicit TXTocCollection(rtl::TPersistent* owner = nullptr);
  ~TXTocCollection() override;

  // Lines "entry=action" of logged actions, by whether the action is a default one.
  rtl::TStringList* DefaultLog() const { return defaultLog_.get(); }
  rtl::TStringList* OtherLog() const { return otherLog_.get(); }
  // Sorted, without duplicates; the panels keep the names of hidden entries here.
  rtl::TStringList* HiddenNames() const { return hidden_.get(); }
  bool LogEnabled() const { return logEnabled_; }
  void SetLogEnabled(bool value) { logEnabled_ = value; }

  // Deletes every entry of that group (case-sensitive).
  void DeleteGroup(const String& groupName);
  // Target is cleared, then gets a copy of every entry of the group, in order.
  void CopyGroup(TXTocCollection* target, const String& groupName) const;
  void LogAction(TXTocItem* entry, TXTocActionItem* action);

 private:
  rtl::Owned<rtl::TStringList> defaultLog_, otherLog_, hidden_;
  bool logEnabled_ = false;
};

class TXTocGroupCollection : public TXCollection<TXTocGroupItem> {
  RTL_CLASS(TXTocGroupCollection, TXCollection<TXTocGroupItem>)

 public:
  explicit TXTocGroupCollection(rtl::TPersistent* owner = nullptr);
};

// Deletes every entry named exactly "update" whose version the running program already has (running >=
// update, the four numbers compared first to last). An update without a version stays.
void RemoveOutdatedUpdates(TXTocCollection* catalogue, const TXVersionNumber& running);
// As above against the running program's record.
void RemoveOutdatedUpdates(TXTocCollection* catalogue);

void RegisterTocItemClasses();

}  // namespace vl
