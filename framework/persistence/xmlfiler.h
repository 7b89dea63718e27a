// The XML filer: a filer whose form is the XML object document of its first group's object (published
// properties only, compact). The server-list refresh reads its reply through it.
#pragma once

#include "framework/persistence/filer.h"

namespace vl {

// A group with no operation of its own.
class TXCustomXMLFilerGroup : public TXFilerGroup {
  RTL_CLASS(TXCustomXMLFilerGroup, TXFilerGroup)
 public:
  TXCustomXMLFilerGroup() = default;
};

// Loads and saves the object of its first group. Load and import read the whole stream from position 0
// into that object (nothing when there is no group or no object); save writes it compact. A failure (a
// document that is not well-formed, a stream error) stores 44 or 45 when no code is stored yet.
class TXCustomXMLFiler : public TXFiler {
  RTL_CLASS(TXCustomXMLFiler, TXFiler)
 public:
  TXCustomXMLFiler() = default;

  bool LoadFromStream(rtl::TStream& stream, IXProgress* progress = nullptr, bool raise = false) override;
  bool ImportFromStream(rtl::TStream& stream, IXProgress* progress = nullptr, bool raise = false) override;
  bool SaveToStream(rtl::TStream& stream, IXProgress* progress = nullptr, bool raise = false) override;

 private:
  rtl::TObject* FirstObject() const;
};

// Its Init adds one group for the filed object.
class TXMLFiler : public TXCustomXMLFiler {
  RTL_CLASS(TXMLFiler, TXCustomXMLFiler)
 public:
  TXMLFiler() = default;
  void Init(rtl::TObject* obj, uint32_t mode = 0, const TXFilerParams& params = {}) override;
};

// Registers the classes of this unit.
void RegisterXMLFilerClasses();

}  // namespace vl
