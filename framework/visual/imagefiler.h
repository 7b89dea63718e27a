// The filer group that carries an image item's picture bytes as a separate data entry "Data" beside the
// item's object document.
#pragma once

#include "framework/persistence/streamfiler.h"
#include "framework/visual/images.h"

namespace vl {

class TXRImageItemFilerGroup : public TXRStreamFilerGroup {
  RTL_CLASS(TXRImageItemFilerGroup, TXRStreamFilerGroup)

 public:
  TXRImageItemFilerGroup() = default;
  void Create() override;
  // The entry "Data" (any case) is read straight into the item's emptied stream.
  void BindDataForLoad() override;
  // The item's stream is written as the entry "Data".
  void BindDataForSave() override;
};

void RegisterImageFilerClasses();

}  // namespace vl
