/*
 * Opens files as streams whose share modes are emulated with flock, and serves byte strings
 * through the same stream interface by way of shared buffer helpers. Both file constructors end in
 * Attach, which locks first and empties the file second. A failure on the way goes to Fail, which
 * closes the descriptor and throws, so a constructed file stream holds an open descriptor until
 * its destructor closes it.
 */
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

// fmCreate is a group of bits, so the whole group is compared. Its two low bits are zero, which is
// why the access test alone would take it for read-only.
bool WantsWrite(uint16_t mode) {
  return (mode & fmCreate) == fmCreate || (mode & 0x3) == fmOpenWrite || (mode & 0x3) == fmOpenReadWrite;
}

// The flock operation that emulates the share mode (see the header), 0 for none.
int LockFor(uint16_t mode) {
  // Write access outweighs the share mode: fmOpenReadWrite with fmShareDenyNone still asks for the
  // exclusive lock.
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

int OpenDataFile(const std::string& path, int flags, unsigned perms) {
  // O_NOCTTY: a terminal opened here must not become the process's controlling terminal.
  int fd;
  // O_NONBLOCK keeps the open of a FIFO from waiting for its other end; it is cleared below once
  // the file is known to be acceptable. A signal that interrupts the call only repeats it.
  do fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, static_cast<mode_t>(perms));
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat st {};
  int err = 0;
  // The type is read from the open descriptor, not from the path, so it belongs to the very file
  // that was opened.
  if (::fstat(fd, &st) != 0)
    err = errno;
  else if (S_ISDIR(st.st_mode))
    err = (flags & O_DIRECTORY) ? 0 : EISDIR;
  else if (!S_ISREG(st.st_mode) || (flags & O_DIRECTORY))
    err = EINVAL;
  // Reads and writes of a regular file wait as usual.
  if (!err && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) err = errno;
  if (err) {
    ::close(fd);
    // close may overwrite errno, so the saved reason is put back after it.
    errno = err;
    return -1;
  }
  return fd;
}

// An err of 0 stands for a lock held by someone else and selects the sharing text. The descriptor
// is closed here because a constructor that throws never reaches the destructor.
void TFileStream::Fail(int err, uint16_t mode) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  String reason = err ? ErrnoText(err) : kSharingViolation;
  if ((mode & fmCreate) == fmCreate)
    throw EFCreateError(u"Cannot create file \"" + fileName_ + u"\". " + reason);
  throw EFOpenError(u"Cannot open file \"" + fileName_ + u"\". " + reason);
}

TFileStream::TFileStream(const String& fileName, uint16_t mode) : fileName_(fileName) {
  int flags;
  if ((mode & fmCreate) == fmCreate)
    flags = O_RDWR | O_CREAT;  // never O_TRUNC: the file is emptied only once the lock is held
  else if ((mode & 0x3) == fmOpenWrite)
    flags = O_WRONLY;
  else if ((mode & 0x3) == fmOpenReadWrite)
    flags = O_RDWR;
  else
    flags = O_RDONLY;
  fd_ = OpenDataFile(StringToUtf8(fileName), flags, 0666);
  if (fd_ < 0) Fail(errno, mode);
  Attach(mode);
}

TFileStream::TFileStream(int handle, const String& fileName, uint16_t mode)
    : fileName_(fileName), fd_(handle) {
  if (fd_ < 0) Fail(EBADF, mode);
  Attach(mode);
}

// LOCK_NB turns a conflicting lock into an immediate EWOULDBLOCK, passed to Fail as 0. Truncating
// only after the lock is held keeps a refused fmCreate from emptying a file that another stream is
// using.
void TFileStream::Attach(uint16_t mode) {
  if (int op = LockFor(mode)) {
    int rc;
    do rc = ::flock(fd_, op | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) Fail(errno == EWOULDBLOCK ? 0 : errno, mode);
  }
  if ((mode & fmCreate) == fmCreate && ::ftruncate(fd_, 0) != 0) Fail(errno, mode);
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
    // End of file and an error both end the loop, so the caller sees either as a result below
    // count.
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

// Asks the descriptor instead of seeking to the end, so the position stays where it is.
int64_t TFileStream::Size() {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return 0;
  return static_cast<int64_t>(st.st_size);
}

void TFileStream::SetSize(int64_t newSize) {
  if (newSize < 0) newSize = 0;
  if (::ftruncate(fd_, static_cast<off_t>(newSize)) != 0)
    throw EStreamError(u"Cannot set the size of file \"" + fileName_ + u"\". " + ErrnoText(errno));
  // ftruncate leaves the file position alone. With the position at 100 and a new size of 40, the
  // next write would otherwise leave a gap of zeros.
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
