/*
 * Ties an image item's picture stream to the data entry that carries its bytes on load and on
 * save.
 */
#include "framework/visual/imagefiler.h"

namespace vl {

RTL_DEFINE_CLASS(TXRImageItemFilerGroup) {}

void TXRImageItemFilerGroup::Create() {
  TXRStreamFilerGroup::Create();
  SetName(u"Data");
  SetObjectKind(hkObject);
}

void TXRImageItemFilerGroup::BindDataForLoad() {
  auto* item = dynamic_cast<TXImageItem*>(Obj());
  if (!item || !item->Data()) return;
  if (TXDataIndexItem* entry = DataIndex()->DataIndex()->FindName(u"Data")) {
    // Emptied before binding, so that no bytes of an earlier picture remain; when there is no
    // entry, the stream keeps what it has.
    item->Data()->DataStream()->Clear();
    entry->Bind(item->Data()->DataStream());
  }
}

void TXRImageItemFilerGroup::BindDataForSave() {
  auto* item = dynamic_cast<TXImageItem*>(Obj());
  if (!item || !item->Data()) return;
  DataIndex()->DataIndex()->AddItem(u"Data")->SetTarget(item->Data()->DataStream());
}

void RegisterImageFilerClasses() { rtl::RegisterClasses({&TXRImageItemFilerGroup::StaticClass()}); }

}  // namespace vl
