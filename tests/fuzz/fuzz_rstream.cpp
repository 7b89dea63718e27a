// Fuzz target of the record container reader. Any input ends in one of the container's codes; every entry
// either reads or fails with a checksum or read code; the compact copy of whatever was read opens cleanly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "framework/core/errors.h"
#include "framework/persistence/rstream.h"
#include "platform/rtl/streams.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

bool Known(int32_t code) {
  return code == 0 || code == vl::errChecksum || code == vl::errHeader || code == vl::errRead ||
         code == vl::errContainerPartial || code == vl::errContainerNoEnd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool init = [] {
    vl::SetDecompressionLimit(int64_t{4} << 20);
    return true;
  }();
  (void)init;

  rtl::TMemoryStream file;
  file.WriteBuffer(data, static_cast<int64_t>(size));
  vl::ClearError();
  auto c = rtl::MakeOwned<vl::TXQStream>();
  bool opened = c->OpenStream(vl::rsRead, &file);
  int32_t code = vl::GetErrorCode();
  Require(Known(code));
  Require(opened || code != 0);

  for (int g = 0; g < c->Groups().Count(); ++g) {
    vl::TXRGroupObject* group = c->Groups()[g];
    for (int h = 0; h < group->Headers().Count(); ++h) {
      vl::TXRHeaderObject* header = group->Headers()[h];
      for (size_t e = 0; e < header->Entries.size(); ++e) {
        vl::ClearError();
        rtl::TMemoryStream item;
        if (!c->ReadItemData(header, static_cast<int>(e), nullptr, item))
          Require(vl::GetErrorCode() == vl::errChecksum || vl::GetErrorCode() == vl::errRead);
      }
    }
  }

  if (c->CanRead() && size >= vl::TXRStream::PreambleSize) {
    vl::ClearError();
    rtl::TMemoryStream copy;
    Require(c->CompactTo(copy));
    auto again = rtl::MakeOwned<vl::TXQStream>();
    Require(again->OpenStream(vl::rsRead, &copy));
    Require(vl::GetErrorCode() == 0);
  }
  return 0;
}
