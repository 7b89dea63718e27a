// The language files the program carries, compiled at build time from resources/lang/ by tools/lgc.
#pragma once

#include <string_view>

namespace res {

// The built-in English language: a complete language file (".xlg") for application 5000, version 300.
std::string_view EnglishLanguage();
// A small German language file with a handful of texts, for trying language switches.
std::string_view GermanLanguage();
// The uninstaller's built-in English language file: application 112, version 400, named text ids.
std::string_view UninstallerEnglishLanguage();
// The uninstaller's built-in German language file (language id 7), with a text for every id of the English.
std::string_view UninstallerGermanLanguage();

}  // namespace res
