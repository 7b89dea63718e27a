/*
 * Builds exact transfers, a size query and whole-stream copying for the base stream out of its
 * virtual Read, Write and Seek, and implements the memory stream over a byte vector with one
 * position shared by reads and writes. A short transfer surfaces as an exception from ReadBuffer
 * or WriteBuffer, so the copy, load and save methods need no checks of their own.
 */
#include "platform/rtl/streams.h"

#include <algorithm>
#include <cstring>

namespace rtl {

RTL_DEFINE_CLASS(TStream) {}

// Measures by seeking to the end, so the current position is saved first and put back afterwards.
int64_t TStream::Size() {
  int64_t pos = Seek(0, TSeekOrigin::soCurrent);
  int64_t end = Seek(0, TSeekOrigin::soEnd);
  Seek(pos, TSeekOrigin::soBeginning);
  return end;
}

void TStream::ReadBuffer(void* buffer, int64_t count) {
  if (count > 0 && Read(buffer, count) != count) throw EReadError(u"Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
  if (count > 0 && Write(buffer, count) != count) throw EWriteError(u"Stream write error");
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  int64_t done = 0;
  // Copies in chunks of at most 1 MiB. The lower bound of 1 keeps a negative count from turning
  // into a huge vector size; the loop then copies nothing and the result is 0.
  std::vector<uint8_t> buf(static_cast<size_t>(std::min<int64_t>(std::max<int64_t>(count, 1), 1 << 20)));
  while (done < count) {
    int64_t n = std::min<int64_t>(count - done, static_cast<int64_t>(buf.size()));
    source.ReadBuffer(buf.data(), n);
    WriteBuffer(buf.data(), n);
    done += n;
  }
  return done;
}

RTL_DEFINE_CLASS(TMemoryStream) {}

int64_t detail::BufferSeek(int64_t& pos, int64_t size, int64_t offset, TSeekOrigin origin) {
  int64_t target = offset;
  if ((origin == TSeekOrigin::soCurrent && __builtin_add_overflow(pos, offset, &target)) ||
      (origin == TSeekOrigin::soEnd && __builtin_add_overflow(size, offset, &target)))
    return -1;
  pos = target;
  return pos;
}

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
  return detail::BufferRead(data_, pos_, buffer, count);
}
int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  return detail::BufferWrite(data_, pos_, buffer, count);
}
int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  return detail::BufferSeek(pos_, Size(), offset, origin);
}
void TMemoryStream::SetSize(int64_t newSize) { detail::BufferSetSize(data_, pos_, newSize); }

void TMemoryStream::Clear() {
  data_.clear();
  // Clearing alone keeps the capacity; this asks for the memory back as well.
  data_.shrink_to_fit();
  pos_ = 0;
}

void TMemoryStream::LoadFromStream(TStream& source) {
  source.SetPosition(0);
  int64_t n = source.Size();
  SetSize(n);
  source.ReadBuffer(data_.data(), n);
  pos_ = 0;
}

void TMemoryStream::SaveToStream(TStream& dest) { dest.WriteBuffer(data_.data(), Size()); }

}  // namespace rtl
