// Files written so that a crash never leaves a broken one: a temporary file beside the target, flushed to the
// disk and renamed over the old file.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/rtl/streams.h"
#include "platform/rtl/strings.h"

namespace os {

// Writes the file so that a crash leaves either the old content or the new: write fills a new temporary file
// beside it (made exclusively), which reaches the disk and is renamed over the old one; then the folder
// reaches the disk. False, with the old file untouched and no temporary file left, when write returns false
// or any step fails; when write raises, the same holds and its exception reaches the caller. The file keeps
// its permission bits; a new one gets newFilePermissions, else 0666, less the umask. Temporary files of
// interrupted saves of the same file, older than a minute, are removed first.
bool SaveFileAtomically(rtl::StringView fileName, const std::function<bool(rtl::TStream&)>& write,
                        std::optional<uint32_t> newFilePermissions = std::nullopt);

}  // namespace os
