// Windows language identifiers on Linux: the user's language from the POSIX locale variables, and the ISO 639
// and ISO 3166 names of an identifier, from a table of the languages and countries the programs can meet.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/rtl/datetime.h"
#include "platform/rtl/strings.h"

namespace os {

constexpr uint16_t kLangEnglishUS = 0x0409;

// The language of LC_ALL, LC_MESSAGES or LANG (the first one set), as a Windows language identifier;
// US English when none is set, the locale is "C" or "POSIX", or the language is not in the table.
uint16_t UserDefaultLangID();

// The month and day names of LC_ALL, LC_TIME or LANG (the first one set); English when none is set or the
// locale is "C" or "POSIX".
rtl::TDateTimeNames UserDateTimeNames();

// "de_CH.UTF-8@euro" or "de-CH" to 0x0807. A known language with an unknown or missing country gives the
// language's main identifier (de to 0x0407); an unknown language gives 0.
uint16_t LangIDFromLocaleName(std::string_view locale);

// ISO 639 two-letter language name and ISO 3166 country name of an identifier (only its low 16 bits count);
// empty when the identifier is not in the table. A neutral identifier (the language alone, such as 9) has
// the country of its language's main identifier.
rtl::String ISOLanguageName(uint32_t lcid);
rtl::String ISOCountryName(uint32_t lcid);

}  // namespace os
