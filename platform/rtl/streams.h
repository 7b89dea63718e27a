// The abstract stream of the run-time library (64-bit sizes and positions) and the memory stream.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/rtl/objects.h"

namespace rtl {

enum class TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };

class TStream : public TObject {
  RTL_CLASS(TStream, TObject)

 public:
  // Read and Write move up to count bytes and return how many moved (0 at the end or on failure).
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
  virtual int64_t Size();
  virtual void SetSize(int64_t newSize) = 0;

  int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
  void SetPosition(int64_t pos) { Seek(pos, TSeekOrigin::soBeginning); }

  // Exact transfers: EReadError "Stream read error" / EWriteError "Stream write error" when short.
  void ReadBuffer(void* buffer, int64_t count);
  void WriteBuffer(const void* buffer, int64_t count);
  // Copies count bytes from source's position; count 0 copies the whole source from its start.
  int64_t CopyFrom(TStream& source, int64_t count);

 protected:
  TStream() = default;
};

namespace detail {
// The byte-buffer logic shared by the memory and string streams. A position before the start (after a
// negative seek) reads and writes nothing; so does a write whose end would not fit in 64 bits. A seek whose
// target would not fit returns -1 and leaves the position as it was.
template <class Buf>
int64_t BufferRead(const Buf& data, int64_t& pos, void* buffer, int64_t count) {
  auto size = static_cast<int64_t>(data.size());
  if (count <= 0 || pos < 0 || pos >= size) return 0;
  int64_t n = std::min(count, size - pos);
  std::memcpy(buffer, data.data() + pos, static_cast<size_t>(n));
  pos += n;
  return n;
}
template <class Buf>
int64_t BufferWrite(Buf& data, int64_t& pos, const void* buffer, int64_t count) {
  if (count <= 0 || pos < 0 || count > INT64_MAX - pos) return 0;
  int64_t end = pos + count;
  if (end > static_cast<int64_t>(data.size())) data.resize(static_cast<size_t>(end));
  std::memcpy(data.data() + pos, buffer, static_cast<size_t>(count));
  pos = end;
  return count;
}
template <class Buf>
void BufferSetSize(Buf& data, int64_t& pos, int64_t newSize) {
  if (newSize < 0) newSize = 0;
  data.resize(static_cast<size_t>(newSize));
  if (pos > newSize) pos = newSize;
}
int64_t BufferSeek(int64_t& pos, int64_t size, int64_t offset, TSeekOrigin origin);
}  // namespace detail

class TMemoryStream : public TStream {
  RTL_CLASS(TMemoryStream, TStream)
 public:
  TMemoryStream() = default;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return static_cast<int64_t>(data_.size()); }
  void SetSize(int64_t newSize) override;
  void Clear();

  uint8_t* Memory() { return data_.data(); }
  const uint8_t* Memory() const { return data_.data(); }
  const std::vector<uint8_t>& Bytes() const { return data_; }
  std::vector<uint8_t>& Bytes() { return data_; }
  void LoadFromStream(TStream& source);  // replaces the content with the whole source
  void SaveToStream(TStream& dest);      // writes the whole content

 private:
  std::vector<uint8_t> data_;
  int64_t pos_ = 0;
};

}  // namespace rtl
