// Path macros and the file functions of the settings, skin and download code. None of them raises (save for
// what the writer of an atomic save raises): failures come back as false or an empty name.
#pragma once

#include <cstdint>
#include <functional>

#include "framework/core/types.h"
#include "platform/os/atomicsave.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/strings.h"

namespace vl {

using rtl::String;
using rtl::StringView;

// Expanders run in registration order, each on the result of the one before.
void RegisterPathMacroExpander(const TXConstMonadicFunction& expander);
// Removes the first equal entry.
void UnregisterPathMacroExpander(const TXConstMonadicFunction& expander);

// The registered expanders; then, when a "<" is left, "<now>" (today's day number "." the time of day in ten
// thousandths), "<low>" and "<up>" (the tag removed and the whole text converted), "<short>" and "<reg>" (per
// line, the part after the tag replaced by its short path form or its registry-safe form; the lines joined
// with CR LF and the result trimmed).
String ExpandPathMacros(StringView text);
// The second stage alone ("<now>", "<low>", "<up>", "<short>", "<reg>"), for a program with expanders of its
// own.
String ExpandFormatMacros(StringView text);

bool FileOrFolderExists(StringView name);
// Creates the folder with every missing parent.
bool ForceFolder(StringView folder);
// Creates and deletes a fresh file in the folder (which it creates when missing).
bool IsFolderWritable(StringView folder);
// The name itself when nothing of that name exists, else the name with 1, 2, 3 ... before its extension;
// empty when every number up to 2147483646 is taken. Creates the name's folder.
String UniqueFileName(StringView name);
// Writes a file so that a crash leaves either the old content or the new (platform/os/atomicsave.h).
using os::SaveFileAtomically;
// Copies a regular file as SaveFileAtomically writes; a new dest gets the permission bits of source.
bool CopyFileAtomically(StringView source, StringView dest);
// True when no such file exists; otherwise clears its read-only flag and deletes it.
bool DeleteFileForced(StringView name);
// Up to 101 attempts 100 ms apart (an absent file counts as deleted); blocks for up to about ten seconds.
bool DeleteFileRetry(StringView name);

// How DeleteFileRetry waits between attempts (rtl::Sleep unless replaced; nullptr restores it), for tests.
void SetDeleteRetrySleep(void (*sleep)(uint32_t ms));

}  // namespace vl
