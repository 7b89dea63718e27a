/*
 * Gives a skin's links their published Name and Value, and keeps the value in step with the base
 * item when one is cleared or copied. The sound classes add nothing to their bases here.
 */
#include "clock/skin/containers.h"

namespace zentick {

RTL_DEFINE_CLASS(TXNameValueItem) {
  b.Text(u"Name", &TXNameValueItem::Name, &TXNameValueItem::SetName);
  b.Text(u"Value", &TXNameValueItem::Value, &TXNameValueItem::SetValue);
}

void TXNameValueItem::Clear() {
  vl::TXCollectionItem::Clear();
  value_.clear();
}

bool TXNameValueItem::DoAssign(rtl::TPersistent* source) {
  // A source of another class leaves value_ as it was; the base's answer is returned either way.
  if (auto* item = dynamic_cast<TXNameValueItem*>(source)) value_ = item->value_;
  return vl::TXCollectionItem::DoAssign(source);
}

RTL_DEFINE_CLASS(TXNameValueCollection) {}

TXNameValueItem* TXNameValueCollection::Add(const String& name, const String& value) {
  TXNameValueItem* item = vl::TXCollection<TXNameValueItem>::Add();
  item->SetName(name);
  item->SetValue(value);
  return item;
}

void TXNameValueCollection::InitCollection() {
  SetComparer([](TXNameValueItem* a, TXNameValueItem* b) { return rtl::CompareText(a->Name(), b->Name()); });
}

RTL_DEFINE_CLASS(TXSoundObject) {}
RTL_DEFINE_CLASS(TXSoundBox) {}

}  // namespace zentick
