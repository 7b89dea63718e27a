// Unpacking of outside data: every input must end in success or a clean failure, within the output limit.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/core/compress.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool limited = [] {
    vl::SetDecompressionLimit(int64_t{1} << 20);
    return true;
  }();
  (void)limited;

  rtl::TMemoryStream source;
  if (size > 0) source.WriteBuffer(data, static_cast<int64_t>(size));
  const int64_t n = static_cast<int64_t>(size);
  // The first byte picks where the packed data claims to start, so windows inside the input are tried too.
  const int64_t position = size > 0 ? data[0] % 8 : 0;

  rtl::TMemoryStream out;
  vl::ReadStreamPacked(source, out, true, false, nullptr, n - position, position);
  vl::ReadStreamPackedChecked(source, out, 0x12345678, true, false, nullptr, n, 0);

  std::vector<uint8_t> buf(4096);
  vl::ReadBufferPacked(source, buf.data(), true, false, nullptr, static_cast<int64_t>(buf.size()), position);

  rtl::String text;
  vl::ReadWholeStringPacked(source, text, true);
  return 0;
}
