// CRC-32 over buffers and stream ranges, zlib compression and decompression wrappers with progress, and the
// packing and unpacking routines that move a buffer, a stream range or a text into or out of a target stream.
//
// Every routine returns a Boolean and takes a raise flag: a failure stores its code in the calling thread's
// error record (overwriting any stored code) and raises EXError when asked; a success clears the record.
// Codes: errChecksumRead (40) reading for a checksum failed, errChecksum (41) a checksum differs, errRead
// (44) unpacking or reading failed, errWrite (45) packing, compressing or copying failed.
//
// Compressed data is always a zlib stream (window bits 15, memory level 8, default strategy), at every level,
// "none" included: readers decompress whatever a packer wrote. Empty data packs to nothing at all.
//
// Decompressed output is capped so that outside data cannot exhaust memory: by the caller's buffer where
// there is one, else by the process-wide limit below; going over fails with errRead.
#pragma once

#include "platform/rtl/enums.h"

#include <cstdint>
#include <memory>

#include "framework/core/errors.h"
#include "framework/core/workers.h"
#include "platform/rtl/streams.h"

struct z_stream_s;

namespace vl {

// Compression levels, as stored in containers: none, fastest, default, maximum (zlib 0, 1, -1, 9).
RTL_ENUM(TXCompressionLevel, uint8_t, clNone, clFastest, clDefault, clMax)

// The most bytes that decompression of data without a known plain size may produce (a process-wide setting).
constexpr int64_t kDefaultDecompressionLimit = int64_t{256} << 20;
int64_t DecompressionLimit();
void SetDecompressionLimit(int64_t bytes);  // 0 or less restores the default

// A lower limit for the calling thread only, while it lives: a reader of outside data caps what one piece of
// it may inflate to without touching the other threads. A nested limit never loosens an outer one
// and restores it when it ends.
class ScopedThreadDecompressionLimit {
 public:
  explicit ScopedThreadDecompressionLimit(int64_t bytes);
  ~ScopedThreadDecompressionLimit();
  ScopedThreadDecompressionLimit(const ScopedThreadDecompressionLimit&) = delete;
  ScopedThreadDecompressionLimit& operator=(const ScopedThreadDecompressionLimit&) = delete;

 private:
  int64_t previous_;
};

class EZLibError : public rtl::Exception {
 public:
  using rtl::Exception::Exception;
};
RTL_EXCEPTION(EZCompressionError, EZLibError)
RTL_EXCEPTION(EZDecompressionError, EZLibError)

// ---- Checksums (standard reflected CRC-32, as zlib and PNG; the CRC of no bytes is 0) --------------------

bool BufferCrc32(uint32_t& crc, const void* buffer, int64_t size, bool raise = false);
// Over at most count bytes from position, in 64 KB chunks; ends early when the stream ends.
bool StreamCrc32(uint32_t& crc, rtl::TStream& stream, bool raise, int64_t count, int64_t position);
bool WholeStreamCrc32(uint32_t& crc, rtl::TStream& stream, bool raise = false);
bool CheckBufferCrc32(uint32_t expected, const void* buffer, int64_t size, bool raise = false);
bool CheckStreamCrc32(uint32_t expected, rtl::TStream& stream, bool raise = false);

// ---- Compression wrappers --------------------------------------------------------------------------------

// Compresses into dest at its current position. Finish writes the rest and the trailer; destruction finishes
// quietly when Finish was not called and nothing failed. Failures raise EZCompressionError (or the stream's
// own error), after which the stream takes no more data.
class TXZCompressionStream {
 public:
  TXZCompressionStream(rtl::TStream& dest, TXCompressionLevel level);
  ~TXZCompressionStream();
  TXZCompressionStream(const TXZCompressionStream&) = delete;
  TXZCompressionStream& operator=(const TXZCompressionStream&) = delete;

  // Compresses count bytes, count being the expected total for progress.
  void Write(const void* buffer, int64_t count, IXProgress* progress = nullptr);
  // Compresses count bytes of source from its position; count 0: the whole source from its start.
  void CopyFrom(rtl::TStream& source, int64_t count, IXProgress* progress = nullptr);
  void Finish();

  int64_t BytesIn() const;
  int64_t BytesOut() const;

 private:
  void Deflate(const uint8_t* data, int64_t size, int flush, IXProgress* progress);
  void Drain();
  // Runs a step; a failure marks the stream failed and travels on.
  template <class F>
  void Failing(F&& step);

  rtl::TStream& dest_;
  std::unique_ptr<z_stream_s> zs_;
  std::unique_ptr<uint8_t[]> out_;
  int64_t opStart_ = 0;
  int64_t opTotal_ = 0;
  bool finished_ = false;
  bool failed_ = false;
};

// Decompresses a zlib stream read from source's position. Corrupt data, input that ends before the zlib
// stream does, and output beyond the limit raise EZDecompressionError.
class TXZDecompressionStream {
 public:
  static constexpr int64_t kProcessLimit = -1;  // use DecompressionLimit()
  explicit TXZDecompressionStream(rtl::TStream& source, int64_t limit = kProcessLimit);
  ~TXZDecompressionStream();
  TXZDecompressionStream(const TXZDecompressionStream&) = delete;
  TXZDecompressionStream& operator=(const TXZDecompressionStream&) = delete;

  // Up to count bytes; fewer only at the end of the zlib stream. Progress: bytes delivered against count.
  int64_t Read(void* buffer, int64_t count, IXProgress* progress = nullptr);
  // Everything that remains into dest, through a 64 KB buffer; returns the bytes written. Progress:
  // compressed bytes consumed against total.
  int64_t CopyTo(rtl::TStream& dest, IXProgress* progress, int64_t total);
  bool Ended() const { return ended_; }

 private:
  int64_t Inflate(uint8_t* out, int64_t count);
  int64_t CopyToMemory(rtl::TMemoryStream& dest, IXProgress* progress, int64_t total);

  rtl::TStream& source_;
  std::unique_ptr<z_stream_s> zs_;
  std::unique_ptr<uint8_t[]> in_;
  rtl::TMemoryStream* memory_ = nullptr;  // read in place from memoryPos_ up to memoryEnd_
  int64_t memoryPos_ = 0;
  int64_t memoryEnd_ = 0;
  int64_t limit_;
  int64_t produced_ = 0;
  bool ended_ = false;
};

// ---- Packing (at dest's position; startPos is that position, storedSize the bytes written) ---------------

bool WriteBufferPacked(rtl::TStream& dest, int64_t& startPos, int64_t& storedSize, bool raise,
                       IXProgress* progress, TXCompressionLevel level, int64_t size, const void* buffer);
// Count 0 (or less) writes nothing and gives storedSize 0.
bool WriteStreamRangePacked(rtl::TStream& dest, int64_t& startPos, int64_t& storedSize, bool raise,
                            IXProgress* progress, TXCompressionLevel level, int64_t count,
                            int64_t sourcePosition, rtl::TStream& source);
bool WriteStreamPacked(rtl::TStream& dest, rtl::TStream& source, TXCompressionLevel level, bool raise = false,
                       IXProgress* progress = nullptr);
// The same, first computing the CRC-32 of the plain bytes; a checksum failure stops before writing.
bool WriteBufferPackedCrc(rtl::TStream& dest, int64_t& startPos, int64_t& storedSize, uint32_t& crc,
                          bool raise, IXProgress* progress, TXCompressionLevel level, int64_t size,
                          const void* buffer);
bool WriteStreamRangePackedCrc(rtl::TStream& dest, int64_t& startPos, int64_t& storedSize, uint32_t& crc,
                               bool raise, IXProgress* progress, TXCompressionLevel level, int64_t count,
                               int64_t sourcePosition, rtl::TStream& source);
bool WriteStreamPackedCrc(rtl::TStream& dest, rtl::TStream& source, uint32_t& crc, TXCompressionLevel level,
                          bool raise = false, IXProgress* progress = nullptr);

// ---- Unpacking (each seeks source to position first) -----------------------------------------------------

// Raw: exactly size bytes; compressed: up to size bytes of the zlib stream.
bool ReadBufferPacked(rtl::TStream& source, void* buffer, bool compressed, bool raise, IXProgress* progress,
                      int64_t size, int64_t position);
// Into dest from its start, then dest is truncated to what was written (stored size 0 leaves it empty).
// Compressed data is read through a window of exactly storedSize bytes.
bool ReadStreamPacked(rtl::TStream& source, rtl::TStream& dest, bool compressed, bool raise,
                      IXProgress* progress, int64_t storedSize, int64_t position);
// The bytes as 8-bit text in the ANSI code page; text is replaced only on success.
bool ReadStringPacked(rtl::TStream& source, rtl::String& text, bool compressed, bool raise,
                      IXProgress* progress, int64_t storedSize, int64_t position);
bool ReadWholeStringPacked(rtl::TStream& source, rtl::String& text, bool compressed, bool raise = false,
                           IXProgress* progress = nullptr);
// The unpack, then the CRC-32 over the size bytes of the buffer / over dest's whole content.
bool ReadBufferPackedChecked(rtl::TStream& source, void* buffer, uint32_t crc, bool compressed, bool raise,
                             IXProgress* progress, int64_t size, int64_t position);
bool ReadStreamPackedChecked(rtl::TStream& source, rtl::TStream& dest, uint32_t crc, bool compressed,
                             bool raise, IXProgress* progress, int64_t storedSize, int64_t position);

}  // namespace vl
