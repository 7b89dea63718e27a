// Our RTF reader and writer for the notes that rich edits show: paragraphs, bold, italic, underline, font
// size, text colour, the document's and the fonts' code pages, Unicode escapes and HYPERLINK fields, mapped
// onto a Qt text document. Everything else in the RTF is skipped; nothing in it is ever run or fetched.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/rtl/strings.h"
#include "platform/ui/stdctrls/richtextcodec.h"

class QTextDocument;

namespace ui {

// Bounds on outside input: RTF beyond them loads as plain text.
struct TRtfLimits {
  size_t maxBytes = size_t{16} << 20;  // the whole input
  int maxDepth = 128;                  // nested groups
  int maxPieces = 100000;              // text runs, paragraphs and fields
};

enum class TRtfLoad {
  Rich,      // read as RTF
  Plain,     // not RTF: loaded as plain text
  Fallback,  // RTF that is malformed or beyond the limits: its bytes shown as plain text
};

// Replaces the document's content with the bytes: RTF when they begin with "{\rtf", plain UTF-8 text
// otherwise.
TRtfLoad ReadRtf(std::string_view bytes, QTextDocument& document, const TRtfLimits& limits = {});
// The document as RTF (7-bit, Windows-1252 with Unicode escapes); links with a target become HYPERLINK
// fields.
rtl::RawByteString WriteRtf(const QTextDocument& document);

// The codec that rich edits use unless another is installed.
TRichTextCodec& RtfCodec();

}  // namespace ui
