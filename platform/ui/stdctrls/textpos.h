// Text between the controls and Qt's text widgets: the controls' text breaks lines with CR LF and counts
// positions over it; Qt's breaks them with LF.
#pragma once

#include "platform/rtl/strings.h"

namespace ui {

// CR LF, CR and LF as LF.
inline rtl::String QtLineBreaks(rtl::StringView text) {
  rtl::String out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r') {
      out += u'\n';
      if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// LF (and Qt's paragraph and line separators) as CR LF.
inline rtl::String CrLfLineBreaks(rtl::StringView qtText) {
  rtl::String out;
  out.reserve(qtText.size());
  for (char16_t c : qtText) {
    if (c == u'\n' || c == u'\u2029' || c == u'\u2028')
      out += u"\r\n";
    else
      out += c;
  }
  return out;
}

// A position in the CR LF text as a position in Qt's text, and back.
inline int QtPosOf(rtl::StringView text, int pos) {
  int q = 0;
  for (int i = 0; i < pos && i < static_cast<int>(text.size()); ++i)
    if (!(text[static_cast<size_t>(i)] == u'\n' && i > 0 && text[static_cast<size_t>(i) - 1] == u'\r')) ++q;
  return q;
}
inline int PosOfQtPos(rtl::StringView qtText, int qpos) {
  int pos = qpos;
  for (int i = 0; i < qpos && i < static_cast<int>(qtText.size()); ++i)
    if (qtText[static_cast<size_t>(i)] == u'\n') ++pos;
  return pos;
}

}  // namespace ui
