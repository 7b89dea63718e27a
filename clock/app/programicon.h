// The program's icon: the pictures the skin's art tool draws at fixed sizes, compiled in.
#pragma once

#include <string_view>

#include "platform/rtl/objects.h"
#include "platform/rtl/strings.h"

namespace ui {
class TIcon;
}

namespace zentick {

// The PNG file of the icon at that size; empty for a size not drawn.
std::string_view ProgramIconPng(int size);

// The program's icon resources for the framework: "MAINICON" at any size from 1 to 256, taken from the
// picture drawn at that size or resampled from the next larger one; null for other names and sizes.
rtl::Owned<ui::TIcon> LoadProgramIcon(rtl::StringView name, int size);

}  // namespace zentick
