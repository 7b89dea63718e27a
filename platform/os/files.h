// Files and folders, and the path functions of the platform's system unit, on POSIX paths ("/" delimits).
// Nothing here raises: failures come back as false or an empty result. A name with a NUL in it names no file.
#pragma once

#include "platform/rtl/strings.h"

namespace os {

constexpr char16_t kPathDelim = u'/';

// A file (anything but a folder), following symbolic links.
bool FileExists(rtl::StringView path);
bool DirectoryExists(rtl::StringView path);
// Creates the folder and every missing parent; true when the folder exists afterwards.
bool ForceDirectories(rtl::StringView path);
// Creates an empty file that must not exist yet (exclusive access), and closes it.
bool CreateNewFile(rtl::StringView path);
// Removes a file (never a folder).
bool DeleteFile(rtl::StringView path);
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
