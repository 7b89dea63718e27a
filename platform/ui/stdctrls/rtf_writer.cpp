// The RTF writer: 7-bit RTF in Windows-1252 with Unicode escapes, one \par per paragraph, formatting written
// as changes from run to run, and links with a target as HYPERLINK fields.
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/ui/stdctrls/rtf.h"
#include "platform/ui/stdctrls/rtf_text.h"

namespace ui {

namespace {

using Style = TRtfCharStyle;

// Neighbouring text with one style and one link target; an empty href means no link.
struct Span {
  Style style;
  QString href;
  QString text;
};

void AppendHex(std::string& out, unsigned char byte) {
  static const char digits[] = "0123456789abcdef";
  out += "\\'";
  out += digits[byte >> 4];
  out += digits[byte & 15];
}

// Good for one Write: colours_ and out_ build up during it, and the text is moved out at the end.
class Writer {
 public:
  rtl::RawByteString Write(const QTextDocument& document);

 private:
  Style StyleOf(const QTextCharFormat& format);
  void Text(const QString& text);
  void Word(const char* word, int param = INT32_MIN);
  void SetStyle(const Style& style);
  void Spans(const std::vector<Span>& spans);

  std::string out_;
  std::vector<QRgb> colours_;
  Style current_;
  bool delimit_ = false;  // a control word was written last and needs a space before text
};

Style Writer::StyleOf(const QTextCharFormat& format) {
  Style s;
  s.bold = format.fontWeight() >= QFont::DemiBold;
  s.italic = format.fontItalic();
  s.underline = format.fontUnderline();
  // Sizes are rounded to half points, 11.5 becoming 23. A size that the format does not set stays
  // 0.
  if (format.hasProperty(QTextFormat::FontPointSize) && format.fontPointSize() > 0)
    s.halfPoints = std::clamp(static_cast<int>(std::lround(format.fontPointSize() * 2)), 2, 2000);
  const QBrush brush = format.foreground();
  if (format.hasProperty(QTextFormat::ForegroundBrush) && brush.style() != Qt::NoBrush) {
    const QRgb rgb = brush.color().rgb();
    size_t i = 0;
    while (i < colours_.size() && colours_[i] != rgb) ++i;
    if (i == colours_.size()) colours_.push_back(rgb);
    // Index 0 is the automatic colour, so the first colour found gets 1.
    s.colour = static_cast<int>(i) + 1;
  }
  return s;
}

void Writer::Word(const char* word, int param) {
  out_ += '\\';
  out_ += word;
  if (param != INT32_MIN) out_ += std::to_string(param);
  // The space is left to Text: \b before "old" would otherwise read as \bold, while before a
  // backslash or a brace none is needed.
  delimit_ = true;
}

void Writer::Text(const QString& raw) {
  const QString text = RtfNoteText(raw);
  if (text.isEmpty()) return;
  if (delimit_) out_ += ' ';
  delimit_ = false;
  for (const QChar qc : text) {
    const char16_t c = qc.unicode();
    if (c == u'\\' || c == u'{' || c == u'}') {
      out_ += '\\';
      out_ += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out_ += static_cast<char>(c);
    } else if (c == u'\t') {
      out_ += "\\tab ";
    } else if (c == u'\u2028') {
      out_ += "\\line ";
    } else {
      const rtl::String one(1, c);
      // The round trip shows that the code page really has the character: a replacement byte would
      // come back as something else.
      const rtl::RawByteString ansi = rtl::StringToAnsi(one);
      if (c >= 0x80 && ansi.size() == 1 && rtl::AnsiToString(ansi) == one) {
        AppendHex(out_, static_cast<unsigned char>(ansi[0]));
      } else {
        out_ += "\\u" + std::to_string(static_cast<int16_t>(c)) + '?';
      }
    }
  }
}

void Writer::SetStyle(const Style& s) {
  // The way back to the default size or colour is \plain, which also clears bold, italic and
  // underline. So current_ is emptied and what is still wanted is written again: bold 12-point
  // text followed by bold text of default size gives \plain\b.
  if ((current_.halfPoints && !s.halfPoints) || (current_.colour && !s.colour)) {
    Word("plain");
    current_ = {};
  }
  if (s.bold != current_.bold) Word(s.bold ? "b" : "b0");
  if (s.italic != current_.italic) Word(s.italic ? "i" : "i0");
  if (s.underline != current_.underline) Word(s.underline ? "ul" : "ulnone");
  if (s.halfPoints != current_.halfPoints) Word("fs", s.halfPoints);
  if (s.colour != current_.colour) Word("cf", s.colour);
  current_ = s;
}

void Writer::Spans(const std::vector<Span>& spans) {
  for (size_t i = 0; i < spans.size();) {
    if (spans[i].href.isEmpty()) {
      SetStyle(spans[i].style);
      Text(spans[i].text);
      ++i;
      continue;
    }
    // One field for the run of spans with the same target; its formatting ends with its group.
    const QString& href = spans[i].href;
    QString target = href;
    // A quote in the target would end the quoted argument early.
    target.replace(u'"', QStringLiteral("%22"));
    out_ += "{\\field{\\*\\fldinst{HYPERLINK \"";
    delimit_ = false;
    Text(target);
    out_ += "\"}}{\\fldrslt{";
    // The closing braces return a reader to the formatting from before the field. current_ has to
    // go back with them, or the next change would be worked out against the wrong style.
    const Style outside = current_;
    for (; i < spans.size() && spans[i].href == href; ++i) {
      SetStyle(spans[i].style);
      Text(spans[i].text);
    }
    out_ += "}}}";
    current_ = outside;
    delimit_ = false;
  }
}

rtl::RawByteString Writer::Write(const QTextDocument& document) {
  // The blocks are walked before anything is written because StyleOf fills colours_, and the
  // colour table has to stand ahead of the text that refers to it.
  std::vector<std::vector<Span>> blocks;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    std::vector<Span>& spans = blocks.emplace_back();
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.isValid()) continue;
      const QTextCharFormat format = fragment.charFormat();
      Span span{StyleOf(format), format.isAnchor() ? format.anchorHref() : QString(), fragment.text()};
      // Qt also splits fragments on properties that are not written here; merging them keeps such
      // splits out of the RTF.
      if (!spans.empty() && spans.back().style == span.style && spans.back().href == span.href)
        spans.back().text += span.text;
      else
        spans.push_back(std::move(span));
    }
  }

  out_ = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 ";
  QString family = document.defaultFont().family();
  // A semicolon would end the font table entry.
  family.remove(u';');
  Text(family);
  out_ += ";}}\n";
  if (!colours_.empty()) {
    out_ += "{\\colortbl ;";
    for (const QRgb rgb : colours_)
      out_ += "\\red" + std::to_string(qRed(rgb)) + "\\green" + std::to_string(qGreen(rgb)) + "\\blue" +
              std::to_string(qBlue(rgb)) + ';';
    out_ += "}\n";
  }
  out_ += "\\uc1\\pard";
  delimit_ = true;
  for (const std::vector<Span>& spans : blocks) {
    Spans(spans);
    // The last paragraph gets its mark too. ReadRtf drops one at the end, so the number of
    // paragraphs survives a round trip.
    Word("par");
    out_ += '\n';
    delimit_ = false;
  }
  out_ += "}";
  return std::move(out_);
}

class TRtfCodec : public TRichTextCodec {
 public:
  // The result of ReadRtf is dropped here, so a caller of the codec does not learn that bytes fell
  // back to plain text.
  void Read(const rtl::RawByteString& bytes, QTextDocument& document) override { ReadRtf(bytes, document); }
  rtl::RawByteString Write(const QTextDocument& document) override { return WriteRtf(document); }
};

}  // namespace

rtl::RawByteString WriteRtf(const QTextDocument& document) { return Writer().Write(document); }

TRichTextCodec& RtfCodec() {
  static TRtfCodec codec;
  return codec;
}

}  // namespace ui
