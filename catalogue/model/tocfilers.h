// The catalogue's two forms.
//
// One entry is a record container of kind 250, application 250, version 0, named "TocItem", with one group
// "TocItem": the entry's object document (-3), its data index (-6) and the preview picture as the data entry
// "Data" (-2).
//
// The catalogue is a tag text without a root element:
//   <toc> <toc_item name="N"> <bin>CONTAINER BYTES</bin> </toc_item> ... </toc>
// The bytes inside "bin" are raw: they run from right after <bin> to the next </bin>, and are never taken as
// text. An entry whose bytes are empty or unreadable keeps its name only; the rest of the catalogue loads.
//
// The catalogue comes from the network: each entry is read under the container's bounds, and what its zlib
// streams may inflate to is capped per entry and for the catalogue as a whole.
#pragma once

#include <cstdint>

#include "catalogue/model/tocitems.h"
#include "framework/persistence/tagfiler.h"
#include "framework/visual/imagefiler.h"

namespace vl {

constexpr uint32_t kTocItemKind = 250;
constexpr uint32_t kTocItemAppID = 250;
inline constexpr StringView kTocItemName = u"TocItem";

// The most that one stream of one entry may inflate to, and what all entries of one catalogue may hold.
constexpr int64_t kTocEntryInflateLimit = int64_t{16} << 20;
constexpr int64_t kTocInflateBudget = int64_t{128} << 20;

class TXTocItemFilerGroup : public TXRImageItemFilerGroup {
  RTL_CLASS(TXTocItemFilerGroup, TXRImageItemFilerGroup)

 public:
  TXTocItemFilerGroup() = default;
  // The picture travels as its own entry, not inside the document as well.
  void Create() override;
};

// The container form of one entry (a TXTocItem given to Init).
class TXTocItemFiler : public TXRStreamFiler {
  RTL_CLASS(TXTocItemFiler, TXRStreamFiler)

 public:
  TXTocItemFiler() = default;
  void Init(rtl::TObject* obj, uint32_t mode = 0, const TXFilerParams& params = {}) override;
};

// The "toc" group: one "toc_item" per entry, its "bin" read as the entry's container.
class TXTocItemTagFilerGroup : public TXTagFilerGroup {
  RTL_CLASS(TXTocItemTagFilerGroup, TXTagFilerGroup)

 public:
  TXTocItemTagFilerGroup() = default;

  void Create() override;
  void DoClearData() override;
  // Loads the entry from the bytes of "bin"; a failure leaves it as it is (named, otherwise empty) and is not
  // the catalogue's failure.
  rtl::TObject* LoadItemFromRawText(const RawByteString& content, rtl::TObject* item) override;

  // What the entries read so far may still inflate to.
  int64_t InflateBudget() const { return budget_; }

 private:
  int64_t budget_ = kTocInflateBudget;
};

// The tag form of a catalogue (a TXTocCollection given to Init). Bytes stay bytes: read through the raw
// string and stream entry points, write through SaveToRawString or SaveToStream; the text entry points fail
// (44, 45), since no text holds the containers' bytes.
class TXTocItemTagFiler : public TXTagFiler {
  RTL_CLASS(TXTocItemTagFiler, TXTagFiler)

 public:
  TXTocItemTagFiler() = default;
  void Init(rtl::TObject* obj, uint32_t mode = 0, const TXFilerParams& params = {}) override;
  // "bin" holds the container with no line break around it: the reader takes every byte up to </bin>.
  bool SaveToRawString(RawByteString& bytes, IXProgress* progress = nullptr, bool raise = false) override;
  bool SaveToStream(rtl::TStream& stream, IXProgress* progress = nullptr, bool raise = false) override;
  bool SaveToString(String& text, IXProgress* progress = nullptr, bool raise = false) override;
  bool LoadFromString(const String& text, IXProgress* progress = nullptr, bool raise = false) override;
  bool LoadFromStream(rtl::TStream& stream, IXProgress* progress = nullptr, bool raise = false) override;
};

// One entry's container bytes, and back. Loading clears the entry's content first, caps each of its streams
// at kTocEntryInflateLimit and never raises.
bool SaveTocItemToBytes(TXTocItem* entry, RawByteString& bytes);
bool LoadTocItemFromBytes(TXTocItem* entry, const RawByteString& bytes);

void RegisterTocFilerClasses();

}  // namespace vl
