// File stream and byte-string stream of the run-time library (64-bit sizes and positions).
//
// Share modes on Linux. Windows enforces share modes between every opener of a file; here only what the
// programs rely on is enforced, between streams of ours, with advisory flock(2) locks:
//   - a stream with write access (fmCreate, fmOpenWrite, fmOpenReadWrite) holds an exclusive lock, so no
//   other
//     stream of ours can open the file for writing, nor read it while denying write;
//   - a read-only stream that denies write (fmShareDenyWrite, fmShareExclusive, or fmShareCompat, which is
//     exclusive on Windows) holds a shared lock, so no stream of ours can open the file for writing
//     meanwhile;
//   - a read-only stream with fmShareDenyRead or fmShareDenyNone takes no lock.
// Not enforced: keeping readers out (exclusive and deny-read modes), and anything against programs that do
// not take these locks. Two writers of ours never share a file, even when both would allow it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/rtl/streams.h"

namespace rtl {

RTL_EXCEPTION(EFCreateError, EStreamError)  // "Cannot create file "<name>". <reason>"
RTL_EXCEPTION(EFOpenError, EStreamError)    // "Cannot open file "<name>". <reason>"

// Open modes (low nibble), share modes (second nibble) and the create mode, with the platform's values.
enum : uint16_t {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmShareCompat = 0x0000,
  fmShareExclusive = 0x0010,
  fmShareDenyWrite = 0x0020,
  fmShareDenyRead = 0x0030,
  fmShareDenyNone = 0x0040,
  fmCreate = 0xFF00,  // create or replace, read-write; may be combined with a share mode
};

// Opens a data file with open(2) flags (creating it with perms, less the umask). Only a regular file opens; a
// folder only when flags has O_DIRECTORY. Opening never waits: a FIFO or a device where a data file is
// expected would otherwise block its reader for good. The descriptor is not inherited by child programs. -1
// with errno set on failure (EINVAL for a file that is neither, EISDIR for a folder).
int OpenDataFile(const std::string& path, int flags, unsigned perms);

class TFileStream : public TStream {
  RTL_CLASS(TFileStream, TStream)
 public:
  // fmCreate (alone or with a share mode) creates the file or empties an existing one, and raises
  // EFCreateError on failure; the other modes open an existing file and raise EFOpenError. Only a regular
  // file opens (see OpenDataFile).
  TFileStream(const String& fileName, uint16_t mode);
  // Takes over a descriptor opened for the access that mode names (closed with the stream, also when this
  // raises) and takes the lock of mode's share mode; fmCreate empties the file.
  TFileStream(int handle, const String& fileName, uint16_t mode);
  ~TFileStream() override;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  // Returns the new position, or -1 (position unchanged) when it would be negative.
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override;
  // Truncates or extends (with zeros) the file; a position past the new end moves to it. EStreamError on
  // failure.
  void SetSize(int64_t newSize) override;

  const String& FileName() const { return fileName_; }
  int Handle() const { return fd_; }
  // Waits until what was written is on the disk; false when the system reports a failure.
  bool FlushToDisk();

 private:
  [[noreturn]] void Fail(int err, uint16_t mode);
  void Attach(uint16_t mode);

  String fileName_;
  int fd_ = -1;
};

// A stream over a byte string that it holds; grows on writes like a memory stream.
class TStringStream : public TStream {
  RTL_CLASS(TStringStream, TStream)
 public:
  TStringStream() = default;
  explicit TStringStream(RawByteString data) : data_(std::move(data)) {}

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return static_cast<int64_t>(data_.size()); }
  void SetSize(int64_t newSize) override;

  const RawByteString& DataString() const { return data_; }

 private:
  RawByteString data_;
  int64_t pos_ = 0;
};

// Registers the classes of this unit with the class registry.
void RegisterFileStreamClasses();

}  // namespace rtl
