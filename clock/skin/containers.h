// The small containers of a skin: name/value links, the sound object and its box. Nothing in them is
// particular to skins.
#pragma once

#include "framework/core/classes.h"
#include "framework/core/collections.h"
#include "framework/core/streamobjects.h"

namespace zentick {

using rtl::String;
using rtl::StringView;

// A name shown and a value it stands for.
class TXNameValueItem : public vl::TXCollectionItem {
  RTL_CLASS(TXNameValueItem, vl::TXCollectionItem)
 public:
  explicit TXNameValueItem(rtl::TCollection* collection) : vl::TXCollectionItem(collection) {}

  const String& Value() const { return value_; }
  void SetValue(const String& value) { value_ = value; }
  void Clear() override;

 protected:
  bool DoAssign(rtl::TPersistent* source) override;

 private:
  String value_;
};

// Name/value items; names compare without regard to case.
class TXNameValueCollection : public vl::TXCollection<TXNameValueItem> {
  RTL_CLASS(TXNameValueCollection, vl::TXCollection<TXNameValueItem>)
 public:
  explicit TXNameValueCollection(rtl::TPersistent* owner) : vl::TXCollection<TXNameValueItem>(owner) {}
  TXNameValueItem* Add(const String& name, const String& value);

 protected:
  void InitCollection() override;
};

// A sound file's bytes, its data class (".mid", ".wav", ...) and the file name it came with.
class TXSoundObject : public vl::TXStreamObject {
  RTL_CLASS(TXSoundObject, vl::TXStreamObject)
 public:
  TXSoundObject() = default;
};

class TXSoundBox : public vl::TXStreamBox<TXSoundObject> {
  RTL_CLASS(TXSoundBox, vl::TXStreamBox<TXSoundObject>)
 public:
  explicit TXSoundBox(rtl::TComponent* owner) : vl::TXStreamBox<TXSoundObject>(owner) {}
};

}  // namespace zentick
