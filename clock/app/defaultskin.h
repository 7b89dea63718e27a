// The built-in skin package, packed at build time from our own material (tools/skinpack).
#pragma once

#include <string_view>

namespace zentick {
std::string_view DefaultSkinPackage();
}  // namespace zentick
