// The record container behind every data file: a 107-byte preamble followed by a chain of checksummed
// records. A container holds named groups; a group holds item headers; an item header lists a fixed number of
// entries whose bytes follow it, each a zlib stream when its id is negative and raw bytes otherwise.
//
// Layout (little-endian; every offset stored in the file is relative to the container's base offset, where
// the preamble begins in the underlying stream):
//   preamble  0 tag "XXFQ" | 4 CRC-32 of bytes 8..82 | 8 the 75-byte header | 83 24 zero bytes
//   chain     from 107: slots of a 16-byte link followed by one group or item header record, ended by a
//             16-byte end record
//   link      "XXNQ" | CRC-32 of the next offset | u64 offset of the next slot
//   end       "XXEQ" | 12 zero bytes
//   group     "XXGQ" | CRC-32 of the 85-byte body | body: data CRC, id, name (51), reserved, removed flag,
//             16 reserved, u64 stored size | group data as a zlib stream
//   header    "XXHQ" | CRC-32 of the 28-byte body | body: table CRC, group id, kind, reserved, removed flag,
//             4 reserved, u16 entry count n, 8 reserved | entry table (16 n) | the n items back to back
//   entry     CRC-32 of the plain bytes | i32 id | u64 stored size
// New records only go at the end: the end record is written first where the next record will go, then the
// record, then the old end record becomes a link. A container whose last write was cut short still yields
// every record that was completely linked.
//
// Routines return false on failure, store a code in the calling thread's error record (the first code of a
// sequence wins unless a routine says otherwise) and raise EXError when asked:
//   41 a tag, record or item checksum does not match, or the chain is inconsistent (a link that does not move
//      forward or points outside the stream, a record that does not fit its slot, a name longer than 50);
//   42 the preamble is not one of ours (version, size, name length) or a header check failed;
//   44 the container cannot be opened or read, a group, header or entry is missing, unpacking failed;
//   45 writing or copying failed;
//   46 reading the chain failed part-way (a short read);
//   47 the chain has no end record (the open still succeeds with every linked record).
// Outside files are not trusted: the reader never loops, checks every size against its slot and the stream
// before allocating, and caps decompression (DecompressionLimit).
#pragma once

#include "platform/rtl/enums.h"

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "framework/core/classes.h"
#include "framework/core/collections.h"
#include "framework/core/compress.h"
#include "platform/rtl/streams.h"

namespace vl {

// Longest name in the preamble and in group records, in bytes of the ANSI code page.
constexpr int kXRNameLength = 50;

// The 75 bytes of the preamble after its tag and checksum.
struct TXRStreamHeader {
  uint32_t Version = 1;
  uint32_t Kind = 0;   // what the file is (5000 skin package, 100 language file, 250 catalogue entry)
  uint32_t AppID = 0;  // the writing program
  uint32_t AppVersion = 0;
  uint32_t Reserved1 = 0;
  uint32_t Reserved2 = 0;
  rtl::RawByteString Name;  // ANSI bytes, at most kXRNameLength
  friend bool operator==(const TXRStreamHeader&, const TXRStreamHeader&) = default;
};

// Version 1 and the name in ANSI, cut to 50 characters.
TXRStreamHeader MakeXRStreamHeader(uint32_t kind, uint32_t appId, uint32_t appVersion, uint32_t reserved1,
                                   uint32_t reserved2, const String& name);
bool IsXRStreamHeaderEmpty(const TXRStreamHeader& header);

// Open modes: bits of a set.
RTL_ENUM(TXRStreamModeFlag, uint8_t, rsCreate, rsOpenOrCreate, rsRead, rsWrite)
RTL_SET(TXRStreamMode, TXRStreamModeFlag)

// One entry of an item header's table.
struct TXREntry {
  uint32_t Crc = 0;  // of the plain bytes
  int32_t Id = 0;    // negative: the item is a zlib stream
  uint64_t StoredSize = 0;
  friend bool operator==(const TXREntry&, const TXREntry&) = default;
};

// ---- Records ---------------------------------------------------------------------------------------------

class TXRObject : public TXObject {
  RTL_CLASS(TXRObject, TXObject)
 public:
  TXRObject() = default;
  // Offset of the record's tag, relative to the base; 0 for a group known only from its item headers.
  uint64_t Offset() const { return offset_; }
  void SetOffset(uint64_t value) { offset_ = value; }
  bool Valid() const { return valid_; }
  void SetValid(bool value) { valid_ = value; }

 private:
  uint64_t offset_ = 0;
  bool valid_ = false;
};

// The 28-byte body of an item header record.
struct TXRHeaderBody {
  uint32_t TableCrc = 0;
  uint32_t GroupId = 0;
  uint32_t Kind = 0;
  uint8_t Removed = 0;  // non-zero: the compact copy drops the header with its items
  uint16_t Count = 0;
};

class TXRHeaderObject : public TXRObject {
  RTL_CLASS(TXRHeaderObject, TXRObject)
 public:
  static constexpr uint64_t RecordSize = 36;
  static constexpr uint64_t EntrySize = 16;

  TXRHeaderBody Body;
  std::vector<TXREntry> Entries;  // Body.Count entries

  uint64_t TableSize() const { return EntrySize * Entries.size(); }
  // Sum of the stored sizes of the entries before index (of all of them for Entries.size()). Kept from the
  // first call on, for a table that is complete (read, or committed by the writer).
  uint64_t StoredSizeBefore(size_t index) const;
  // Offset of the first item, relative to the base.
  uint64_t ItemsOffset() const { return Offset() + RecordSize + TableSize(); }

  // The entry table in its stored form: TableSize() bytes.
  virtual void ReadTable(const uint8_t* table) = 0;
  virtual void WriteTable(uint8_t* table) const = 0;

 protected:
  TXRHeaderObject() = default;

 private:
  mutable std::vector<uint64_t> starts_;  // starts_[i]: the stored sizes of the entries before i
};

class TXQHeaderObject : public TXRHeaderObject {
  RTL_CLASS(TXQHeaderObject, TXRHeaderObject)
 public:
  TXQHeaderObject() = default;
  void ReadTable(const uint8_t* table) override;
  void WriteTable(uint8_t* table) const override;
};

using TXRHeaderList = TXObjectList<TXRHeaderObject>;

// The 85-byte body of a group record.
struct TXRGroupBody {
  uint32_t DataCrc = 0;  // of the plain group data
  uint32_t Id = 0;
  rtl::RawByteString Name;  // ANSI bytes, at most kXRNameLength
  uint8_t Removed = 0;      // non-zero: the compact copy drops the group with all its item headers
  uint64_t StoredSize = 0;
};

class TXRGroupObject : public TXRObject {
  RTL_CLASS(TXRGroupObject, TXRObject)
 public:
  static constexpr uint64_t RecordSize = 93;
  ~TXRGroupObject() override;

  TXRGroupBody Body;
  rtl::TMemoryStream& Data() { return *data_; }   // the plain group data
  TXRHeaderList& Headers() { return *headers_; }  // in file order
  const TXRHeaderList& Headers() const { return *headers_; }
  bool IsPlaceholder() const { return Offset() == 0; }

  // Unpacks the stored data that follows the record at base + Offset() into Data and checks its CRC.
  virtual bool ReadData(rtl::TStream& stream, uint64_t base) = 0;
  // Packs Data into dest at its position and sets Body.StoredSize; empty data writes nothing.
  virtual bool WriteData(rtl::TStream& dest, IXProgress* progress) = 0;

 protected:
  TXRGroupObject();

 private:
  rtl::Owned<rtl::TMemoryStream> data_;
  rtl::Owned<TXRHeaderList> headers_;
};

class TXQGroupObject : public TXRGroupObject {
  RTL_CLASS(TXQGroupObject, TXRGroupObject)
 public:
  TXQGroupObject() = default;
  bool ReadData(rtl::TStream& stream, uint64_t base) override;
  bool WriteData(rtl::TStream& dest, IXProgress* progress) override;
};

// The container's groups, owned, with a current group.
class TXRGroupList : public TXObjectList<TXRGroupObject> {
 public:
  TXRGroupList() : TXObjectList<TXRGroupObject>(true) {}
  TXRGroupObject* Current() const { return current_; }
  void SetCurrent(TXRGroupObject* group) { current_ = group; }
  // By byte-wise name (the current group first); groups known only from their item headers have no name.
  TXRGroupObject* Find(const rtl::RawByteString& name) const;
  TXRGroupObject* FindById(uint32_t id) const;
  // Makes the named group current; none when it does not exist.
  TXRGroupObject* Select(const rtl::RawByteString& name) { return current_ = Find(name); }
  uint32_t MaxId() const;
  void Clear() {
    current_ = nullptr;
    TXObjectList<TXRGroupObject>::Clear();
  }

 protected:
  // Keeps the id lookup, so reading a chain of many records stays linear.
  void Notify(rtl::TObject* obj, bool added) override;

 private:
  TXRGroupObject* current_ = nullptr;
  std::unordered_map<uint32_t, TXRGroupObject*> byId_;
};

// ---- Containers ------------------------------------------------------------------------------------------

class TXRStream;
// Asked after a valid preamble has been read; accept starts out true.
using TXCheckHeaderEvent = std::function<void(TXRStream* sender, bool& accept)>;

class TXRStream : public TXPersistent {
  RTL_CLASS(TXRStream, TXPersistent)
 public:
  static constexpr uint64_t PreambleSize = 107;
  static constexpr uint64_t HeaderSize = 75;
  static constexpr uint64_t LinkSize = 16;  // links and the end record
  static constexpr uint64_t ChainStart = PreambleSize;

  ~TXRStream() override;

  // The 16-bit signature ("XX") from which the five tags are built.
  uint32_t Signature() const { return signature_; }
  virtual void SetSignature(uint32_t signature) = 0;
  uint32_t FileTag() const { return fileTag_; }
  uint32_t LinkTag() const { return linkTag_; }
  uint32_t GroupTag() const { return groupTag_; }
  uint32_t HeaderTag() const { return headerTag_; }
  uint32_t EndTag() const { return endTag_; }

  const TXRStreamHeader& Header() const { return header_; }
  // Copies every field; the version becomes 1 and the name is cut to 50 bytes.
  void SetHeader(const TXRStreamHeader& header);

  uint64_t BaseOffset() const { return baseOffset_; }
  uint64_t EndOffset() const { return endOffset_; }  // where the next slot goes, relative to the base
  rtl::TStream* Stream() const { return stream_; }
  bool IsOpen() const { return open_; }
  bool AppendMode() const { return append_; }
  TXRStreamMode OpenMode() const { return mode_; }
  bool ReadFailed() const { return readFailed_; }
  bool EndFound() const { return endFound_; }
  bool CanRead() const { return open_ && (mode_ & rsRead); }
  bool CanWrite() const { return open_ && (mode_ & rsWrite); }

  const TXCheckHeaderEvent& OnCheckHeader() const { return onCheckHeader_; }
  void SetOnCheckHeader(TXCheckHeaderEvent handler) { onCheckHeader_ = std::move(handler); }
  // Level of the items with negative ids; group data always uses clDefault.
  TXCompressionLevel CompressionLevel() const { return compressionLevel_; }
  void SetCompressionLevel(TXCompressionLevel level) { compressionLevel_ = level; }

  TXRGroupList& Groups() { return groups_; }
  // The entry count of the item header last read by ReadItemData (0 after a failed read).
  uint16_t LastEntryCount() const { return lastEntryCount_; }
  TClass HeaderClass() const { return headerClass_; }
  TClass GroupClass() const { return groupClass_; }

  // ---- Open and close ----
  // Mode bit 1 writes a new preamble; bit 2 writes one when the stream holds nothing from the base on, and
  // reads the index otherwise; without either the index is read. The stream stays the caller's. When reading
  // the chain fails part-way, the records read before stay readable and the container is not writable.
  virtual bool OpenStream(TXRStreamMode mode, rtl::TStream* stream, bool raise = false,
                          IXProgress* progress = nullptr, uint64_t baseOffset = 0);
  // As OpenStream on a file that the container opens and owns.
  virtual bool OpenFile(TXRStreamMode mode, const String& fileName, bool raise = false,
                        IXProgress* progress = nullptr, uint64_t baseOffset = 0);
  // As the plain forms, for adding records after the existing chain. An existing container's whole chain is
  // read first, so new records go where its end record is and a new group never takes the id of a group that
  // is already there (a chain that cannot be read is not appended to).
  virtual bool OpenStreamForAppend(TXRStreamMode mode, rtl::TStream* stream, bool raise = false,
                                   IXProgress* progress = nullptr, uint64_t baseOffset = 0);
  virtual bool OpenFileForAppend(TXRStreamMode mode, const String& fileName, bool raise = false,
                                 IXProgress* progress = nullptr, uint64_t baseOffset = 0);
  void Close();
  // Frees the owned file, forgets the stream and the groups, clears the flags, version 1 and base 0; the
  // other header fields keep their values.
  void Reset() override;

  // ---- Header checks (these overwrite the error record: 42 on failure, cleared on success) ----
  bool CheckHeaderIDs(uint32_t kind, uint32_t appId, uint32_t appVersion, bool raise = false);
  bool CheckHeaderNumbers(uint32_t kind, uint32_t appId, uint32_t appVersion, uint32_t reserved1,
                          uint32_t reserved2, bool raise = false);
  bool CheckHeader(const TXRStreamHeader& header, bool raise = false);

  // ---- Groups ----
  TXRGroupObject* FindGroup(const String& name) const;
  TXRGroupObject* SelectGroup(const String& name);

  // ---- Writing (each needs CanWrite; failures store 45) ----
  // Writes a group with the next free id and data's whole content; an existing name writes nothing.
  bool AddGroup(const String& name, rtl::TStream& data, bool raise = false, IXProgress* progress = nullptr);
  bool AddGroupFromString(const String& name, const String& text, bool raise = false,
                          IXProgress* progress = nullptr);
  // Makes the group current and starts an item header of count entries. Until EndItems only its entries are
  // written: a group write fails.
  bool BeginItems(const String& groupName, uint32_t kind, bool raise = false, IXProgress* progress = nullptr,
                  uint16_t count = 1);
  // The next entry from the stream's whole content / the text in ANSI.
  bool WriteItemFromStream(int32_t id, rtl::TStream& stream, bool raise = false,
                           IXProgress* progress = nullptr);
  bool WriteItemFromString(int32_t id, const String& text, bool raise = false,
                           IXProgress* progress = nullptr);
  bool EndItems(bool raise = false, IXProgress* progress = nullptr);
  bool WriteSingleItem(const String& groupName, uint32_t kind, int32_t id, rtl::TStream& stream,
                       bool raise = false, IXProgress* progress = nullptr);

  // ---- Reading (each needs CanRead; failures store 44, a checksum mismatch of the item 41) ----
  // Entry entryIndex of item header headerIndex of the group into dest from its start.
  bool ReadItem(const String& groupName, int headerIndex, bool raise, IXProgress* progress,
                rtl::TStream& dest, int entryIndex = 0);
  // The same as ANSI text; text is emptied first.
  bool ReadItemToString(const String& groupName, int headerIndex, bool raise, IXProgress* progress,
                        String& text, int entryIndex = 0);
  // As ReadItem, only when the entry's id equals id up to its sign.
  bool ReadItemChecked(const String& groupName, int32_t id, bool raise, IXProgress* progress,
                       rtl::TStream& dest, int entryIndex = 0, int headerIndex = 0);
  // A copy of the container into dest from its start, without removed, damaged or placeholder groups and
  // removed or damaged item headers. 45; 44 when the container cannot be read.
  virtual bool CompactTo(rtl::TStream& dest, IXProgress* progress = nullptr, bool raise = false) = 0;

  // ---- Records ----
  virtual bool ReadIndex(IXProgress* progress) = 0;
  virtual bool WriteGroup(uint32_t id, const String& name, rtl::TStream& data, IXProgress* progress) = 0;
  virtual bool BeginItemHeader(uint32_t groupId, uint32_t kind, uint16_t count, IXProgress* progress) = 0;
  virtual bool WriteItemData(int32_t id, IXProgress* progress, int64_t size, const void* buffer) = 0;
  virtual bool WriteItemStream(int32_t id, IXProgress* progress, int64_t count, int64_t sourcePosition,
                               rtl::TStream& source) = 0;
  virtual bool CommitItemHeader(IXProgress* progress) = 0;
  // A raw entry into a buffer of bufferSize bytes (which must hold the stored size), checked by its CRC.
  virtual bool ReadItemBuffer(TXRHeaderObject* header, int entryIndex, IXProgress* progress, void* buffer,
                              int64_t bufferSize) = 0;
  virtual bool ReadItemData(TXRHeaderObject* header, int entryIndex, IXProgress* progress,
                            rtl::TStream& dest) = 0;

 protected:
  TXRStream();

  // Open on a stream without resetting first (the file forms have set up their own stream).
  bool OpenOn(TXRStreamMode mode, rtl::TStream* stream, IXProgress* progress, uint64_t baseOffset,
              bool append);
  bool OpenFileAs(TXRStreamMode mode, const String& fileName, bool raise, IXProgress* progress,
                  uint64_t baseOffset, bool append);

  // The preamble at the base offset.
  bool WriteHeader();
  // False without a code on a short read; 42 (version, name length) or 41 (tag, CRC, rejected) otherwise.
  bool ReadHeader();
  void WriteEndRecord();
  // Turns the end record into a link to newEnd and writes the end record there.
  void WriteLinkRecord(uint64_t newEnd);

  // Exact reads and writes at a position of the underlying stream (raise on a short transfer).
  void ReadAt(uint64_t position, void* buffer, uint64_t count);
  void WriteAt(uint64_t position, const void* buffer, uint64_t count);
  uint64_t StreamSize();

  TXRHeaderObject* NewHeaderObject() const;
  TXRGroupObject* NewGroupObject() const;

  void SetTags(uint32_t fileTag, uint32_t linkTag, uint32_t groupTag, uint32_t headerTag, uint32_t endTag);
  void SetSignatureValue(uint32_t signature) { signature_ = signature; }
  void SetRecordClasses(TClass headerClass, TClass groupClass);
  void SetEndOffset(uint64_t value) { endOffset_ = value; }
  void SetEndFound(bool value) { endFound_ = value; }
  void SetReadFailed(bool value) { readFailed_ = value; }
  void SetLastEntryCount(uint16_t value) { lastEntryCount_ = value; }

  // The item header between BeginItemHeader and CommitItemHeader, the index of its next entry and the
  // stored size of the entries written so far.
  rtl::Owned<TXRHeaderObject> pendingHeader_;
  uint16_t entryIndex_ = 0;
  uint64_t pendingItemsSize_ = 0;

 private:
  uint32_t signature_ = 0;
  uint32_t fileTag_ = 0, linkTag_ = 0, groupTag_ = 0, headerTag_ = 0, endTag_ = 0;
  TXRStreamHeader header_;
  uint64_t baseOffset_ = 0;
  uint64_t endOffset_ = 0;
  rtl::TStream* stream_ = nullptr;
  rtl::Owned<rtl::TStream> ownedStream_;
  bool open_ = false;
  bool append_ = false;
  TXRStreamMode mode_;
  bool readFailed_ = false;
  bool endFound_ = false;
  TXCheckHeaderEvent onCheckHeader_;
  TXCompressionLevel compressionLevel_ = clDefault;
  TXRGroupList groups_;
  uint16_t lastEntryCount_ = 0;
  TClass headerClass_ = nullptr;
  TClass groupClass_ = nullptr;
};

// The container every file of the system uses: tags from the signature "XX", the entry table of
// TXQHeaderObject and the group data packing of TXQGroupObject.
class TXQStream : public TXRStream {
  RTL_CLASS(TXQStream, TXRStream)
 public:
  static constexpr uint32_t DefaultSignature = 0x5858;  // "XX"
  // Record kinds, added to the signature: the second half of each tag.
  static constexpr uint32_t KindFile = 0x51460000;    // "FQ"
  static constexpr uint32_t KindLink = 0x514E0000;    // "NQ"
  static constexpr uint32_t KindGroup = 0x51470000;   // "GQ"
  static constexpr uint32_t KindHeader = 0x51480000;  // "HQ"
  static constexpr uint32_t KindEnd = 0x51450000;     // "EQ"

  TXQStream() = default;

  void SetSignature(uint32_t signature) override;
  bool CompactTo(rtl::TStream& dest, IXProgress* progress = nullptr, bool raise = false) override;

  bool ReadIndex(IXProgress* progress) override;
  bool WriteGroup(uint32_t id, const String& name, rtl::TStream& data, IXProgress* progress) override;
  bool BeginItemHeader(uint32_t groupId, uint32_t kind, uint16_t count, IXProgress* progress) override;
  bool WriteItemData(int32_t id, IXProgress* progress, int64_t size, const void* buffer) override;
  bool WriteItemStream(int32_t id, IXProgress* progress, int64_t count, int64_t sourcePosition,
                       rtl::TStream& source) override;
  bool CommitItemHeader(IXProgress* progress) override;
  bool ReadItemBuffer(TXRHeaderObject* header, int entryIndex, IXProgress* progress, void* buffer,
                      int64_t bufferSize) override;
  bool ReadItemData(TXRHeaderObject* header, int entryIndex, IXProgress* progress,
                    rtl::TStream& dest) override;

 protected:
  void Init() override;

 private:
  // Reads the group or item header record at pos, whose slot ends at next (both relative to the base); the
  // first `have` bytes of the record are already in `data` (at least its fixed part when the slot holds it).
  void ReadRecordAt(uint64_t pos, uint64_t next, const uint8_t* data, uint64_t have);
  void ReadGroupRecord(uint64_t pos, uint64_t next, const uint8_t* data);
  void ReadHeaderRecord(uint64_t pos, uint64_t next, const uint8_t* data, uint64_t have);
  // Writes the header record and its table at the header's offset.
  void WriteHeaderRecord(TXRHeaderObject& header);
  // The item's entry, or null (and no code) when the index is out of range.
  TXREntry* WritableEntry();
};

// Registers the classes of this unit with the class registry.
void RegisterRecordContainerClasses();

}  // namespace vl
