/*
 * Looks up localized strings with a fallback through related languages, and reads the user's
 * language into a process-wide locale object. String items pair a language id with a text, and the
 * collection searches them in order, so the first match wins. The locale object is made on first
 * use and keeps the language it read then until FinalizeLocale frees it. The rest reads lists of
 * language ids, formats ids and names, and supplies a fixed number format.
 */
#include "framework/core/locale.h"

#include "platform/os/langid.h"

namespace vl {

// ---- Localized bases
// ---------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXLocalizedPersistent) { b.Implements<IXLocalizable>(); }
RTL_DEFINE_CLASS(TXLocalizedCollectionItem) { b.Implements<IXLocalizable>(); }

void TXLocalizedCollectionItem::Clear() {
  lgID_ = 0;
  TXManagedCollectionItem::Clear();
}

bool TXLocalizedCollectionItem::DoAssign(rtl::TPersistent* source) {
  if (auto* src = dynamic_cast<TXLocalizedCollectionItem*>(source)) lgID_ = src->lgID_;
  return TXManagedCollectionItem::DoAssign(source);
}

// ---- Localized strings
// -------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXStringItem) {
  b.Text(u"Name", &TXStringItem::Name, &TXStringItem::SetName);
  b.Integer(u"LgID", &TXStringItem::LgID, &TXStringItem::SetLgID);
  // The text travels inside the item's stored form only while the item carries its own data.
  b.Text(u"s", &TXStringItem::S, &TXStringItem::SetS).StoredFn = [](const rtl::TObject* o) {
    return static_cast<const TXStringItem*>(o)->StoreData();
  };
}

// Empties the text here; the base class resets the language id to 0.
void TXStringItem::Clear() {
  s_.clear();
  TXLocalizedCollectionItem::Clear();
}

bool TXStringItem::DoAssign(rtl::TPersistent* source) {
  if (auto* src = dynamic_cast<TXStringItem*>(source)) s_ = src->s_;
  return TXLocalizedCollectionItem::DoAssign(source);
}

RTL_DEFINE_CLASS(TXStringCollection) {}

int TXStringCollection::IndexOfLgID(uint32_t id) const {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->LgID() == id) return i;
  return -1;
}

// The order runs from closest to most general, and the first hit ends it. For 0x0407 with default
// 0x040C the ids tried are 0x0407, 0x07, 0x040C, 0 and 9. The default's own primary language,
// 0x0C, is not tried.
int TXStringCollection::IndexOfLgIDWithFallback(uint32_t id) const {
  // This is 0 until a default is set, which makes the default step the same as the neutral one.
  const uint32_t def = DefaultLanguage()->LgID();
  int i = IndexOfLgID(id);
  if (i < 0) i = IndexOfLgID(id & 0xFF);
  if (i < 0 && id != def) i = IndexOfLgID(def);
  if (i < 0) i = IndexOfLgID(kLgNeutral);
  if (i < 0 && def != kLgEnglish) i = IndexOfLgID(kLgEnglish);
  return i;
}

// An empty result can mean no item or an item with empty text; IndexOfLgID tells them apart.
String TXStringCollection::GetValue(uint32_t id, bool fallback) const {
  int i = fallback ? IndexOfLgIDWithFallback(id) : IndexOfLgID(id);
  return i < 0 ? String() : GetItem(i)->S();
}

// Matches the exact id only: setting 0x0407 when just 0x07 exists adds an item and leaves the
// general one alone. Empty text is stored as well, and such an item then stops the fallback for
// its id.
void TXStringCollection::SetValue(uint32_t id, const String& text) {
  int i = IndexOfLgID(id);
  TXStringItem* item;
  if (i >= 0) {
    item = GetItem(i);
  } else {
    item = Add();
    item->SetLgID(id);
  }
  item->SetS(text);
}

// ---- Locale id list
// ----------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXLocaleIDStringList) {
  b.Integer(u"DefaultLgID", &TXLocaleIDStringList::DefaultLgID, &TXLocaleIDStringList::SetDefaultLgID);
  b.Event(u"OnDefaultChanged", &TXLocaleIDStringList::OnDefaultChanged,
          &TXLocaleIDStringList::SetOnDefaultChanged);
}

void TXLocaleIDStringList::SetDefaultLgID(uint32_t value) {
  // Stored before the event, so the handler reads the new value.
  defaultLgID_ = value;
  if (onDefaultChanged_) onDefaultChanged_(this);
}

uint32_t TXLocaleIDStringList::GetLgID(int index) const {
  // Parsed in 64 bits because ids up to 4294967295 do not fit a signed 32-bit number. "1031" gives
  // 0x0407, while "-1" and larger numbers give 9.
  int64_t v = 0;
  if (!rtl::TryStrToInt64(Get(index), v) || v < 0 || v > 0xFFFFFFFFll) return kLgEnglish;
  return static_cast<uint32_t>(v);
}

void TXLocaleIDStringList::Assign(rtl::TPersistent* source) {
  // The event fires here while the list still holds its old lines. A source of another type leaves
  // the default as it is and fires nothing.
  if (auto* src = dynamic_cast<TXLocaleIDStringList*>(source)) SetDefaultLgID(src->defaultLgID_);
  rtl::TStringList::Assign(source);
}

// ---- Locale object
// -----------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXVLLocale) {}

void TXVLLocale::Init() {
  TXInitializableObject::Init();
  // Created without an owner object; the locale holds the collection itself.
  items_ = rtl::Owned<TXLocalizedCollection<>>(rtl::New<TXLocalizedCollection<>>(nullptr));
}

void TXVLLocale::Initialize() {
  TXInitializableObject::Initialize();
  // A later change of the user's language is not followed. For 0x0409 the primary part is 9.
  langID_ = os::UserDefaultLangID();
  primaryLangID_ = langID_ & 0xFF;
}

String TXVLLocale::LangIDText() const { return rtl::LowerCase(rtl::IntToHex(langID_, 4)); }
String TXVLLocale::PrimaryLangIDText() const { return rtl::LowerCase(rtl::IntToHex(primaryLangID_, 4)); }
String TXVLLocale::LocaleName() const { return LocaleNameOf(langID_); }

namespace {
TXVLLocale* g_locale = nullptr;
}  // namespace

TXVLLocale& VLLocale() {
  if (!g_locale) g_locale = TXVLLocale::NewInstance();
  return *g_locale;
}

// Resetting the pointer means a later VLLocale call makes a new object and reads the language
// again.
void FinalizeLocale() { rtl::FreeAndNil(g_locale); }

// ---- Functions
// ---------------------------------------------------------------------------------------------

String GetISOLanguageName(uint32_t lcid) { return os::ISOLanguageName(lcid); }
String GetISOCountryName(uint32_t lcid) { return os::ISOCountryName(lcid); }
// The dash is added regardless, so an unknown id gives "-", not an empty string.
String LocaleNameOf(uint32_t lcid) { return GetISOLanguageName(lcid) + u"-" + GetISOCountryName(lcid); }

// Bits 16 and up are ignored: 0x0407 gives low 7 and high 4.
void SplitLangID(uint32_t id, uint32_t& low, uint32_t& high) {
  low = id & 0xFF;
  high = (id >> 8) & 0xFF;
}

const TXFormatSettings& InvariantFormat() {
  // Built once, on the first call; every caller gets a reference to the same object.
  static const TXFormatSettings settings = [] {
    TXFormatSettings s;
    s.DecimalSeparator = u'.';
    s.ThousandSeparator = u',';
    s.CurrencyFormat = 3;
    s.CurrencyDecimals = 2;
    s.NegCurrFormat = 8;
    return s;
  }();
  return settings;
}

void RegisterLocaleClasses() {
  rtl::RegisterClasses({&TXLocalizedPersistent::StaticClass(), &TXLocalizedCollectionItem::StaticClass(),
                        &TXStringItem::StaticClass(), &TXLocaleIDStringList::StaticClass()});
}

}  // namespace vl
