// Named mutexes between the processes of one user, as the single-instance test and the uninstaller use them.
// A mutex is a lock on a file in the user's runtime folder: the kernel drops it when its process ends,
// however that happens, so a crashed program never leaves it behind.
#pragma once

#include <memory>
#include <string>

#include "platform/rtl/strings.h"

namespace os {

// The user's private folder for the program's run-time files: "zentick" in $XDG_RUNTIME_DIR, else
// <uid>-zentick in $TMPDIR or /tmp, taken only when it is this user's own folder (no link) with owner-only
// access. When another user holds that name, a private folder made under a random name, which every program
// of the user finds through "zentick/runtime-folder" in the configuration folder. Empty when no folder that
// only this user controls can be had.
std::string RuntimeFolder();

class TNamedMutex {
 public:
  // Creates the mutex and takes it. When another holder has it, the result is null and alreadyExists true;
  // a null result with alreadyExists false means the mutex could not be made at all.
  static std::unique_ptr<TNamedMutex> Create(rtl::StringView name, bool& alreadyExists);
  ~TNamedMutex();
  TNamedMutex(const TNamedMutex&) = delete;
  TNamedMutex& operator=(const TNamedMutex&) = delete;

  const rtl::String& Name() const { return name_; }

 private:
  TNamedMutex(rtl::String name, std::string path, int fd)
      : name_(std::move(name)), path_(std::move(path)), fd_(fd) {}
  rtl::String name_;
  std::string path_;
  int fd_;
};

// Whether some process (this one included) holds the mutex.
bool NamedMutexExists(rtl::StringView name);

// The lock file behind a name: the name is encoded so that every name gives a distinct, plain file name in
// the runtime folder (no delimiters, no "..", at most 255 bytes). "Local\X" and "X" are the same mutex, as in
// the session namespace of the user's desktop. Empty when there is no runtime folder.
std::string NamedMutexPath(rtl::StringView name);

}  // namespace os
