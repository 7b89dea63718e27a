// Fuzz target of the language file reader: any input either loads or is refused; the header read and the
// whole read agree on the header; what loads fills a language table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "framework/core/compress.h"
#include "framework/core/language.h"
#include "framework/persistence/lgfiler.h"
#include "framework/persistence/register.h"
#include "platform/rtl/streams.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

template <class T>
bool Read(T* into, uint32_t mode, const uint8_t* data, size_t size) {
  into->SetAppID(5000);
  into->SetAppVer(300);
  rtl::TMemoryStream file;
  if (size > 0) file.WriteBuffer(data, static_cast<int64_t>(size));
  file.SetPosition(0);
  auto filer = rtl::MakeOwned<vl::TXLgFiler>();
  filer->Init(into, mode);
  try {
    return filer->LoadFromStream(file);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool init = [] {
    vl::RegisterPersistenceClasses();
    vl::SetDecompressionLimit(int64_t{4} << 20);
    return true;
  }();
  (void)init;

  auto header = rtl::MakeOwned<vl::TXLgHeader>();
  const bool headerRead = Read(header.get(), vl::kLgLoadHeader, data, size);
  auto project = rtl::MakeOwned<vl::TXLgProject>();
  if (!Read(project.get(), vl::kLgLoadProject, data, size)) return 0;
  // The whole read passes through the header read.
  Require(headerRead && header->LgID() == project->LgID() && header->Name() == project->Name());
  auto lg = rtl::MakeOwned<vl::TXLg>();
  project->WordsStream()->SetPosition(0);
  lg->Words().LoadFromStream(*project->WordsStream());
  for (int i = 0; i < lg->Words().Count(); ++i) (void)lg->GetText(lg->Words().GetItem(i).Key);
  return 0;
}
