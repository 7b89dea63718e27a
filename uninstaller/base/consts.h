// Texts the uninstaller's code uses by name.
#pragma once

#include <string_view>

namespace xu {

inline constexpr std::u16string_view kInstallLogMask = u"*.xui";

// Command-line switches: those ending in ":" carry a value.
inline constexpr std::u16string_view kSwitchFile = u"/file:";
inline constexpr std::u16string_view kSwitchLanguage = u"/lg:";
inline constexpr std::u16string_view kSwitchStart = u"/start:";
inline constexpr std::u16string_view kSwitchAdmin = u"/admin";

// Group and container names of the filers.
inline constexpr std::u16string_view kGroupData = u"Data";
inline constexpr std::u16string_view kGroupHeader = u"Header";
inline constexpr std::u16string_view kGroupLanguages = u"Languages";
inline constexpr std::u16string_view kContainerLanguage = u"Language";

}  // namespace xu
