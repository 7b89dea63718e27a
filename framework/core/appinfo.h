// Program records: an installed program's group, application id, version and path. The running program has
// one, filled at start-up, which the network client sends as its version and against which catalogue updates
// are compared.
#pragma once

#include <cstdint>

#include "framework/core/app.h"
#include "framework/core/collections.h"
#include "framework/core/filerable.h"

namespace vl {

class TXAppInfoItem : public TXPersistentItem {
  RTL_CLASS(TXAppInfoItem, TXPersistentItem)
 public:
  explicit TXAppInfoItem(rtl::TCollection* collection) : TXPersistentItem(collection) {}

  uint32_t GroupID() const { return groupID_; }
  void SetGroupID(uint32_t value) { groupID_ = value; }
  uint32_t AppID() const { return appID_; }
  void SetAppID(uint32_t value) { appID_ = value; }
  // "a.b.c.d"; set from text as ParseVersion reads it (missing or unreadable parts are 0).
  String Version() const { return FormatVersion(version_); }
  void SetVersion(const String& value) { version_ = ParseVersion(value); }
  const TXVersionNumber& VersionNumber() const { return version_; }
  void SetVersionNumber(const TXVersionNumber& value) { version_ = value; }
  const String& Path() const { return path_; }
  void SetPath(const String& value) { path_ = value; }

  void Clear() override;

 protected:
  // From another record: the group, the application id, the path and the four version numbers.
  bool DoAssign(rtl::TPersistent* source) override;

 private:
  uint32_t groupID_ = 0;
  uint32_t appID_ = 0;
  TXVersionNumber version_;
  String path_;
};

class TXAppInfoCollection : public TXCollection<TXAppInfoItem> {
  RTL_CLASS(TXAppInfoCollection, TXCollection<TXAppInfoItem>)
 public:
  explicit TXAppInfoCollection(rtl::TPersistent* owner = nullptr) : TXCollection<TXAppInfoItem>(owner) {}
};

// The running program's record (made on first use, filled by InitRunningAppInfo) and the process-wide
// collection of records (empty until a program fills it). FinalizeAppInfo frees both; they are made again on
// their next use.
TXAppInfoItem* RunningAppInfo();
TXAppInfoCollection* AppInfoCollection();
// Path := the program's file, Version := that file's version (compiled in).
void InitRunningAppInfo();
void FinalizeAppInfo();

void RegisterAppInfoClasses();

}  // namespace vl
