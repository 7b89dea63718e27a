// The reader of an autostart entry file as a whole: every text ends in an entry or none, and an entry always
// has a name and a command line that names a program.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/os/autostart.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto entry = os::ReadAutostartEntryText(text, "/autostart", "fuzz.desktop");
  if (entry && (entry->Name.empty() || entry->File != "/autostart/fuzz.desktop" ||
                os::SplitWindowsCommandLine(entry->CommandLine).empty()))
    std::abort();
  return 0;
}
