// The store behind the registry class: one text file per root in the user's configuration folder, read into a
// tree of keys and values, and changed only under an advisory lock by writing a new file beside the old one
// and renaming it over (readers see the old file or the new one, never a mix).
//
// The file ("velmora-registry 1" on its first line) holds a line per key and per value:
//
//   key "Software" "Velmora" "Zentick"
//     "LgID" dword 9
//     "DataFolder" sz "/home/ann/.local/share/Velmora/Zentick/"
//     "Recent" multi_sz "a" "b"
//     "Stamp" binary 00e0d3a5b2f0e540
//
// Names and texts are quoted, UTF-8, with \\ \" \n \r \t and \uXXXX (other control characters and lone
// surrogates) as escapes. A value line belongs to the key line above it; value lines before any key line
// belong to the root. A line that does not read is skipped (and so are the value lines of a key line that
// does not read); a file without the first line, of another version or over the size limit is not read at
// all, and is never written over. An empty file (a crash before the data reached the disk) is an empty store.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <memory_resource>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/strings.h"

namespace os::reg {

using rtl::String;
using rtl::StringView;

// Windows' limits: a key name of 255 characters, 512 levels, a value name of 16,383 characters.
inline constexpr size_t kMaxKeyNameLength = 255;
inline constexpr size_t kMaxKeyDepth = 512;
inline constexpr size_t kMaxValueNameLength = 16383;
// A store file above this size is not read (and not written over).
inline constexpr uint64_t kMaxStoreFileSize = 64u << 20;

enum class ReadResult { Read, NotOurs };

// Names compare as Windows compares them: by their upper-cased UTF-16 units.
struct NameHash {
  using is_transparent = void;
  size_t operator()(StringView s) const noexcept;
};
struct NameEqual {
  using is_transparent = void;
  bool operator()(StringView a, StringView b) const noexcept;
};
struct NameLess {
  using is_transparent = void;
  bool operator()(StringView a, StringView b) const noexcept;
};

// A value as a key holds it: its texts and bytes live in the memory of the key's tree (freed with the whole
// tree). A value handed to Key::SetValue may point anywhere: the key copies what it points at.
struct Value {
  StringView name;
  uint32_t type = 0;  // REG_SZ, REG_EXPAND_SZ, REG_BINARY, REG_DWORD or REG_MULTI_SZ
  uint32_t dword = 0;
  StringView text;                   // REG_SZ, REG_EXPAND_SZ
  std::span<const StringView> list;  // REG_MULTI_SZ
  std::string_view bytes;            // REG_BINARY
  size_t hash = 0;                   // of the name, kept by the key that holds the value
};

// Whether a value of the type can be stored.
bool IsStoredType(uint32_t type);
// Whether two values hold the same type and data.
bool SameData(const Value& a, const Value& b);

class Key {
 public:
  // A root, with the memory of a new tree; sizeHint: about how many bytes its values will take.
  explicit Key(size_t sizeHint = 0);
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;

  const String& Name() const { return name_; }

  // Values in the order they were first written.
  const std::pmr::vector<Value*>& Values() const { return order_; }
  const Value* FindValue(StringView name) const { return Lookup(name, NameHash()(name)); }
  // Copies the value in, replacing the data of a value of that name (which keeps its first spelling).
  void SetValue(const Value& value);
  bool DeleteValue(StringView name);

  // Subkeys in name order (without regard to case), as the system lists them.
  const std::map<String, std::unique_ptr<Key>, NameLess>& Subkeys() const { return subkeys_; }
  const Key* FindSubkey(StringView name) const;
  Key* FindSubkey(StringView name);
  // The subkey of that name, made when missing.
  Key& AddSubkey(StringView name);
  bool DeleteSubkey(StringView name);

  // The key at the path below this one (no segments: this key); null when missing.
  const Key* Find(const std::vector<String>& path) const;
  Key* Find(const std::vector<String>& path);

 private:
  friend ReadResult ParseStore(std::string_view bytes, Key& root, size_t* skippedLines);
  Key(String name, std::shared_ptr<std::pmr::memory_resource> memory);
  Value* Lookup(StringView name, size_t hash) const;
  void Place(Value* v);
  void Rehash(size_t count);
  // Copies the data of the value into this tree's memory.
  void CopyData(Value& to, const Value& from);
  // Reading a file: values are appended as they come, and the index is made once at the end (a name that
  // comes twice keeps its first place and its last data).
  void AppendRead(const Value& value);
  void IndexRead();
  void IndexAll();

  std::shared_ptr<std::pmr::memory_resource> memory_;  // first: it goes last
  String name_;
  std::pmr::deque<Value> storage_;  // never moves a value; a deleted one stays until the tree goes
  std::pmr::vector<Value*> order_;
  std::pmr::vector<Value*> slots_;  // open addressing by the name's hash; a power of two long, or empty
  std::map<String, std::unique_ptr<Key>, NameLess> subkeys_;
};

// Splits a key path at "\" (a leading and a trailing "\" are dropped); false for an empty segment, a segment
// over the length limit or a path too deep.
bool SplitKeyPath(StringView path, std::vector<String>& segments);

// ---- The file form ----------------------------------------------------------------------------------------

// Reads a file's content into root (which should be empty). skippedLines counts the lines that did not read.
ReadResult ParseStore(std::string_view bytes, Key& root, size_t* skippedLines = nullptr);
std::string SerializeStore(const Key& root);

// ---- Files, locks and the cache of each root --------------------------------------------------------------

// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config; empty when no home folder is known.
std::string ConfigHome();
// The folder of the store files: "velmora/registry" in ConfigHome().
std::string StoreFolder();
// The file of a root: HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE each have one; the other roots have no store
// (empty).
std::string StoreFile(uint32_t root);

// Makes the folder and its missing parents with the given permissions; 0 or an errno value.
int MakeFolders(const std::string& folder, uint32_t perms);
// Replaces the file's content as a crash leaves it whole: a new file beside it (made exclusively, named
// "<name>.tmp-<process>-<counter>"), written, flushed to disk and renamed over it, then the folder synced.
// 0 or an errno value; on failure the old file is untouched and the new one removed.
int ReplaceFile(const std::string& path, std::string_view bytes, uint32_t perms);
// Removes what ReplaceFile calls that a process killed part-way left behind for a file of the folder (the
// names that begin with one of the prefixes and go on with ".tmp-"). Only under the lock that every writer
// of those files holds.
void RemoveLeftoverTemporaries(const std::string& folder, const std::vector<std::string>& prefixes);
// Reads a whole regular file of at most maxSize bytes; 0, ENOENT, EFBIG or another errno value.
int ReadWholeFile(const std::string& path, uint64_t maxSize, std::string& bytes);

// The advisory lock of a root that every read-modify-write of its store (and of the autostart folder, for
// the current user) holds; waits until it has it.
class StoreLock {
 public:
  explicit StoreLock(uint32_t root);
  ~StoreLock();
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// The root's tree as its file holds it now: the one read before when the file is still the same file, else
// read afresh. An empty tree when there is no file or it does not read; null for a root without a store.
std::shared_ptr<const Key> LoadRoot(uint32_t root);

enum class UpdateResult { Unchanged, Written, Failed };

// Under the root's lock: reads the file, lets change alter the tree (it returns whether it did), and when it
// did writes the file. The tree as it is afterwards comes back in *after (also when unchanged). Failed when
// the root has no store, when the file does not read (change is not called then) or cannot be written.
UpdateResult UpdateRoot(uint32_t root, const std::function<bool(Key&)>& change,
                        std::shared_ptr<const Key>* after = nullptr);

}  // namespace os::reg
