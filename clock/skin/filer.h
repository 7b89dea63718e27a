// The skin package file (".skn"): a record container with the header "ClockSkin" (kind 5000) holding one
// group "Skin" whose one object header carries a single entry, id -3: the clock pack's compact XML object
// document, compressed. The document inflates to at most kMaxClockPackDocument bytes.
#pragma once

#include "framework/persistence/streamfiler.h"

namespace zentick {

using rtl::String;

// The header every skin package carries.
vl::TXRStreamHeader ClockSkinHeader();

class TXClockPackFilerGroup : public vl::TXRStreamFilerGroup {
  RTL_CLASS(TXClockPackFilerGroup, vl::TXRStreamFilerGroup)
 public:
  TXClockPackFilerGroup() = default;
  void Create() override;

  // A package without the group "Skin" has no pack to give: refused, while there is an object to load.
  bool LoadGroup(vl::TXRStream* container, vl::IXProgress* progress) override;
  // Entry 0 of the object header, inflated within the cap, through the pre-read hook into the pack.
  bool LoadObject(vl::TXRStream* container, vl::IXProgress* progress) override;
  // The pack's document as the only entry, id -3.
  bool SaveObject(vl::TXRStream* container, vl::IXProgress* progress) override;
  // The entry count of the object header last read.
  uint16_t ReadEntryCount() const { return readEntryCount_; }

 private:
  uint16_t readEntryCount_ = 0;
};

class TXClockPackFiler : public vl::TXRStreamFiler {
  RTL_CLASS(TXClockPackFiler, vl::TXRStreamFiler)
 public:
  TXClockPackFiler() = default;
  void Create() override;
  // One group "Skin" for a clock pack; nothing for another object.
  void Init(rtl::TObject* obj, uint32_t mode = 0, const vl::TXFilerParams& params = {}) override;
};

}  // namespace zentick
