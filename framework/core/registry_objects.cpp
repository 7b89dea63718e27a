/*
 * Saves an object tree to registry keys and loads it back, using the published property table of
 * each class. Simple properties travel as text: PropertyText makes it and SetPropertyFromText
 * parses it, so the two must agree for each kind. Object properties and collection items recurse
 * into subkeys, with SubKey building the path. Loading fills objects that already exist and
 * creates only collection items, which it first puts into numeric order.
 */
#include "framework/core/registry_objects.h"

#include <algorithm>
#include <exception>

#include "framework/core/registry.h"
#include "platform/rtl/format.h"
#include "platform/rtl/objects.h"
#include "platform/rtl/typinfo.h"

namespace vl {

namespace {

using rtl::PropInfo;
using rtl::TObject;
using rtl::TypeKind;

// Saving and loading both filter by this list, so a kind added here also needs a case in
// PropertyText and in SetPropertyFromText.
bool IsSimpleKind(TypeKind kind) {
  switch (kind) {
    case TypeKind::Integer:
    case TypeKind::Int64:
    case TypeKind::Enumeration:
    case TypeKind::Set:
    case TypeKind::Float:
    case TypeKind::String:
    case TypeKind::Char: return true;
    default: return false;
  }
}

String PropertyText(const TObject* obj, const PropInfo& p) {
  switch (p.Kind) {
    case TypeKind::Integer:
    case TypeKind::Int64: return rtl::IntToStr(rtl::GetOrdProp(obj, p));
    case TypeKind::Enumeration: return rtl::GetEnumProp(obj, p);
    case TypeKind::Set:
      return p.SetType ? rtl::SetToString(*p.SetType, static_cast<uint32_t>(rtl::GetOrdProp(obj, p)), false)
                       : String();
    case TypeKind::Float: return rtl::FloatToStr(rtl::GetFloatProp(obj, p));
    case TypeKind::String: return rtl::GetStrProp(obj, p);
    case TypeKind::Char: return String(1, static_cast<char16_t>(rtl::GetOrdProp(obj, p)));
    default: return {};
  }
}

// False when the text does not convert to the property's kind; the property then stays as it is.
bool SetPropertyFromText(TObject* obj, const PropInfo& p, const String& text) {
  // A property without a setter counts as not converted, whatever the text.
  if (!p.IsWritable()) return false;
  if (p.Kind == TypeKind::String) {
    rtl::SetStrProp(obj, p, text);
    return true;
  }
  if (p.Kind == TypeKind::Float) {
    double d;
    if (!rtl::TryStrToFloat(text, d)) return false;
    rtl::SetFloatProp(obj, p, d);
    return true;
  }
  int64_t v = 0;
  bool ok = false;
  switch (p.Kind) {
    // Parsed as 32 bits, so that a number too large for the property is refused and not cut down.
    case TypeKind::Integer: {
      int32_t i;
      ok = rtl::TryStrToInt(text, i);
      v = i;
      break;
    }
    case TypeKind::Int64: ok = rtl::TryStrToInt64(text, v); break;
    case TypeKind::Enumeration:
      if (!p.EnumType) break;
      // A name wins over a number. With three names, the text 2 selects the last one, while 3 and
      // -1 are refused.
      v = p.EnumType->IndexOf(rtl::Trim(text));
      // An integer value holds the ordinal.
      ok = v >= 0 ||
           (rtl::TryStrToInt64(text, v) && v >= 0 && v < static_cast<int64_t>(p.EnumType->Names.size()));
      break;
    case TypeKind::Set:
      // Without a set type, ok stays false and the property is left alone.
      if (p.SetType) v = rtl::StringToSet(*p.SetType, text, &ok);
      break;
    case TypeKind::Char:
      // Exactly one UTF-16 unit is accepted; empty text and surrogate pairs are refused.
      ok = text.size() == 1;
      if (ok) v = text[0];
      break;
    default: break;
  }
  if (ok) rtl::SetOrdProp(obj, p, v);
  return ok;
}

String SubKey(StringView key, StringView name) { return String(key) + u"\\" + String(name); }

// Where "Item<n>" loads among a collection's subkeys: by n, and the other names after them.
struct ItemOrder {
  bool numbered = false;
  String digits;  // without leading zeros
};

// Item007 becomes numbered with digits 7, and Item0 numbered with empty digits, which sorts first.
// A bare Item, or Item2b, is not numbered.
ItemOrder OrderOf(const String& name) {
  ItemOrder o;
  constexpr StringView kItem = u"Item";
  if (name.size() <= kItem.size() || !rtl::SameText(StringView(name).substr(0, kItem.size()), kItem))
    return o;
  StringView digits = StringView(name).substr(kItem.size());
  if (!std::all_of(digits.begin(), digits.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; })) return o;
  o.numbered = true;
  o.digits = String(digits.substr(std::min(digits.find_first_not_of(u'0'), digits.size())));
  return o;
}

// Without leading zeros the shorter digit text is the smaller number, so 2 comes before 10, and
// equal lengths compare as text. No conversion to an integer means no number is too long. Two
// names without a number are equal here, which leaves their order to the stable sort.
bool LoadsBefore(const ItemOrder& a, const ItemOrder& b) {
  if (a.numbered != b.numbered) return a.numbered;
  if (!a.numbered) return false;
  if (a.digits.size() != b.digits.size()) return a.digits.size() < b.digits.size();
  return a.digits < b.digits;
}

}  // namespace

void SplitPublishedProperties(const TObject* object, std::vector<String>& simpleNames,
                              std::vector<String>& objectNames) {
  simpleNames.clear();
  objectNames.clear();
  if (!object) return;
  for (const PropInfo* p : object->ClassType().Properties()) {
    if (!p->IsStored(object)) continue;
    if (IsSimpleKind(p->Kind))
      simpleNames.push_back(p->Name);
    else if (p->Kind == TypeKind::Class)
      objectNames.push_back(p->Name);
  }
}

bool LoadObjectFromRegistry(TObject* object, StringView key) {
  if (!object) return false;
  // Collected inside the block and used after it, so that the registry object is gone before the
  // recursion opens the subkeys, and nesting does not pile up open keys.
  std::vector<String> subkeys;
  {
    TXRegistry reg;
    reg.SetRootKey(os::HKEY_CURRENT_USER);
    if (!reg.OpenKeyReadOnly(key)) return false;
    for (const String& name : reg.GetValueNames()) {
      const PropInfo* p = rtl::GetPropInfo(object, name);
      // Values that name an object property are skipped too; those load from subkeys below.
      if (!p || !IsSimpleKind(p->Kind)) continue;
      try {
        switch (reg.GetDataType(name)) {
          case os::rdInteger: SetPropertyFromText(object, *p, rtl::IntToStr(reg.ReadInteger(name))); break;
          case os::rdString:
          case os::rdExpandString: SetPropertyFromText(object, *p, reg.ReadString(name)); break;
          default: break;
        }
      } catch (const std::exception&) {
        // Only this property is lost.
      }
    }
    subkeys = reg.GetKeyNames();
  }
  if (auto* collection = dynamic_cast<rtl::TCollection*>(object)) {
    // The subkeys come in name order ("Item10" before "Item2"); the items go back in the order they had.
    std::vector<std::pair<ItemOrder, String>> ordered;
    // std::move is only a cast here: OrderOf has read the name before emplace_back builds the pair
    // and empties it.
    for (String& name : subkeys) ordered.emplace_back(OrderOf(name), std::move(name));
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return LoadsBefore(a.first, b.first); });
    // Items are appended to those the collection already holds. The result of each load is
    // ignored, so an item whose key does not open stays as Add made it.
    for (const auto& [order, name] : ordered) LoadObjectFromRegistry(collection->Add(), SubKey(key, name));
    return true;
  }
  for (const String& name : subkeys) {
    const PropInfo* p = rtl::GetPropInfo(object, name);
    // The child must already exist: a null object property is passed over, since nothing here
    // knows which class to create.
    if (p && p->Kind == TypeKind::Class)
      if (TObject* child = rtl::GetObjectProp(object, *p)) LoadObjectFromRegistry(child, SubKey(key, name));
  }
  return true;
}

bool SaveObjectToRegistry(TObject* object, StringView key) {
  if (!object) return false;
  std::vector<String> simpleNames, objectNames;
  SplitPublishedProperties(object, simpleNames, objectNames);
  {
    TXRegistry reg;
    reg.SetRootKey(os::HKEY_CURRENT_USER);
    if (!reg.OpenKey(key, true)) return false;
    // The names came from this object's own class, so the lookup is dereferenced without a null
    // check. Numbers are written as text as well, which is why loading accepts both integer and
    // string values.
    for (const String& name : simpleNames)
      reg.WriteString(name, PropertyText(object, *rtl::GetPropInfo(object, name)));
  }
  for (const String& name : objectNames) {
    TObject* child = rtl::GetObjectProp(object, *rtl::GetPropInfo(object, name));
    if (!child) continue;
    const String sub = SubKey(key, name);
    // If three items were saved before and two are left, the old Item2 would otherwise load as a
    // third item.
    if (dynamic_cast<rtl::TCollection*>(child)) {
      // Items that are no more must not come back.
      TXRegistry reg;
      reg.SetRootKey(os::HKEY_CURRENT_USER);
      reg.DeleteKey(sub);
    }
    // A child key that does not open does not change the result, but an exception from a write
    // passes through to the caller.
    SaveObjectToRegistry(child, sub);
  }
  // A collection's own published properties are written above like those of other objects; its
  // items follow as Item0, Item1 and so on.
  if (auto* collection = dynamic_cast<rtl::TCollection*>(object))
    for (int i = 0; i < collection->Count(); ++i)
      SaveObjectToRegistry(collection->GetItem(i), SubKey(key, u"Item" + rtl::IntToStr(i)));
  return true;
}

}  // namespace vl
