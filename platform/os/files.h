// Files and folders, and the path functions of the platform's system unit, on POSIX paths ("/" delimits).
// Nothing here raises: failures come back as false or an empty result. A name with a NUL in it names no file.
// The file functions go through the current file system (platform/os/filesystem.h).
#pragma once

#include <cstdint>
#include <string>

#include "platform/rtl/strings.h"

namespace os {

constexpr char16_t kPathDelim = u'/';

// The native form of a path (UTF-8); false for an empty name or one with a NUL in it.
bool NativePath(rtl::StringView path, std::string& out);

// A file (anything but a folder), following symbolic links.
bool FileExists(rtl::StringView path);
bool DirectoryExists(rtl::StringView path);
// Creates the folder and every missing parent; true when the folder exists afterwards.
bool ForceDirectories(rtl::StringView path);
// Creates an empty file that must not exist yet (exclusive access), and closes it.
bool CreateNewFile(rtl::StringView path);
// Creates a file of the native path that must not exist yet, never through a symbolic link, readable and
// writable by the user alone, and writes the bytes; 0, or an errno value (EEXIST: the name is taken). A file
// that could not be written whole is removed again.
int WriteNewFile(const std::string& nativePath, const uint8_t* data, int64_t size);
// Removes a file (never a folder).
bool DeleteFile(rtl::StringView path);
// Renames a file or folder, replacing an existing file of the new name.
bool RenameFile(rtl::StringView from, rtl::StringView to);
// Read-only is the lack of write permission for the owner.
bool IsReadOnly(rtl::StringView path);
// Gives the owner write permission on a regular file; true when the file is writable afterwards.
bool ClearReadOnly(rtl::StringView path);
// Linux names have no 8.3 short form: the path itself.
rtl::String ShortPathName(rtl::StringView path);

// The folder part with its trailing delimiter ("" for a bare name).
rtl::String ExtractFilePath(rtl::StringView path);
rtl::String ExtractFileName(rtl::StringView path);
// From the last "." of the name part on ("" when the name has none).
rtl::String ExtractFileExt(rtl::StringView path);
rtl::String ChangeFileExt(rtl::StringView path, rtl::StringView ext);
rtl::String IncludeTrailingPathDelimiter(rtl::StringView path);
// Every trailing delimiter goes, except the one of the root: "/" stays "/".
rtl::String ExcludeTrailingPathDelimiter(rtl::StringView path);

}  // namespace os
