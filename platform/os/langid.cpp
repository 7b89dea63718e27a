/*
 * Links Windows language identifiers with ISO language and country codes through one constant
 * table, searched from either end. A locale name, passed in or taken from the environment, is cut
 * into language and country and matched against the table's specific rows to give an identifier.
 * In the other direction an identifier picks its row, and the ISO names are read from it, with a
 * neutral row borrowing the country of its language's first specific row. The order of the rows
 * therefore decides results. Month and day names bypass the table and come from Qt's locale data.
 */
#include "platform/os/langid.h"

#include <QLocale>
#include <QString>

#include <cstdlib>
#include <string>

namespace os {

namespace {

struct LangEntry {
  // The low 10 bits are the primary language and the upper 6 the sublanguage: 0x0807 is
  // sublanguage 2 of language 0x07.
  uint16_t id;
  const char* lang;     // ISO 639-1
  const char* country;  // ISO 3166-1 alpha-2; "" for a neutral identifier (the language alone)
};

// Windows identifiers. Within a language the main identifier comes first: it answers for the language when
// the country is unknown, and lends its country to the neutral identifier.
constexpr LangEntry kLangs[] = {
    // clang-format off
    {0x0001, "ar", ""},   {0x0401, "ar", "SA"}, {0x0801, "ar", "IQ"}, {0x0C01, "ar", "EG"}, {0x1001, "ar", "LY"},
    {0x1401, "ar", "DZ"}, {0x1801, "ar", "MA"}, {0x1C01, "ar", "TN"}, {0x2001, "ar", "OM"}, {0x2401, "ar", "YE"},
    {0x2801, "ar", "SY"}, {0x2C01, "ar", "JO"}, {0x3001, "ar", "LB"}, {0x3401, "ar", "KW"}, {0x3801, "ar", "AE"},
    {0x3C01, "ar", "BH"}, {0x4001, "ar", "QA"},
    {0x0002, "bg", ""},   {0x0402, "bg", "BG"},
    {0x0003, "ca", ""},   {0x0403, "ca", "ES"},
    {0x0004, "zh", ""},   {0x0804, "zh", "CN"}, {0x0404, "zh", "TW"}, {0x0C04, "zh", "HK"}, {0x1004, "zh", "SG"},
    {0x1404, "zh", "MO"},
    {0x0005, "cs", ""},   {0x0405, "cs", "CZ"},
    {0x0006, "da", ""},   {0x0406, "da", "DK"},
    {0x0007, "de", ""},   {0x0407, "de", "DE"}, {0x0807, "de", "CH"}, {0x0C07, "de", "AT"}, {0x1007, "de", "LU"},
    {0x1407, "de", "LI"},
    {0x0008, "el", ""},   {0x0408, "el", "GR"},
    {0x0009, "en", ""},   {0x0409, "en", "US"}, {0x0809, "en", "GB"}, {0x0C09, "en", "AU"}, {0x1009, "en", "CA"},
    {0x1409, "en", "NZ"}, {0x1809, "en", "IE"}, {0x1C09, "en", "ZA"}, {0x2009, "en", "JM"}, {0x2809, "en", "BZ"},
    {0x2C09, "en", "TT"}, {0x3009, "en", "ZW"}, {0x3409, "en", "PH"}, {0x4009, "en", "IN"}, {0x4409, "en", "MY"},
    {0x4809, "en", "SG"},
    {0x000A, "es", ""},   {0x0C0A, "es", "ES"}, {0x040A, "es", "ES"}, {0x080A, "es", "MX"}, {0x100A, "es", "GT"},
    {0x140A, "es", "CR"}, {0x180A, "es", "PA"}, {0x1C0A, "es", "DO"}, {0x200A, "es", "VE"}, {0x240A, "es", "CO"},
    {0x280A, "es", "PE"}, {0x2C0A, "es", "AR"}, {0x300A, "es", "EC"}, {0x340A, "es", "CL"}, {0x380A, "es", "UY"},
    {0x3C0A, "es", "PY"}, {0x400A, "es", "BO"}, {0x440A, "es", "SV"}, {0x480A, "es", "HN"}, {0x4C0A, "es", "NI"},
    {0x500A, "es", "PR"}, {0x540A, "es", "US"},
    {0x000B, "fi", ""},   {0x040B, "fi", "FI"},
    {0x000C, "fr", ""},   {0x040C, "fr", "FR"}, {0x080C, "fr", "BE"}, {0x0C0C, "fr", "CA"}, {0x100C, "fr", "CH"},
    {0x140C, "fr", "LU"}, {0x180C, "fr", "MC"},
    {0x000D, "he", ""},   {0x040D, "he", "IL"},
    {0x000E, "hu", ""},   {0x040E, "hu", "HU"},
    {0x000F, "is", ""},   {0x040F, "is", "IS"},
    {0x0010, "it", ""},   {0x0410, "it", "IT"}, {0x0810, "it", "CH"},
    {0x0011, "ja", ""},   {0x0411, "ja", "JP"},
    {0x0012, "ko", ""},   {0x0412, "ko", "KR"},
    {0x0013, "nl", ""},   {0x0413, "nl", "NL"}, {0x0813, "nl", "BE"},
    {0x0014, "no", ""},   {0x0414, "nb", "NO"}, {0x0814, "nn", "NO"},
    {0x0015, "pl", ""},   {0x0415, "pl", "PL"},
    {0x0016, "pt", ""},   {0x0416, "pt", "BR"}, {0x0816, "pt", "PT"},
    {0x0018, "ro", ""},   {0x0418, "ro", "RO"},
    {0x0019, "ru", ""},   {0x0419, "ru", "RU"},
    {0x001A, "hr", ""},   {0x041A, "hr", "HR"},
    {0x001B, "sk", ""},   {0x041B, "sk", "SK"},
    {0x001C, "sq", ""},   {0x041C, "sq", "AL"},
    {0x001D, "sv", ""},   {0x041D, "sv", "SE"}, {0x081D, "sv", "FI"},
    {0x001E, "th", ""},   {0x041E, "th", "TH"},
    {0x001F, "tr", ""},   {0x041F, "tr", "TR"},
    {0x0020, "ur", ""},   {0x0420, "ur", "PK"},
    {0x0021, "id", ""},   {0x0421, "id", "ID"},
    {0x0022, "uk", ""},   {0x0422, "uk", "UA"},
    {0x0023, "be", ""},   {0x0423, "be", "BY"},
    {0x0024, "sl", ""},   {0x0424, "sl", "SI"},
    {0x0025, "et", ""},   {0x0425, "et", "EE"},
    {0x0026, "lv", ""},   {0x0426, "lv", "LV"},
    {0x0027, "lt", ""},   {0x0427, "lt", "LT"},
    {0x0029, "fa", ""},   {0x0429, "fa", "IR"},
    {0x002A, "vi", ""},   {0x042A, "vi", "VN"},
    {0x002B, "hy", ""},   {0x042B, "hy", "AM"},
    {0x002D, "eu", ""},   {0x042D, "eu", "ES"},
    {0x002F, "mk", ""},   {0x042F, "mk", "MK"},
    {0x0036, "af", ""},   {0x0436, "af", "ZA"},
    {0x0037, "ka", ""},   {0x0437, "ka", "GE"},
    {0x0039, "hi", ""},   {0x0439, "hi", "IN"},
    {0x003A, "mt", ""},   {0x043A, "mt", "MT"},
    {0x003C, "ga", ""},   {0x083C, "ga", "IE"},
    {0x003E, "ms", ""},   {0x043E, "ms", "MY"}, {0x083E, "ms", "BN"},
    {0x003F, "kk", ""},   {0x043F, "kk", "KZ"},
    {0x0041, "sw", ""},   {0x0441, "sw", "KE"},
    {0x0045, "bn", ""},   {0x0445, "bn", "IN"}, {0x0845, "bn", "BD"},
    {0x0049, "ta", ""},   {0x0449, "ta", "IN"},
    {0x0052, "cy", ""},   {0x0452, "cy", "GB"},
    {0x0056, "gl", ""},   {0x0456, "gl", "ES"},
    {0x006E, "lb", ""},   {0x046E, "lb", "LU"},
    // clang-format on
};

bool IsNeutral(const LangEntry& e) { return e.country[0] == '\0'; }

// Drops the high half first, so 0x00010407 finds the row of 0x0407. The result points into the
// constant table and stays valid for the whole run.
const LangEntry* FindId(uint32_t lcid) {
  uint16_t id = static_cast<uint16_t>(lcid & 0xFFFF);
  for (const auto& e : kLangs)
    if (e.id == id) return &e;
  return nullptr;
}

// The main identifier of a neutral one: the first specific identifier with the same primary language.
const LangEntry* MainOf(const LangEntry& neutral) {
  // Matches by number, not by the language text: neutral 0x0014 is "no", but its main row 0x0414
  // says "nb". For 0x000A the first match is 0x0C0A, as 0x0C0A & 0x3FF is 0x000A.
  for (const auto& e : kLangs)
    if (!IsNeutral(e) && (e.id & 0x3FF) == neutral.id) return &e;
  return nullptr;
}

// ASCII only, so the result doesn't depend on the process's C locale, and other bytes pass through
// unchanged.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

// Traced with "de_CH.UTF-8@euro": the cut leaves "de_CH", the separator splits it into "de" and
// "CH", and the search ends at 0x0807.
uint16_t LangIDFromLocaleName(std::string_view locale) {
  size_t end = locale.find_first_of(".@");
  if (end != std::string_view::npos) locale = locale.substr(0, end);
  size_t sep = locale.find_first_of("_-");
  std::string lang, country;
  // Without a separator sep is npos, and substr then takes the whole name as the language.
  for (char c : locale.substr(0, sep)) lang.push_back(Lower(c));
  if (sep != std::string_view::npos)
    for (char c : locale.substr(sep + 1)) country.push_back(Upper(c));
  // Only the neutral row carries "no", and the search below skips neutral rows, so "no_NO" would
  // give 0 without this; with it the result is 0x0414.
  if (lang == "no") lang = "nb";  // the older name of Norwegian Bokmål
  if (lang.empty()) return 0;
  const LangEntry* main = nullptr;
  // One pass serves both cases: an exact country match returns at once, while main remembers the
  // language's first specific row. "pt_PT" returns 0x0816; "pt" alone runs to the end and gives
  // 0x0416.
  for (const auto& e : kLangs) {
    if (IsNeutral(e) || lang != e.lang) continue;
    if (!country.empty() && country == e.country) return e.id;
    if (!main) main = &e;
  }
  // "C" and "POSIX" arrive here as "c" and "posix", match no row and give 0, which
  // UserDefaultLangID turns into US English.
  return main ? main->id : 0;
}

uint16_t UserDefaultLangID() {
  // The POSIX order of precedence: LC_ALL overrides the category's own variable, and LANG is the
  // default.
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    // A variable set to an empty string counts as unset, as POSIX has it.
    if (!v || !*v) continue;
    uint16_t id = LangIDFromLocaleName(v);
    // The first non-empty variable decides, even when its language is unknown: LC_ALL=C with
    // LANG=de_DE gives US English, not German.
    return id ? id : kLangEnglishUS;
  }
  return kLangEnglishUS;
}

// Follows the same precedence as UserDefaultLangID but with LC_TIME in the middle, so the dates
// can be in another language than the one reported there.
rtl::TDateTimeNames UserDateTimeNames() {
  for (const char* var : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* v = std::getenv(var);
    if (!v || !*v) continue;
    const QLocale locale(QString::fromLocal8Bit(v));
    // Leaves the loop rather than trying the next variable, so LC_ALL=C gives English names
    // whatever LANG says. Qt also falls back to its C locale for a name it can't interpret.
    if (locale.language() == QLocale::C) break;
    auto text = [](const QString& q) {
      // QString already holds UTF-16, so its units are passed on without conversion; size() counts
      // those units, not characters.
      return rtl::String(reinterpret_cast<const char16_t*>(q.utf16()), q.size());
    };
    rtl::TDateTimeNames names;
    for (int m = 1; m <= 12; ++m) {
      // Qt numbers the months from 1, the arrays from 0.
      names.ShortMonthNames[m - 1] = text(locale.monthName(m, QLocale::ShortFormat));
      names.LongMonthNames[m - 1] = text(locale.monthName(m, QLocale::LongFormat));
    }
    for (int d = 0; d < 7; ++d) {
      // The arrays start with Sunday at index 0, which is day 7 to Qt; 1 to 6, Monday to Saturday,
      // agree in both.
      const int qtDay = d == 0 ? 7 : d;  // Qt counts from Monday
      names.ShortDayNames[d] = text(locale.dayName(qtDay, QLocale::ShortFormat));
      names.LongDayNames[d] = text(locale.dayName(qtDay, QLocale::LongFormat));
    }
    return names;
  }
  return rtl::EnglishDateTimeNames();
}

// A neutral row has its own language code, so no main row is needed: 0x0014 gives "no", while
// 0x0414 gives "nb".
rtl::String ISOLanguageName(uint32_t lcid) {
  const LangEntry* e = FindId(lcid);
  return e ? rtl::Utf8ToString(e->lang) : rtl::String();
}

rtl::String ISOCountryName(uint32_t lcid) {
  const LangEntry* e = FindId(lcid);
  // A neutral row's own country is empty; 0x0009 moves on to 0x0409 and so gives "US".
  if (e && IsNeutral(*e)) e = MainOf(*e);
  return e ? rtl::Utf8ToString(e->country) : rtl::String();
}

}  // namespace os
