#include "clock/skin/filer.h"

#include <algorithm>

#include "clock/skin/pack.h"
#include "framework/core/errors.h"
#include "framework/persistence/xmldoc.h"

namespace zentick {

namespace {

[[noreturn]] void FailLoad() {
  vl::SetErrorIfClear(vl::errRead);
  throw vl::EXError(vl::errRead);
}
[[noreturn]] void FailSave() {
  vl::SetErrorIfClear(vl::errWrite);
  throw vl::EXError(vl::errWrite);
}

// A memory stream that refuses to grow past its cap, so that an inflating entry stops at the cap instead of
// taking what memory there is. Being a memory stream, it is inflated into and parsed where its bytes lie.
class TCappedStream : public rtl::TMemoryStream {
 public:
  explicit TCappedStream(int64_t cap) : cap_(cap) {}
  int64_t Write(const void* buffer, int64_t count) override {
    const int64_t pos = Position();
    if (count > 0 && (pos < 0 || pos > cap_ || count > cap_ - pos)) {
      overflow_ = true;
      return 0;
    }
    return rtl::TMemoryStream::Write(buffer, count);
  }
  // Stops at the cap: inflating into the stream grows it as far as the cap, and fails only when the
  // document goes on past it.
  void SetSize(int64_t newSize) override { rtl::TMemoryStream::SetSize(std::min(newSize, cap_)); }
  bool Overflow() const { return overflow_; }

 private:
  int64_t cap_;
  bool overflow_ = false;
};

}  // namespace

vl::TXRStreamHeader ClockSkinHeader() {
  vl::TXRStreamHeader h;
  h.Version = 1;
  h.Kind = 5000;
  h.AppID = 5000;
  h.AppVersion = 300;
  h.Name = "ClockSkin";
  return h;
}

RTL_DEFINE_CLASS(TXClockPackFilerGroup) {}

void TXClockPackFilerGroup::Create() {
  vl::TXRStreamFilerGroup::Create();
  SetName(u"Skin");
  SetObjectKind(vl::hkObject);
  SetObjectDataBase(2);
}

bool TXClockPackFilerGroup::LoadGroup(vl::TXRStream* container, vl::IXProgress* progress) {
  if (Obj() && container && !container->FindGroup(Name())) FailLoad();
  return vl::TXRStreamFilerGroup::LoadGroup(container, progress);
}

bool TXClockPackFilerGroup::LoadObject(vl::TXRStream* container, vl::IXProgress* progress) {
  if (!Obj()) return true;
  const int h = ObjectHeader(container);
  if (h < 0) FailLoad();
  TCappedStream doc(kMaxClockPackDocument);
  {
    vl::TXProgressSection s(progress, 50);
    if (!container->ReadItem(Name(), h, false, s.Get(), doc, 0) || doc.Overflow()) FailLoad();
  }
  readEntryCount_ = container->LastEntryCount();
  doc.SetPosition(0);
  if (!CheckLoadStream(doc)) FailLoad();
  try {
    // The compact document is read as xCompactXMLObjectFiler reads it, from the inflated bytes themselves.
    std::vector<uint8_t> bytes = std::move(doc.Bytes());
    doc.Clear();
    vl::LoadObjectFromXMLBuffer(Obj(), std::move(bytes));
  } catch (const vl::EXError&) {
    throw;
  } catch (const std::exception&) {
    FailLoad();
  }
  return AfterLoadObject();
}

bool TXClockPackFilerGroup::SaveObject(vl::TXRStream* container, vl::IXProgress* progress) {
  if (!Obj()) return vl::TXRStreamFilerGroup::SaveObject(container, progress);
  rtl::TMemoryStream doc;
  try {
    vl::xCompactXMLObjectFiler writer;
    if (!writer.SaveToStream(Obj(), doc)) FailSave();
  } catch (const vl::EXError&) {
    throw;
  } catch (const std::exception&) {
    FailSave();
  }
  vl::TXProgressSection s(progress, 100);
  if (!container->BeginItems(Name(), ObjectKind(), false, s.Get(), 1) ||
      !container->WriteItemFromStream(vl::eidObject, doc) || !container->EndItems())
    FailSave();
  return true;
}

RTL_DEFINE_CLASS(TXClockPackFiler) {}

void TXClockPackFiler::Create() {
  vl::TXRStreamFiler::Create();
  SetContainerClass(&vl::TXQStream::StaticClass());
  SetExpectedHeader(ClockSkinHeader());
}

void TXClockPackFiler::Init(rtl::TObject* obj, uint32_t mode, const vl::TXFilerParams& params) {
  vl::TXRStreamFiler::Init(obj, mode, params);
  if (dynamic_cast<TXClockPack*>(obj)) AddNamedGroup<TXClockPackFilerGroup>(obj, nullptr, u"Skin");
}

}  // namespace zentick
