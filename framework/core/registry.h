// The registry object of the framework, with reads that fall back to a default, and the current user's
// autostart entry: written, removed, and brought in line with a setting.
//
// The autostart data of a program is a quotation mark, the program's path, a quotation mark, a blank, "/a",
// a blank and the extra parameters; the value's name is the program's title. On Linux the autostart key is
// the desktop's autostart folder (platform/os/registry.h).
#pragma once

#include <cstdint>

#include "platform/os/registry.h"
#include "platform/rtl/strings.h"

namespace vl {

using rtl::String;
using rtl::StringView;

class TXRegistry : public os::TRegistry {
 public:
  TXRegistry() = default;

  // The value when it exists and reads as an integer (a DWORD value); otherwise, also when reading fails,
  // the default.
  int32_t ReadIntegerDefault(StringView name, int32_t def) const;
  // The same for string values (expandable ones too, unexpanded).
  String ReadStringDefault(StringView name, const String& def) const;
};

// The two locks of the autostart operations: while either is set, none of them touches the registry. Both
// clear at start-up; the application wizard sets them (card mode: the data folder lives beside the program;
// demo mode: the program runs with "/demo").
bool CardMode();
void SetCardMode(bool on);
bool DemoMode();
void SetDemoMode(bool on);

// "\"" + programPath + "\" /a " + extraParams.
String AutorunData(StringView programPath, StringView extraParams);

// With a lock set: False, nothing done. enable: writes the autostart value valueName (the key made when
// missing); False when the key cannot be opened or the write fails. Otherwise RemoveAutorun(programPath).
bool SetAutorun(bool enable, StringView valueName, StringView programPath, StringView extraParams);
// With a lock set: True, nothing done. Otherwise deletes every autostart value whose data (read as a string,
// empty when it is not one) contains the program path, without regard to case. True; errors are swallowed.
bool RemoveAutorun(StringView programPath);
// With a lock set: False. Otherwise looks, in the autostart key opened read-only, for a value whose data
// contains the program path in quotation marks (without regard to case); the result tells whether the key
// opened. Then, enable clear and such a value there: RemoveAutorun; enable set and none there: SetAutorun.
// A value of another name that runs the program counts as there and stays as it is.
bool UpdateAutorun(bool enable, StringView valueName, StringView programPath, StringView extraParams);

}  // namespace vl
