/*
 * Stores named groups and their items in one stream as a chain of records: a preamble with the
 * checksummed file header, then slots that each begin with a link to the next slot, closed by an
 * end record. TXRStream opens streams, checks the mode and offers the calls by group name, while
 * TXQStream knows the record layout and walks and extends the chain. Opening builds an index of
 * groups, item headers and entry tables, and items are later read through it. Items are written in
 * a fixed order: begin a header with its entry count, write the items, commit.
 */
#include "framework/persistence/rstream.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "framework/core/errors.h"
#include "platform/os/files.h"
#include "platform/rtl/filestreams.h"

namespace vl {

namespace {

// Numbers are stored byte by byte, lowest byte first, so the format depends neither on the
// machine's byte order nor on aligned addresses: Put32 of 0x01020304 writes 04 03 02 01. The Get
// functions reverse this.
void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}
uint64_t Get64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// Record checksums are over bytes in memory and cannot fail; the stream routines of the compression unit
// are used for payloads.
uint32_t Crc(const void* data, size_t size) {
  // Empty data has checksum 0 and its pointer is not used, so an item header without entries or a
  // null buffer of size 0 may be passed.
  return size == 0 ? 0 : static_cast<uint32_t>(crc32_z(0, static_cast<const Bytef*>(data), size));
}

// Cuts the converted name to the 50 bytes a name field can hold. FindGroup and SelectGroup convert
// through here as well, so an overlong name still finds the group stored under its cut form, and
// two names that agree in their first 50 bytes mean the same group.
rtl::RawByteString AnsiName(const String& name) {
  rtl::RawByteString s = rtl::StringToAnsi(name);
  if (s.size() > static_cast<size_t>(kXRNameLength)) s.resize(kXRNameLength);
  return s;
}

// A name field: a length byte and 50 bytes, zero beyond the length.
constexpr size_t kNameField = 1 + kXRNameLength;
void PutName(uint8_t* p, const rtl::RawByteString& name) {
  size_t n = std::min(name.size(), static_cast<size_t>(kXRNameLength));
  std::memset(p, 0, kNameField);
  p[0] = static_cast<uint8_t>(n);
  std::memcpy(p + 1, name.data(), n);
}
bool GetName(const uint8_t* p, rtl::RawByteString& name) {
  // PutName cannot write a length above 50, so such a byte marks a damaged field. It is refused
  // before anything is copied, and name keeps its old value.
  if (p[0] > kXRNameLength) return false;
  name.assign(reinterpret_cast<const char*>(p + 1), p[0]);
  return true;
}

// The compression unit's routines overwrite the error record and clear it on success; the container keeps
// the first code of a sequence, so a code stored before such a call is put back afterwards.
class KeepFirstCode {
 public:
  KeepFirstCode() : saved_(ErrorTable().GetErrorData()) {}
  ~KeepFirstCode() {
    // With no code saved, whatever the enclosed call has stored stays in force, so a failure
    // inside the scope still reaches the caller. The scope must therefore end before the caller
    // adds its own code.
    if (saved_.Code != 0) ErrorTable().SetError(saved_.Code, saved_.SubCode, saved_.Message, false);
  }
  KeepFirstCode(const KeepFirstCode&) = delete;
  KeepFirstCode& operator=(const KeepFirstCode&) = delete;

 private:
  TXErrorData saved_;
};

// Stores code unless one is stored and raises: ends the reading of a chain.
[[noreturn]] void Abort(int32_t code) {
  SetErrorIfClear(code, 0, {}, true);
  throw EXError(code);  // the error table has shut down and did not raise
}

// The 8 bytes taken off are the record's tag and checksum. The checksum covers just the body
// behind them, so the tag is not protected by it.
constexpr uint64_t kGroupBody = TXRGroupObject::RecordSize - 8;
constexpr uint64_t kHeaderBody = TXRHeaderObject::RecordSize - 8;
// Bytes read at once while walking the chain: a link, a record's fixed part and a table of up to 28 entries.
constexpr uint64_t kIndexWindow = 512;

void EncodeHeader(uint8_t* p, const TXRStreamHeader& h) {
  Put32(p, h.Version);
  Put32(p + 4, h.Kind);
  Put32(p + 8, h.AppID);
  Put32(p + 12, h.AppVersion);
  Put32(p + 16, h.Reserved1);
  Put32(p + 20, h.Reserved2);
  PutName(p + 24, h.Name);
}

// The fields leave gaps: the name field fills bytes 8 to 58, Removed sits at 60 and StoredSize at
// the unaligned offset 77. The whole body is zeroed first because the record checksum covers the
// gaps too, and equal groups should give equal bytes.
void EncodeGroupBody(uint8_t* p, const TXRGroupBody& b) {
  std::memset(p, 0, kGroupBody);
  Put32(p, b.DataCrc);
  Put32(p + 4, b.Id);
  PutName(p + 8, b.Name);
  p[60] = b.Removed;
  Put64(p + 77, b.StoredSize);
}

bool DecodeGroupBody(const uint8_t* p, TXRGroupBody& b) {
  b.DataCrc = Get32(p);
  b.Id = Get32(p + 4);
  // The name's length byte is the one field whose value is refused here. On failure DataCrc and Id
  // have been overwritten already, so the caller must drop b.
  if (!GetName(p + 8, b.Name)) return false;
  b.Removed = p[60];
  b.StoredSize = Get64(p + 77);
  return true;
}

void EncodeHeaderBody(uint8_t* p, const TXRHeaderBody& b) {
  std::memset(p, 0, kHeaderBody);
  Put32(p, b.TableCrc);
  Put32(p + 4, b.GroupId);
  Put32(p + 8, b.Kind);
  p[13] = b.Removed;
  Put16(p + 18, b.Count);
}

void DecodeHeaderBody(const uint8_t* p, TXRHeaderBody& b) {
  b.TableCrc = Get32(p);
  b.GroupId = Get32(p + 4);
  b.Kind = Get32(p + 8);
  b.Removed = p[13];
  b.Count = Get16(p + 18);
}

}  // namespace

RTL_DEFINE_CLASS(TXRObject) {}
RTL_DEFINE_CLASS(TXRHeaderObject) {}
RTL_DEFINE_CLASS(TXQHeaderObject) {}
RTL_DEFINE_CLASS(TXRGroupObject) {}
RTL_DEFINE_CLASS(TXQGroupObject) {}
RTL_DEFINE_CLASS(TXRStream) {}
RTL_DEFINE_CLASS(TXQStream) {}

// ---- Headers ---------------------------------------------------------------------------------------------

TXRStreamHeader MakeXRStreamHeader(uint32_t kind, uint32_t appId, uint32_t appVersion, uint32_t reserved1,
                                   uint32_t reserved2, const String& name) {
  TXRStreamHeader h;
  h.Kind = kind;
  h.AppID = appId;
  h.AppVersion = appVersion;
  h.Reserved1 = reserved1;
  h.Reserved2 = reserved2;
  h.Name = AnsiName(name);
  return h;
}

// Version is left out of the test because SetHeader and Reset put it to 1 even when nothing else
// is set.
bool IsXRStreamHeaderEmpty(const TXRStreamHeader& h) {
  return h.Kind == 0 && h.AppID == 0 && h.AppVersion == 0 && h.Reserved1 == 0 && h.Reserved2 == 0 &&
         h.Name.empty();
}

// ---- Record objects --------------------------------------------------------------------------------------

uint64_t TXRHeaderObject::StoredSizeBefore(size_t index) const {
  // The running sums are built on first use and rebuilt only when the number of entries changes,
  // so call this once the stored sizes are final. Sizes 10, 0 and 25 give starts of 0, 10, 10 and
  // 35; index 2 yields 10 and index 3, one past the last entry, yields the total of 35.
  if (starts_.size() != Entries.size() + 1) {
    starts_.assign(Entries.size() + 1, 0);
    for (size_t i = 0; i < Entries.size(); ++i) starts_[i + 1] = starts_[i] + Entries[i].StoredSize;
  }
  return starts_[std::min(index, Entries.size())];
}

// Entries must already have its final length, since it decides how many table rows are read. The
// caller has to make sure that table holds that many rows.
void TXQHeaderObject::ReadTable(const uint8_t* table) {
  for (size_t i = 0; i < Entries.size(); ++i) {
    const uint8_t* p = table + i * EntrySize;
    Entries[i].Crc = Get32(p);
    Entries[i].Id = static_cast<int32_t>(Get32(p + 4));
    Entries[i].StoredSize = Get64(p + 8);
  }
}

void TXQHeaderObject::WriteTable(uint8_t* table) const {
  for (size_t i = 0; i < Entries.size(); ++i) {
    uint8_t* p = table + i * EntrySize;
    Put32(p, Entries[i].Crc);
    // The id travels as its 32-bit pattern, so the sign survives the round trip: -5 is stored as
    // 0xFFFFFFFB and ReadTable turns it back into -5.
    Put32(p + 4, static_cast<uint32_t>(Entries[i].Id));
    Put64(p + 8, Entries[i].StoredSize);
  }
}

TXRGroupObject::TXRGroupObject()
    : data_(rtl::MakeOwned<rtl::TMemoryStream>()), headers_(rtl::MakeOwned<TXRHeaderList>(true)) {}

TXRGroupObject::~TXRGroupObject() = default;

// Unpacks the group's payload, which lies directly behind its fixed record part, into Data.
// StoredSize is the packed length, whereas DataCrc is taken over the unpacked bytes, so the
// checksum can be compared only after unpacking.
bool TXQGroupObject::ReadData(rtl::TStream& stream, uint64_t base) {
  Data().Clear();
  bool ok;
  {
    KeepFirstCode keep;
    ok = ReadStreamPacked(stream, Data(), true, false, nullptr, static_cast<int64_t>(Body.StoredSize),
                          static_cast<int64_t>(base + Offset() + RecordSize));
  }
  return ok && Crc(Data().Memory(), static_cast<size_t>(Data().Size())) == Body.DataCrc;
}

// Packs Data from its first byte, wherever its position stands, and notes the packed length in
// Body. It has to run before the body is encoded, because StoredSize is part of the checksummed
// body.
bool TXQGroupObject::WriteData(rtl::TStream& dest, IXProgress* progress) {
  int64_t start = 0, stored = 0;
  bool ok;
  {
    KeepFirstCode keep;
    ok = WriteStreamRangePacked(dest, start, stored, false, progress, clDefault, Data().Size(), 0, Data());
  }
  Body.StoredSize = ok ? static_cast<uint64_t>(stored) : 0;
  return ok;
}

TXRGroupObject* TXRGroupList::Find(const rtl::RawByteString& name) const {
  // The current group is tried first to spare the search when several calls in a row use one
  // group. Placeholders are passed over, as their name has not been read. Names are compared byte
  // for byte, so case matters.
  if (current_ && !current_->IsPlaceholder() && current_->Body.Name == name) return current_;
  for (int i = 0; i < Count(); ++i) {
    TXRGroupObject* g = GetItem(i);
    if (!g->IsPlaceholder() && g->Body.Name == name) return g;
  }
  return nullptr;
}

// Unlike Find, this returns placeholders too; ReadGroupRecord relies on that to fill them in.
TXRGroupObject* TXRGroupList::FindById(uint32_t id) const {
  auto it = byId_.find(id);
  return it == byId_.end() ? nullptr : it->second;
}

void TXRGroupList::Notify(rtl::TObject* obj, bool added) {
  auto* group = static_cast<TXRGroupObject*>(obj);
  if (added) {
    // The id must be set before a group is added and must not change while it is in the list, or
    // the index misses it. A second group with the same id does not replace the first in the
    // index.
    byId_.emplace(group->Body.Id, group);
  } else {
    auto it = byId_.find(group->Body.Id);
    // With two groups of one id, removing the one that is not indexed must leave the other's index
    // entry alone.
    if (it != byId_.end() && it->second == group) byId_.erase(it);
    if (current_ == group) current_ = nullptr;
  }
}

// Placeholders count as well, so an id that is known only from item headers is not given to a new
// group, which would otherwise take over those headers. An empty list gives 0, which makes the
// first group's id 1.
uint32_t TXRGroupList::MaxId() const {
  uint32_t id = 0;
  for (int i = 0; i < Count(); ++i) id = std::max(id, GetItem(i)->Body.Id);
  return id;
}

// ---- TXRStream -------------------------------------------------------------------------------------------

TXRStream::TXRStream() = default;

TXRStream::~TXRStream() {
  // An item header that is still pending is dropped without being committed: closing down writes
  // nothing to the stream.
  pendingHeader_.reset();
  groups_.Clear();
  ownedStream_.reset();
}

void TXRStream::SetTags(uint32_t fileTag, uint32_t linkTag, uint32_t groupTag, uint32_t headerTag,
                        uint32_t endTag) {
  fileTag_ = fileTag;
  linkTag_ = linkTag;
  groupTag_ = groupTag;
  headerTag_ = headerTag;
  endTag_ = endTag;
}

void TXRStream::SetRecordClasses(TClass headerClass, TClass groupClass) {
  headerClass_ = headerClass;
  groupClass_ = groupClass;
}

TXRHeaderObject* TXRStream::NewHeaderObject() const {
  rtl::TObject* obj = CreateObjectOfClass(headerClass_);
  // An object of the wrong class is freed before the exception, so it does not leak. On success
  // the caller owns the new object.
  if (auto* h = dynamic_cast<TXRHeaderObject*>(obj)) return h;
  rtl::Free(obj);
  throw rtl::EInvalidOperation(u"No item header class");
}

TXRGroupObject* TXRStream::NewGroupObject() const {
  rtl::TObject* obj = CreateObjectOfClass(groupClass_);
  if (auto* g = dynamic_cast<TXRGroupObject*>(obj)) return g;
  rtl::Free(obj);
  throw rtl::EInvalidOperation(u"No group class");
}

void TXRStream::SetHeader(const TXRStreamHeader& header) {
  header_ = header;
  // Version 1 is the one ReadHeader accepts, so a caller's value is overridden. This changes the
  // header in memory; WriteHeader has to run before the stream shows it.
  header_.Version = 1;
  if (header_.Name.size() > static_cast<size_t>(kXRNameLength)) header_.Name.resize(kXRNameLength);
}

// Drops the index and the connection to the stream but leaves the header fields other than
// Version, the tags and the record classes as they are. A header given to SetHeader before opening
// therefore survives the Reset at the start of each open call and is written into a new container.
void TXRStream::Reset() {
  TXPersistent::Reset();
  pendingHeader_.reset();
  entryIndex_ = 0;
  // Only a stream opened here by file name is freed. One handed in by the caller is just forgotten
  // and stays the caller's to free.
  ownedStream_.reset();
  stream_ = nullptr;
  groups_.Clear();
  header_.Version = 1;
  baseOffset_ = 0;
  endOffset_ = 0;
  open_ = false;
  append_ = false;
  mode_ = {};
  readFailed_ = false;
  endFound_ = false;
  lastEntryCount_ = 0;
}

void TXRStream::Close() { Reset(); }

uint64_t TXRStream::StreamSize() { return static_cast<uint64_t>(std::max<int64_t>(stream_->Size(), 0)); }

void TXRStream::ReadAt(uint64_t position, void* buffer, uint64_t count) {
  // A larger position would turn negative in the cast to int64_t and seek to the wrong place.
  if (position > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
    throw rtl::EReadError(u"Stream read error");
  stream_->Seek(static_cast<int64_t>(position), rtl::TSeekOrigin::soBeginning);
  stream_->ReadBuffer(buffer, static_cast<int64_t>(count));
}

void TXRStream::WriteAt(uint64_t position, const void* buffer, uint64_t count) {
  stream_->Seek(static_cast<int64_t>(position), rtl::TSeekOrigin::soBeginning);
  stream_->WriteBuffer(buffer, static_cast<int64_t>(count));
}

bool TXRStream::WriteHeader() {
  uint8_t buf[PreambleSize] = {};
  Put32(buf, fileTag_);
  EncodeHeader(buf + 8, header_);
  // The checksum sits ahead of the bytes it covers, so it is filled in after the header is
  // encoded.
  Put32(buf + 4, Crc(buf + 8, HeaderSize));
  WriteAt(baseOffset_, buf, PreambleSize);
  // In a container without groups the chain begins right behind the preamble. Once groups are
  // loaded, or in append mode, the known end is kept, since moving it back would make the next
  // record overwrite the chain.
  if (groups_.Count() == 0 && !append_) endOffset_ = static_cast<uint64_t>(stream_->Position()) - baseOffset_;
  return true;
}

bool TXRStream::ReadHeader() {
  uint8_t buf[8 + HeaderSize];
  try {
    ReadAt(baseOffset_, buf, sizeof buf);
  } catch (...) {
    return false;  // too short to be a container: the caller reports it
  }
  const uint8_t* h = buf + 8;
  // The version is checked before tag and checksum, so a header with another version number is
  // reported as errHeader, not as errChecksum.
  if (Get32(h) != 1) {
    Close();
    SetErrorIfClear(errHeader);
    return false;
  }
  if (Get32(buf) != fileTag_ || Crc(h, HeaderSize) != Get32(buf + 4)) {
    Close();
    SetErrorIfClear(errChecksum);
    return false;
  }
  TXRStreamHeader read;
  read.Version = 1;
  read.Kind = Get32(h + 4);
  read.AppID = Get32(h + 8);
  read.AppVersion = Get32(h + 12);
  read.Reserved1 = Get32(h + 16);
  read.Reserved2 = Get32(h + 20);
  if (!GetName(h + 24, read.Name)) {
    Close();
    SetErrorIfClear(errHeader);
    return false;
  }
  // The fields are gathered in a local first, so a header with a bad name field does not leave
  // header_ half changed. From here on the handler below can look at the new header through the
  // stream.
  header_ = read;
  if (onCheckHeader_) {
    bool accept = true;
    onCheckHeader_(this, accept);
    if (!accept) {
      // A refusal by the handler closes the stream and is reported with the same code as a bad
      // checksum.
      Close();
      SetErrorIfClear(errChecksum);
      return false;
    }
  }
  return true;
}

// The end record has the size of a link, so WriteLinkRecord can later replace it in place. Its
// bytes after the tag stay zero; ReadIndex stops on the tag alone.
void TXRStream::WriteEndRecord() {
  uint8_t buf[LinkSize] = {};
  Put32(buf, endTag_);
  WriteAt(baseOffset_ + endOffset_, buf, LinkSize);
}

// Hooks the record written behind the current end record into the chain. With the end at 100 and
// newEnd 300, the end record at 100 becomes a link to 300 and a new end record goes to 300. The
// record itself must be complete before this call, because the link is what makes readers see it.
void TXRStream::WriteLinkRecord(uint64_t newEnd) {
  uint8_t buf[LinkSize];
  Put32(buf, linkTag_);
  Put64(buf + 8, newEnd);
  Put32(buf + 4, Crc(buf + 8, 8));
  WriteAt(baseOffset_ + endOffset_, buf, LinkSize);
  endOffset_ = newEnd;
  WriteEndRecord();
}

bool TXRStream::OpenOn(TXRStreamMode mode, rtl::TStream* stream, IXProgress* progress, uint64_t baseOffset,
                       bool append) {
  if (!stream) return false;
  stream_ = stream;
  open_ = true;
  mode_ = mode;
  baseOffset_ = baseOffset;
  bool ok = false;
  try {
    // A stream that ends exactly at the base offset holds no container yet, so rsOpenOrCreate
    // writes a header instead of trying to read one.
    bool empty = stream_->Size() == static_cast<int64_t>(baseOffset);
    if ((mode & rsCreate) || ((mode & rsOpenOrCreate) && empty)) {
      ok = WriteHeader();
    } else {
      // append_ is set only when an existing container is read; a newly created one needs its end
      // offset set by WriteHeader, which append mode would prevent.
      append_ = append;
      ok = ReadIndex(progress);
    }
  } catch (...) {
    ok = false;
  }
  if (!ok) {
    // The records read before the failure stay readable, but where the chain ends is not known: nothing may
    // be written.
    mode_.Exclude(rsWrite);
    append_ = false;
  }
  return ok;
}

bool TXRStream::OpenStream(TXRStreamMode mode, rtl::TStream* stream, bool raise, IXProgress* progress,
                           uint64_t baseOffset) {
  Reset();
  // OpenOn has swallowed any exception by now and reports just failure, so raising is decided
  // here. The stream is not closed at this point, which keeps the records indexed before a broken
  // link available.
  if (!OpenOn(mode, stream, progress, baseOffset, false)) return Failed(rmFirstWins, errRead, raise);
  return true;
}

bool TXRStream::OpenStreamForAppend(TXRStreamMode mode, rtl::TStream* stream, bool raise,
                                    IXProgress* progress, uint64_t baseOffset) {
  Reset();
  if (!OpenOn(mode, stream, progress, baseOffset, true)) return Failed(rmFirstWins, errRead, raise);
  return true;
}

bool TXRStream::OpenFileAs(TXRStreamMode mode, const String& fileName, bool raise, IXProgress* progress,
                           uint64_t baseOffset, bool append) {
  Reset();
  // Raising is switched off inside so that a failed open can be closed first; the code is raised
  // afterwards if the caller asked for it. Unlike OpenStream, a failed open by file name keeps no
  // partly read index, since Close clears it.
  const bool ok = Guarded(rmFirstWins, errRead, false, [&] {
    bool exists = os::FileExists(fileName);
    uint16_t access;
    // Creating at base offset 0 starts the file anew. At a higher offset an existing file is
    // opened for reading and writing instead, because the bytes ahead of the container belong to
    // something else and must survive. The modes that may write lock the file exclusively, while
    // plain reading still lets others read.
    if (mode & rsCreate)
      access = (baseOffset == 0 || !exists) ? rtl::fmCreate | rtl::fmShareExclusive
                                            : rtl::fmOpenReadWrite | rtl::fmShareExclusive;
    else if (mode & rsOpenOrCreate)
      access = exists ? rtl::fmOpenReadWrite | rtl::fmShareExclusive : rtl::fmCreate | rtl::fmShareExclusive;
    else if (mode & rsWrite)
      access = rtl::fmOpenReadWrite | rtl::fmShareExclusive;
    else
      access = rtl::fmOpenRead | rtl::fmShareDenyWrite;
    ownedStream_.reset(rtl::New<rtl::TFileStream>(fileName, access));
    return OpenOn(mode, ownedStream_.get(), progress, baseOffset, append);
  });
  if (!ok) {
    Close();
    return Failed(rmFirstWins, errRead, raise);
  }
  return true;
}

bool TXRStream::OpenFile(TXRStreamMode mode, const String& fileName, bool raise, IXProgress* progress,
                         uint64_t baseOffset) {
  return OpenFileAs(mode, fileName, raise, progress, baseOffset, false);
}

bool TXRStream::OpenFileForAppend(TXRStreamMode mode, const String& fileName, bool raise,
                                  IXProgress* progress, uint64_t baseOffset) {
  return OpenFileAs(mode, fileName, raise, progress, baseOffset, true);
}

bool TXRStream::CheckHeaderIDs(uint32_t kind, uint32_t appId, uint32_t appVersion, bool raise) {
  bool ok = open_ && header_.Kind == kind && header_.AppID == appId && header_.AppVersion == appVersion;
  SetErrorOrClear(ok, errHeader, 0, {}, raise);
  return ok;
}

bool TXRStream::CheckHeaderNumbers(uint32_t kind, uint32_t appId, uint32_t appVersion, uint32_t reserved1,
                                   uint32_t reserved2, bool raise) {
  bool ok = open_ && header_.Kind == kind && header_.AppID == appId && header_.AppVersion == appVersion &&
            header_.Reserved1 == reserved1 && header_.Reserved2 == reserved2;
  SetErrorOrClear(ok, errHeader, 0, {}, raise);
  return ok;
}

bool TXRStream::CheckHeader(const TXRStreamHeader& header, bool raise) {
  bool ok = open_ && header_.Kind == header.Kind && header_.AppID == header.AppID &&
            header_.AppVersion == header.AppVersion && header_.Reserved1 == header.Reserved1 &&
            header_.Reserved2 == header.Reserved2 && header_.Name == header.Name;
  SetErrorOrClear(ok, errHeader, 0, {}, raise);
  return ok;
}

TXRGroupObject* TXRStream::FindGroup(const String& name) const { return groups_.Find(AnsiName(name)); }

TXRGroupObject* TXRStream::SelectGroup(const String& name) { return groups_.Select(AnsiName(name)); }

bool TXRStream::AddGroup(const String& name, rtl::TStream& data, bool raise, IXProgress* progress) {
  if (!CanWrite()) return Failed(rmFirstWins, errWrite, raise);
  // A group that exists already counts as success: nothing is written and data is ignored, even if
  // its content differs.
  if (FindGroup(name)) return true;
  uint32_t id = groups_.MaxId();
  // The next id would wrap round to 0, so the group is refused. Otherwise it gets the highest id
  // plus one: with ids 1, 2 and 7 in the list the new group becomes 8.
  if (id == std::numeric_limits<uint32_t>::max()) return Failed(rmFirstWins, errWrite, raise);
  if (!WriteGroup(id + 1, name, data, progress)) return Failed(rmFirstWins, errWrite, raise);
  return true;
}

bool TXRStream::AddGroupFromString(const String& name, const String& text, bool raise, IXProgress* progress) {
  rtl::TStringStream data(rtl::StringToAnsi(text));
  return AddGroup(name, data, raise, progress);
}

bool TXRStream::BeginItems(const String& groupName, uint32_t kind, bool raise, IXProgress* progress,
                           uint16_t count) {
  if (!CanWrite()) return Failed(rmFirstWins, errWrite, raise);
  // The group must exist before items can be written to it, so AddGroup comes first. Count fixes
  // the size of the entry table and with it the highest number of items this header can take.
  TXRGroupObject* group = SelectGroup(groupName);
  if (!group || !BeginItemHeader(group->Body.Id, kind, count, progress))
    return Failed(rmFirstWins, errWrite, raise);
  return true;
}

bool TXRStream::WriteItemFromStream(int32_t id, rtl::TStream& stream, bool raise, IXProgress* progress) {
  if (!CanWrite()) return Failed(rmFirstWins, errWrite, raise);
  // The whole stream is written from position 0, wherever it stands now. Asking for its size may
  // raise as well, hence the guard around the call.
  return Guarded(rmFirstWins, errWrite, raise,
                 [&] { return WriteItemStream(id, progress, stream.Size(), 0, stream); });
}

bool TXRStream::WriteItemFromString(int32_t id, const String& text, bool raise, IXProgress* progress) {
  if (!CanWrite()) return Failed(rmFirstWins, errWrite, raise);
  rtl::RawByteString bytes = rtl::StringToAnsi(text);
  if (!WriteItemData(id, progress, static_cast<int64_t>(bytes.size()), bytes.data()))
    return Failed(rmFirstWins, errWrite, raise);
  return true;
}

bool TXRStream::EndItems(bool raise, IXProgress* progress) {
  if (!CanWrite() || !CommitItemHeader(progress)) return Failed(rmFirstWins, errWrite, raise);
  return true;
}

bool TXRStream::WriteSingleItem(const String& groupName, uint32_t kind, int32_t id, rtl::TStream& stream,
                                bool raise, IXProgress* progress) {
  bool ok;
  {
    // The three steps take 10, 80 and 10 percent of the progress, and each block ends its section
    // before the next one starts. If a step fails, the chain is unchanged, since only EndItems
    // links the new header in.
    TXProgressSection s(progress, 10);
    ok = BeginItems(groupName, kind, raise, s.Get(), 1);
  }
  if (ok) {
    TXProgressSection s(progress, 80);
    ok = WriteItemFromStream(id, stream, raise, s.Get());
  }
  if (ok) {
    TXProgressSection s(progress, 10);
    ok = EndItems(raise, s.Get());
  }
  return ok;
}

bool TXRStream::ReadItem(const String& groupName, int headerIndex, bool raise, IXProgress* progress,
                         rtl::TStream& dest, int entryIndex) {
  if (!CanRead()) return Failed(rmFirstWins, errRead, raise);
  TXRGroupObject* group = SelectGroup(groupName);
  if (!group || headerIndex < 0 || headerIndex >= group->Headers().Count())
    return Failed(rmFirstWins, errRead, raise);
  if (!ReadItemData(group->Headers()[headerIndex], entryIndex, progress, dest))
    return Failed(rmFirstWins, errRead, raise);
  return true;
}

bool TXRStream::ReadItemToString(const String& groupName, int headerIndex, bool raise, IXProgress* progress,
                                 String& text, int entryIndex) {
  // Cleared first, so the caller gets an empty text when reading fails.
  text.clear();
  rtl::TMemoryStream bytes;
  if (!ReadItem(groupName, headerIndex, raise, progress, bytes, entryIndex)) return false;
  text = rtl::AnsiToString(
      std::string_view(reinterpret_cast<const char*>(bytes.Memory()), static_cast<size_t>(bytes.Size())));
  return true;
}

bool TXRStream::ReadItemChecked(const String& groupName, int32_t id, bool raise, IXProgress* progress,
                                rtl::TStream& dest, int entryIndex, int headerIndex) {
  if (!CanRead()) return Failed(rmFirstWins, errRead, raise);
  TXRGroupObject* group = SelectGroup(groupName);
  if (!group || headerIndex < 0 || headerIndex >= group->Headers().Count())
    return Failed(rmFirstWins, errRead, raise);
  TXRHeaderObject* header = group->Headers()[headerIndex];
  if (entryIndex < 0 || static_cast<size_t>(entryIndex) >= header->Entries.size())
    return Failed(rmFirstWins, errRead, raise);
  // The sign of a stored id says only that the item is packed, so ids are compared without it:
  // asking for 5 or -5 both match an entry stored as -5. The 64-bit result keeps the lowest
  // int32_t value from overflowing when negated.
  auto magnitude = [](int32_t v) { return v < 0 ? -static_cast<int64_t>(v) : static_cast<int64_t>(v); };
  if (magnitude(header->Entries[static_cast<size_t>(entryIndex)].Id) != magnitude(id))
    return Failed(rmFirstWins, errRead, raise);
  if (!ReadItemData(header, entryIndex, progress, dest)) return Failed(rmFirstWins, errRead, raise);
  return true;
}

// ---- TXQStream -------------------------------------------------------------------------------------------

void TXQStream::Init() {
  TXRStream::Init();
  // The record classes and tags must be in place before a container is opened, because reading and
  // writing create records and compare tags through them.
  SetRecordClasses(&TXQHeaderObject::StaticClass(), &TXQGroupObject::StaticClass());
  SetSignature(DefaultSignature);
}

void TXQStream::SetSignature(uint32_t signature) {
  // Only the low 16 bits of the signature count: 0x12345678 and 0x5678 give the same five tags.
  // Changing it on an open container would make the tags already in the stream unrecognizable.
  uint32_t s = signature & 0xFFFF;
  SetSignatureValue(s);
  SetTags(s + KindFile, s + KindLink, s + KindGroup, s + KindHeader, s + KindEnd);
}

// Walks the chain from slot to slot and rebuilds groups and headers from it. A missing end record
// still counts as success, with errContainerNoEnd stored as a hint, whereas a broken link or
// record ends the walk and returns false with what was read so far left in the index.
bool TXQStream::ReadIndex(IXProgress* progress) {
  SetEndFound(false);
  SetReadFailed(false);
  Groups().Clear();
  if (!ReadHeader()) {
    SetErrorIfClear(errHeader);
    return false;
  }
  uint64_t base = BaseOffset();
  uint64_t slot = ChainStart;
  const bool whole = Guarded(rmFirstWins, errContainerPartial, false, [&] {
    uint64_t size = StreamSize();
    // Slots and links count from the base offset, so the limit must as well. The comparison keeps
    // the unsigned subtraction from wrapping when the stream is shorter than the base.
    uint64_t limit = size > base ? size - base : 0;  // the stream's end, relative to the base
    // One read per slot brings its link, the record's fixed part and, mostly, its entry table.
    std::vector<uint8_t> window(kIndexWindow);
    while (slot < limit) {
      uint64_t have = std::min<uint64_t>(kIndexWindow, limit - slot);
      ReadAt(base + slot, window.data(), std::max<uint64_t>(have, LinkSize));  // a partial link raises
      const uint8_t* link = window.data();
      uint32_t tag = Get32(link);
      if (tag == EndTag()) {
        SetEndFound(true);
        break;
      }
      if (tag != LinkTag()) Abort(errChecksum);
      uint64_t next = Get64(link + 8);
      // A link to 0 leads nowhere and ends the chain like the stream's end does, without EndFound
      // being set. This is tested before the checksum, so such a link needs no valid one.
      if (next == 0) break;
      if (Crc(link + 8, 8) != Get32(link + 4)) Abort(errChecksum);
      // Every link must lead forward past its own record and stay inside the stream, so reading ends.
      if (next <= slot + LinkSize || next > limit) Abort(errChecksum);
      // The record may use only the window bytes that lie in its own slot. With slot 200, next 450
      // and a full window of 512 bytes, the view stops 250 bytes after the slot's start, since
      // what follows belongs to the next slot.
      ReadRecordAt(slot + LinkSize, next, link + LinkSize, std::min(have, next - slot) - LinkSize);
      slot = next;
      if (progress) progress->SetPercent(static_cast<int>(slot * 100 / limit));
    }
    return true;
  });
  if (!whole) {
    SetReadFailed(true);
    return false;
  }
  // Slot now stands at the end record, or where one would belong, and the next record written
  // replaces what is there with its link.
  SetEndOffset(slot);
  if (!EndFound()) SetErrorIfClear(errContainerNoEnd);
  return true;
}

void TXQStream::ReadRecordAt(uint64_t pos, uint64_t next, const uint8_t* data, uint64_t have) {
  if (have < 8) return;  // too small for any record: skipped like an unknown kind
  // Records with any other tag are skipped without an error, so the walk goes on at the next slot.
  uint32_t tag = Get32(data);
  if (tag == GroupTag())
    ReadGroupRecord(pos, next, data);
  else if (tag == HeaderTag())
    ReadHeaderRecord(pos, next, data, have);
}

void TXQStream::ReadGroupRecord(uint64_t pos, uint64_t next, const uint8_t* data) {
  uint64_t room = next - pos;
  if (room < TXRGroupObject::RecordSize) Abort(errChecksum);
  const uint8_t* body = data + 8;  // the window holds the whole fixed part when the slot does
  TXRGroupBody b;
  if (Crc(body, kGroupBody) != Get32(data + 4) || !DecodeGroupBody(body, b)) Abort(errChecksum);
  // The subtraction cannot wrap, because room was found to be at least RecordSize above. The test
  // keeps the payload from reaching into the next slot.
  if (b.StoredSize > room - TXRGroupObject::RecordSize) Abort(errChecksum);

  TXRGroupObject* group = Groups().FindById(b.Id);
  if (group && !group->IsPlaceholder()) return;  // the first group of an id is kept; its headers join it
  if (!group) {
    rtl::Owned<TXRGroupObject> added(NewGroupObject());
    // Notify indexes the group by its id during Add, so the id is set first. Owned gives up the
    // object only after Add has returned, so an exception before that does not leak it.
    added->Body.Id = b.Id;
    Groups().Add(added.get());
    group = added.release();
  }
  // Filling a placeholder replaces its body but leaves its header list alone, so item headers met
  // before this record stay attached.
  group->Body = b;
  group->SetOffset(pos);
  group->SetValid(true);
  if (!group->ReadData(*Stream(), BaseOffset())) {
    // A payload that cannot be unpacked spoils just this group, not the chain: the group stays in
    // the index as invalid and the walk goes on.
    group->SetValid(false);
    SetErrorIfClear(errRead);
  }
}

void TXQStream::ReadHeaderRecord(uint64_t pos, uint64_t next, const uint8_t* data, uint64_t have) {
  uint64_t room = next - pos;
  if (room < TXRHeaderObject::RecordSize) Abort(errChecksum);
  const uint8_t* body = data + 8;
  if (Crc(body, kHeaderBody) != Get32(data + 4)) Abort(errChecksum);
  TXRHeaderBody b;
  DecodeHeaderBody(body, b);
  room -= TXRHeaderObject::RecordSize;
  // Count has 16 bits, so a table has at most 65535 entries. The size is compared with the slot
  // before any memory is taken for it.
  uint64_t tableSize = TXRHeaderObject::EntrySize * b.Count;
  if (tableSize > room) Abort(errChecksum);
  room -= tableSize;

  const uint8_t* table = data + TXRHeaderObject::RecordSize;
  std::vector<uint8_t> large;
  // A table that runs past the window is read again in full from the stream; a shorter one is used
  // straight from the window without another read.
  if (TXRHeaderObject::RecordSize + tableSize > have) {
    large.resize(static_cast<size_t>(tableSize));
    ReadAt(BaseOffset() + pos + TXRHeaderObject::RecordSize, large.data(), tableSize);
    table = large.data();
  }
  if (Crc(table, static_cast<size_t>(tableSize)) != b.TableCrc) Abort(errChecksum);

  rtl::Owned<TXRHeaderObject> header(NewHeaderObject());
  header->Body = b;
  header->Entries.resize(b.Count);
  header->ReadTable(table);
  // The items must fit the slot; checked entry by entry so the sum cannot overflow.
  for (const TXREntry& e : header->Entries) {
    // With 100 bytes of room, sizes 60 and 50 fail at the second entry: 60 leaves 40, and 50 no
    // longer fits. Later reads can thus rely on each item lying inside its slot.
    if (e.StoredSize > room) Abort(errChecksum);
    room -= e.StoredSize;
  }
  header->SetOffset(pos);
  header->SetValid(true);

  TXRGroupObject* group = Groups().FindById(b.GroupId);
  if (!group) {
    // The group record has not been met yet: a placeholder that a later group record of that id fills.
    rtl::Owned<TXRGroupObject> placeholder(NewGroupObject());
    placeholder->Body.Id = b.GroupId;
    placeholder->SetValid(true);
    Groups().Add(placeholder.get());
    group = placeholder.release();
  }
  group->Headers().Add(header.get());
  header.release();
}

bool TXQStream::WriteGroup(uint32_t id, const String& name, rtl::TStream& data, IXProgress* progress) {
  // A group record would go where the open item header lies and cut the chain.
  if (!CanWrite() || pendingHeader_) return Failed(rmFirstWins, errWrite, false);
  return Guarded(rmFirstWins, errWrite, false, [&] {
    // Marks the old end first, so the chain stays properly closed while the record behind it is
    // being written. If anything fails before WriteLinkRecord, readers still stop here and do not
    // see the unfinished record.
    WriteEndRecord();
    rtl::Owned<TXRGroupObject> group;
    group.reset(NewGroupObject());
    group->SetOffset(EndOffset() + LinkSize);
    group->Body.Id = id;
    group->Body.Name = AnsiName(name);
    group->Data().LoadFromStream(data);
    group->Body.DataCrc = Crc(group->Data().Memory(), static_cast<size_t>(group->Data().Size()));
    // The payload is packed in memory first, because the record ahead of it carries the packed
    // size and must be complete when it is written.
    rtl::TMemoryStream packed;
    if (!group->WriteData(packed, progress)) return Failed(rmFirstWins, errWrite, false);
    uint8_t record[TXRGroupObject::RecordSize];
    Put32(record, GroupTag());
    EncodeGroupBody(record + 8, group->Body);
    Put32(record + 4, Crc(record + 8, kGroupBody));
    WriteAt(BaseOffset() + group->Offset(), record, sizeof record);
    // WriteAt has left the stream right behind the fixed part, which is where ReadData expects the
    // payload. Nothing may move the stream between the two writes.
    Stream()->WriteBuffer(packed.Memory(), packed.Size());
    // The slot reaches to the end of the stream, so bytes left over from an abandoned item header
    // may fall into it. Readers accept a slot that is larger than its record.
    WriteLinkRecord(StreamSize() - BaseOffset());
    group->SetValid(true);
    Groups().Add(group.get());
    group.release();
    return true;
  });
}

// Runs twice for each committed header: BeginItemHeader reserves the space with blank entries, and
// CommitItemHeader writes the final ones over them. The number of entries must stay the same in
// between, or the table would run into the items.
void TXQStream::WriteHeaderRecord(TXRHeaderObject& header) {
  std::vector<uint8_t> record(static_cast<size_t>(TXRHeaderObject::RecordSize + header.TableSize()));
  uint8_t* table = record.data() + TXRHeaderObject::RecordSize;
  header.WriteTable(table);
  // The order matters: the table's checksum is part of the body, and the body's checksum is taken
  // last.
  header.Body.TableCrc = Crc(table, static_cast<size_t>(header.TableSize()));
  Put32(record.data(), HeaderTag());
  EncodeHeaderBody(record.data() + 8, header.Body);
  Put32(record.data() + 4, Crc(record.data() + 8, kHeaderBody));
  WriteAt(BaseOffset() + header.Offset(), record.data(), record.size());
}

bool TXQStream::BeginItemHeader(uint32_t groupId, uint32_t kind, uint16_t count, IXProgress* progress) {
  // A header that was begun but not committed is given up here. The chain never linked to it, so
  // the new header simply takes its place.
  pendingHeader_.reset();
  if (!CanWrite()) return Failed(rmFirstWins, errWrite, false);
  return Guarded(rmFirstWins, errWrite, false, [&] {
    WriteEndRecord();
    rtl::Owned<TXRHeaderObject> header(NewHeaderObject());
    header->SetOffset(EndOffset() + LinkSize);
    header->Body.GroupId = groupId;
    header->Body.Kind = kind;
    header->Body.Count = count;
    header->Entries.assign(count, TXREntry{});
    WriteHeaderRecord(*header);
    entryIndex_ = 0;
    pendingItemsSize_ = 0;
    // Set last, so a failed write leaves no pending header, and the item calls that follow are
    // refused.
    pendingHeader_ = std::move(header);
    return true;
  });
}

TXREntry* TXQStream::WritableEntry() {
  // Returns null once as many items are written as BeginItemHeader announced. The caller fills the
  // entry and advances entryIndex_ and pendingItemsSize_ after its write has succeeded, so the
  // next item overwrites the bytes of a failed one.
  if (!pendingHeader_ || !CanWrite() || entryIndex_ >= pendingHeader_->Entries.size()) return nullptr;
  // Items follow each other after the table, whatever else moved the stream meanwhile.
  uint64_t at = BaseOffset() + pendingHeader_->ItemsOffset() + pendingItemsSize_;
  Stream()->Seek(static_cast<int64_t>(at), rtl::TSeekOrigin::soBeginning);
  return &pendingHeader_->Entries[entryIndex_];
}

// Writes one item from memory: an id of 0 or above stores the bytes unchanged, a negative one
// stores them packed. The stored size in the entry is the length in the stream, which for a packed
// item differs from size; later item positions are computed from it.
bool TXQStream::WriteItemData(int32_t id, IXProgress* progress, int64_t size, const void* buffer) {
  return Guarded(rmFirstWins, errWrite, false, [&] {
    TXREntry* entry = WritableEntry();
    if (!entry || size < 0 || (size > 0 && !buffer)) return Failed(rmFirstWins, errWrite, false);
    uint32_t crc = 0;
    int64_t stored = 0;
    if (id < 0) {
      // Negative ids are always a zlib stream, at level "none" too, since readers decide by the sign alone.
      int64_t start = 0;
      bool ok;
      {
        KeepFirstCode keep;
        ok = WriteBufferPackedCrc(*Stream(), start, stored, crc, false, progress, CompressionLevel(), size,
                                  buffer);
      }
      if (!ok) return Failed(rmFirstWins, errWrite, false);
    } else {
      crc = Crc(buffer, static_cast<size_t>(size));
      Stream()->WriteBuffer(buffer, size);
      stored = size;
    }
    *entry = TXREntry{crc, id, static_cast<uint64_t>(stored)};
    ++entryIndex_;
    pendingItemsSize_ += static_cast<uint64_t>(stored);
    return true;
  });
}

bool TXQStream::WriteItemStream(int32_t id, IXProgress* progress, int64_t count, int64_t sourcePosition,
                                rtl::TStream& source) {
  return Guarded(rmFirstWins, errWrite, false, [&] {
    TXREntry* entry = WritableEntry();
    if (!entry) return Failed(rmFirstWins, errWrite, false);
    // A negative count is taken as an empty item, whereas WriteItemData refuses a negative size.
    if (count < 0) count = 0;
    uint32_t crc = 0;
    int64_t stored = 0;
    bool ok;
    if (id < 0) {
      int64_t start = 0;
      KeepFirstCode keep;
      ok = WriteStreamRangePackedCrc(*Stream(), start, stored, crc, false, progress, CompressionLevel(),
                                     count, sourcePosition, source);
    } else {
      {
        KeepFirstCode keep;
        // An unpacked item takes two passes over the source, one for the checksum and one for the
        // copy, so the source must be able to seek. The copy starts again at sourcePosition
        // because the first pass has moved the stream.
        ok = StreamCrc32(crc, source, false, count, sourcePosition);
      }
      if (ok && count > 0) {
        source.Seek(sourcePosition, rtl::TSeekOrigin::soBeginning);
        Stream()->CopyFrom(source, count);
      }
      stored = count;
    }
    if (!ok) return Failed(rmFirstWins, errWrite, false);
    *entry = TXREntry{crc, id, static_cast<uint64_t>(stored)};
    ++entryIndex_;
    pendingItemsSize_ += static_cast<uint64_t>(stored);
    return true;
  });
}

bool TXQStream::CommitItemHeader(IXProgress* progress) {
  if (!pendingHeader_ || !CanWrite()) return Failed(rmFirstWins, errWrite, false);
  // The header is moved out first, so none is pending afterwards whether or not the commit
  // succeeds, and a failed commit cannot be repeated.
  rtl::Owned<TXRHeaderObject> header = std::move(pendingHeader_);
  return Guarded(rmFirstWins, errWrite, false, [&] {
    // Just past the last item written, wherever a read since then has left the stream.
    uint64_t newEnd = header->ItemsOffset() + pendingItemsSize_;
    // The final table goes in before the link. Until WriteLinkRecord has run, the old end record
    // hides the whole header with its items. Entries that were announced but not written keep
    // their initial values.
    WriteHeaderRecord(*header);
    WriteLinkRecord(newEnd);
    header->SetValid(true);
    TXRGroupObject* group = Groups().Current();
    // The current group is usually the right one, but another may have been selected since the
    // header was begun. If no group has the id, the header object is freed here, although its
    // record is already part of the chain.
    if (!group || group->Body.Id != header->Body.GroupId) group = Groups().FindById(header->Body.GroupId);
    if (group) {
      group->Headers().Add(header.get());
      header.release();
    }
    return true;
  });
}

bool TXQStream::ReadItemData(TXRHeaderObject* header, int entryIndex, IXProgress* progress,
                             rtl::TStream& dest) {
  if (!header || !Stream() || entryIndex < 0 || static_cast<size_t>(entryIndex) >= header->Entries.size())
    return Failed(rmFirstWins, errRead, false);
  // Tells the caller how many entries the header has; a failed read sets it back to 0 below, while
  // a refused index leaves the former value.
  SetLastEntryCount(static_cast<uint16_t>(header->Entries.size()));
  const TXREntry& e = header->Entries[static_cast<size_t>(entryIndex)];
  // Items lie one after another behind the table without positions of their own, so an item's
  // place is the sum of the sizes before it: with sizes 10 and 25 the second item starts 10 bytes
  // after ItemsOffset.
  uint64_t at =
      BaseOffset() + header->ItemsOffset() + header->StoredSizeBefore(static_cast<size_t>(entryIndex));
  bool ok;
  {
    KeepFirstCode keep;
    ok = ReadStreamPackedChecked(*Stream(), dest, e.Crc, e.Id < 0, false, progress,
                                 static_cast<int64_t>(e.StoredSize), static_cast<int64_t>(at));
  }
  if (!ok) {
    SetLastEntryCount(0);
    SetErrorIfClear(errRead);  // when the unpacking left no code of its own
  }
  return ok;
}

bool TXQStream::ReadItemBuffer(TXRHeaderObject* header, int entryIndex, IXProgress* progress, void* buffer,
                               int64_t bufferSize) {
  if (!header || !Stream() || entryIndex < 0 || static_cast<size_t>(entryIndex) >= header->Entries.size())
    return Failed(rmFirstWins, errRead, false);
  const TXREntry& e = header->Entries[static_cast<size_t>(entryIndex)];
  // The buffer may be larger than the stored item but not smaller. This is checked before anything
  // is read, so a short buffer is never partly filled.
  if (bufferSize < 0 || e.StoredSize > static_cast<uint64_t>(bufferSize))
    return Failed(rmFirstWins, errRead, false);
  uint64_t at =
      BaseOffset() + header->ItemsOffset() + header->StoredSizeBefore(static_cast<size_t>(entryIndex));
  bool ok;
  {
    KeepFirstCode keep;
    ok = ReadBufferPackedChecked(*Stream(), buffer, e.Crc, false, false, progress,
                                 static_cast<int64_t>(e.StoredSize), static_cast<int64_t>(at));
  }
  return ok || Failed(rmFirstWins, errRead, false);
}

// Writes a new container to dest with just the valid groups and headers that are not marked
// removed. Groups, headers and tables hold ids and sizes but no offsets, so records are copied
// byte for byte and only the links are computed anew. Gaps and records of unknown kind are left
// behind.
bool TXQStream::CompactTo(rtl::TStream& dest, IXProgress* progress, bool raise) {
  if (!CanRead()) return Failed(rmFirstWins, errRead, raise);
  return Guarded(rmFirstWins, errWrite, raise, [&] {
    uint64_t base = BaseOffset();
    auto writeLink = [&](uint64_t recordSize) {
      uint8_t link[LinkSize];
      Put32(link, LinkTag());
      // The target is counted from the start of dest, so the copy has a base offset of 0 whatever
      // the source's was. With dest at position 100 and a record of 50 bytes, the link leads to
      // 150 plus LinkSize.
      Put64(link + 8, static_cast<uint64_t>(dest.Position()) + LinkSize + recordSize);
      Put32(link + 4, Crc(link + 8, 8));
      dest.WriteBuffer(link, LinkSize);
    };
    auto copy = [&](uint64_t offset, uint64_t count) {
      Stream()->Seek(static_cast<int64_t>(base + offset), rtl::TSeekOrigin::soBeginning);
      dest.CopyFrom(*Stream(), static_cast<int64_t>(count));
    };
    dest.Seek(0, rtl::TSeekOrigin::soBeginning);
    copy(0, PreambleSize);

    int total = 0, done = 0;
    for (int i = 0; i < Groups().Count(); ++i) total += Groups()[i]->Headers().Count();
    for (int i = 0; i < Groups().Count(); ++i) {
      TXRGroupObject* group = Groups()[i];
      // A group known only from its item headers has no record to copy; its headers could not be found.
      if (!group->Valid() || group->Body.Removed || group->IsPlaceholder()) continue;
      uint64_t size = TXRGroupObject::RecordSize + group->Body.StoredSize;
      writeLink(size);
      copy(group->Offset(), size);
      for (int j = 0; j < group->Headers().Count(); ++j) {
        TXRHeaderObject* header = group->Headers()[j];
        if (header->Valid() && !header->Body.Removed) {
          // Asking for the size before one past the last entry yields the sum of all items, so the
          // copy takes the header, its table and its items in one piece.
          size = TXRHeaderObject::RecordSize + header->TableSize() +
                 header->StoredSizeBefore(header->Entries.size());
          writeLink(size);
          copy(header->Offset(), size);
        }
        // The division is reached only inside a group with headers, so total is at least 1.
        // Headers of skipped groups are in total but not in done, so the progress may end below
        // 100.
        if (progress) progress->SetPercent(++done * 100 / total);
      }
    }
    uint8_t end[LinkSize] = {};
    Put32(end, EndTag());
    dest.WriteBuffer(end, LinkSize);
    return true;
  });
}

void RegisterRecordContainerClasses() {
  // The list takes in the general TXR classes as well as the TXQ record classes that
  // TXQStream::Init selects.
  rtl::RegisterClasses({&TXRObject::StaticClass(), &TXRHeaderObject::StaticClass(),
                        &TXQHeaderObject::StaticClass(), &TXRGroupObject::StaticClass(),
                        &TXQGroupObject::StaticClass(), &TXRStream::StaticClass(),
                        &TXQStream::StaticClass()});
}

}  // namespace vl
