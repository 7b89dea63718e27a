/*
 * Checks the CRC-32 functions for buffers and streams against known values and against zlib.
 * Random data of awkward sizes goes through the buffer and the stream versions, which must agree.
 * The failure test follows the error code that each call sets or clears, and that code outlives
 * the call.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "framework/core/compress.h"

namespace {

std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 gen(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = static_cast<uint8_t>(gen());
  return v;
}

// A stream whose reads fail.
class TBrokenStream : public rtl::TMemoryStream {
 public:
  // Throws on the first read, while the stream can still report a size.
  int64_t Read(void*, int64_t) override { throw rtl::EReadError(u"device gone"); }
};

TEST(Crc32, KnownVectors) {
  struct Case {
    std::string text;
    uint32_t crc;
  };
  for (const Case& c : {Case{"", 0}, Case{"a", 0xE8B7BE43}, Case{"123456789", 0xCBF43926},
                        Case{"The quick brown fox jumps over the lazy dog", 0x414FA339}}) {
    // Starts away from zero, so the empty text shows that the result is overwritten and not
    // continued.
    uint32_t crc = 1;
    ASSERT_TRUE(vl::BufferCrc32(crc, c.text.data(), static_cast<int64_t>(c.text.size())));
    EXPECT_EQ(crc, c.crc) << c.text;
  }
}

TEST(Crc32, EqualsZlibOverBuffersAndWholeStreams) {
  // The sizes lie on both sides of 65536 and reach several times beyond it.
  for (size_t n : {size_t{1}, size_t{7}, size_t{65535}, size_t{65536}, size_t{65537}, size_t{300001}}) {
    auto bytes = RandomBytes(n, static_cast<uint32_t>(n));
    uint32_t expected = static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(n)));
    uint32_t crc = 0;
    ASSERT_TRUE(vl::BufferCrc32(crc, bytes.data(), static_cast<int64_t>(n)));
    EXPECT_EQ(crc, expected) << n;

    rtl::TMemoryStream s;
    s.WriteBuffer(bytes.data(), static_cast<int64_t>(n));
    // Writing has left the position at the end, so the function must go back to the start by
    // itself.
    ASSERT_TRUE(vl::WholeStreamCrc32(crc, s));
    EXPECT_EQ(crc, expected) << n;
    EXPECT_TRUE(vl::CheckStreamCrc32(expected, s));
  }
}

TEST(Crc32, StreamRangeCoversExactlyItsBytes) {
  auto bytes = RandomBytes(100000, 5);
  rtl::TMemoryStream s;
  s.WriteBuffer(bytes.data(), 100000);
  // Takes start, then length; StreamCrc32 takes the length first.
  auto zcrc = [&](size_t from, size_t n) { return static_cast<uint32_t>(crc32(0, bytes.data() + from, n)); };

  uint32_t crc = 0;
  ASSERT_TRUE(vl::StreamCrc32(crc, s, false, 10, 0));
  EXPECT_EQ(crc, zcrc(0, 10));
  ASSERT_TRUE(vl::StreamCrc32(crc, s, false, 70000, 12345));
  EXPECT_EQ(crc, zcrc(12345, 70000));
  // A range running past the end ends with the stream.
  ASSERT_TRUE(vl::StreamCrc32(crc, s, false, 5000, 99000));
  EXPECT_EQ(crc, zcrc(99000, 1000));
  ASSERT_TRUE(vl::StreamCrc32(crc, s, false, 0, 50));
  EXPECT_EQ(crc, 0u);
}

TEST(Crc32, FailuresSetTheirCodesAndSuccessClears) {
  uint32_t crc = 7;
  TBrokenStream broken;
  // Without a size there would be no bytes to ask for, and the failing read might not be reached.
  broken.SetSize(100);
  EXPECT_FALSE(vl::StreamCrc32(crc, broken, false, 100, 0));
  EXPECT_EQ(crc, 0u);
  EXPECT_EQ(vl::GetErrorCode(), vl::errChecksumRead);
  EXPECT_FALSE(vl::CheckStreamCrc32(0, broken));
  EXPECT_EQ(vl::GetErrorCode(), vl::errChecksumRead);
  EXPECT_FALSE(vl::BufferCrc32(crc, nullptr, 10));
  EXPECT_EQ(vl::GetErrorCode(), vl::errChecksumRead);

  const char data[] = "123456789";
  // The last digit is one too high: a mismatch has its own code, apart from a failed read.
  EXPECT_FALSE(vl::CheckBufferCrc32(0xCBF43927, data, 9));
  EXPECT_EQ(vl::GetErrorCode(), vl::errChecksum);
  EXPECT_TRUE(vl::CheckBufferCrc32(0xCBF43926, data, 9));
  EXPECT_EQ(vl::GetErrorCode(), 0);

  try {
    vl::CheckBufferCrc32(1, data, 9, true);
    FAIL() << "no raise";
  } catch (const vl::EXError& e) {
    EXPECT_EQ(e.Code(), vl::errChecksum);
  }
  // Leaves no error code behind for later tests.
  vl::ClearError();
}

}  // namespace
