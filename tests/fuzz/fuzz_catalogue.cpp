// The catalogue's readers on outside data: the input as a catalogue's tag text and as one entry's container.
// Every input ends in a loaded catalogue (bad entries keep only their name) or a clean failure, and no entry
// holds more than its inflate cap.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "catalogue/model/tocfilers.h"
#include "framework/persistence/register.h"
#include "framework/visual/register.h"
#include "platform/ui/startup.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

void CheckEntry(vl::TXTocItem* entry) {
  Require(entry->Data()->DataStream()->Size() <= vl::kTocEntryInflateLimit);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = [] {
    vl::RegisterPersistenceClasses();
    vl::RegisterVisualClasses();
    vl::RegisterTocItemClasses();
    vl::RegisterTocFilerClasses();
    return true;
  }();
  (void)registered;
  const rtl::RawByteString bytes(reinterpret_cast<const char*>(data), size);

  auto toc = rtl::MakeOwned<vl::TXTocCollection>();
  auto filer = rtl::MakeOwned<vl::TXTocItemTagFiler>();
  filer->Init(toc.get());
  Require(filer->LoadRawStringByMode(bytes));  // missing elements are empty, failing entries name-only
  for (int i = 0; i < toc->Count(); ++i) CheckEntry(toc->GetItem(i));

  // The same bytes as one entry's container (with and without the framing the catalogue puts around it).
  vl::TXTocItem* entry = toc->Add();
  vl::LoadTocItemFromBytes(entry, bytes);
  CheckEntry(entry);
  return 0;
}

// The program's start-up: classes named by the data may need the message loop.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  ui::StartApplication(*argc, *argv, ui::TApplicationKind::Core);
  return 0;
}
