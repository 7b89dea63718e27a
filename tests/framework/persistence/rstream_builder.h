// Builds record containers byte by byte, independently of the container's writer, for the container tests.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/persistence/rstream.h"
#include "platform/rtl/streams.h"

namespace zt::test {

// With the default count the range runs from offset to the end. offset must not exceed the size,
// since the subtraction is unsigned and would wrap.
inline uint32_t Crc32(const std::string& bytes, size_t offset = 0, size_t count = std::string::npos) {
  if (count == std::string::npos) count = bytes.size() - offset;
  return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data() + offset), count));
}

// zlib format, window bits 15, memory level 8, default strategy, as the container packs.
inline std::string Zlib(const std::string& plain, int level = Z_DEFAULT_COMPRESSION) {
  // Empty input stays empty instead of becoming a zlib stream of a few framing bytes, so its
  // stored size is 0.
  if (plain.empty()) return {};
  // compressBound is the worst case; compress2 then puts the real length into size and the string
  // is cut to it.
  uLongf size = compressBound(plain.size());
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(plain.data()),
            plain.size(), level);
  out.resize(size);
  return out;
}

// Least significant byte first: 0x1234 is appended as 34 12.
inline void Add16(std::string& s, uint16_t v) {
  for (int i = 0; i < 2; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
}
inline void Add32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
}
inline void Add64(std::string& s, uint64_t v) {
  for (int i = 0; i < 8; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
}
inline void Set32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}
inline void Set64(std::string& s, size_t at, uint64_t v) {
  for (int i = 0; i < 8; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}
// Reads from the highest byte down. The cast to uint8_t matters where char is signed, as 0xFF
// would otherwise extend to -1 and overwrite the upper bits.
inline uint32_t Get32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(s[at + i]);
  return v;
}
inline uint64_t Get64(const std::string& s, size_t at) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(s[at + i]);
  return v;
}
// Appends 51 bytes whatever the name: the length byte and a 50-byte field, zero-padded or cut. The
// length is passed separately, so a test can make it disagree with the name.
inline void AddName(std::string& s, const std::string& name, uint8_t lengthByte) {
  s.push_back(static_cast<char>(lengthByte));
  std::string field = name;
  field.resize(50, '\0');
  s += field;
}

struct RawEntry {
  int32_t id;
  std::string stored;  // the bytes as they lie in the file
  uint32_t crc;        // of the plain bytes
};

// An entry whose stored form follows the sign rule: zlib for negative ids, raw otherwise.
inline RawEntry Entry(int32_t id, const std::string& plain) {
  return RawEntry{id, id < 0 ? Zlib(plain) : plain, plain.empty() ? 0u : Crc32(plain)};
}

// Grows a container front to back: the constructor writes the file header, Slot appends a link
// with its record, and End returns a closed copy while the builder itself can go on.
class ContainerBuilder {
 public:
  ContainerBuilder(uint32_t kind, uint32_t appId, uint32_t appVersion, const std::string& name) {
    std::string header;
    // Six 32-bit values and the name field make 24 + 51 = 75 bytes. They are collected apart
    // because their CRC goes in front of them; the 24 zeros appended after them are not covered by
    // it.
    Add32(header, 1);
    Add32(header, kind);
    Add32(header, appId);
    Add32(header, appVersion);
    Add32(header, 0);
    Add32(header, 0);
    AddName(header, name, static_cast<uint8_t>(name.size()));
    bytes_ = "XXFQ";
    Add32(bytes_, Crc32(header));
    bytes_ += header;
    bytes_.append(24, '\0');
  }

  // A link to just past the record, then the record; returns the record's offset.
  size_t Slot(const std::string& record) {
    Add32Tag("XXNQ");
    std::string next;
    // The tag is already in bytes_, leaving 4 bytes of CRC and 8 of offset before the record.
    // Directly after the 107-byte file header, a 40-byte record gives 111 + 12 + 40 = 163.
    Add64(next, bytes_.size() + 12 + record.size());
    Add32(bytes_, Crc32(next));
    bytes_ += next;
    size_t at = bytes_.size();
    bytes_ += record;
    slotEnds_.push_back(bytes_.size());
    return at;
  }

  // The default nameLength 0xFF stands for the real length, so 255 itself cannot be requested as
  // length byte. The CRC in the body is of the plain data, while the size is that of the
  // compressed data.
  static std::string GroupRecord(uint32_t id, const std::string& name, const std::string& plainData,
                                 uint8_t removed = 0, uint8_t nameLength = 0xFF) {
    std::string body;
    std::string stored = Zlib(plainData);
    Add32(body, plainData.empty() ? 0u : Crc32(plainData));
    Add32(body, id);
    AddName(body, name, nameLength == 0xFF ? static_cast<uint8_t>(name.size()) : nameLength);
    body.push_back('\0');
    body.push_back(static_cast<char>(removed));
    body.append(16, '\0');
    Add64(body, stored.size());
    std::string rec = "XXGQ";
    Add32(rec, Crc32(body));
    return rec + body + stored;
  }

  static std::string HeaderRecord(uint32_t groupId, uint32_t kind, const std::vector<RawEntry>& entries,
                                  uint8_t removed = 0) {
    std::string table, items;
    for (const RawEntry& e : entries) {
      Add32(table, e.crc);
      Add32(table, static_cast<uint32_t>(e.id));
      Add64(table, e.stored.size());
      items += e.stored;
    }
    std::string body;
    // The body holds the table's CRC and is itself covered by another, so changing a table entry
    // means renewing both, this one first.
    Add32(body, table.empty() ? 0u : Crc32(table));
    Add32(body, groupId);
    Add32(body, kind);
    body.push_back('\0');
    body.push_back(static_cast<char>(removed));
    body.append(4, '\0');
    Add16(body, static_cast<uint16_t>(entries.size()));
    body.append(8, '\0');
    std::string rec = "XXHQ";
    Add32(rec, Crc32(body));
    return rec + body + table + items;
  }

  size_t Group(uint32_t id, const std::string& name, const std::string& plainData = {}, uint8_t removed = 0) {
    return Slot(GroupRecord(id, name, plainData, removed));
  }
  size_t Header(uint32_t groupId, uint32_t kind, const std::vector<RawEntry>& entries, uint8_t removed = 0) {
    return Slot(HeaderRecord(groupId, kind, entries, removed));
  }
  std::string End() {
    std::string out = bytes_;
    out += "XXEQ";
    out.append(12, '\0');
    return out;
  }
  const std::string& Bytes() const { return bytes_; }
  // Offsets where each slot ends (where the next link or the end record goes).
  const std::vector<size_t>& SlotEnds() const { return slotEnds_; }

 private:
  void Add32Tag(const char* tag) { bytes_.append(tag, 4); }
  std::string bytes_;
  std::vector<size_t> slotEnds_;
};

inline std::string StreamBytes(rtl::TMemoryStream& s) {
  return std::string(reinterpret_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
}

inline void LoadBytes(rtl::TMemoryStream& s, const std::string& bytes) {
  s.Clear();
  s.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  s.SetPosition(0);
}

// Recomputes the CRC of a group or item header record's body after a test changed it.
inline void FixBodyCrc(std::string& bytes, size_t record) {
  // The sizes follow from the record builders: 4 + 4 + 51 + 1 + 1 + 16 + 8 = 85 for a group, 4 + 4
  // + 4 + 1 + 1 + 4 + 2 + 8 = 28 for an item header. Tag and CRC take the 8 bytes before the body.
  size_t bodySize = bytes.compare(record, 4, "XXGQ") == 0 ? 85 : 28;
  Set32(bytes, record + 4, Crc32(bytes, record + 8, bodySize));
}

}  // namespace zt::test
