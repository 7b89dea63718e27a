// A server's reply on outside data: the status and data are parsed, the data is read as a catalogue-like tag
// text into a collection and into an object list, and the server-list check is run on its lines. Every input
// must end in success or a clean failure.
#include <cstddef>
#include <cstdint>

#include "catalogue/net/netprotocol.h"
#include "framework/persistence/register.h"
#include "framework/persistence/tagfiler.h"
#include "framework/persistence/xmldoc.h"
#include "platform/ui/startup.h"

namespace {

class TFuzzList : public vl::TXObjectList<vl::TXFilerableObject>, public vl::ListItemClassProvider {
 public:
  rtl::TClass ListItemClass() const override { return &vl::TXFilerableObject::StaticClass(); }
};

void ReadTagText(const rtl::RawByteString& text, rtl::TObject* sub) {
  auto filer = rtl::MakeOwned<vl::TXTagFiler>();
  filer->Init(nullptr);
  filer->SetRootTag("toc");
  filer->AddNamedGroup<vl::TXTagFilerGroup>(nullptr, sub, u"toc")->SetItemTag("toc_item");
  filer->LoadRawStringByMode(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = [] {
    vl::RegisterPersistenceClasses();
    vl::RegisterNetDataClasses();
    vl::RegisterNetProtocolClasses();
    return true;
  }();
  (void)registered;

  auto reply = rtl::MakeOwned<vl::TXNetDataFiler>();
  if (size > 0) reply->Reply().Write(data, static_cast<int64_t>(size));
  reply->ParseReply();
  const rtl::RawByteString text = reply->Status == vl::kReplyOk
                                      ? reply->Data
                                      : rtl::RawByteString(reinterpret_cast<const char*>(data), size);
  auto servers = rtl::MakeOwned<vl::TXServerCollection>(nullptr);
  ReadTagText(text, servers.get());
  auto list = rtl::MakeOwned<TFuzzList>();
  ReadTagText(text, list.get());
  for (int i = 0; i < list->Count(); ++i)
    if (!list->GetItem(i)->InheritsFrom(vl::TXFilerableObject::StaticClass())) __builtin_trap();
  vl::IsValidHostName(text);
  return 0;
}

// The program's start-up: classes named by the data may need the message loop.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  ui::StartApplication(*argc, *argv, ui::TApplicationKind::Core);
  return 0;
}
