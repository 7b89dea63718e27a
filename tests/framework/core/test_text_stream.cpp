/*
 * Checks a stream over a byte string and the helpers that read and write raw or decoded text
 * through a stream. Positions count from 0 here, and each call moves the one position that reads,
 * writes and seeks share, so the steps inside a test depend on their order.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/core/strings_x.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

namespace vl {
namespace {

using rtl::TSeekOrigin;

TEST(RawStringStream, ReadCopiesWhatIsLeftAndAdvances) {
  TXRawStringStream s("hello");
  char buf[8] = {};
  EXPECT_EQ(s.Read(buf, 3), 3);
  EXPECT_EQ(std::string(buf, 3), "hel");
  EXPECT_EQ(s.Read(buf, 8), 2);
  EXPECT_EQ(std::string(buf, 2), "lo");
  EXPECT_EQ(s.Read(buf, 8), 0);
  EXPECT_EQ(s.Position(), 5);
}

// Writing at 1 in "abcde" leaves "aXY": the old "de" is lost, so a middle part cannot be patched
// while keeping the tail.
TEST(RawStringStream, WriteCutsEverythingAfterTheWrittenRange) {
  TXRawStringStream s("abcde");
  s.SetPosition(1);
  EXPECT_EQ(s.Write("XY", 2), 2);
  EXPECT_EQ(s.DataString(), "aXY");
  EXPECT_EQ(s.Position(), 3);
  EXPECT_EQ(s.Write("123", 3), 3);
  EXPECT_EQ(s.DataString(), "aXY123");

  TXRawStringStream empty;
  EXPECT_EQ(empty.Write("x", 1), 1);
  EXPECT_EQ(empty.DataString(), "x");
  EXPECT_EQ(empty.Write("x", -1), 0);
}

TEST(RawStringStream, SeekClampsAndCountsBackFromTheEnd) {
  TXRawStringStream s("0123456789");
  struct Case {
    int64_t from, offset;
    TSeekOrigin origin;
    int64_t expected;
  };
  // From the end, the offset is subtracted: 10 - 3 gives 7, and -3 would give 13, which is clamped
  // to 10. The starting position of 4 plays no part there.
  const Case cases[] = {
      // clang-format off
      {0, 4, TSeekOrigin::soBeginning, 4},  {0, 99, TSeekOrigin::soBeginning, 10},
      {0, -3, TSeekOrigin::soBeginning, 0}, {4, 3, TSeekOrigin::soCurrent, 7},
      {4, -9, TSeekOrigin::soCurrent, 0},   {4, 0, TSeekOrigin::soEnd, 10},
      {4, 3, TSeekOrigin::soEnd, 7},        // the length minus the offset
      {4, -3, TSeekOrigin::soEnd, 10},      {4, 20, TSeekOrigin::soEnd, 0},
      // clang-format on
  };
  for (const auto& c : cases) {
    s.SetPosition(c.from);
    EXPECT_EQ(s.Seek(c.offset, c.origin), c.expected) << c.from << " " << c.offset << " " << int(c.origin);
    EXPECT_EQ(s.Position(), c.expected);
  }
  // Seeking past the end does not enlarge the data.
  EXPECT_EQ(s.Size(), 10);
}

TEST(RawStringStream, SetSizeAndClear) {
  TXRawStringStream s("abcdef");
  s.SetPosition(5);
  // Shrinking pulls the position back from 5 to the new end, 3. Growing later adds zero bytes and
  // leaves the position alone.
  s.SetSize(3);
  EXPECT_EQ(s.DataString(), "abc");
  EXPECT_EQ(s.Position(), 3);
  s.SetSize(5);
  EXPECT_EQ(s.DataString(), std::string("abc\0\0", 5));
  EXPECT_EQ(s.Position(), 3);
  s.Clear();
  EXPECT_EQ(s.DataString(), "");
  EXPECT_EQ(s.Position(), 0);
  s.Write("z", 1);
  EXPECT_EQ(s.DataString(), "z");
}

TEST(RawStrings, ReadExactlyOrRaise) {
  TXRawStringStream s("abcdef");
  s.SetPosition(1);
  EXPECT_EQ(ReadRawString(s, 2), "bc");
  EXPECT_EQ(ReadRawString(s, 0), "");
  // Only -1 means "the rest"; this other negative count reads nothing and does not move.
  EXPECT_EQ(ReadRawString(s, -5), "");
  EXPECT_EQ(s.Position(), 3);
  EXPECT_EQ(ReadRawString(s, -1), "def");
  EXPECT_EQ(ReadRawString(s, -1), "");
  s.SetPosition(4);
  EXPECT_THROW(ReadRawString(s, 3), rtl::EReadError);

  rtl::TMemoryStream m;
  WriteRawString(m, "x");
  // The explicit length keeps the zero byte, where a plain literal would end. No length or
  // terminator is stored, so the total is 1 + 2 + 0 = 3 bytes.
  WriteRawString(m, std::string("\0z", 2));
  WriteRawString(m, "");
  EXPECT_EQ(m.Size(), 3);
  m.SetPosition(0);
  EXPECT_EQ(ReadRawString(m, -1), std::string("x\0z", 3));
}

// A length taken from a damaged file can be far beyond what the stream holds: the read error, not a huge
// allocation. Reads longer than one step still come back whole.
TEST(RawStrings, ACountBeyondTheStreamRaisesTheReadErrorWithoutAllocatingIt) {
  TXRawStringStream s("abc");
  EXPECT_THROW(ReadRawString(s, int64_t{1} << 50), rtl::EReadError);
  s.SetPosition(0);
  EXPECT_THROW(ReadStreamText(s, int64_t{1} << 40), rtl::EReadError);

  std::string big(3 * (1 << 20) + 17, '\0');
  // i * 7 alone would repeat every 256 bytes; the second term shifts the pattern between 4096-byte
  // blocks.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 4096);
  TXRawStringStream b(big);
  b.SetPosition(5);
  EXPECT_EQ(ReadRawString(b, static_cast<int64_t>(big.size()) - 5), big.substr(5));
  b.SetPosition(1);
  // From position 1 one byte too few is left, so even a near miss raises.
  EXPECT_THROW(ReadRawString(b, static_cast<int64_t>(big.size())), rtl::EReadError);
}

TEST(RawStrings, StreamTextIsReadInTheAnsiCodePage) {
  TXRawStringStream s("caf\xE9 \x80!");
  // The count is in bytes, each decoded to one character here: 0xE9 is the accented letter and
  // 0x80 the euro sign.
  EXPECT_EQ(ReadStreamText(s, 4), u"caf\u00E9");
  EXPECT_EQ(ReadStreamText(s, 0), u"");
  EXPECT_EQ(ReadStreamText(s, -1), u" \u20AC!");
  EXPECT_THROW(ReadStreamText(s, 1), rtl::EReadError);
}

}  // namespace
}  // namespace vl
