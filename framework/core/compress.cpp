/*
 * Packs bytes into zlib streams, unpacks them again, and takes CRC-32 checksums over the unpacked
 * bytes. The packing functions drive a TXZCompressionStream, which deflates into a 64 KB buffer,
 * drains it to the destination whenever it is full, and is closed by Finish. The unpacking
 * functions position the source, then copy raw bytes or run a TXZDecompressionStream, which counts
 * its output against a limit. That limit comes from the caller or from a process-wide value that a
 * scope can lower for its own thread. Checksums are computed before packing and compared after
 * unpacking.
 */
#include "framework/core/compress.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <vector>

#include "framework/core/streams_x.h"
#include "platform/rtl/filestreams.h"
#include "platform/rtl/scope.h"

namespace vl {

namespace {

constexpr int64_t kChunk = 64 * 1024;
constexpr int kWindowBits = 15;
constexpr int kMemLevel = 8;

std::atomic<int64_t> gDecompressionLimit{kDefaultDecompressionLimit};
thread_local int64_t tThreadDecompressionLimit = 0;  // 0: none

std::unique_ptr<uint8_t[]> NewChunk() { return std::unique_ptr<uint8_t[]>(new uint8_t[kChunk]); }

void Report(IXProgress* progress, int64_t done, int64_t total) {
  if (!progress || total <= 0) return;
  // Rounded to whole percents and clamped, so 1 of 3 gives 33 and a count past the total still
  // shows 100.
  double percent = std::round(static_cast<double>(done) * 100.0 / static_cast<double>(total));
  progress->SetPercent(static_cast<uint32_t>(std::clamp(percent, 0.0, 100.0)));
}

int ZLevel(TXCompressionLevel level) {
  switch (level) {
    case clNone: return 0;
    case clFastest: return 1;
    case clDefault: return Z_DEFAULT_COMPRESSION;
    case clMax: return 9;
    default: throw EZCompressionError(u"Invalid compression level " + rtl::IntToStr(level));
  }
}

rtl::String ZMessage(const z_stream& zs, int rc) {
  // zlib leaves msg null for some failures; then the numeric code is all there is to tell.
  if (zs.msg) return rtl::Utf8ToString(zs.msg);
  return u"zlib error " + rtl::IntToStr(rc);
}

// The size of a stream, which may fail to tell it: a failure with code.
bool StreamSize(rtl::TStream& stream, int64_t& size, int32_t code, bool raise) {
  return Guarded(rmOverwrite, code, raise, [&] {
    size = stream.Size();
    return true;
  });
}

// Copies count bytes from source's position to dest through a 64 KB buffer; a short source raises.
void CopyRaw(rtl::TStream& source, rtl::TStream& dest, int64_t count) {
  auto buf = NewChunk();
  while (count > 0) {
    // For 150000 bytes the rounds are 65536, 65536 and 18928.
    int64_t n = std::min(count, kChunk);
    source.ReadBuffer(buf.get(), n);
    dest.WriteBuffer(buf.get(), n);
    count -= n;
  }
}

// Unpacks into dest from its start and returns the bytes written.
int64_t UnpackToStream(rtl::TStream& source, rtl::TStream& dest, bool compressed, IXProgress* progress,
                       int64_t storedSize, int64_t position) {
  // Both seeks come before the size test, so an empty entry also leaves the streams at their
  // defined positions.
  source.Seek(position, rtl::TSeekOrigin::soBeginning);
  dest.Seek(0, rtl::TSeekOrigin::soBeginning);
  if (storedSize <= 0) return 0;
  if (!compressed) {
    CopyRaw(source, dest, storedSize);
    return storedSize;
  }
  // The window ends the input after storedSize bytes, so inflating a damaged entry cannot run on
  // into whatever follows it in the source.
  TXSubStream window(&source, position, storedSize, false);
  window.Seek(0, rtl::TSeekOrigin::soBeginning);
  TXZDecompressionStream unzip(window);
  return unzip.CopyTo(dest, progress, storedSize);
}

}  // namespace

int64_t DecompressionLimit() {
  const int64_t process = gDecompressionLimit.load(std::memory_order_relaxed);
  // A thread limit can only tighten the process limit: with 100 for the process, 30 for the thread
  // gives 30, and 200 gives 100.
  return tThreadDecompressionLimit > 0 ? std::min(process, tThreadDecompressionLimit) : process;
}

ScopedThreadDecompressionLimit::ScopedThreadDecompressionLimit(int64_t bytes)
    : previous_(tThreadDecompressionLimit) {
  // Never below one byte (0 means "no thread limit"), never above an outer limit.
  const int64_t limit = std::max<int64_t>(bytes, 1);
  // Inside an outer scope of 1000, asking for 5000 keeps 1000, and asking for -5 gives 1.
  tThreadDecompressionLimit = previous_ > 0 ? std::min(previous_, limit) : limit;
}

// Puts back the value saved by the constructor, so nested scopes must end in reverse order and on
// the thread that opened them.
ScopedThreadDecompressionLimit::~ScopedThreadDecompressionLimit() { tThreadDecompressionLimit = previous_; }

void SetDecompressionLimit(int64_t bytes) {
  // Zero or a negative number brings back the default; there is no value for "unlimited".
  gDecompressionLimit.store(bytes > 0 ? bytes : kDefaultDecompressionLimit, std::memory_order_relaxed);
}

// ---- Checksums -------------------------------------------------------------------------------------------

bool BufferCrc32(uint32_t& crc, const void* buffer, int64_t size, bool raise) {
  crc = 0;
  // A null buffer is accepted when there is nothing to read; the checksum is then 0.
  bool ok = size <= 0 || buffer != nullptr;
  if (ok && size > 0)
    crc = static_cast<uint32_t>(crc32_z(0, static_cast<const Bytef*>(buffer), static_cast<z_size_t>(size)));
  SetErrorOrClear(ok, errChecksumRead, 0, {}, raise);
  return ok;
}

bool StreamCrc32(uint32_t& crc, rtl::TStream& stream, bool raise, int64_t count, int64_t position) {
  crc = 0;
  uint32_t value = 0;
  bool ok = Guarded(rmOverwrite, errChecksumRead, raise, [&] {
    if (count <= 0) return true;
    stream.Seek(position, rtl::TSeekOrigin::soBeginning);
    auto buf = NewChunk();
    while (count > 0) {
      int64_t n = stream.Read(buf.get(), std::min(count, kChunk));
      // A source that ends before count bytes is no failure here: the checksum covers what was
      // read.
      if (n <= 0) break;
      value = static_cast<uint32_t>(crc32_z(value, buf.get(), static_cast<size_t>(n)));
      count -= n;
    }
    return true;
  });
  // The caller sees the value only after a full pass; on failure crc stays 0.
  if (ok) crc = value;
  return ok;
}

bool WholeStreamCrc32(uint32_t& crc, rtl::TStream& stream, bool raise) {
  crc = 0;
  int64_t size = 0;
  if (!StreamSize(stream, size, errChecksumRead, raise)) return false;
  return StreamCrc32(crc, stream, raise, size, 0);
}

// Two failures are told apart by code: errChecksumRead when the bytes could not be read,
// errChecksum when they were read but do not match.
bool CheckBufferCrc32(uint32_t expected, const void* buffer, int64_t size, bool raise) {
  uint32_t crc;
  if (!BufferCrc32(crc, buffer, size, raise)) return false;
  SetErrorOrClear(crc == expected, errChecksum, 0, {}, raise);
  return crc == expected;
}

bool CheckStreamCrc32(uint32_t expected, rtl::TStream& stream, bool raise) {
  uint32_t crc;
  if (!WholeStreamCrc32(crc, stream, raise)) return false;
  SetErrorOrClear(crc == expected, errChecksum, 0, {}, raise);
  return crc == expected;
}

// ---- TXZCompressionStream --------------------------------------------------------------------------------

TXZCompressionStream::TXZCompressionStream(rtl::TStream& dest, TXCompressionLevel level)
    : dest_(dest), zs_(std::make_unique<z_stream>()), out_(NewChunk()) {
  // A positive window size makes zlib write its own header and Adler-32 trailer; the decompressing
  // side passes the same constant and expects that framing.
  int rc = deflateInit2(zs_.get(), ZLevel(level), Z_DEFLATED, kWindowBits, kMemLevel, Z_DEFAULT_STRATEGY);
  if (rc != Z_OK) throw EZCompressionError(ZMessage(*zs_, rc));
  zs_->next_out = out_.get();
  zs_->avail_out = static_cast<uInt>(kChunk);
}

TXZCompressionStream::~TXZCompressionStream() {
  // After a failure the output is abandoned: no trailer that would make a cut stream look whole.
  // Nothing can report from here; callers that care call Finish themselves.
  if (!finished_ && !failed_) rtl::IgnoreErrors([this] { Finish(); });
  deflateEnd(zs_.get());
}

int64_t TXZCompressionStream::BytesIn() const { return static_cast<int64_t>(zs_->total_in); }
int64_t TXZCompressionStream::BytesOut() const { return static_cast<int64_t>(zs_->total_out); }

void TXZCompressionStream::Drain() {
  // The used part of the buffer is its size less the free space: with 65036 bytes free, 500 are
  // written. Resetting next_out and avail_out afterwards is what gives deflate room to go on.
  int64_t n = kChunk - zs_->avail_out;
  if (n > 0) dest_.WriteBuffer(out_.get(), n);
  zs_->next_out = out_.get();
  zs_->avail_out = static_cast<uInt>(kChunk);
}

template <class F>
void TXZCompressionStream::Failing(F&& step) {
  // If step throws, the guard marks the stream as failed, which blocks further writing and keeps
  // the destructor from finishing it. Only a step that returns normally dismisses the guard.
  auto fail = rtl::OnScopeExit([this] { failed_ = true; });
  step();
  fail.Dismiss();
}

void TXZCompressionStream::Deflate(const uint8_t* data, int64_t size, int flush, IXProgress* progress) {
  if (finished_ || failed_) throw EZCompressionError(u"Compression stream already finished");
  // Tested at the end, so that Finish, which passes no data at all, still gets one round to send
  // its flush mode.
  do {
    // zlib counts in 32 bits: feed at most one chunk of input at a time.
    uInt n = static_cast<uInt>(std::min<int64_t>(size, kChunk));
    zs_->next_in = const_cast<Bytef*>(data);
    zs_->avail_in = n;
    // The caller's flush mode goes only with the last piece; given earlier, Z_FINISH would end the
    // stream before all the input was in.
    int f = (n == size) ? flush : Z_NO_FLUSH;
    int rc;
    // Repeats until this piece is consumed and, when finishing, until zlib reports the end of the
    // stream. A full buffer is drained before the next call, so deflate has room to progress.
    // Z_BUF_ERROR is not treated as a failure: it only says that a call had nothing to do.
    do {
      rc = deflate(zs_.get(), f);
      if (rc == Z_STREAM_ERROR) throw EZCompressionError(ZMessage(*zs_, rc));
      if (zs_->avail_out == 0) Drain();
    } while (zs_->avail_in > 0 || (f == Z_FINISH && rc != Z_STREAM_END));
    data += n;
    size -= n;
    // total_in runs over the whole life of the stream, so the start of the current operation is
    // subtracted to give progress for this call alone.
    Report(progress, BytesIn() - opStart_, opTotal_);
  } while (size > 0);
}

void TXZCompressionStream::Write(const void* buffer, int64_t count, IXProgress* progress) {
  if (count <= 0) return;
  if (!buffer) throw EZCompressionError(u"No data to compress");
  opStart_ = BytesIn();
  opTotal_ = count;
  Failing([&] { Deflate(static_cast<const uint8_t*>(buffer), count, Z_NO_FLUSH, progress); });
}

void TXZCompressionStream::CopyFrom(rtl::TStream& source, int64_t count, IXProgress* progress) {
  // A count of 0 means the whole source from its start; any other count is read from the current
  // position. Callers with an empty range must therefore not pass 0 through.
  if (count == 0) {
    source.Seek(0, rtl::TSeekOrigin::soBeginning);
    count = source.Size();
  }
  opStart_ = BytesIn();
  opTotal_ = count;
  // Reading the source is inside the guarded step too: a source that falls short leaves a partial
  // stream, which must not be finished as if it were complete.
  Failing([&] {
    auto buf = NewChunk();
    while (count > 0) {
      int64_t n = std::min(count, kChunk);
      source.ReadBuffer(buf.get(), n);
      Deflate(buf.get(), n, Z_NO_FLUSH, progress);
      count -= n;
    }
  });
}

void TXZCompressionStream::Finish() {
  // A second call does nothing, so the destructor may follow an explicit Finish.
  if (finished_) return;
  Failing([&] {
    Deflate(nullptr, 0, Z_FINISH, nullptr);
    // Deflate writes out only full buffers, so the last part, including the trailer, reaches the
    // destination here.
    Drain();
  });
  // Set only once the last bytes are written; if draining fails, failed_ is set instead.
  finished_ = true;
}

// ---- TXZDecompressionStream ------------------------------------------------------------------------------

TXZDecompressionStream::TXZDecompressionStream(rtl::TStream& source, int64_t limit)
    : source_(source), zs_(std::make_unique<z_stream>()), limit_(limit < 0 ? DecompressionLimit() : limit) {
  int rc = inflateInit2(zs_.get(), kWindowBits);
  if (rc != Z_OK) throw EZDecompressionError(ZMessage(*zs_, rc));
  // Compressed bytes held in memory (a memory stream, alone or under a window) are read in place.
  if (auto* memory = dynamic_cast<rtl::TMemoryStream*>(&source)) {
    memory_ = memory;
    // Position and end are noted once, so bytes appended to the memory stream later are not taken
    // as input.
    memoryPos_ = memory->Position();
    memoryEnd_ = memory->Size();
  } else if (auto* window = dynamic_cast<TXCustomSubStream*>(&source)) {
    if (auto* inner = dynamic_cast<rtl::TMemoryStream*>(window->Inner())) {
      memory_ = inner;
      // Reading starts at the inner stream's position, but never before the window, and stops at
      // the window's end even when the inner stream goes on.
      memoryPos_ = std::max(inner->Position(), window->Start());
      memoryEnd_ = window->Start() + window->Size();
    }
  }
  if (memoryPos_ < 0) memoryEnd_ = memoryPos_;  // reads nothing, as the stream itself would
}

TXZDecompressionStream::~TXZDecompressionStream() { inflateEnd(zs_.get()); }

// Fills out with count bytes, or fewer only if the zlib stream ended; input that runs out earlier
// raises. Callers rely on this and take a short result as the end of the data.
int64_t TXZDecompressionStream::Inflate(uint8_t* out, int64_t count) {
  static const rtl::String kCutShort = u"Compressed data ends before the end of its stream";
  int64_t done = 0;
  while (done < count && !ended_) {
    if (memory_) {
      // Taken afresh for every call: the memory may move between calls (when it is also the target).
      int64_t left = std::min(memoryEnd_, memory_->Size()) - memoryPos_;
      if (left <= 0) throw EZDecompressionError(kCutShort);
      zs_->next_in = memory_->Memory() + memoryPos_;
      // zlib's counter has 32 bits, so at most 1 GiB is offered at once; the loop brings the rest.
      zs_->avail_in = static_cast<uInt>(std::min<int64_t>(left, int64_t{1} << 30));
    } else if (zs_->avail_in == 0) {
      if (!in_) in_ = NewChunk();  // only a stream that is not memory is read through a buffer
      int64_t n = source_.Read(in_.get(), kChunk);
      if (n <= 0) throw EZDecompressionError(kCutShort);
      zs_->next_in = in_.get();
      zs_->avail_in = static_cast<uInt>(n);
    }
    uInt given = zs_->avail_in;
    // Output is capped for the same reason, and a larger request takes several rounds.
    uInt room = static_cast<uInt>(std::min<int64_t>(count - done, std::numeric_limits<uInt>::max() / 2));
    zs_->next_out = out + done;
    zs_->avail_out = room;
    int rc = inflate(zs_.get(), Z_NO_FLUSH);
    done += room - zs_->avail_out;
    // Noted before avail_in is cleared for memory input, since the error check below needs to know
    // whether zlib had used everything.
    bool inputUsedUp = zs_->avail_in == 0;
    if (memory_) {
      // Advances by what zlib consumed: of 1000 bytes given with 200 left over, memoryPos_ moves
      // on by 800.
      memoryPos_ += given - zs_->avail_in;
      zs_->avail_in = 0;  // fed afresh next time
    }
    // Z_BUF_ERROR after all the input was used is a request for more, and the next round either
    // feeds it or finds the data cut short. A stream asking for a preset dictionary is reported as
    // a data error, as none is ever supplied.
    if (rc == Z_STREAM_END)
      ended_ = true;
    else if (rc == Z_BUF_ERROR && inputUsedUp)
      continue;  // needs more input
    else if (rc != Z_OK)
      throw EZDecompressionError(ZMessage(*zs_, rc == Z_NEED_DICT ? Z_DATA_ERROR : rc));
  }
  // Counts across calls, so the limit applies to the whole stream and not to a single read.
  produced_ += done;
  // The source ends up just past the compressed bytes consumed.
  if (memory_) memory_->Seek(memoryPos_, rtl::TSeekOrigin::soBeginning);
  return done;
}

int64_t TXZDecompressionStream::Read(void* buffer, int64_t count, IXProgress* progress) {
  if (count <= 0 || ended_) return 0;
  auto* out = static_cast<uint8_t*>(buffer);
  int64_t allowed = limit_ - produced_;
  int64_t n;
  if (count <= allowed) {
    n = Inflate(out, count);
  } else {
    // With a limit of 1000, 900 produced and 300 asked for, 100 bytes are inflated and then one
    // more is tried. If the stream has ended, 100 is returned; if a byte comes out, the limit is
    // exceeded and the read raises. Output of exactly the limit is thus accepted.
    n = Inflate(out, allowed);
    uint8_t probe;
    if (!ended_ && Inflate(&probe, 1) > 0)
      throw EZDecompressionError(u"Decompressed data exceeds the limit of " + rtl::IntToStr(limit_) +
                                 u" bytes");
  }
  Report(progress, n, count);
  return n;
}

int64_t TXZDecompressionStream::CopyTo(rtl::TStream& dest, IXProgress* progress, int64_t total) {
  if (auto* memory = dynamic_cast<rtl::TMemoryStream*>(&dest); memory && memory->Position() >= 0)
    return CopyToMemory(*memory, progress, total);
  auto buf = NewChunk();
  int64_t written = 0;
  // Progress is measured on compressed bytes consumed, because the unpacked size is not known
  // beforehand; total must be the packed size as well.
  int64_t start = static_cast<int64_t>(zs_->total_in);
  for (;;) {
    int64_t n = Read(buf.get(), kChunk);
    if (n <= 0) break;
    dest.WriteBuffer(buf.get(), n);
    written += n;
    Report(progress, static_cast<int64_t>(zs_->total_in) - start, total);
  }
  return written;
}

// Inflates straight into the memory stream's bytes, which grow step by step just ahead of the output (the
// caller's own target is the one place that holds the whole result). They grow through the stream's own
// SetSize, so a memory stream with a cap grows only as far as it allows; output beyond that raises.
int64_t TXZDecompressionStream::CopyToMemory(rtl::TMemoryStream& dest, IXProgress* progress, int64_t total) {
  // The step grows from 4 KiB, so small items do not pay for a large zero-filled buffer.
  constexpr size_t kMaxStep = 4 * kChunk;
  constexpr int64_t kGuessRatio = 4;
  // The step doubles each round up to 256 KiB. For 10000 bytes of output the first round fills
  // 4096, the second asks for 8192 and gets 5904, which ends the loop; the 12288 bytes are then
  // cut to 10000.
  size_t step = 4096;
  std::vector<uint8_t>& bytes = dest.Bytes();
  const size_t oldSize = bytes.size();
  const auto begin = static_cast<size_t>(dest.Position());
  const int64_t start = static_cast<int64_t>(zs_->total_in);
  // End of the valid output so far. The trim keeps the greater of this and oldSize, so a longer
  // target keeps its old tail here; ReadStreamPacked cuts that off itself.
  size_t pos = begin;
  // A first guess at the size from the compressed bytes at hand, so that a typical item is inflated without
  // moving (what is not used of it is never touched). Within the limit, and only from bytes that are there.
  if (memory_) {
    const int64_t packed = std::max<int64_t>(memoryEnd_ - memoryPos_, 0), room = limit_ - produced_;
    // Dividing the room instead of multiplying packed avoids overflow. With room for 1000000
    // bytes, 1000 packed bytes guess 4000, while 300000 are above the quarter of 250000 and guess
    // the whole room.
    const int64_t guess = packed > room / kGuessRatio ? room : packed * kGuessRatio;
    // Reserving changes only the capacity; the size still grows through SetSize, so a cap on the
    // stream keeps its effect.
    if (guess > 0 && bytes.capacity() - begin < static_cast<size_t>(guess)) bytes.reserve(begin + guess);
  }
  {
    // What was not filled is cut off again, on failure too.
    auto trim = rtl::OnScopeExit([&] { bytes.resize(std::max(oldSize, pos)); });
    for (;;) {
      size_t want = pos + step;
      if (bytes.size() < want) {
        dest.SetSize(static_cast<int64_t>(want));
        // No space was gained, so the target is full. That is fine if the stream ends exactly
        // here, which reading one more byte finds out.
        if (bytes.size() <= pos) {
          uint8_t probe;
          if (Read(&probe, 1) > 0) throw EZDecompressionError(u"Decompressed data does not fit its target");
          break;
        }
      }
      auto room = static_cast<int64_t>(std::min(bytes.size() - pos, step));
      int64_t n = Read(bytes.data() + pos, room);
      pos += static_cast<size_t>(n);
      step = std::min(step * 2, kMaxStep);
      Report(progress, static_cast<int64_t>(zs_->total_in) - start, total);
      if (n < room) break;  // the end of the zlib stream
    }
  }
  // Comes after the block above, whose end trims the bytes to their final size.
  dest.Seek(static_cast<int64_t>(pos), rtl::TSeekOrigin::soBeginning);
  return static_cast<int64_t>(pos - begin);
}

// ---- Packing ---------------------------------------------------------------------------------------------

bool WriteBufferPacked(rtl::TStream& dest, int64_t& startPos, int64_t& storedSize, bool raise,
                       IXProgress* progress, TXCompressionLevel level, int64_t size, const void* buffer) {
  startPos = 0;
  storedSize = 0;
  return Guarded(rmOverwrite, errWrite, raise, [&] {
    startPos = dest.Position();
    // Empty data writes nothing, not even a zlib header, and storedSize stays 0; UnpackToStream in
    // turn reads a stored size of 0 as empty without starting zlib.
    if (size <= 0) return true;
    TXZCompressionStream zip(dest, level);
    zip.Write(buffer, size, progress);
    // Called explicitly so that a failure is reported, as the destructor would swallow it, and
    // before BytesOut, which is complete only once the trailer is out.
    zip.Finish();
    storedSize = zip.BytesOut();
    return true;
  });
}

bool WriteStreamRangePacked(rtl::TStream& dest, int64_t& startPos, int64_t& storedSize, bool raise,
                            IXProgress* progress, TXCompressionLevel level, int64_t count,
                            int64_t sourcePosition, rtl::TStream& source) {
  startPos = 0;
  storedSize = 0;
  return Guarded(rmOverwrite, errWrite, raise, [&] {
    startPos = dest.Position();
    // Needed for more than speed: CopyFrom would take a count of 0 as the whole source.
    if (count <= 0) return true;
    source.Seek(sourcePosition, rtl::TSeekOrigin::soBeginning);
    TXZCompressionStream zip(dest, level);
    zip.CopyFrom(source, count, progress);
    zip.Finish();
    storedSize = zip.BytesOut();
    return true;
  });
}

bool WriteStreamPacked(rtl::TStream& dest, rtl::TStream& source, TXCompressionLevel level, bool raise,
                       IXProgress* progress) {
  // Start and stored size are of no interest here and are dropped.
  int64_t startPos, storedSize, size = 0;
  if (!StreamSize(source, size, errWrite, raise)) return false;
  return WriteStreamRangePacked(dest, startPos, storedSize, raise, progress, level, size, 0, source);
}

bool WriteBufferPackedCrc(rtl::TStream& dest, int64_t& startPos, int64_t& storedSize, uint32_t& crc,
                          bool raise, IXProgress* progress, TXCompressionLevel level, int64_t size,
                          const void* buffer) {
  startPos = 0;
  storedSize = 0;
  // The checksum comes first, so a null buffer with a size above 0 fails before anything is
  // written to dest.
  if (!BufferCrc32(crc, buffer, size, raise)) return false;
  return WriteBufferPacked(dest, startPos, storedSize, raise, progress, level, size, buffer);
}

bool WriteStreamRangePackedCrc(rtl::TStream& dest, int64_t& startPos, int64_t& storedSize, uint32_t& crc,
                               bool raise, IXProgress* progress, TXCompressionLevel level, int64_t count,
                               int64_t sourcePosition, rtl::TStream& source) {
  startPos = 0;
  storedSize = 0;
  // The source is read twice, once for the checksum and once for packing, so it must be seekable
  // and must not change in between.
  if (!StreamCrc32(crc, source, raise, count, sourcePosition)) return false;
  return WriteStreamRangePacked(dest, startPos, storedSize, raise, progress, level, count, sourcePosition,
                                source);
}

bool WriteStreamPackedCrc(rtl::TStream& dest, rtl::TStream& source, uint32_t& crc, TXCompressionLevel level,
                          bool raise, IXProgress* progress) {
  // Both steps take the whole source from position 0, wherever it stood before the call.
  if (!WholeStreamCrc32(crc, source, raise)) return false;
  return WriteStreamPacked(dest, source, level, raise, progress);
}

// ---- Unpacking -------------------------------------------------------------------------------------------

bool ReadBufferPacked(rtl::TStream& source, void* buffer, bool compressed, bool raise, IXProgress* progress,
                      int64_t size, int64_t position) {
  // Here size is the unpacked size, while the stream and string readers take the stored one. The
  // packed length is not needed, since zlib finds the end of its stream by itself.
  return Guarded(rmOverwrite, errRead, raise, [&] {
    source.Seek(position, rtl::TSeekOrigin::soBeginning);
    if (size <= 0) return true;
    if (!buffer) return false;
    if (!compressed) {
      source.ReadBuffer(buffer, size);
      return true;
    }
    // The caller's buffer bounds the output.
    TXZDecompressionStream unzip(source, size);
    unzip.Read(buffer, size, progress);
    return true;
  });
}

// Overwrites dest from its start, not from its current position.
bool ReadStreamPacked(rtl::TStream& source, rtl::TStream& dest, bool compressed, bool raise,
                      IXProgress* progress, int64_t storedSize, int64_t position) {
  return Guarded(rmOverwrite, errRead, raise, [&] {
    int64_t written = UnpackToStream(source, dest, compressed, progress, storedSize, position);
    // A reused, longer destination must not keep a stale tail.
    if (dest.Size() != written) dest.SetSize(written);
    return true;
  });
}

bool ReadStringPacked(rtl::TStream& source, rtl::String& text, bool compressed, bool raise,
                      IXProgress* progress, int64_t storedSize, int64_t position) {
  return Guarded(rmOverwrite, errRead, raise, [&] {
    rtl::TStringStream bytes;
    UnpackToStream(source, bytes, compressed, progress, storedSize, position);
    // Assigned only after unpacking succeeded, so text keeps its old value on failure. The bytes
    // are read as ANSI text.
    text = rtl::AnsiToString(bytes.DataString());
    return true;
  });
}

bool ReadWholeStringPacked(rtl::TStream& source, rtl::String& text, bool compressed, bool raise,
                           IXProgress* progress) {
  int64_t size = 0;
  if (!StreamSize(source, size, errRead, raise)) return false;
  return ReadStringPacked(source, text, compressed, raise, progress, size, 0);
}

// The checksum is taken over the unpacked bytes, so on a mismatch the buffer has already been
// overwritten.
bool ReadBufferPackedChecked(rtl::TStream& source, void* buffer, uint32_t crc, bool compressed, bool raise,
                             IXProgress* progress, int64_t size, int64_t position) {
  if (!ReadBufferPacked(source, buffer, compressed, raise, progress, size, position)) return false;
  return CheckBufferCrc32(crc, buffer, size, raise);
}

bool ReadStreamPackedChecked(rtl::TStream& source, rtl::TStream& dest, uint32_t crc, bool compressed,
                             bool raise, IXProgress* progress, int64_t storedSize, int64_t position) {
  if (!ReadStreamPacked(source, dest, compressed, raise, progress, storedSize, position)) return false;
  // Covers the whole of dest, which works because ReadStreamPacked has set its size to exactly the
  // bytes written. A mismatch leaves those bytes in place.
  return CheckStreamCrc32(crc, dest, raise);
}

}  // namespace vl
