// The readers of the registry store file and of the autostart entries' command lines: every input ends in a
// tree or a clean refusal, and what is written from a tree reads back as the same file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/autostart.h"
#include "platform/os/registry_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  os::reg::Key root;
  if (os::reg::ParseStore(bytes, root) == os::reg::ReadResult::Read) {
    const std::string written = os::reg::SerializeStore(root);
    os::reg::Key again;
    size_t skipped = 0;
    if (os::reg::ParseStore(written, again, &skipped) != os::reg::ReadResult::Read || skipped != 0 ||
        os::reg::SerializeStore(again) != written)
      std::abort();
  }

  std::vector<rtl::String> args;
  if (os::SplitDesktopExec(bytes, args)) {
    std::string exec;
    std::vector<rtl::String> back;
    if (os::QuoteDesktopExec(args, exec) && (!os::SplitDesktopExec(exec, back) || back != args)) std::abort();
  }

  const std::vector<rtl::String> words = os::SplitWindowsCommandLine(rtl::Utf8ToString(bytes));
  if (!words.empty() && !words[0].empty() &&
      os::SplitWindowsCommandLine(os::JoinWindowsCommandLine(words)) != words)
    std::abort();
  return 0;
}
