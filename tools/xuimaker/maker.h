// The install-log maker: builds an install log from a readable description and writes it with the
// uninstaller's own install filer. Tests make their fixtures with it.
//
// A description is UTF-8 text of sections and "key = value" lines; blank lines and lines starting with "#"
// are skipped:
//
//   [header]                    the container header (all optional): Kind, AppID, AppVersion, Reserved1,
//   Kind = 0                    Reserved2 (numbers) and Name
//   [root TXUndo]               the root and its class (TXUndo when none is given); once, first
//   Design.TopColor1 = 255      any published property of the object, sub-objects by dotted names
//   @payload = hex:89504E47     the top picture's bytes
//   [app]                       a program record (TXUIAppItem), one per section, in order
//   CleanFolders = a\nb         a string list: its lines
//   UIInfo[].s = x              a collection: "[]" adds an item, "[n]" names item n
//   [item TXUIFileItem]         an item of any registered item class, one per section, in order
//   @payload = text:abc         a file item's bytes
//
// Values: texts as written, with the escapes \n \r \t \\ and \xHH (a byte); enumerations and Booleans by
// name; sets as "[a,b]"; numbers in decimal (or $hex). Payloads: "hex:" digits, "text:" text (escapes
// apply), "file:" a file's bytes, or "repeat:N:BYTE" (N bytes of one value, for large fixtures).
#pragma once

#include <string_view>

#include "framework/persistence/rstream.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/objects.h"
#include "platform/rtl/streams.h"
#include "uninstaller/model/installlog.h"

namespace xuimaker {

using rtl::String;

// A description that cannot be made: its message names the line.
class EMakerError : public rtl::Exception {
 public:
  using rtl::Exception::Exception;
};

// The root (of the class the description names) and the container header.
struct TMadeLog {
  rtl::Owned<xu::TXCustomUI> Root;
  vl::TXRStreamHeader Header;
};

// Raises EMakerError for a description it cannot follow.
TMadeLog BuildInstallLog(std::string_view description);
// The log's bytes into the stream; raises EMakerError, or rtl::Exception when writing fails.
void MakeInstallLog(std::string_view description, rtl::TStream& dest);

}  // namespace xuimaker
