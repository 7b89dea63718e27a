// The tag text: a simple element form, close to XML but read by plain text search. A tag filer writes each
// named group as one element holding an optional value element of the group's object and one element per item
// of its collection or object list. Nothing is escaped when writing: a value must not contain the closing tag
// of its own element. Only class names read from an object list's items have their entities decoded.
#pragma once

#include "framework/persistence/filer.h"

namespace vl {

class TXTagFilerGroup : public TXTextFilerGroup {
  RTL_CLASS(TXTagFilerGroup, TXTextFilerGroup)
 public:
  TXTagFilerGroup() = default;

  // The tag of the element that holds the object's value (empty: the object has no element).
  const RawByteString& ValueTag() const { return valueTag_; }
  void SetValueTag(const RawByteString& value) { valueTag_ = value; }
  // The tag of each item's element.
  const RawByteString& ItemTag() const { return itemTag_; }
  void SetItemTag(const RawByteString& value) { itemTag_ = value; }

  bool SaveObjectToText(String& text, IXProgress* progress = nullptr, bool raise = false) override;
  bool SaveItemToText(rtl::TObject* item, String& text, IXProgress* progress = nullptr,
                      bool raise = false) override;
  // The object's text and every item's text (collections and object lists), wrapped in an element named
  // after the group when it has a name.
  bool SaveToText(String& text, IXProgress* progress = nullptr, bool raise = false) override;

  // Reads an item from the bytes of its element's content. Here the bytes as UTF-8 text into
  // LoadItemFromText; a group whose items carry binary content reads the bytes themselves.
  virtual rtl::TObject* LoadItemFromRawText(const RawByteString& content, rtl::TObject* item);

  // The value texts of the object and of an item; empty here.
  virtual String GetObjectTagText(rtl::TObject* obj) { return {}; }
  virtual String GetItemTagText(rtl::TObject* item) { return {}; }

 private:
  RawByteString valueTag_;
  RawByteString itemTag_;
};

class TXTagFiler : public TXTextFiler {
  RTL_CLASS(TXTagFiler, TXTextFiler)
 public:
  TXTagFiler() = default;

  // The name of the root element (empty: no root element).
  const RawByteString& RootTag() const { return rootTag_; }
  void SetRootTag(const RawByteString& value) { rootTag_ = value; }

  // The groups' texts in order, wrapped in the root element when there is one. 45 on failure.
  bool SaveToString(String& text, IXProgress* progress = nullptr, bool raise = false) override;
  bool SaveToRawString(RawByteString& bytes, IXProgress* progress = nullptr, bool raise = false) override;
  // Reads every tag group from the UTF-8 text. 44 on failure.
  bool LoadFromString(const String& text, IXProgress* progress = nullptr, bool raise = false) override;
  bool LoadFromRawString(const RawByteString& bytes, IXProgress* progress = nullptr,
                         bool raise = false) override;

 private:
  bool LoadGroup(TXTagFilerGroup& group, const RawByteString& text);

  RawByteString rootTag_;
};

void RegisterTagFilerClasses();

}  // namespace vl
