// Language ids and localized objects: a persistent object and a collection item that carry a language id, a
// collection that knows its default language, the localized string collection with its fallback lookup, the
// list of locale ids the application wizard offers, the process-wide locale object and the invariant number
// format.
//
// Language ids are the platform's 16-bit language identifiers held in 32-bit fields: 9 is English, 0 neutral.
// The primary part is the low 8 bits.
#pragma once

#include <cstdint>
#include <functional>

#include "framework/core/classes.h"
#include "framework/core/collections.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/objects.h"

namespace vl {

constexpr uint32_t kLgNeutral = 0;
constexpr uint32_t kLgEnglish = 9;

using TNotifyEvent = std::function<void(rtl::TObject* sender)>;

struct IXLocalizable : public virtual IInterface {
  RTL_INTERFACE(IXLocalizable, "{814D7D34-B67B-498F-B9FA-BDC03EDA522E}")
  virtual uint32_t GetLgID() = 0;
  virtual void SetLgID(uint32_t value) = 0;
};

class TXLocalizedPersistent : public TXNamedPersistent, public virtual IXLocalizable {
  RTL_CLASS(TXLocalizedPersistent, TXNamedPersistent)
 public:
  TXLocalizedPersistent() = default;
  uint32_t LgID() const { return lgID_; }
  uint32_t GetLgID() override { return lgID_; }
  void SetLgID(uint32_t value) override { lgID_ = value; }

 private:
  uint32_t lgID_ = 0;
};

class TXLocalizedCollectionItem : public TXManagedCollectionItem, public virtual IXLocalizable {
  RTL_CLASS(TXLocalizedCollectionItem, TXManagedCollectionItem)
 public:
  explicit TXLocalizedCollectionItem(rtl::TCollection* collection) : TXManagedCollectionItem(collection) {}
  uint32_t LgID() const { return lgID_; }
  uint32_t GetLgID() override { return lgID_; }
  void SetLgID(uint32_t value) override { lgID_ = value; }
  void Clear() override;

 protected:
  bool DoAssign(rtl::TPersistent* source) override;

 private:
  uint32_t lgID_ = 0;
};

// A typed collection of localized items that knows its default language (0 until set).
// TXLocalizedCollection<> is the collection over TXLocalizedCollectionItem itself.
template <class T = TXLocalizedCollectionItem>
class TXLocalizedCollection : public TXCollection<T> {
  static_assert(std::is_base_of_v<TXLocalizedCollectionItem, T>);
  RTL_TEMPLATE_CLASS(TXLocalizedCollection<T>, TXCollection<T>,
                     rtl::TemplateClassName("TXLocalizedCollection", &T::StaticClass()), nullptr)

 public:
  explicit TXLocalizedCollection(rtl::TPersistent* owner)
      : TXCollection<T>(owner), defaultLanguage_(rtl::MakeOwned<TXLocalizedPersistent>()) {}
  TXLocalizedCollection(rtl::TPersistent* owner, TClass itemClass)
      : TXCollection<T>(owner, itemClass), defaultLanguage_(rtl::MakeOwned<TXLocalizedPersistent>()) {}

  TXLocalizedPersistent* DefaultLanguage() const { return defaultLanguage_.get(); }

 private:
  rtl::Owned<TXLocalizedPersistent> defaultLanguage_;
};

// One text of one language.
class TXStringItem : public TXLocalizedCollectionItem {
  RTL_CLASS(TXStringItem, TXLocalizedCollectionItem)
 public:
  explicit TXStringItem(rtl::TCollection* collection) : TXLocalizedCollectionItem(collection) {}
  const String& S() const { return s_; }
  void SetS(const String& value) { s_ = value; }
  void Clear() override;

 protected:
  bool DoAssign(rtl::TPersistent* source) override;

 private:
  String s_;
};

// One text per language, looked up with a fallback through related languages.
class TXStringCollection : public TXLocalizedCollection<TXStringItem> {
  RTL_CLASS(TXStringCollection, TXLocalizedCollection<TXStringItem>)
 public:
  explicit TXStringCollection(rtl::TPersistent* owner) : TXLocalizedCollection<TXStringItem>(owner) {}

  // The first item with exactly that id, or -1.
  int IndexOfLgID(uint32_t id) const;
  // The exact id, its primary language (low 8 bits), the default language (when different), the neutral
  // entry 0 and, unless the default language is English, English (9); -1 when none of them is there.
  int IndexOfLgIDWithFallback(uint32_t id) const;
  String GetValue(uint32_t id, bool fallback) const;
  // Sets the text of the item with exactly that id, adding the item when there is none.
  void SetValue(uint32_t id, const String& text);
};

// Language ids as decimal lines, with the default language the wizard offers.
class TXLocaleIDStringList : public rtl::TStringList {
  RTL_CLASS(TXLocaleIDStringList, rtl::TStringList)
 public:
  TXLocaleIDStringList() = default;

  uint32_t DefaultLgID() const { return defaultLgID_; }
  // Fires OnDefaultChanged on every call, also when the value stays the same.
  void SetDefaultLgID(uint32_t value);
  const TNotifyEvent& OnDefaultChanged() const { return onDefaultChanged_; }
  void SetOnDefaultChanged(TNotifyEvent handler) { onDefaultChanged_ = std::move(handler); }

  // The line read as a decimal number; 9 when it is not one.
  uint32_t GetLgID(int index) const;
  // From another id list the default language comes first, then the lines.
  void Assign(rtl::TPersistent* source) override;

 private:
  uint32_t defaultLgID_ = kLgEnglish;
  TNotifyEvent onDefaultChanged_;
};

// The user's language, read once after construction.
class TXVLLocale : public TXInitializableObject {
  RTL_CLASS(TXVLLocale, TXInitializableObject)
 public:
  TXVLLocale() = default;

  TXLocalizedCollection<>* Items() const { return items_.get(); }
  uint32_t LangID() const { return langID_; }
  uint32_t PrimaryLangID() const { return primaryLangID_; }
  // Four lower-case hexadecimal digits: US English gives "0409".
  String LangIDText() const;
  String PrimaryLangIDText() const;
  // "ll-CC".
  String LocaleName() const;

 protected:
  void Init() override;
  void Initialize() override;

 private:
  rtl::Owned<TXLocalizedCollection<>> items_;
  uint32_t langID_ = 0;
  uint32_t primaryLangID_ = 0;
};

// The process-wide locale object, made on first use and freed by FinalizeLocale (see
// framework/core/shutdown.h).
TXVLLocale& VLLocale();
void FinalizeLocale();

// ISO 639 language name and ISO 3166 country name of a locale id; empty for an unknown id.
String GetISOLanguageName(uint32_t lcid);
String GetISOCountryName(uint32_t lcid);
// Language name, "-", country name.
String LocaleNameOf(uint32_t lcid);
// The low 8 bits and the next 8 bits.
void SplitLangID(uint32_t id, uint32_t& low, uint32_t& high);

// A number and date format that does not depend on the user's locale.
struct TXFormatSettings {
  String CurrencyString;
  uint8_t CurrencyFormat = 0;
  uint8_t CurrencyDecimals = 0;
  char16_t DateSeparator = 0;
  char16_t TimeSeparator = 0;
  char16_t ListSeparator = 0;
  String ShortDateFormat;
  String LongDateFormat;
  String TimeAMString;
  String TimePMString;
  String ShortTimeFormat;
  String LongTimeFormat;
  char16_t ThousandSeparator = 0;
  char16_t DecimalSeparator = 0;
  uint16_t TwoDigitYearCenturyWindow = 0;
  uint8_t NegCurrFormat = 0;
  rtl::TDateTimeNames Names = rtl::EnglishDateTimeNames();
};
// Decimal separator ".", thousands separator ",", currency format 3, 2 currency decimals, negative currency
// format 8; everything else empty or zero.
const TXFormatSettings& InvariantFormat();

void RegisterLocaleClasses();

}  // namespace vl
