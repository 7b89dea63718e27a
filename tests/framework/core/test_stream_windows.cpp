// Positions that no stream can have: a window may not start before its inner stream, and unpacking from such
// a position is a clean failure.
#include <gtest/gtest.h>

#include <limits>

#include "framework/core/compress.h"
#include "framework/core/streams_x.h"

namespace {

constexpr int64_t kFarBefore = std::numeric_limits<int64_t>::min() + 5;

TEST(StreamPositions, AWindowCannotStartBeforeItsInnerStream) {
  rtl::TMemoryStream inner;
  inner.SetSize(1000);
  for (int64_t start : {int64_t{-1}, kFarBefore}) {
    EXPECT_THROW(vl::TXSubStream(&inner, start, 10, false), rtl::EArgumentError) << start;
  }
  vl::TXSubStream w(&inner, 0, 10, false);
  EXPECT_EQ(w.Size(), 10);
}

TEST(StreamPositions, UnpackingFromANegativePositionFailsWithTheReadCode) {
  rtl::TMemoryStream source, out;
  source.SetSize(1000);
  for (bool compressed : {true, false}) {
    for (int64_t position : {int64_t{-1}, kFarBefore}) {
      vl::ClearError();
      EXPECT_FALSE(vl::ReadStreamPacked(source, out, compressed, false, nullptr, 100, position));
      EXPECT_EQ(vl::GetErrorCode(), vl::errRead) << compressed << " " << position;
      EXPECT_THROW(vl::ReadStreamPacked(source, out, compressed, true, nullptr, 100, position), vl::EXError);
    }
  }
  vl::ClearError();
}

}  // namespace
