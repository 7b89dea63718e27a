/*
 * Turns a catalogue into bytes and back in two layers. The outer tag text is written by
 * SaveToRawString and read item by item through LoadItemFromRawText; the container inside each
 * item goes through SaveTocItemToBytes and LoadTocItemFromBytes. Saving gives up at the first
 * entry that fails, while loading carries on past a damaged one. The entries of one load share
 * budget_, so what one entry uses is no longer there for those after it.
 */
#include "catalogue/model/tocfilers.h"

#include "framework/core/compress.h"
#include "framework/core/errors.h"
#include "framework/core/strings_x.h"

namespace vl {

namespace {

constexpr std::string_view kTocTag = "toc";
constexpr std::string_view kItemTag = "toc_item";
constexpr std::string_view kBinTag = "bin";

RawByteString ReadRest(rtl::TStream& stream) {
  // Counts from the current position, so bytes already consumed by the caller are left out. A
  // stream at or past its end gives an empty string, not an error.
  const int64_t size = stream.Size() - stream.Position();
  RawByteString bytes;
  if (size <= 0) return bytes;
  bytes.resize(static_cast<size_t>(size));
  stream.ReadBuffer(bytes.data(), size);
  return bytes;
}

}  // namespace

// ---- One entry's container ------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXTocItemFilerGroup) {}

void TXTocItemFilerGroup::Create() {
  TXRImageItemFilerGroup::Create();
  // Takes the steps the base class has just set and removes one, so Create of the base must run
  // first and its other steps stay in force.
  TXFilerSteps steps = WriteSteps();
  steps.Exclude(fstObjectFlag);
  SetWriteSteps(steps);
}

RTL_DEFINE_CLASS(TXTocItemFiler) {}

void TXTocItemFiler::Init(rtl::TObject* obj, uint32_t mode, const TXFilerParams& params) {
  TXRStreamFiler::Init(obj, mode, params);
  SetExpectedHeader(MakeXRStreamHeader(kTocItemKind, kTocItemAppID, 0, 0, 0, String(kTocItemName)));
  // An object of another type gets no group, so the filer then has the expected header but no
  // entry to fill or write.
  if (auto* entry = dynamic_cast<TXTocItem*>(obj))
    AddNamedGroup<TXTocItemFilerGroup>(entry, nullptr, String(kTocItemName));
}

bool SaveTocItemToBytes(TXTocItem* entry, RawByteString& bytes) {
  if (!entry) return Failed(rmOverwrite, errWrite, false);
  auto filer = rtl::MakeOwned<TXTocItemFiler>();
  filer->Init(entry);
  return filer->SaveToRawString(bytes);
}

bool LoadTocItemFromBytes(TXTocItem* entry, const RawByteString& bytes) {
  if (!entry) return Failed(rmOverwrite, errRead, false);
  // The cap holds for this thread until the function returns, so it has to be set up before the
  // load below starts.
  ScopedThreadDecompressionLimit cap(kTocEntryInflateLimit);
  auto filer = rtl::MakeOwned<TXTocItemFiler>();
  filer->Init(entry);
  filer->SetLoadMode(lmClear);
  return filer->LoadRawStringByMode(bytes);
}

// ---- The catalogue's tag text -----------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXTocItemTagFilerGroup) {}

void TXTocItemTagFilerGroup::Create() {
  TXTagFilerGroup::Create();
  SetItemTag(RawByteString(kItemTag));
  SetValueTag({});
}

// Gives the group its full 128 MiB again, so that what an earlier catalogue used up does not count
// against the next one.
void TXTocItemTagFilerGroup::DoClearData() { budget_ = kTocInflateBudget; }

// Returns the item on every path, so a bad entry is never reported to the caller as a failure.
rtl::TObject* TXTocItemTagFilerGroup::LoadItemFromRawText(const RawByteString& content, rtl::TObject* item) {
  auto* entry = dynamic_cast<TXTocItem*>(item);
  if (!entry) return item;
  const RawByteString bin = GetTagText(kBinTag, content);
  if (bin.empty()) return item;
  // Copied before the load, because loading clears the entry first and a failed load clears it
  // once more.
  const String name = entry->GetDisplayName();
  bool loaded = false;
  // With the budget used up the container is not even opened; loaded stays false and the entry is
  // reduced to its name below.
  if (budget_ > 0) {
    ScopedThreadDecompressionLimit cap(budget_);
    loaded = LoadTocItemFromBytes(entry, bin);
  }
  if (!loaded) {
    // Whatever a damaged container filled in before it failed goes: the entry keeps its name only.
    entry->Clear();
    entry->SetDisplayName(name);
    return item;
  }
  const TXImageObject* preview = entry->Data();
  // Charges the container's size plus that of the preview data. A 2 MiB container with a 5 MiB
  // preview takes a full budget from 128 to 121 MiB. The result may fall below zero, which the
  // test for > 0 above treats as used up.
  budget_ -= static_cast<int64_t>(bin.size()) + (preview ? preview->DataStream()->Size() : 0);
  return item;
}

RTL_DEFINE_CLASS(TXTocItemTagFiler) {}

void TXTocItemTagFiler::Init(rtl::TObject* obj, uint32_t mode, const TXFilerParams& params) {
  TXTagFiler::Init(obj, mode, params);
  SetRootTag({});
  if (auto* catalogue = dynamic_cast<TXTocCollection*>(obj))
    AddNamedGroup<TXTocItemTagFilerGroup>(nullptr, catalogue, String(u"toc"));
}

bool TXTocItemTagFiler::SaveToRawString(RawByteString& bytes, IXProgress* progress, bool raise) {
  TXProgressRange range(progress);
  return Guarded(rmOverwrite, errWrite, raise, [&] {
    auto* catalogue = dynamic_cast<TXTocCollection*>(Obj());
    if (!catalogue) return false;
    // The text grows in a local string and reaches the caller's bytes only after the last entry,
    // so a failing entry leaves no half-written catalogue there.
    RawByteString body, container;
    for (int i = 0; i < catalogue->Count(); ++i) {
      TXTocItem* entry = catalogue->GetItem(i);
      if (!SaveTocItemToBytes(entry, container)) return false;
      body += MakeNamedTagBlock(kItemTag, rtl::StringToUtf8(entry->GetDisplayName()),
                                "<bin>" + container + CloseTagRaw(kBinTag));
      body += "\r\n";
    }
    bytes = MakeTagBlock(kTocTag, body) + "\r\n";
    return true;
  });
}

bool TXTocItemTagFiler::SaveToStream(rtl::TStream& stream, IXProgress* progress, bool raise) {
  RawByteString bytes;
  // The whole text is built before the first write, so an entry that cannot be saved leaves the
  // stream untouched.
  if (!SaveToRawString(bytes, progress, raise)) return false;
  return Guarded(rmOverwrite, errWrite, raise, [&] {
    if (!bytes.empty()) stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    return true;
  });
}

bool TXTocItemTagFiler::SaveToString(String& text, IXProgress* progress, bool raise) {
  TXProgressRange range(progress);
  return Failed(rmOverwrite, errWrite, raise);
}

bool TXTocItemTagFiler::LoadFromString(const String& text, IXProgress* progress, bool raise) {
  TXProgressRange range(progress);
  return Failed(rmOverwrite, errRead, raise);
}

bool TXTocItemTagFiler::LoadFromStream(rtl::TStream& stream, IXProgress* progress, bool raise) {
  TXProgressRange range(progress);
  RawByteString bytes;
  // Only the reading of the stream is guarded here; LoadFromRawString is given raise and reports
  // its own errors.
  if (!Guarded(rmFirstWins, errRead, raise, [&] {
        bytes = ReadRest(stream);
        return true;
      }))
    return false;
  return LoadFromRawString(bytes, range.Section(100), raise);
}

void RegisterTocFilerClasses() {
  rtl::RegisterClasses({&TXTocItemFilerGroup::StaticClass(), &TXTocItemFiler::StaticClass(),
                        &TXTocItemTagFilerGroup::StaticClass(), &TXTocItemTagFiler::StaticClass()});
}

}  // namespace vl
