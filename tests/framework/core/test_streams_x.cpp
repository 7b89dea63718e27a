/*
 * Checks two stream adapters laid over memory streams: a wrapper that forwards to an inner stream,
 * and a window that exposes a range of one. The window works through the inner stream's position,
 * so the tests move one and look at the other. Most windows lie over counting bytes, where a value
 * below 256 tells its own offset.
 */
#include "framework/core/streams_x.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

using rtl::TSeekOrigin;
using vl::TXSubStream;

// A memory stream holding 0, 1, 2, ... (mod 256).
rtl::Owned<rtl::TMemoryStream> Counting(int n) {
  auto s = rtl::MakeOwned<rtl::TMemoryStream>();
  std::vector<uint8_t> bytes(static_cast<size_t>(n));
  // The counter is a uint8_t and wraps from 255 to 0, which gives the repeating pattern for longer
  // streams.
  std::iota(bytes.begin(), bytes.end(), uint8_t{0});
  s->WriteBuffer(bytes.data(), n);
  s->SetPosition(0);
  return s;
}

class TCountedMemoryStream : public rtl::TMemoryStream {
 public:
  explicit TCountedMemoryStream(int* freed) : freed_(freed) {}
  // Counts in a variable of the test, which can still be read after the stream is gone.
  ~TCountedMemoryStream() override { ++*freed_; }

 private:
  int* freed_;
};

TEST(StreamWrapper, ForwardsAndFreesTheInnerStreamOnlyWhenOwning) {
  int freed = 0;
  {
    auto* inner = rtl::New<TCountedMemoryStream>(&freed);
    vl::TXStreamWrapper w(inner, true);
    w.WriteBuffer("abc", 3);
    EXPECT_EQ(w.Size(), 3);
    EXPECT_EQ(w.Seek(1, TSeekOrigin::soBeginning), 1);
    char c;
    EXPECT_EQ(w.Read(&c, 1), 1);
    EXPECT_EQ(c, 'b');
    w.SetSize(1);
    EXPECT_EQ(inner->Size(), 1);
  }
  EXPECT_EQ(freed, 1);

  // This stream is a local object that the wrapper must not free. The count is still 1 at the
  // check because its own destructor runs later.
  TCountedMemoryStream kept(&freed);
  { vl::TXStreamWrapper w(&kept, false); }
  EXPECT_EQ(freed, 1);
}

TEST(SubStream, TenByteWindowReadsItsBytesThenNothing) {
  auto inner = Counting(1000);
  TXSubStream w(inner.get(), 100, 10, false);
  EXPECT_EQ(w.Size(), 10);
  uint8_t buf[32];
  ASSERT_EQ(w.Read(buf, sizeof buf), 10);  // the inner stream sat at 0, before the window
  for (int i = 0; i < 10; ++i) EXPECT_EQ(buf[i], 100 + i);
  EXPECT_EQ(w.Read(buf, sizeof buf), 0);
  EXPECT_EQ(inner->Position(), 110);
}

struct WindowSize {
  int64_t innerSize, start, size, expected;
};

TEST(SubStream, SizeIsClippedToTheInnerStream) {
  // The size is cut to what lies behind start: 10 bytes from 995 in a stream of 1000 leave 5. A
  // negative size, or a start at or past the end, gives 0.
  for (const WindowSize& c :
       {WindowSize{1000, 100, 10, 10}, WindowSize{1000, 995, 10, 5}, WindowSize{1000, 100, -5, 0},
        WindowSize{1000, 1000, 10, 0}, WindowSize{1000, 1200, 10, 0}, WindowSize{0, 0, 10, 0}}) {
    auto inner = Counting(static_cast<int>(c.innerSize));
    TXSubStream w(inner.get(), c.start, c.size, false);
    EXPECT_EQ(w.Size(), c.expected) << c.start << "+" << c.size;
    w.SetSize(c.size + 1);
    EXPECT_LE(w.Size(), std::max<int64_t>(c.innerSize - c.start, 0));
    EXPECT_EQ(inner->Size(), c.innerSize);  // resizing a window never resizes the inner stream
  }
}

TEST(SubStream, SeekOriginsAreRelativeToTheWindow) {
  auto inner = Counting(1000);
  TXSubStream w(inner.get(), 100, 10, false);
  EXPECT_EQ(w.Seek(3, TSeekOrigin::soBeginning), 3);
  EXPECT_EQ(inner->Position(), 103);
  EXPECT_EQ(w.Seek(2, TSeekOrigin::soCurrent), 5);
  // Two before the end of a 10-byte window is 8, which is 108 in the inner stream. Only 2 bytes
  // remain there for the read of 8 below.
  EXPECT_EQ(w.Seek(-2, TSeekOrigin::soEnd), 8);
  EXPECT_EQ(inner->Position(), 108);
  uint8_t buf[8];
  EXPECT_EQ(w.Read(buf, 8), 2);
  EXPECT_EQ(buf[0], 108);
}

TEST(SubStream, WritesStayInsideTheWindow) {
  auto inner = Counting(1000);
  TXSubStream w(inner.get(), 100, 10, false);
  std::vector<uint8_t> ff(20, 0xFF);
  w.Seek(5, TSeekOrigin::soBeginning);
  EXPECT_EQ(w.Write(ff.data(), 20), 5);  // clipped at the window's end
  // The window is full now. Where Write returns a short count, WriteBuffer throws unless all bytes
  // are taken.
  EXPECT_THROW(w.WriteBuffer(ff.data(), 1), rtl::EWriteError);
  const uint8_t* m = inner->Memory();
  EXPECT_EQ(m[104], 104);
  for (int i = 105; i < 110; ++i) EXPECT_EQ(m[i], 0xFF);
  EXPECT_EQ(m[110], 110);  // the byte after the window is untouched
  EXPECT_EQ(inner->Size(), 1000);

  // From before the window, a write starts at the window's first byte.
  inner->SetPosition(0);
  EXPECT_EQ(w.Write(ff.data(), 1), 1);
  EXPECT_EQ(m[0], 0);
  EXPECT_EQ(m[100], 0xFF);
}

}  // namespace
