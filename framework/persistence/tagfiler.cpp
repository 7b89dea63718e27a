/*
 * Writes groups of objects as nested tag elements and reads them back by searching UTF-8 bytes for
 * tags, without building a tree. Saving works from the inside out: the value element and the item
 * elements are joined into a body, the body is wrapped in the group's tag, and the groups' text in
 * the root tag. Loading, from a string or from raw bytes, runs through one raw path that cuts out
 * each tag group's bytes, fills the object's value and then walks the item elements, adding new
 * items to the collection or list.
 */
#include "framework/persistence/tagfiler.h"

#include "framework/core/errors.h"
#include "framework/core/strings_x.h"
#include "framework/persistence/xmldoc.h"
#include "platform/rtl/typinfo.h"

namespace vl {

namespace {

RawByteString U8(const String& text) { return rtl::StringToUtf8(text); }

}  // namespace

RTL_DEFINE_CLASS(TXTagFilerGroup) {}

bool TXTagFilerGroup::SaveObjectToText(String& text, IXProgress* progress, bool raise) {
  text.clear();
  // No object or no value tag is not a failure: the text stays empty and the group goes on to its
  // items.
  if (Obj() && !valueTag_.empty())
    text = rtl::Utf8ToString(MakeTagBlock(valueTag_, U8(GetObjectTagText(Obj()))) + "\r\n");
  return true;
}

bool TXTagFilerGroup::SaveItemToText(rtl::TObject* item, String& text, IXProgress* progress, bool raise) {
  if (auto* collItem = dynamic_cast<rtl::TCollectionItem*>(item))
    text = rtl::Utf8ToString(
        MakeNamedTagBlock(itemTag_, U8(collItem->DisplayName()), U8(GetItemTagText(item))) + "\r\n");
  else if (auto* filerable = dynamic_cast<TXFilerableObject*>(item))
    text = rtl::Utf8ToString(MakeNamedTagBlock(itemTag_, U8(filerable->Name()), U8(GetItemTagText(item))) +
                             "\r\n");
  else
    text = rtl::Utf8ToString(MakeTagBlock(itemTag_, U8(GetItemTagText(item))));
  return true;
}

rtl::TObject* TXTagFilerGroup::LoadItemFromRawText(const RawByteString& content, rtl::TObject* item) {
  return LoadItemFromText(rtl::Utf8ToString(content), item);
}

// The text is cleared first and assigned only at the very end, so a failed step leaves it empty
// rather than half written.
bool TXTagFilerGroup::SaveToText(String& text, IXProgress* progress, bool raise) {
  text.clear();
  return Guarded(rmFirstWins, errWrite, raise, [&] {
    if (!BeforeSaveGroup(true)) return false;
    String body, part;
    if (WriteSteps().Has(fstObject)) {
      if (!SaveObjectToText(part, nullptr, false)) return false;
      body += part;
    }
    const int count = ItemCount();
    for (int i = 0; i < count; ++i) {
      // The buffer is shared by the object and the items; an override that leaves it untouched
      // would otherwise repeat the previous element.
      part.clear();
      if (!SaveItemToText(Item(i), part, nullptr, false)) return false;
      body += part;
    }
    if (Name().empty())
      text = std::move(body);
    else
      text = rtl::Utf8ToString(MakeTagBlock(U8(Name()), U8(body)) + "\r\n");
    return true;
  });
}

RTL_DEFINE_CLASS(TXTagFiler) {}

bool TXTagFiler::SaveToString(String& text, IXProgress* progress, bool raise) {
  TXProgressRange range(progress);
  return Guarded(rmOverwrite, errWrite, raise, [&] {
    // Built apart from the result, so the caller's text keeps its old value when a group cannot be
    // saved.
    String inner;
    if (!TXTextFiler::SaveToString(inner, range.Section(100), false)) return false;
    text = rootTag_.empty() ? std::move(inner) : rtl::Utf8ToString(MakeTagBlock(rootTag_, U8(inner)));
    return true;
  });
}

bool TXTagFiler::SaveToRawString(RawByteString& bytes, IXProgress* progress, bool raise) {
  String text;
  if (!SaveToString(text, progress, raise)) return false;
  bytes = U8(text);
  return true;
}

bool TXTagFiler::LoadFromString(const String& text, IXProgress* progress, bool raise) {
  return LoadFromRawString(U8(text), progress, raise);
}

bool TXTagFiler::LoadFromRawString(const RawByteString& bytes, IXProgress* progress, bool raise) {
  TXProgressRange range(progress);
  return Guarded(rmOverwrite, errRead, raise, [&] {
    // This looks for the bare tag name anywhere and does not narrow the text: groups are still cut
    // from the whole document.
    if (!rootTag_.empty() && bytes.find(rootTag_) == RawByteString::npos)
      throw rtl::EReadError(u"The tag text has no root element");
    const int count = Groups().Count();
    for (int i = 0; i < count; ++i) {
      auto* group = dynamic_cast<TXTagFilerGroup*>(Groups().GetGroup(i));
      if (!group) continue;
      const RawByteString groupText = group->Name().empty() ? bytes : GetTagText(U8(group->Name()), bytes);
      if (!LoadGroup(*group, groupText)) return false;
    }
    return true;
  });
}

bool TXTagFiler::LoadGroup(TXTagFilerGroup& group, const RawByteString& text) {
  if (group.Obj() && !group.ValueTag().empty() &&
      !group.LoadObjectFromText(rtl::Utf8ToString(GetTagText(group.ValueTag(), text))))
    return false;
  // Items are read for named groups only, since an unnamed group gets the whole document, where
  // other groups' item tags would match too.
  if (group.Name().empty() || !group.SubObj()) return true;
  rtl::TCollection* collection = group.SubCollection();
  rtl::TObjectList* list = group.SubList();
  if (!collection && !list) return true;

  // Left without its ">" so that both "<item>" and "<item name=" are found.
  const RawByteString open = "<" + group.ItemTag();
  const RawByteString close = CloseTagRaw(group.ItemTag());
  size_t pos = 0;
  while (true) {
    const size_t found = text.find(open, pos);
    if (found == RawByteString::npos) break;
    const size_t from = found + open.size();
    // An element whose name merely begins with the item tag is another element.
    if (from >= text.size() || (text[from] != ' ' && text[from] != '>')) {
      // With the tag "item", "<items>" lands here, and the search goes on behind the matched part.
      pos = from;
      continue;
    }
    size_t to = text.find(close, from);
    // An unclosed last element takes the rest of the text, which also ends the loop.
    if (to == RawByteString::npos) to = text.size();
    // The content starts right behind the tag name, so it includes the attributes: <item
    // name="A">5</item> gives ' name="A">5'. Loaders must expect that prefix.
    const RawByteString content = text.substr(from, to - from);
    pos = to;
    const String name = rtl::Utf8ToString(ExtractBetweenRaw("name=\"", "\"", content));

    if (collection) {
      rtl::TCollectionItem* item = collection->Add();
      item->SetDisplayName(name);
      if (!group.LoadItemFromRawText(content, item)) {
        group.DiscardItem(item);
        return false;
      }
      continue;
    }

    // Only classes of the list's own kind are made from the text: the text may come from outside.
    auto* provider = dynamic_cast<const ListItemClassProvider*>(list);
    TClass expected = provider ? provider->ListItemClass() : nullptr;
    const String className = rtl::Trim(DecodeXmlEntities(rtl::Utf8ToString(GetTagText("class", content))));
    TClass cls = className.empty() ? expected : rtl::FindClass(className);
    // An item whose class is unknown, or not named when the list expects none, is passed over; a
    // known class of the wrong kind fails the load instead.
    if (!cls) continue;
    if (expected && !cls->InheritsFrom(expected))
      throw rtl::EClassNotFound(u"Class " + className + u" is not an item of this list");
    rtl::Owned<rtl::TObject> made(CreateObjectOfClass(cls));
    if (!made) return false;
    rtl::TObject* loaded = group.LoadItemFromRawText(content, made.get());
    // The loader must return the very object it was given; otherwise the load fails and the new
    // object is freed by its owner.
    if (loaded != made.get()) return false;
    // Set after loading, so the name attribute wins over a name the loader set; collection items
    // get theirs before.
    if (auto* filerable = dynamic_cast<TXFilerableObject*>(loaded)) filerable->SetName(name);
    // Released only once the list holds the object, so an exception in Add still frees it.
    list->Add(made.get());
    made.release();
  }
  return true;
}

void RegisterTagFilerClasses() {
  rtl::RegisterClasses({&TXTagFilerGroup::StaticClass(), &TXTagFiler::StaticClass()});
}

}  // namespace vl
