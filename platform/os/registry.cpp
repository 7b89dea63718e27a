/*
 * Offers a registry-style object over a stored tree of keys, with one key, the current user's
 * autostart key, served from the autostart entries instead. Opening a key loads a snapshot of the
 * tree and remembers the path, the key found there and how the path relates to the autostart key.
 * Reads go through Find on that snapshot or on the cached entry list. Writes go through
 * reg::UpdateRoot, whose callback edits the tree, and then replace the snapshot, so the object
 * sees its own changes. A key must be open before values can be written or deleted.
 */
#include "platform/os/registry.h"

#include <algorithm>
#include <cstring>

#include "platform/os/registry_store.h"
#include "platform/rtl/objects.h"

namespace os {

namespace {

using rtl::String;
using rtl::StringView;

// How a path lies to the autostart key: the key itself, a prefix of its path (the root's empty
// path included), something beneath it, or none of these.
enum class RunRelation { None, Ancestor, Run, Below };

const std::vector<String>& RunSegments() {
  static const auto* segments = [] {
    auto* s = new std::vector<String>;  // never freed: a registry object may outlive the statics
    reg::SplitKeyPath(kRunKeyPath, *s);
    return s;
  }();
  return *segments;
}

// If the autostart path were A\B\C, then A\B would be Ancestor, A\B\C\D Below and A\X None. Only
// the common length is compared, and the lengths then decide.
RunRelation RelationToRun(HKEY root, const std::vector<String>& path) {
  if (root != HKEY_CURRENT_USER) return RunRelation::None;
  const std::vector<String>& run = RunSegments();
  const size_t common = std::min(path.size(), run.size());
  for (size_t i = 0; i < common; ++i)
    if (!rtl::SameText(path[i], run[i])) return RunRelation::None;
  if (path.size() < run.size()) return RunRelation::Ancestor;
  return path.size() == run.size() ? RunRelation::Run : RunRelation::Below;
}

// Being noreturn, the Raise functions let callers use the found value right after a check, without
// a return of their own.
[[noreturn]] void RaiseFor(StringView what, StringView name) {
  throw ERegistryException(String(what) + u" '" + String(name) + u"'");
}
[[noreturn]] void RaiseSetFailed(StringView name) { RaiseFor(u"Failed to set data for", name); }
[[noreturn]] void RaiseGetFailed(StringView name) { RaiseFor(u"Failed to get data for", name); }
[[noreturn]] void RaiseInvalidType(StringView name) { RaiseFor(u"Invalid data type for", name); }

// Makes the keys of the path that are missing; whether one was made. The last key comes back in *last.
bool MakePath(reg::Key& root, const std::vector<String>& path, reg::Key** last = nullptr) {
  // The result serves as the answer of an UpdateRoot callback: true only when the tree was
  // changed.
  bool made = false;
  reg::Key* k = &root;
  for (const String& segment : path) {
    reg::Key* sub = k->FindSubkey(segment);
    if (!sub) {
      sub = &k->AddSubkey(segment);
      made = true;
    }
    k = sub;
  }
  if (last) *last = k;
  return made;
}

String JoinPath(const std::vector<String>& path) {
  String joined;
  for (const String& s : path) {
    if (!joined.empty()) joined.push_back(u'\\');
    joined += s;
  }
  return joined;
}

// Two bytes for each UTF-16 unit, the terminator included: "abc" takes 8.
int TextSize(StringView s) { return static_cast<int>((s.size() + 1) * 2); }

TRegDataType DataTypeOf(uint32_t type) {
  switch (type) {
    case REG_SZ: return rdString;
    case REG_EXPAND_SZ: return rdExpandString;
    case REG_DWORD: return rdInteger;
    case REG_BINARY: return rdBinary;
    case REG_MULTI_SZ: return rdMultiString;
    // Also covers REG_NONE, so GetDataType gives rdUnknown for a missing value.
    default: return rdUnknown;
  }
}

}  // namespace

TRegistry::~TRegistry() = default;

void TRegistry::SetRootKey(HKEY root) {
  // The open path and snapshot belong to the old root, so they must go before root_ changes.
  CloseKey();
  root_ = root;
}

// With A\B open, "C" becomes A\B\C and "\C" becomes C; with nothing open both mean C. On false,
// path may already be filled and must not be used.
bool TRegistry::TargetPath(StringView key, std::vector<String>& path) const {
  std::vector<String> relative;
  const bool fromRoot = !key.empty() && key.front() == u'\\';
  if (!reg::SplitKeyPath(key, relative)) return false;
  if (fromRoot || !open_) {
    path = std::move(relative);
    return true;
  }
  path = segments_;
  path.insert(path.end(), relative.begin(), relative.end());
  // The relative part may fit while the joined path is too deep, so the sum is checked here.
  return path.size() <= reg::kMaxKeyDepth;
}

// Members change only after the last point of failure, so a failed call leaves the key that was
// open before as it was.
bool TRegistry::Open(StringView key, bool canCreate, bool readOnly) {
  std::vector<String> path;
  if (!TargetPath(key, path)) return false;
  const RunRelation relation = RelationToRun(root_, path);
  if (relation == RunRelation::Below) return false;  // the autostart key has no subkeys
  std::shared_ptr<const reg::Key> tree = reg::LoadRoot(root_);
  if (!tree) return false;
  // The autostart key and its ancestors count as existing and are opened without a search of the
  // store or any creation.
  if (relation == RunRelation::None && !tree->Find(path)) {
    if (!canCreate || readOnly) return false;
    // The update hands back the resulting tree in place of the one loaded above, so the key just
    // made can be found in it.
    auto made = reg::UpdateRoot(
        root_, [&](reg::Key& t) { return MakePath(t, path); }, &tree);
    if (made == reg::UpdateResult::Failed || !tree->Find(path)) return false;
  }
  open_ = true;
  readOnly_ = readOnly;
  isRun_ = relation == RunRelation::Run;
  runAncestor_ = relation == RunRelation::Ancestor;
  // Joined before the move on the next line empties path.
  currentPath_ = JoinPath(path);
  segments_ = std::move(path);
  // Refresh looks the key up with open_ and segments_, so both must be set by now.
  Refresh(std::move(tree));
  run_ = isRun_ ? ListAutostartEntries() : std::vector<TAutostartEntry>();
  return true;
}

bool TRegistry::OpenKey(StringView key, bool canCreate) { return Open(key, canCreate, false); }

bool TRegistry::OpenKeyReadOnly(StringView key) { return Open(key, false, true); }

// Leaves root_ alone, so the next OpenKey works under the same root.
void TRegistry::CloseKey() {
  open_ = readOnly_ = isRun_ = runAncestor_ = false;
  currentPath_.clear();
  segments_.clear();
  tree_.reset();
  key_ = nullptr;
  run_.clear();
}

void TRegistry::Refresh(std::shared_ptr<const reg::Key> tree) {
  tree_ = std::move(tree);
  // key_ points into tree_, which keeps it alive, so the two are replaced together. It is null
  // when the tree has no such key: one deleted meanwhile, or an autostart ancestor not stored yet.
  key_ = open_ && tree_ ? tree_->Find(segments_) : nullptr;
}

// Makes the key without opening it. The autostart key and its ancestors succeed with nothing
// written; a key below it throws, as does any failure.
bool TRegistry::CreateKey(StringView key) {
  std::vector<String> path;
  bool ok = TargetPath(key, path);
  const RunRelation relation = ok ? RelationToRun(root_, path) : RunRelation::None;
  if (ok && relation == RunRelation::None) {
    std::shared_ptr<const reg::Key> tree;
    ok = reg::UpdateRoot(
             root_, [&](reg::Key& t) { return MakePath(t, path); }, &tree) != reg::UpdateResult::Failed;
    // Lets the open key show a subkey that was just made beneath it.
    if (ok && open_) Refresh(std::move(tree));
  }
  if (!ok || relation == RunRelation::Below) throw ERegistryException(u"Failed to create key " + String(key));
  return true;
}

bool TRegistry::DeleteKey(StringView key) {
  std::vector<String> path;
  // An empty path is the root itself, which can't be deleted.
  if (!TargetPath(key, path) || path.empty()) return false;
  const RunRelation relation = RelationToRun(root_, path);
  if (relation == RunRelation::Run || relation == RunRelation::Below) return false;
  std::shared_ptr<const reg::Key> tree;
  auto result = reg::UpdateRoot(
      root_,
      [&](reg::Key& t) {
        // Deletion works from the parent, so the path is followed up to its last segment, and that
        // segment names the child.
        reg::Key* parent = t.Find(std::vector<String>(path.begin(), path.end() - 1));
        return parent && parent->DeleteSubkey(path.back());
      },
      &tree);
  if (result == reg::UpdateResult::Failed) return false;
  if (open_) Refresh(std::move(tree));
  // False also when there was nothing to delete: the callback then reports no change and the
  // result isn't Written.
  return result == reg::UpdateResult::Written;
}

bool TRegistry::KeyExists(StringView key) {
  std::vector<String> path;
  if (!TargetPath(key, path)) return false;
  const RunRelation relation = RelationToRun(root_, path);
  // The autostart key and its ancestors exist whatever the store holds, and nothing exists below.
  if (relation != RunRelation::None) return relation != RunRelation::Below;
  // Asks for the tree through LoadRoot instead of using the snapshot, so it works with no key
  // open.
  std::shared_ptr<const reg::Key> tree = reg::LoadRoot(root_);
  return tree && tree->Find(path);
}

std::vector<String> TRegistry::GetKeyNames() const {
  std::vector<String> names;
  if (key_)
    for (const auto& [name, sub] : key_->Subkeys()) names.push_back(sub->Name());
  if (runAncestor_) {
    // The autostart path's next segment must be listed even if the store lacks it. An ancestor is
    // shorter than that path, so the index is in range.
    const String& child = RunSegments()[segments_.size()];
    // The binary search relies on the subkeys coming in CompareText order; inserting at the
    // position found keeps it. The check below avoids listing a stored child twice.
    auto at = std::lower_bound(names.begin(), names.end(), child,
                               [](const String& a, const String& b) { return rtl::CompareText(a, b) < 0; });
    if (at == names.end() || !rtl::SameText(*at, child)) names.insert(at, child);
  }
  return names;
}

std::vector<String> TRegistry::GetValueNames() const {
  std::vector<String> names;
  if (isRun_) {
    for (const TAutostartEntry& e : run_) names.push_back(e.Name);
  } else if (key_) {
    for (const reg::Value* v : key_->Values()) names.emplace_back(v->name);
  }
  return names;
}

void TRegistry::GetKeyNames(rtl::TStrings& strings) const {
  strings.Clear();
  for (const String& name : GetKeyNames()) strings.Add(name);
}

void TRegistry::GetValueNames(rtl::TStrings& strings) const {
  strings.Clear();
  for (const String& name : GetValueNames()) strings.Add(name);
}

bool TRegistry::HasSubKeys() const { return !GetKeyNames().empty(); }

// The single lookup behind the read methods. REG_NONE means not found; otherwise run or value is
// set, never both. They point into run_ and the snapshot, so they hold only until either is
// replaced.
TRegistry::Found TRegistry::Find(StringView name) const {
  Found f;
  if (isRun_) {
    for (const TAutostartEntry& e : run_)
      if (rtl::SameText(e.Name, name)) {
        f.type = REG_SZ;
        f.run = &e;
        break;
      }
  } else if (key_) {
    if (const reg::Value* v = key_->FindValue(name)) {
      f.type = v->type;
      f.value = v;
    }
  }
  return f;
}

bool TRegistry::ValueExists(StringView name) const { return Find(name).type != REG_NONE; }

bool TRegistry::GetDataInfo(StringView name, TRegDataInfo& info) const {
  Found f = Find(name);
  info = TRegDataInfo();
  if (f.type == REG_NONE) return false;
  info.RegData = DataTypeOf(f.type);
  // An autostart entry has no stored value behind it, so it must be answered before the switch
  // uses f.value.
  if (f.run) {
    info.DataSize = TextSize(f.run->CommandLine);
    return true;
  }
  switch (f.type) {
    case REG_SZ:
    case REG_EXPAND_SZ: info.DataSize = TextSize(f.value->text); break;
    case REG_DWORD: info.DataSize = 4; break;
    case REG_BINARY: info.DataSize = static_cast<int>(f.value->bytes.size()); break;
    case REG_MULTI_SZ:
      info.DataSize = 2;  // the empty string that ends the list
      // Each string brings its own terminator: "a" and "bc" give 2 + 4 + 6 = 12.
      for (StringView s : f.value->list) info.DataSize += TextSize(s);
      break;
    default: break;
  }
  return true;
}

TRegDataType TRegistry::GetDataType(StringView name) const { return DataTypeOf(Find(name).type); }

int TRegistry::GetDataSize(StringView name) const {
  TRegDataInfo info;
  // -1 marks a missing value.
  return GetDataInfo(name, info) ? info.DataSize : -1;
}

// A missing value reads as empty, but one of another type raises. Expandable text comes back as
// stored, its variables not replaced.
String TRegistry::ReadString(StringView name) const {
  Found f = Find(name);
  if (f.type == REG_NONE) return {};
  if (f.type != REG_SZ && f.type != REG_EXPAND_SZ) RaiseInvalidType(name);
  return f.run ? f.run->CommandLine : String(f.value->text);
}

int32_t TRegistry::ReadInteger(StringView name) const {
  Found f = Find(name);
  // Raises for a missing value, unlike ReadString, as no integer could stand for "absent".
  if (f.type == REG_NONE) RaiseGetFailed(name);
  // Autostart entries are REG_SZ and stop here, so f.value is set on the next line.
  if (f.type != REG_DWORD) RaiseInvalidType(name);
  return static_cast<int32_t>(f.value->dword);
}

int TRegistry::ReadBinaryData(StringView name, void* buffer, int bufSize) const {
  Found f = Find(name);
  if (f.type == REG_NONE) return 0;
  // A buffer that is too small raises instead of receiving part of the data; the sign is checked
  // before the cast would make it a huge size.
  if (f.type != REG_BINARY || bufSize < 0 || f.value->bytes.size() > static_cast<size_t>(bufSize))
    RaiseInvalidType(name);
  // Skipped for empty data, so buffer may then be null.
  if (!f.value->bytes.empty()) std::memcpy(buffer, f.value->bytes.data(), f.value->bytes.size());
  return static_cast<int>(f.value->bytes.size());
}

double TRegistry::ReadFloat(StringView name) const {
  Found f = Find(name);
  if (f.type == REG_NONE) RaiseGetFailed(name);
  if (f.type != REG_BINARY || f.value->bytes.size() != sizeof(double)) RaiseInvalidType(name);
  double d;
  // Copied bytewise, since the stored bytes need not be aligned for a double.
  std::memcpy(&d, f.value->bytes.data(), sizeof d);
  return d;
}

std::vector<String> TRegistry::ReadMultiString(StringView name) const {
  Found f = Find(name);
  if (f.type == REG_NONE) return {};
  if (f.type != REG_MULTI_SZ) RaiseInvalidType(name);
  return std::vector<String>(f.value->list.begin(), f.value->list.end());
}

// Every Write method ends here. For an ordinary key the value is set in the tree under UpdateRoot
// and the snapshot renewed; the autostart key takes text only and hands it to WriteAutostartEntry.
void TRegistry::Put(StringView name, reg::Value value) {
  if (!open_ || readOnly_ || name.size() > reg::kMaxValueNameLength) RaiseSetFailed(name);
  if (isRun_) {
    const bool ok =
        (value.type == REG_SZ || value.type == REG_EXPAND_SZ) && WriteAutostartEntry(name, value.text);
    // Read again even after a failure, so run_ shows the entries as they now are.
    run_ = ListAutostartEntries();
    if (!ok) RaiseSetFailed(name);
    return;
  }
  value.name = name;
  // The callback returns false both for "unchanged" and "no key"; this flag separates the error
  // from the harmless case.
  bool keyGone = false;
  std::shared_ptr<const reg::Key> tree;
  auto result = reg::UpdateRoot(
      root_,
      [&](reg::Key& t) {
        // Searched anew in the tree being edited: key_ belongs to a read-only snapshot that may be
        // older.
        reg::Key* k = t.Find(segments_);
        // A parent of the autostart key exists even where the store does not hold it yet.
        if (!k && runAncestor_) MakePath(t, segments_, &k);
        if (!k) {
          keyGone = true;  // deleted since it was opened
          return false;
        }
        const reg::Value* old = k->FindValue(name);
        // Equal data counts as success without a change to the tree.
        if (old && reg::SameData(*old, value)) return false;
        k->SetValue(value);
        return true;
      },
      &tree);
  // Done before raising, so after a key has vanished key_ is null and reads find nothing.
  if (result != reg::UpdateResult::Failed) Refresh(std::move(tree));
  if (result == reg::UpdateResult::Failed || keyGone) RaiseSetFailed(name);
}

void TRegistry::WriteString(StringView name, StringView value) {
  reg::Value v;
  v.type = REG_SZ;
  v.text = value;
  Put(name, std::move(v));
}

void TRegistry::WriteExpandString(StringView name, StringView value) {
  reg::Value v;
  v.type = REG_EXPAND_SZ;
  v.text = value;
  Put(name, std::move(v));
}

void TRegistry::WriteInteger(StringView name, int32_t value) {
  reg::Value v;
  v.type = REG_DWORD;
  // Keeps the bits: -1 is stored as 0xFFFFFFFF, and ReadInteger turns it back into -1.
  v.dword = static_cast<uint32_t>(value);
  Put(name, std::move(v));
}

void TRegistry::WriteBinaryData(StringView name, const void* buffer, int bufSize) {
  reg::Value v;
  v.type = REG_BINARY;
  // Checked before the cast to size_t, which would turn a negative size into a huge one.
  if (bufSize < 0) RaiseSetFailed(name);
  if (bufSize > 0) v.bytes = std::string_view(static_cast<const char*>(buffer), static_cast<size_t>(bufSize));
  Put(name, std::move(v));
}

// Stores the double's raw bytes as binary data, the form and exact size ReadFloat demands.
void TRegistry::WriteFloat(StringView name, double value) { WriteBinaryData(name, &value, sizeof value); }

void TRegistry::WriteMultiString(StringView name, const std::vector<String>& value) {
  reg::Value v;
  v.type = REG_MULTI_SZ;
  // views and the strings in value both outlive the call to Put, which is when the list is used.
  std::vector<StringView> views(value.begin(), value.end());
  v.list = views;
  Put(name, std::move(v));
}

bool TRegistry::DeleteValue(StringView name) {
  // Reports failure by its result, where the Write methods raise.
  if (!open_ || readOnly_) return false;
  if (isRun_) {
    const bool ok = DeleteAutostartEntry(name);
    run_ = ListAutostartEntries();
    return ok;
  }
  std::shared_ptr<const reg::Key> tree;
  auto result = reg::UpdateRoot(
      root_,
      [&](reg::Key& t) {
        reg::Key* k = t.Find(segments_);
        // A key or value already gone means no change, so the result is false though nothing
        // failed.
        return k && k->DeleteValue(name);
      },
      &tree);
  if (result == reg::UpdateResult::Failed) return false;
  Refresh(std::move(tree));
  return result == reg::UpdateResult::Written;
}

}  // namespace os
