#include "platform/rtl/filestreams.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace rtl {

namespace {

// One system call never moves more than this; larger requests loop.
constexpr int64_t kMaxChunk = int64_t{1} << 30;

String ErrnoText(int err) { return Utf8ToString(std::strerror(err)); }

const String kSharingViolation =
    u"The process cannot access the file because it is being used by another process.";

bool WantsWrite(uint16_t mode) {
  return (mode & fmCreate) == fmCreate || (mode & 0x3) == fmOpenWrite || (mode & 0x3) == fmOpenReadWrite;
}

// The flock operation that emulates the share mode (see the header), 0 for none.
int LockFor(uint16_t mode) {
  if (WantsWrite(mode)) return LOCK_EX;
  switch (mode & 0xF0) {
    case fmShareCompat:
    case fmShareExclusive:
    case fmShareDenyWrite: return LOCK_SH;
    default: return 0;
  }
}

}  // namespace

RTL_DEFINE_CLASS(TFileStream) {}
RTL_DEFINE_CLASS(TStringStream) {}

// ---- TFileStream -----------------------------------------------------------------------------------------

TFileStream::TFileStream(const String& fileName, uint16_t mode) : fileName_(fileName) {
  const bool create = (mode & fmCreate) == fmCreate;
  const std::string path = StringToUtf8(fileName);
  auto fail = [&](int err) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    String reason = err ? ErrnoText(err) : kSharingViolation;
    if (create) throw EFCreateError(u"Cannot create file \"" + fileName + u"\". " + reason);
    throw EFOpenError(u"Cannot open file \"" + fileName + u"\". " + reason);
  };

  int flags = O_CLOEXEC;
  if (create)
    flags |= O_RDWR | O_CREAT;  // never O_TRUNC: the file is emptied only once the lock is held
  else if ((mode & 0x3) == fmOpenWrite)
    flags |= O_WRONLY;
  else if ((mode & 0x3) == fmOpenReadWrite)
    flags |= O_RDWR;
  else
    flags |= O_RDONLY;

  do fd_ = ::open(path.c_str(), flags, 0666);
  while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) fail(errno);

  struct stat st {};
  if (::fstat(fd_, &st) != 0) fail(errno);
  if (S_ISDIR(st.st_mode)) fail(EISDIR);

  if (int op = LockFor(mode)) {
    int rc;
    do rc = ::flock(fd_, op | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) fail(errno == EWOULDBLOCK ? 0 : errno);
  }
  if (create && ::ftruncate(fd_, 0) != 0) fail(errno);
}

TFileStream::~TFileStream() {
  if (fd_ >= 0) ::close(fd_);  // releases the lock
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
  int64_t done = 0;
  auto* p = static_cast<uint8_t*>(buffer);
  while (done < count) {
    ssize_t n = ::read(fd_, p + done, static_cast<size_t>(std::min(count - done, kMaxChunk)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
  int64_t done = 0;
  auto* p = static_cast<const uint8_t*>(buffer);
  while (done < count) {
    ssize_t n = ::write(fd_, p + done, static_cast<size_t>(std::min(count - done, kMaxChunk)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
               : origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                  : SEEK_END;
  off_t r = ::lseek(fd_, static_cast<off_t>(offset), whence);
  return r < 0 ? -1 : static_cast<int64_t>(r);
}

bool TFileStream::FlushToDisk() { return ::fsync(fd_) == 0; }

int64_t TFileStream::Size() {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return 0;
  return static_cast<int64_t>(st.st_size);
}

void TFileStream::SetSize(int64_t newSize) {
  if (newSize < 0) newSize = 0;
  if (::ftruncate(fd_, static_cast<off_t>(newSize)) != 0)
    throw EStreamError(u"Cannot set the size of file \"" + fileName_ + u"\". " + ErrnoText(errno));
  if (Position() > newSize) Seek(newSize, TSeekOrigin::soBeginning);
}

// ---- TStringStream ---------------------------------------------------------------------------------------

int64_t TStringStream::Read(void* buffer, int64_t count) {
  return detail::BufferRead(data_, pos_, buffer, count);
}
int64_t TStringStream::Write(const void* buffer, int64_t count) {
  return detail::BufferWrite(data_, pos_, buffer, count);
}
int64_t TStringStream::Seek(int64_t offset, TSeekOrigin origin) {
  return detail::BufferSeek(pos_, Size(), offset, origin);
}
void TStringStream::SetSize(int64_t newSize) { detail::BufferSetSize(data_, pos_, newSize); }

void RegisterFileStreamClasses() {
  RegisterClasses({&TFileStream::StaticClass(), &TStringStream::StaticClass()});
}

}  // namespace rtl
