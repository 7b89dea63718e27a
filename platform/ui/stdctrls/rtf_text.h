// What the RTF reader and writer share: the code page they write and the characters a note's text may hold.
#pragma once

#include <QString>

namespace ui {

inline constexpr int kRtfAnsiCodePage = 1252;

// Character formatting as RTF carries it.
struct TRtfCharStyle {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  int halfPoints = 0;  // 0: the document's size
  int colour = 0;      // an index in the colour table; 0: the automatic colour
  int font = -1;       // a number in the font table; -1: the default font
  bool operator==(const TRtfCharStyle&) const = default;
};

// The text without control characters (tabs stay, line feeds when asked), the text document's own frame marks
// and object placeholders, which a note has no use for and which would confuse the document.
inline QString RtfNoteText(const QString& text, bool keepLineFeeds = false) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if ((u < 0x20 && u != u'\t' && !(keepLineFeeds && u == u'\n')) || u == 0x7F ||
        (u >= 0xFDD0 && u <= 0xFDEF) || u == 0xFFFC)
      continue;
    out += c;
  }
  return out;
}

}  // namespace ui
