// Fuzz target of the install-log reader. Any input either loads (clean, or with the code of a chain without
// its end record) or fails with one of the uninstaller's container codes; whatever loaded is a well-formed
// model: every item an install-log item, a file item's payload from its own entry.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "framework/core/compress.h"
#include "framework/persistence/register.h"
#include "platform/rtl/streams.h"
#include "uninstaller/base/errors.h"
#include "uninstaller/base/register.h"
#include "uninstaller/model/installfiler.h"
#include "uninstaller/model/register.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool init = [] {
    vl::SetDecompressionLimit(int64_t{4} << 20);
    vl::RegisterPersistenceClasses();
    xu::RegisterUninstallerBaseClasses();
    xu::RegisterInstallModelClasses();
    return true;
  }();
  (void)init;

  rtl::TMemoryStream file;
  file.WriteBuffer(data, static_cast<int64_t>(size));
  file.SetPosition(0);
  auto root = rtl::MakeOwned<xu::TXUndo>();
  const bool ok = xu::LoadInstallLogFromStream(file, root.get());
  const int32_t code = xu::XError().GetCode();
  if (ok) {
    Require(code == xu::xeNone || code == xu::xeContainerNoEnd);
  } else {
    Require(code >= xu::xeChecksumRead && code <= xu::xeContainerNoEnd);
  }
  for (rtl::TObject* obj : root->Items()->Items()) {
    Require(dynamic_cast<xu::TXUICustomItem*>(obj) != nullptr);
    if (auto* f = dynamic_cast<xu::TXUIFileItem*>(obj)) Require(f->DataEntry() != 0 || f->Data()->IsEmpty());
  }
  root->FirstAppItem();
  return 0;
}
