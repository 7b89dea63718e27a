// The registry as the programs use it: a per-user store of keys (named without regard to letter case, as on
// Windows) holding typed values, reached through the registry class of the platform library.
//
// Where it lives (platform/os/registry_store.h has the file form):
// - HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE each are one file in "$XDG_CONFIG_HOME/velmora/registry/". A
//   Linux user has no machine-wide registry to write to, so the machine root is the user's own too: what a
//   program writes there it reads back, and nothing of the system shows in it.
// - The other roots (HKEY_CLASSES_ROOT, HKEY_USERS, HKEY_CURRENT_CONFIG, ...) have no Linux meaning: no key
//   under them opens and nothing is written.
// - The key "Software\Microsoft\Windows\CurrentVersion\Run" of the current user is the desktop's autostart
//   folder (platform/os/autostart.h): each value is a .desktop file there that runs the value's command line.
//   The key and its parents always exist; it has no subkeys; its values are strings. Deleting one of its
//   parents leaves it alone.
//
// Keys opened show the store as it was when the key was opened, with this object's own changes; every change
// reads the store as it is then, under a lock that all processes of the user take, so that two programs
// writing at once lose nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/os/autostart.h"
#include "platform/rtl/enums.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"

namespace rtl {
class TStrings;
}

namespace os {

namespace reg {
class Key;
struct Value;
}  // namespace reg

using HKEY = uint32_t;
// The predefined roots, by their Windows numbers.
inline constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000;
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002;
inline constexpr HKEY HKEY_USERS = 0x80000003;
inline constexpr HKEY HKEY_PERFORMANCE_DATA = 0x80000004;
inline constexpr HKEY HKEY_CURRENT_CONFIG = 0x80000005;
inline constexpr HKEY HKEY_DYN_DATA = 0x80000006;

// Value types, by their Windows numbers.
inline constexpr uint32_t REG_NONE = 0;
inline constexpr uint32_t REG_SZ = 1;
inline constexpr uint32_t REG_EXPAND_SZ = 2;
inline constexpr uint32_t REG_BINARY = 3;
inline constexpr uint32_t REG_DWORD = 4;
inline constexpr uint32_t REG_MULTI_SZ = 7;

RTL_ENUM(TRegDataType, uint8_t, rdUnknown, rdString, rdExpandString, rdInteger, rdBinary, rdMultiString)

struct TRegDataInfo {
  TRegDataType RegData = rdUnknown;
  int DataSize = 0;  // in bytes, as Windows counts them: texts in UTF-16 with their terminating NULs
};

// Raised where the platform's registry class raises: "Failed to set data for 'X'", "Failed to get data for
// 'X'", "Invalid data type for 'X'", "Failed to create key X".
class ERegistryException : public rtl::Exception {
 public:
  using Exception::Exception;
};

// The key of the current user's programs that start with the desktop session.
inline constexpr rtl::StringView kRunKeyPath = u"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

class TRegistry {
 public:
  // The current user's root, no key open.
  TRegistry() = default;
  virtual ~TRegistry();
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  HKEY RootKey() const { return root_; }
  // Closes the open key.
  void SetRootKey(HKEY root);
  // The open key's path from the root, as given; empty when none is open.
  const rtl::String& CurrentPath() const { return currentPath_; }
  bool HasCurrentKey() const { return open_; }

  // A path that begins with "\" starts at the root; any other starts at the open key (at the root when none
  // is open). When canCreate, OpenKey makes the missing keys. False when the key does not exist or cannot be
  // made, and the open key stays open; else the key opened replaces it. A key opened read-only takes no
  // changes.
  bool OpenKey(rtl::StringView key, bool canCreate);
  bool OpenKeyReadOnly(rtl::StringView key);
  void CloseKey();
  // Makes the key with its missing parents (relative as for OpenKey), leaving the open key as it is; raises
  // ERegistryException when it cannot.
  bool CreateKey(rtl::StringView key);
  // The key with everything below it; false when it does not exist or cannot be deleted.
  bool DeleteKey(rtl::StringView key);
  bool KeyExists(rtl::StringView key);

  // Of the open key. Subkeys come in name order, values in the order they were first written.
  std::vector<rtl::String> GetKeyNames() const;
  std::vector<rtl::String> GetValueNames() const;
  // The same into a string list, which is cleared first.
  void GetKeyNames(rtl::TStrings& strings) const;
  void GetValueNames(rtl::TStrings& strings) const;
  bool HasSubKeys() const;

  bool ValueExists(rtl::StringView name) const;
  // False when there is no such value.
  bool GetDataInfo(rtl::StringView name, TRegDataInfo& info) const;
  // rdUnknown when there is no such value.
  TRegDataType GetDataType(rtl::StringView name) const;
  // -1 when there is no such value.
  int GetDataSize(rtl::StringView name) const;
  bool DeleteValue(rtl::StringView name);

  // A string or expandable string ("" when there is no such value; ERegistryException for another type).
  rtl::String ReadString(rtl::StringView name) const;
  void WriteString(rtl::StringView name, rtl::StringView value);
  void WriteExpandString(rtl::StringView name, rtl::StringView value);
  // A DWORD value; ERegistryException when missing or of another type.
  int32_t ReadInteger(rtl::StringView name) const;
  void WriteInteger(rtl::StringView name, int32_t value);
  // Copies a binary value into the buffer and returns its size; 0 when there is no such value;
  // ERegistryException for another type or a value larger than bufSize.
  int ReadBinaryData(rtl::StringView name, void* buffer, int bufSize) const;
  void WriteBinaryData(rtl::StringView name, const void* buffer, int bufSize);
  // A double in an 8-byte binary value; ERegistryException when missing or of another type or size.
  double ReadFloat(rtl::StringView name) const;
  void WriteFloat(rtl::StringView name, double value);
  double ReadDate(rtl::StringView name) const { return ReadFloat(name); }
  void WriteDate(rtl::StringView name, double value) { WriteFloat(name, value); }
  // A list of strings (empty when there is no such value; ERegistryException for another type).
  std::vector<rtl::String> ReadMultiString(rtl::StringView name) const;
  void WriteMultiString(rtl::StringView name, const std::vector<rtl::String>& value);

 private:
  struct Found {
    uint32_t type = REG_NONE;  // REG_NONE: no such value
    const reg::Value* value = nullptr;
    const TAutostartEntry* run = nullptr;
  };
  bool TargetPath(rtl::StringView key, std::vector<rtl::String>& path) const;
  bool Open(rtl::StringView key, bool canCreate, bool readOnly);
  Found Find(rtl::StringView name) const;
  void Put(rtl::StringView name, reg::Value value);
  void Refresh(std::shared_ptr<const reg::Key> tree);

  HKEY root_ = HKEY_CURRENT_USER;
  bool open_ = false;
  bool readOnly_ = false;
  bool isRun_ = false;        // the open key is the autostart key
  bool runAncestor_ = false;  // the open key is one of its parents
  rtl::String currentPath_;
  std::vector<rtl::String> segments_;  // of the open key, from the root
  std::shared_ptr<const reg::Key> tree_;
  const reg::Key* key_ = nullptr;  // the open key in tree_; null when the store does not hold it
  std::vector<TAutostartEntry> run_;
};

}  // namespace os
