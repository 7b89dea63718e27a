// Where a skin's music is written to be played: the file name from the skin is outside data, so only a
// plain base name with a sound extension is taken, and the file goes into a folder of this process alone.
#pragma once

#include <cstdint>
#include <string>

#include "platform/rtl/strings.h"

namespace zentick {

using rtl::String;
using rtl::StringView;

// The extensions (with their dot, any case) of the sound files a skin may carry.
bool IsSoundFileExtension(StringView ext);
// The base name of a skin's music file name (after the last "/" or "\"); empty when that is empty, "." or
// "..", holds a drive colon or a control character, or has no sound extension.
String SafeMusicFileName(StringView name);

// A folder of its own under the system's temporary folder, made with mode 0700 on first need and removed
// with the files it holds when the object goes. Its name carries the process id.
// Removes the music folders of the user's runs that were killed (whose process no longer runs).
void RemoveMusicLeftovers();

class TXPrivateFolder {
 public:
  TXPrivateFolder() = default;
  ~TXPrivateFolder();
  TXPrivateFolder(const TXPrivateFolder&) = delete;
  TXPrivateFolder& operator=(const TXPrivateFolder&) = delete;

  // With a trailing "/"; empty when it could not be made.
  String Path();
  // A new file in the folder named baseName (or with 1, 2, ... before its extension when taken), created
  // exclusively and never through a link; returns its path, empty on any failure (nothing left behind).
  String WriteNewFile(StringView baseName, const uint8_t* data, int64_t size);
  // Removes every file of the folder and the folder.
  void Remove();

 private:
  std::string native_;  // with a trailing "/", empty until made
};

}  // namespace zentick
