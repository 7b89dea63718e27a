/*
 * Keeps one record describing the running program and one collection of such records, each made on
 * first use and held in a file-level pointer. RunningAppInfo creates the record and has
 * InitRunningAppInfo fill it, and FinalizeAppInfo frees both. The class definition publishes the
 * record's fields by name.
 */
#include "framework/core/appinfo.h"

#include <utility>

#include "platform/os/process.h"

namespace vl {

RTL_DEFINE_CLASS(TXAppInfoItem) {
  b.Integer(u"GroupID", &TXAppInfoItem::GroupID, &TXAppInfoItem::SetGroupID, 0);
  b.Integer(u"AppID", &TXAppInfoItem::AppID, &TXAppInfoItem::SetAppID, 0);
  b.Text(u"Version", &TXAppInfoItem::Version, &TXAppInfoItem::SetVersion);
  b.Text(u"Path", &TXAppInfoItem::Path, &TXAppInfoItem::SetPath);
}

void TXAppInfoItem::Clear() {
  groupID_ = 0;
  appID_ = 0;
  version_ = {};
  path_.clear();
  TXPersistentItem::Clear();
}

bool TXAppInfoItem::DoAssign(rtl::TPersistent* source) {
  if (auto* src = dynamic_cast<TXAppInfoItem*>(source)) {
    groupID_ = src->groupID_;
    appID_ = src->appID_;
    path_ = src->path_;
    version_ = src->version_;
  }
  return TXPersistentItem::DoAssign(source);
}

RTL_DEFINE_CLASS(TXAppInfoCollection) {}

namespace {
TXAppInfoItem* g_running = nullptr;
TXAppInfoCollection* g_collection = nullptr;
}  // namespace

void InitRunningAppInfo() {
  TXAppInfoItem* info = RunningAppInfo();
  info->SetPath(os::ProgramPath());
  info->SetVersion(FileVersionText(info->Path()));
}

TXAppInfoItem* RunningAppInfo() {
  if (!g_running) {
    // Stored before the fill, because InitRunningAppInfo calls RunningAppInfo again and would
    // otherwise recurse without end.
    g_running = rtl::New<TXAppInfoItem>(nullptr);
    InitRunningAppInfo();
  }
  return g_running;
}

TXAppInfoCollection* AppInfoCollection() {
  if (!g_collection) g_collection = rtl::New<TXAppInfoCollection>();
  return g_collection;
}

void FinalizeAppInfo() {
  // The pointer is nulled before the object is freed, so a later call makes a new one.
  rtl::Free(std::exchange(g_running, nullptr));
  rtl::Free(std::exchange(g_collection, nullptr));
}

void RegisterAppInfoClasses() {
  rtl::RegisterClasses({&TXAppInfoItem::StaticClass(), &TXAppInfoCollection::StaticClass()});
}

}  // namespace vl
