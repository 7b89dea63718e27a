/*
 * Packs known bytes into streams and unpacks them again, checking the data, sizes, checksums and
 * error codes that result. The start and stored size reported by a write are what the matching
 * read needs, because packed data may lie between unrelated bytes. One table of failures spoils a
 * shared good sample and runs each case over two kinds of source, with and without exceptions. The
 * last error code and the decompression limit outlast a call, so tests that provoke errors clear
 * the code at their end, and those that change the process-wide limit put it back through a guard.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/compress.h"
#include "framework/core/streams_x.h"
#include "platform/rtl/filestreams.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Half random, half repetitive text, so every level has something to do.
Bytes MixedBytes(size_t n, uint32_t seed) {
  // The same n and seed give the same bytes on every platform, since the standard fixes the output
  // of mt19937; a failing case can be repeated exactly.
  std::mt19937 gen(seed);
  static const std::string text = "The clock shows the time; reminders fire on the exact minute. ";
  Bytes v(n);
  // Blocks of 512 bytes alternate, text first: offsets 0 to 511 are text, 512 to 1023 random. An
  // input of 512 bytes or fewer, such as the 100-byte one below, therefore holds text alone.
  for (size_t i = 0; i < n; ++i) v[i] = (i / 512) % 2 ? static_cast<uint8_t>(gen()) : text[i % text.size()];
  return v;
}

// Returned by value, so the result stays valid when the stream is written or destroyed afterwards.
Bytes Contents(rtl::TMemoryStream& s) { return s.Bytes(); }

// Writes at the stream's current position, so successive calls append; the tests use this to lay
// bytes before and after the packed data. An empty vector is skipped because its data() may be
// null.
void Fill(rtl::TStream& s, const Bytes& b) {
  if (!b.empty()) s.WriteBuffer(b.data(), static_cast<int64_t>(b.size()));
}

// The reference checksum comes straight from zlib, so the packer's own value is judged
// independently. The inputs here are at most 1 MiB, so the cast to zlib's 32-bit length loses
// nothing.
uint32_t Crc(const Bytes& b) {
  return static_cast<uint32_t>(crc32(0, b.data(), static_cast<uInt>(b.size())));
}

// Restores the process-wide decompression limit after a test changes it.
struct LimitGuard {
  // Zero selects the default limit. Doing this in a destructor restores it even when a failed
  // ASSERT leaves the test early.
  ~LimitGuard() { vl::SetDecompressionLimit(0); }
};

// Keeps the reported percentages in order of arrival, so a test can judge the whole sequence and
// not just its last value.
class TRecordingProgress : public vl::TXEmptyProgress {
 public:
  void SetPercent(uint32_t percent) override { seen.push_back(static_cast<int>(percent)); }
  std::vector<int> seen;
};

// A stream that accepts no bytes.
class TFullStream : public rtl::TMemoryStream {
 public:
  // Reports a short write instead of throwing, which leaves it to the packer to notice the
  // shortfall and turn it into errWrite.
  int64_t Write(const void*, int64_t) override { return 0; }
};

// ---- Round trips -----------------------------------------------------------------------------------------

TEST(Packing, RoundTripsAtEveryLevelThroughAnOffset) {
  for (vl::TXCompressionLevel level : {vl::clNone, vl::clFastest, vl::clDefault, vl::clMax}) {
    // The sizes step over 65536 by one on either side to expose off-by-one errors at a
    // power-of-two boundary; 1 is the smallest input that is not empty.
    for (size_t n : {size_t{1}, size_t{65535}, size_t{65536}, size_t{65537}, size_t{1} << 20}) {
      SCOPED_TRACE(testing::Message() << "level " << int(level) << ", " << n << " bytes");
      Bytes plain = MixedBytes(n, static_cast<uint32_t>(n + level));
      rtl::TMemoryStream packed;
      Fill(packed, Bytes(37, 0xAA));  // the packed data sits in the middle of a larger stream
      int64_t start = 0, stored = 0;
      uint32_t crc = 0;
      ASSERT_TRUE(vl::WriteBufferPackedCrc(packed, start, stored, crc, false, nullptr, level,
                                           static_cast<int64_t>(n), plain.data()));
      // The write begins where Fill left the stream, at 37, and stored counts the packed bytes
      // alone, so it equals the total size less those 37.
      EXPECT_EQ(start, 37);
      EXPECT_EQ(stored, packed.Size() - 37);
      EXPECT_EQ(crc, Crc(plain));
      // With foreign bytes behind the packed data, the readers below cannot rely on the end of the
      // stream to know where to stop.
      Fill(packed, Bytes(50, 0xBB));

      rtl::TMemoryStream out;
      // This form is given the packed size, as reported by the write, and works out the plain size
      // by inflating.
      ASSERT_TRUE(vl::ReadStreamPackedChecked(packed, out, crc, true, false, nullptr, stored, start));
      EXPECT_TRUE(Contents(out) == plain);
      Bytes buf(n);
      // The buffer form is given the plain size instead: it must know how many bytes to produce,
      // and finds the end of its input while inflating.
      ASSERT_TRUE(vl::ReadBufferPackedChecked(packed, buf.data(), crc, true, false, nullptr,
                                              static_cast<int64_t>(n), start));
      EXPECT_TRUE(buf == plain);

      // The stream forms agree with the buffer form.
      rtl::TMemoryStream source, packed2;
      Fill(source, plain);
      // The range is n bytes from offset 0. Fill left the source at its end, so the routine has to
      // go to that offset itself; reading on from the current position would find nothing.
      ASSERT_TRUE(vl::WriteStreamRangePackedCrc(packed2, start, stored, crc, false, nullptr, level,
                                                static_cast<int64_t>(n), 0, source));
      EXPECT_EQ(crc, Crc(plain));
      // The target still holds the result of the earlier read, so this also shows that a second
      // unpacking replaces the content instead of appending to it.
      ASSERT_TRUE(vl::ReadStreamPacked(packed2, out, true, false, nullptr, stored, 0));
      EXPECT_TRUE(Contents(out) == plain);
    }
  }
}

TEST(Packing, EveryLevelWritesAZlibStreamWithItsHeader) {
  // "none" is a zlib stream at level 0 too: readers always decompress.
  const uint8_t second[] = {0x01, 0x01, 0x9C, 0xDA};
  Bytes plain = MixedBytes(5000, 1);
  for (vl::TXCompressionLevel level : {vl::clNone, vl::clFastest, vl::clDefault, vl::clMax}) {
    rtl::TMemoryStream packed;
    int64_t start, stored;
    ASSERT_TRUE(vl::WriteBufferPacked(packed, start, stored, false, nullptr, level, 5000, plain.data()));
    ASSERT_GE(packed.Size(), 2);
    EXPECT_EQ(packed.Memory()[0], 0x78);
    // The enum value is the index, so the levels must count from 0 to 3 in this order. The top two
    // bits of this byte hint at the level: 0x01 gives 0, 0x9C gives 2 and 0xDA gives 3. clNone and
    // clFastest share 0x01, so the header alone does not tell them apart.
    EXPECT_EQ(packed.Memory()[1], second[level]) << int(level);
    Bytes back(5000);
    // On entry len is the room in the buffer, on return the count produced. Unpacking with zlib
    // itself shows that the format is readable without the vl routines.
    uLongf len = 5000;
    ASSERT_EQ(uncompress(back.data(), &len, packed.Memory(), static_cast<uLong>(stored)), Z_OK);
    EXPECT_TRUE(back == plain);
  }
}

TEST(Packing, EmptyDataPacksToNothingAndUnpacksToAnEmptyTarget) {
  for (vl::TXCompressionLevel level : {vl::clNone, vl::clFastest, vl::clDefault, vl::clMax}) {
    rtl::TMemoryStream packed, source;
    Fill(packed, Bytes(5, 1));
    // These starting values differ from the expected results, so the checks below prove that the
    // call set all three even though it had nothing to write.
    int64_t start = -1, stored = -1;
    uint32_t crc = 1;
    ASSERT_TRUE(
        vl::WriteStreamRangePackedCrc(packed, start, stored, crc, false, nullptr, level, 0, 0, source));
    EXPECT_EQ(start, 5);
    EXPECT_EQ(stored, 0);
    EXPECT_EQ(crc, 0u);
    EXPECT_EQ(packed.Size(), 5);
    // A null buffer is accepted when the size is 0. With a size above 0 it is an error, as the
    // checksum failure near the end of these tests shows.
    ASSERT_TRUE(vl::WriteBufferPacked(packed, start, stored, false, nullptr, level, 0, nullptr));
    EXPECT_EQ(stored, 0);
    ASSERT_TRUE(vl::WriteStreamPacked(packed, source, level));
    EXPECT_EQ(packed.Size(), 5);
  }
  rtl::TMemoryStream packed, out;
  // A stored size of 0 means no zlib stream at all, not even a header. The CRC-32 of no bytes is
  // 0, so 0 is the checksum that passes.
  ASSERT_TRUE(vl::ReadStreamPackedChecked(packed, out, 0, true, false, nullptr, 0, 0));
  EXPECT_EQ(out.Size(), 0);
  EXPECT_EQ(out.Position(), 0);
}

TEST(Packing, RawUnpackCopiesTheStoredBytes) {
  rtl::TMemoryStream source, out;
  Fill(source, {'x', 'a', 'b', 'c', 'y'});
  // The last two arguments are a count and an offset: 3 bytes from offset 1 of "xabcy" are "abc",
  // and from offset 2 below they are "bcy", which ends on the last byte. Without compression the
  // stored size and the plain size are the same number.
  ASSERT_TRUE(vl::ReadStreamPacked(source, out, false, false, nullptr, 3, 1));
  EXPECT_TRUE(Contents(out) == (Bytes{'a', 'b', 'c'}));
  char buf[3];
  ASSERT_TRUE(vl::ReadBufferPacked(source, buf, false, false, nullptr, 3, 2));
  EXPECT_EQ(std::string(buf, 3), "bcy");
}

// A reused, longer target is cut to what was unpacked, so no stale tail survives and the check passes.
TEST(Packing, UnpackingIntoALongerTargetTruncatesIt) {
  Bytes plain = MixedBytes(100, 2);
  rtl::TMemoryStream raw, packed;
  Fill(raw, plain);
  uint32_t crc;
  ASSERT_TRUE(vl::WriteStreamPackedCrc(packed, raw, crc, vl::clDefault));
  // The checksum covers the plain bytes, not the packed ones, so a single value serves both the
  // packed and the raw source.
  for (bool compressed : {true, false}) {
    rtl::TMemoryStream& source = compressed ? packed : raw;
    rtl::TMemoryStream out;
    // Only 100 bytes are unpacked over these 5000. If the other 4900 stayed, the content and
    // perhaps the checksum would be wrong although the unpacking itself had worked.
    Fill(out, Bytes(5000, 'X'));
    ASSERT_TRUE(vl::ReadStreamPackedChecked(source, out, crc, compressed, false, nullptr, source.Size(), 0));
    EXPECT_TRUE(Contents(out) == plain);
  }
  rtl::TMemoryStream out;
  Fill(out, Bytes(10, 'X'));
  // The source does hold data here; the claimed size of 0 alone decides, and the 10 old bytes must
  // still go.
  ASSERT_TRUE(vl::ReadStreamPacked(packed, out, true, false, nullptr, 0, 0));  // nothing stored: empty result
  EXPECT_EQ(out.Size(), 0);
}

TEST(Packing, WindowOfExactlyTheStoredSizeStopsAtTheTrailer) {
  Bytes plain = MixedBytes(200000, 3);
  rtl::TMemoryStream packed;
  Fill(packed, Bytes(11, 0));
  int64_t start, stored;
  ASSERT_TRUE(
      vl::WriteBufferPacked(packed, start, stored, false, nullptr, vl::clDefault, 200000, plain.data()));
  Fill(packed, Bytes(100000, 0xEE));  // the next record, which must not be read

  vl::TXSubStream window(&packed, start, stored, false);
  // Fill left the inner stream behind the window. The window takes its place from the inner
  // stream's position, so without this seek there would be nothing to read.
  window.Seek(0, rtl::TSeekOrigin::soBeginning);
  vl::TXZDecompressionStream unzip(window);
  rtl::TMemoryStream out;
  // CopyTo takes the packed size but returns the number of plain bytes written, so the argument
  // and the result are different counts.
  EXPECT_EQ(unzip.CopyTo(out, nullptr, stored), 200000);
  EXPECT_TRUE(unzip.Ended());
  // The position must reach the last stored byte. Stopping where the deflate data ends would leave
  // the zlib trailer, and with it the Adler-32 check, unread.
  EXPECT_EQ(packed.Position(), start + stored);
  EXPECT_TRUE(Contents(out) == plain);
}

TEST(Packing, UnpacksFromAnyKindOfStream) {
  Bytes plain = MixedBytes(200000, 8);
  rtl::TMemoryStream packed;
  Fill(packed, Bytes(3, 0));
  int64_t start, stored;
  ASSERT_TRUE(
      vl::WriteBufferPacked(packed, start, stored, false, nullptr, vl::clDefault, 200000, plain.data()));
  Fill(packed, Bytes(40, 0xEE));
  // The copy keeps the 3 bytes in front and the 40 behind, so start and stored still apply. A
  // string stream makes the readers go through stream calls, where a memory stream lets them use
  // its bytes in place.
  rtl::TStringStream other(std::string(packed.Bytes().begin(), packed.Bytes().end()));
  rtl::TMemoryStream out;
  ASSERT_TRUE(vl::ReadStreamPacked(other, out, true, false, nullptr, stored, start));
  EXPECT_TRUE(Contents(out) == plain);
  Bytes buf(200000);
  ASSERT_TRUE(vl::ReadBufferPacked(other, buf.data(), true, false, nullptr, 200000, start));
  EXPECT_TRUE(buf == plain);

  // Unpacking a stream into itself makes no sense, but must stay within its memory.
  vl::ReadStreamPacked(packed, packed, true, false, nullptr, stored, start);
  // The outcome of unpacking the stream into itself is not asserted. Whatever error it recorded is
  // dropped here so that it does not reach a later test.
  vl::ClearError();
}

// Decompressing into any stream writes at its position, as a stream write does, memory stream or not.
TEST(Packing, DecompressionWritesAtTheTargetsPosition) {
  Bytes plain = MixedBytes(300000, 6);
  rtl::TMemoryStream packed;
  int64_t start, stored;
  ASSERT_TRUE(
      vl::WriteBufferPacked(packed, start, stored, false, nullptr, vl::clFastest, 300000, plain.data()));
  rtl::TMemoryStream memory;
  rtl::TStringStream text;
  // The casts give both elements the same type; a braced list of two different pointer types would
  // not compile in a range-for.
  for (rtl::TStream* target : {static_cast<rtl::TStream*>(&memory), static_cast<rtl::TStream*>(&text)}) {
    Fill(*target, Bytes(400000, 'A'));
    // Writing 300000 bytes from 1000 covers offsets 1000 to 300999, so the position ends at 301000
    // and the neighbours at 999 and 301000 must keep their 'A'. The size stays 400000, because
    // CopyTo, unlike ReadStreamPacked, does not cut the target.
    target->Seek(1000, rtl::TSeekOrigin::soBeginning);
    // The decompressor reads from the source's current position, so the source has to be rewound
    // before each target.
    packed.SetPosition(0);
    vl::TXZDecompressionStream unzip(packed);
    EXPECT_EQ(unzip.CopyTo(*target, nullptr, stored), 300000);
    EXPECT_EQ(target->Position(), 301000);
    EXPECT_EQ(target->Size(), 400000);
    Bytes back(400000);
    target->SetPosition(0);
    target->ReadBuffer(back.data(), 400000);
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), back.begin() + 1000));
    EXPECT_EQ(back[999], 'A');
    EXPECT_EQ(back[301000], 'A');
  }
}

// A memory stream that grows no further than its cap, as the clock pack's document does.
class TCappedMemory : public rtl::TMemoryStream {
 public:
  explicit TCappedMemory(int64_t cap) : cap_(cap) {}
  // A request above the cap is cut without an exception, so the caller has to compare the size it
  // got with the size it asked for. With a cap of 4095, a request for 300000 leaves 4095.
  void SetSize(int64_t newSize) override { rtl::TMemoryStream::SetSize(std::min(newSize, cap_)); }

 private:
  int64_t cap_;
};

// Inflating into memory grows the target through its own SetSize: a capped target takes output up to its
// cap exactly and fails the unpacking beyond it, without growing past the cap.
TEST(Packing, InflatingIntoMemoryGrowsOnlyAsFarAsTheTargetAllows) {
  const Bytes plain = MixedBytes(300000, 12);
  rtl::TMemoryStream packed;
  int64_t start, stored;
  ASSERT_TRUE(
      vl::WriteBufferPacked(packed, start, stored, false, nullptr, vl::clDefault, 300000, plain.data()));
  const int64_t size = 300000;
  // The caps close in on the plain size from above and below. At exactly 300000 the unpacking must
  // succeed, so it may not insist on spare room; at 299999 it must fail for the sake of one byte.
  for (int64_t cap : {size + 100000, size + 1, size, size - 1, int64_t{4095}, int64_t{0}}) {
    SCOPED_TRACE(cap);
    TCappedMemory out(cap);
    const bool fits = cap >= size;
    EXPECT_EQ(vl::ReadStreamPacked(packed, out, true, false, nullptr, stored, start), fits);
    EXPECT_LE(out.Size(), cap);
    if (fits) {
      EXPECT_TRUE(Contents(out) == plain);
    }
    vl::ClearError();
  }
}

TEST(Packing, TextUnpacksAsAnsi) {
  rtl::TMemoryStream packed, plain;
  // In Windows-1252 the byte E9 is é and 80 is €. Neither forms valid UTF-8 here, so decoding as
  // UTF-8 could not give the expected text. The space after each also ends the hex escape, which
  // would otherwise take in a following hex digit.
  const std::string ansi = "caf\xE9 \x80 5";
  Fill(plain, Bytes(ansi.begin(), ansi.end()));
  // Fill left this source at its end, yet all of it is packed: the whole-stream calls do not
  // depend on where the position stands.
  ASSERT_TRUE(vl::WriteStreamPacked(packed, plain, vl::clDefault));
  rtl::String text = u"old";
  ASSERT_TRUE(vl::ReadWholeStringPacked(packed, text, true));
  EXPECT_EQ(text, u"café € 5");
  ASSERT_TRUE(vl::ReadWholeStringPacked(plain, text, false));
  EXPECT_EQ(text, u"café € 5");
  // With a stored size of 0 the text is emptied, so the value from the call before does not
  // survive.
  ASSERT_TRUE(vl::ReadStringPacked(packed, text, true, false, nullptr, 0, 0));
  EXPECT_EQ(text, u"");
}

TEST(Packing, ProgressRisesToOneHundred) {
  Bytes plain = MixedBytes(1 << 20, 4);
  for (bool pack : {true, false}) {
    auto owned = rtl::MakeOwned<TRecordingProgress>();
    TRecordingProgress& progress = *owned;
    rtl::TMemoryStream packed, out;
    int64_t start, stored;
    // When the unpacking is under test, the packing runs without a progress object; otherwise its
    // values would come first and the sequence would fall back from 100.
    ASSERT_TRUE(vl::WriteBufferPacked(packed, start, stored, false, pack ? &progress : nullptr, vl::clFastest,
                                      1 << 20, plain.data()));
    if (!pack) {
      ASSERT_TRUE(vl::ReadStreamPacked(packed, out, true, false, &progress, stored, 0));
    }
    // A list of no or one value is always sorted, so at least two reports are needed for the order
    // check to mean anything. Repeated values are allowed, falling ones are not.
    ASSERT_GE(progress.seen.size(), 2u);
    EXPECT_TRUE(std::is_sorted(progress.seen.begin(), progress.seen.end()));
    EXPECT_GE(progress.seen.front(), 0);
    EXPECT_EQ(progress.seen.back(), 100);
  }
}

// ---- Failures --------------------------------------------------------------------------------------------

struct PackedSample {
  Bytes plain;
  Bytes packed;  // a zlib stream of plain
  uint32_t crc;
};

// Uses EXPECT_TRUE because the ASSERT macros return without a value, which does not compile in a
// function that returns one. The stream starts out empty, so the zlib data begins at offset 0 and
// its length is the stored size.
PackedSample Sample() {
  PackedSample s;
  s.plain = MixedBytes(300000, 9);
  s.crc = Crc(s.plain);
  rtl::TMemoryStream packed;
  int64_t start, stored;
  EXPECT_TRUE(vl::WriteBufferPacked(packed, start, stored, false, nullptr, vl::clDefault,
                                    static_cast<int64_t>(s.plain.size()), s.plain.data()));
  s.packed = packed.Bytes();
  return s;
}

struct UnpackFailure {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits or underscores.
  const char* name;
  // Turns the good sample into the bad input; returns the stored size to claim.
  std::function<int64_t(Bytes&)> spoil;
  bool checked;  // through the checked routine with the sample's CRC
  int32_t code;
  int64_t limit = 0;  // a process-wide limit for the case, 0 for the default
};

class UnpackFailures : public ::testing::TestWithParam<UnpackFailure> {};

// Over compressed bytes held in memory (read in place) and in another kind of stream (read through a buffer),
// into memory and into another kind of stream.
TEST_P(UnpackFailures, FailWithTheirCodeAndRaiseOnlyWhenAsked) {
  const UnpackFailure& c = GetParam();
  // Packed once for the whole table. The spoilers work on a copy, so one case cannot affect the
  // next.
  static const PackedSample sample = Sample();
  LimitGuard guard;
  vl::SetDecompressionLimit(c.limit);
  Bytes input = sample.packed;
  // The claim need not match the bytes: StoredSizeCutsTheStream leaves them whole and claims 10
  // fewer.
  int64_t stored = c.spoil(input);
  rtl::TMemoryStream memorySource;
  rtl::TStringStream otherSource;
  Fill(memorySource, input);
  Fill(otherSource, input);

  for (rtl::TStream* source :
       {static_cast<rtl::TStream*>(&memorySource), static_cast<rtl::TStream*>(&otherSource)}) {
    for (bool raise : {false, true}) {
      rtl::TMemoryStream memoryOut;
      rtl::TStringStream otherOut;
      // The kind of target goes with the error mode: memory when errors are returned, a string
      // stream when they are raised. The cast gives both branches of the conditional a common
      // type.
      rtl::TStream& out = raise ? static_cast<rtl::TStream&>(otherOut) : memoryOut;
      // The code is recorded in both modes, so it has to be cleared before each run for the check
      // below to speak of this call and not of the previous one.
      vl::ClearError();
      bool ok = true;
      int32_t raised = 0;
      try {
        ok = c.checked
                 ? vl::ReadStreamPackedChecked(*source, out, sample.crc, true, raise, nullptr, stored, 0)
                 : vl::ReadStreamPacked(*source, out, true, raise, nullptr, stored, 0);
      } catch (const vl::EXError& e) {
        raised = e.Code();
      }
      if (raise) {
        // If nothing is thrown, raised is still 0 and differs from the expected code, so a quiet
        // return fails here too.
        EXPECT_EQ(raised, c.code);
      } else {
        EXPECT_FALSE(ok);
        EXPECT_EQ(raised, 0);
      }
      EXPECT_EQ(vl::GetErrorCode(), c.code);
      // A failed unpacking may leave partial output behind, but no more than the good data would
      // have filled.
      EXPECT_LE(out.Size(), static_cast<int64_t>(sample.plain.size()));
    }
  }
  vl::ClearError();
}

int64_t Whole(Bytes& b) { return static_cast<int64_t>(b.size()); }

INSTANTIATE_TEST_SUITE_P(Table, UnpackFailures,
                         ::testing::Values(UnpackFailure{"Truncated",
                                                         [](Bytes& b) {
                                                           b.resize(b.size() / 2);
                                                           return Whole(b);
                                                         },
                                                         false, vl::errRead},
                                           UnpackFailure{"TruncatedTrailer",
                                                         [](Bytes& b) {
                                                           // The zlib trailer is 4 bytes long, so losing 2
                                                           // leaves the deflate data complete: every plain byte
                                                           // can be produced, and still the stream must count
                                                           // as unfinished.
                                                           b.resize(b.size() - 2);
                                                           return Whole(b);
                                                         },
                                                         false, vl::errRead},
                                           UnpackFailure{"StoredSizeCutsTheStream",
                                                         [](Bytes& b) { return Whole(b) - 10; }, false,
                                                         vl::errRead},
                                           UnpackFailure{"WrongAdler",
                                                         [](Bytes& b) {
                                                           // The last byte is the low byte of the Adler-32
                                                           // value. The data inflates to the right bytes and
                                                           // only the final comparison fails.
                                                           b.back() ^= 1;
                                                           return Whole(b);
                                                         },
                                                         false, vl::errRead},
                                           UnpackFailure{"BadHeader",
                                                         [](Bytes& b) {
                                                           // The two header bytes, read as one big-endian
                                                           // number, must be a multiple of 31. 0x789C is 30876,
                                                           // or 31 * 996; flipping the second byte gives
                                                           // 0x7863, which is 30819 and leaves a remainder of
                                                           // 5.
                                                           b[1] ^= 0xFF;
                                                           return Whole(b);
                                                         },
                                                         false, vl::errRead},
                                           UnpackFailure{"Garbage",
                                                         [](Bytes& b) {
                                                           std::mt19937 gen(1);
                                                           for (auto& x : b) x = static_cast<uint8_t>(gen());
                                                           return Whole(b);
                                                         },
                                                         false, vl::errRead},
                                           UnpackFailure{"WrongChecksum",
                                                         [](Bytes& b) {
                                                           // Valid zlib data of other plain bytes: only the
                                                           // CRC catches it.
                                                           Bytes other = MixedBytes(1000, 77);
                                                           // compressBound gives the largest size the result
                                                           // can need. compress then stores the real length in
                                                           // len, and the resize below drops the unused tail.
                                                           uLongf len = compressBound(1000);
                                                           b.assign(len, 0);
                                                           compress(b.data(), &len, other.data(), 1000);
                                                           b.resize(len);
                                                           return Whole(b);
                                                         },
                                                         true, vl::errChecksum},
                                           UnpackFailure{"OverTheLimit", [](Bytes& b) { return Whole(b); },
                                                         false, vl::errRead, 100000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Packing, StoredSizePastTheEndIsNotTrusted) {
  // The window ends with the source, so a claimed size beyond it reads only what is there.
  PackedSample s = Sample();
  rtl::TMemoryStream source, out;
  Fill(source, s.packed);
  // A zlib stream marks its own end, so a claim that is too large does not matter once that end
  // has been found.
  EXPECT_TRUE(vl::ReadStreamPackedChecked(source, out, s.crc, true, false, nullptr, int64_t{1} << 60, 0));
  // Raw bytes carry no end mark, so the claimed count must be met in full: the true size passes,
  // while 2^60 fails below as a short read.
  EXPECT_TRUE(vl::ReadStreamPacked(source, out, false, false, nullptr, source.Size(), 0));
  EXPECT_FALSE(vl::ReadStreamPacked(source, out, false, false, nullptr, int64_t{1} << 60, 0));  // raw: short
  EXPECT_EQ(vl::GetErrorCode(), vl::errRead);
  vl::ClearError();
}

TEST(Packing, DecompressionLimitCapsABombButNotDataWithinIt) {
  LimitGuard guard;
  EXPECT_EQ(vl::DecompressionLimit(), int64_t{256} << 20);
  Bytes zeros(4 << 20, 0);
  rtl::TMemoryStream packed;
  int64_t start, stored;
  ASSERT_TRUE(vl::WriteBufferPacked(packed, start, stored, false, nullptr, vl::clMax, 4 << 20, zeros.data()));
  // More than four million zero bytes shrink to under 10000, so the stored size says little about
  // the output. That is why the limit counts plain bytes.
  EXPECT_LT(stored, 10000);

  rtl::TMemoryStream out;
  vl::SetDecompressionLimit(4 << 20);  // exactly the plain size: allowed
  EXPECT_TRUE(vl::ReadStreamPacked(packed, out, true, false, nullptr, stored, 0));
  EXPECT_EQ(out.Size(), 4 << 20);
  // One byte below the plain size, which pins the comparison: output equal to the limit passes,
  // one byte more fails.
  vl::SetDecompressionLimit((4 << 20) - 1);
  EXPECT_FALSE(vl::ReadStreamPacked(packed, out, true, false, nullptr, stored, 0));
  EXPECT_EQ(vl::GetErrorCode(), vl::errRead);
  rtl::String text;
  EXPECT_FALSE(vl::ReadWholeStringPacked(packed, text, true));
  // A buffer bounds its own output, whatever the process-wide limit.
  Bytes buf(4 << 20);
  EXPECT_TRUE(vl::ReadBufferPacked(packed, buf.data(), true, false, nullptr, 4 << 20, 0));
  Bytes small(1000, 1);
  // Asking for the first 1000 bytes of a longer stream is allowed: the buffer form stops when the
  // buffer is full. The ones put there beforehand show that the zeros were really written.
  EXPECT_TRUE(vl::ReadBufferPacked(packed, small.data(), true, false, nullptr, 1000, 0));
  EXPECT_EQ(small, Bytes(1000, 0));
  vl::SetDecompressionLimit(0);
  EXPECT_EQ(vl::DecompressionLimit(), vl::kDefaultDecompressionLimit);
  vl::ClearError();
}

TEST(Packing, AThreadLimitCapsOnlyItsThreadAndNeverLoosens) {
  const int64_t process = vl::DecompressionLimit();
  {
    vl::ScopedThreadDecompressionLimit outer(1000);
    EXPECT_EQ(vl::DecompressionLimit(), 1000);
    {
      // The smallest limit in force wins: 5000 inside 1000 stays 1000, and 10 then gives 10. Both
      // objects end with this block, which brings 1000 back.
      vl::ScopedThreadDecompressionLimit looser(5000);
      EXPECT_EQ(vl::DecompressionLimit(), 1000);
      vl::ScopedThreadDecompressionLimit tighter(10);
      EXPECT_EQ(vl::DecompressionLimit(), 10);
    }
    EXPECT_EQ(vl::DecompressionLimit(), 1000);
    int64_t elsewhere = 0;
    // Joined at once, so the value is written before it is read. The new thread has no limit of
    // its own and sees the process-wide one.
    std::thread([&] { elsewhere = vl::DecompressionLimit(); }).join();
    EXPECT_EQ(elsewhere, process);

    Bytes zeros(2000, 0);
    rtl::TMemoryStream packed, out;
    int64_t start, stored;
    // Packing 2000 bytes works under a limit of 1000, since the limit concerns output of
    // decompression; unpacking the same data is what fails.
    ASSERT_TRUE(vl::WriteBufferPacked(packed, start, stored, false, nullptr, vl::clMax, 2000, zeros.data()));
    EXPECT_FALSE(vl::ReadStreamPacked(packed, out, true, false, nullptr, stored, 0));
    EXPECT_EQ(vl::GetErrorCode(), vl::errRead);
  }
  EXPECT_EQ(vl::DecompressionLimit(), process);
  vl::ClearError();
}

TEST(Packing, PackFailuresAndAChecksumFailureBeforeWriting) {
  Bytes plain = MixedBytes(1000, 5);
  int64_t start, stored;
  TFullStream full;
  EXPECT_FALSE(vl::WriteBufferPacked(full, start, stored, false, nullptr, vl::clDefault, 1000, plain.data()));
  EXPECT_EQ(vl::GetErrorCode(), vl::errWrite);
  rtl::TMemoryStream dest, source;
  EXPECT_FALSE(vl::WriteBufferPacked(dest, start, stored, false, nullptr,
                                     static_cast<vl::TXCompressionLevel>(4), 1000,
                                     plain.data()));  // no such level
  EXPECT_EQ(vl::GetErrorCode(), vl::errWrite);
  Fill(source, plain);
  // Asks for 2000 bytes of a source that holds 1000. Reading too little is reported as errWrite
  // here, because the code names the failed operation as a whole.
  EXPECT_FALSE(
      vl::WriteStreamRangePacked(dest, start, stored, false, nullptr, vl::clDefault, 2000, 0, source));
  EXPECT_EQ(vl::GetErrorCode(), vl::errWrite);  // the source is shorter than the range
  EXPECT_EQ(dest.Size(), 0);                    // and no trailer makes the cut data look whole

  // The checksum is taken over the plain buffer before anything is packed, so a null buffer of
  // size 10 fails there: the code is errChecksumRead and the target stays empty.
  uint32_t crc = 5;
  dest.SetSize(0);
  EXPECT_FALSE(
      vl::WriteBufferPackedCrc(dest, start, stored, crc, false, nullptr, vl::clDefault, 10, nullptr));
  EXPECT_EQ(vl::GetErrorCode(), vl::errChecksumRead);
  EXPECT_EQ(dest.Size(), 0);

  // A success clears the record.
  EXPECT_TRUE(vl::WriteBufferPacked(dest, start, stored, false, nullptr, vl::clDefault, 1000, plain.data()));
  EXPECT_EQ(vl::GetErrorCode(), 0);
  try {
    // The failing write from the top of the test again, now with raising switched on: the same
    // code must arrive inside the exception.
    vl::WriteBufferPacked(full, start, stored, true, nullptr, vl::clDefault, 1000, plain.data());
    FAIL() << "no raise";
  } catch (const vl::EXError& e) {
    EXPECT_EQ(e.Code(), vl::errWrite);
  }
  vl::ClearError();
}

}  // namespace
