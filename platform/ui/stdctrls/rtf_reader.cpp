// The RTF reader: one linear pass over the bytes into a list of pieces (styled text runs and paragraph
// breaks), then the document is built from them, so malformed input never leaves a half-built document
// behind.
#include <QStringDecoder>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "platform/ui/stdctrls/rtf.h"
#include "platform/ui/stdctrls/rtf_text.h"
#include "platform/ui/stdctrls/textpos.h"
#include "platform/ui/widgets/peer.h"

namespace ui {

namespace {

// Limits the parser keeps besides the caller's TRtfLimits. A control word over 32 letters fails
// the whole parse, while colours past the 1024th are dropped and code pages for further font
// numbers are not recorded; text that uses those gets no colour, or the document's code page.
constexpr int kMaxWordLength = 32;
constexpr int kMaxColours = 1024;
constexpr int kMaxFonts = 1024;

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// The digit's value, or -1 for a character that is not a hex digit, which Control turns into a
// failed parse.
int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code pages we decode; anything else reads as Windows-1252.
int KnownCodePage(int64_t cp) {
  switch (cp) {
    case 437:
    case 850:
    case 874:
    case 932:
    case 936:
    case 949:
    case 950:
    case 10000:
    case 65001: return static_cast<int>(cp);
    default: return cp >= 1250 && cp <= 1258 ? static_cast<int>(cp) : kRtfAnsiCodePage;
  }
}

// A font's character set as a code page; "default" means the document's.
int CharsetCodePage(int charset, int documentCodePage) {
  // An unlisted character set takes the document's page as it stands when the font entry is read;
  // a later \ansicpg does not change fonts already recorded.
  switch (charset) {
    case 0:
    case 2: return kRtfAnsiCodePage;
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: return 437;
    case 255: return 850;
    default: return documentCodePage;
  }
}

QByteArray CodePageName(int cp) {
  switch (cp) {
    case 437: return "IBM437";
    case 850: return "IBM850";
    case 932: return "Shift_JIS";
    case 936: return "GBK";
    case 950: return "Big5";
    case 10000: return "macintosh";
    case 65001: return "UTF-8";
    // Covers 874, 949 and the pages from 1250 to 1258: 1251 gives "windows-1251".
    default: return "windows-" + QByteArray::number(cp);
  }
}

// Bytes in a code page to text; Windows-1252 through the run-time library, the others through Qt's codecs.
class Decoders {
 public:
  QString Decode(int cp, std::string_view bytes) {
    if (cp != kRtfAnsiCodePage) {
      auto it = decoders_.find(cp);
      // A decoder is made on first use and kept for its code page, even when Qt has no codec of
      // that name; an invalid one drops through to the Windows-1252 decoding below.
      if (it == decoders_.end())
        it = decoders_.emplace(cp, QStringDecoder(CodePageName(cp).constData())).first;
      if (it->second.isValid()) {
        QString text = it->second.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
        // A run can end in the middle of a multi-byte character. Without the reset its lead byte
        // would be joined to the next run in this code page.
        it->second.resetState();
        return text;
      }
    }
    return ToQString(rtl::AnsiToString(bytes));
  }

 private:
  std::map<int, QStringDecoder> decoders_;
};

enum class Dest { Text, Skip, FontTable, ColourTable, FieldInstruction };

// What a brace group scopes. Open copies the enclosing group's entry and Close drops it, so
// formatting, destination, field and link target changed inside a group end with it.
struct Group {
  TRtfCharStyle format;
  QString href;  // the target of the field result this group is in
  Dest dest = Dest::Text;
  int uc = 1;      // characters that stand in for one \u character
  int field = -1;  // the field whose parts this group holds
  bool star = false;
};

// A paragraph break, or a run of text in one format. For a break the format and text stay empty.
struct Piece {
  bool paragraph = false;
  QTextCharFormat format;
  QString text;
};

// Destinations whose content is not text of the note, written without "\*" by older writers.
bool SkippedDestination(std::string_view word) {
  static const char* const names[] = {
      "annotation", "author",   "buptim",     "comment", "creatim", "doccomm",  "footer",  "footerf",
      "footerl",    "footerr",  "footnote",   "header",  "headerf", "headerl",  "headerr", "info",
      "keywords",   "listtext", "nonshppict", "object",  "objdata", "operator", "pict",    "pn",
      "pntext",     "pntxta",   "pntxtb",     "printim", "private", "result",   "revtim",  "rxe",
      "shp",        "shpinst",  "stylesheet", "subject", "tc",      "title",    "txe",     "xe"};
  for (const char* name : names)
    if (word == name) return true;
  return false;
}

bool UnderlineWord(std::string_view word) {
  static const char* const names[] = {
      "ul",    "uld",      "uldash",    "uldashd",    "uldashdd",  "uldb",       "ulhwave", "ulldash", "ulth",
      "ulthd", "ulthdash", "ulthdashd", "ulthdashdd", "ulthldash", "ululdbwave", "ulw",     "ulwave"};
  for (const char* name : names)
    if (word == name) return true;
  return false;
}

// The target of a HYPERLINK field's instruction; empty for other fields and for links to a bookmark.
QString HyperlinkTarget(const QString& instruction) {
  // Splits at white space, keeps quoted strings whole, then reads the switches. HYPERLINK "a.htm"
  // \l "top" yields four tokens and the target a.htm#top; HYPERLINK \l "top" has no target before
  // the switch and gives an empty string.
  std::vector<std::pair<QString, bool>> tokens;  // text, quoted
  for (qsizetype i = 0; i < instruction.size();) {
    const QChar c = instruction[i];
    if (c.isSpace()) {
      ++i;
    } else if (c == u'"') {
      const qsizetype end = instruction.indexOf(u'"', i + 1);
      // A quote that is not closed runs to the end of the instruction; i then passes the size and
      // ends the loop.
      const qsizetype stop = end < 0 ? instruction.size() : end;
      tokens.emplace_back(instruction.mid(i + 1, stop - i - 1), true);
      i = stop + 1;
    } else {
      qsizetype end = i;
      while (end < instruction.size() && !instruction[end].isSpace()) ++end;
      tokens.emplace_back(instruction.mid(i, end - i), false);
      i = end;
    }
  }
  if (tokens.empty() || tokens[0].second || tokens[0].first.compare(u"HYPERLINK", Qt::CaseInsensitive) != 0)
    return {};
  QString target;
  for (size_t i = 1; i < tokens.size(); ++i) {
    const auto& [text, quoted] = tokens[i];
    // The quoted flag matters here: a quoted path that starts with a backslash is a target, not a
    // switch.
    if (!quoted && text.startsWith(u'\\')) {
      const bool takesArgument = text == u"\\l" || text == u"\\o" || text == u"\\t";
      if (text == u"\\l" && i + 1 < tokens.size()) {
        if (target.isEmpty()) return {};
        target += u'#' + tokens[i + 1].first;
      }
      // Steps over the switch's argument, so that the text after \o or \t is not taken for the
      // target.
      if (takesArgument) ++i;
    } else if (target.isEmpty()) {
      target = text;
    }
  }
  return target;
}

// One entry per \field. Groups refer to it by index, since the vector grows while they are open.
struct Field {
  QString instruction;
  std::optional<QString> target;  // read once, at the field's first result
};

// Runs once over the input. Bytes gather in bytes_, FlushBytes decodes them in the current font's
// code page, and AppendText files the text under the current group's destination. Failure is a
// flag that Parse checks between steps, so a method may go on a little after Fail; its pieces are
// then not used.
class Reader {
 public:
  Reader(std::string_view in, const TRtfLimits& limits) : in_(in), limits_(limits) {}

  // False when the input is malformed or beyond the limits.
  bool Parse();
  const std::vector<Piece>& Pieces() const { return pieces_; }

 private:
  // Needs an open group. ReadRtf hands over input that starts with a brace, and Parse stops when
  // the outermost group closes, so there is one whenever text or a control word arrives.
  Group& Top() { return stack_.back(); }
  void Fail() { failed_ = true; }
  void CountPiece() {
    if (++count_ > limits_.maxPieces) Fail();
  }

  void Open();
  void Close();
  void Control();
  void Word(std::string_view word, bool hasParam, int param);
  void Symbol(char c);
  void TextByte(char c);
  void Char(char16_t c);
  void FlushBytes();
  void AppendText(const QString& text);
  void Paragraph();
  void PendingParagraphs(int keep);
  int CodePage() const;
  QTextCharFormat CharFormat(const Group& g) const;

  std::string_view in_;
  // Held by reference: the limits must outlive the reader.
  const TRtfLimits& limits_;
  size_t p_ = 0;
  bool failed_ = false;
  bool done_ = false;
  int skip_ = 0;  // characters still to skip after a \u character
  std::vector<Group> stack_;
  std::vector<Piece> pieces_;
  int count_ = 0;
  int pendingParagraphs_ = 0;
  std::string bytes_;  // text bytes not yet decoded
  Decoders decoders_;
  int documentCodePage_ = kRtfAnsiCodePage;
  int defaultFont_ = 0;
  std::map<int, int> fontCodePages_;
  int fontBeingDefined_ = 0;
  std::vector<std::optional<QColor>> colours_;
  int red_ = 0, green_ = 0, blue_ = 0;
  bool colourSet_ = false;
  std::vector<Field> fields_;
};

bool Reader::Parse() {
  while (p_ < in_.size() && !failed_ && !done_) {
    const char c = in_[p_];
    switch (c) {
      case '{':
        ++p_;
        Open();
        break;
      case '}':
        ++p_;
        Close();
        break;
      case '\\': Control(); break;
      // Raw line ends only wrap the source; they are neither text nor counted against skip_.
      case '\r':
      case '\n': ++p_; break;
      default:
        ++p_;
        if (skip_ > 0)
          --skip_;
        else
          TextByte(c);
    }
  }
  // Input that ends with a group still open is malformed. Bytes after the brace that closes the
  // outermost group are not looked at.
  if (failed_ || !done_) return false;
  // One mark is held back as the end of the last paragraph: two marks after the final text leave
  // one break, and so one empty paragraph.
  PendingParagraphs(1);
  return !failed_;
}

void Reader::Open() {
  FlushBytes();
  skip_ = 0;
  if (static_cast<int>(stack_.size()) >= limits_.maxDepth) return Fail();
  stack_.push_back(stack_.empty() ? Group{} : Top());
  Top().star = false;
}

void Reader::Close() {
  // The flush needs the group that is about to be popped, for its font, style and destination.
  FlushBytes();
  skip_ = 0;
  if (stack_.empty()) return Fail();
  stack_.pop_back();
  done_ = stack_.empty();
}

void Reader::Control() {
  ++p_;  // the backslash
  if (p_ >= in_.size()) return Fail();
  const char c = in_[p_];
  if (IsAlpha(c)) {
    const size_t start = p_;
    while (p_ < in_.size() && IsAlpha(in_[p_])) ++p_;
    if (p_ - start > kMaxWordLength) return Fail();
    const std::string_view word = in_.substr(start, p_ - start);
    const bool negative = p_ < in_.size() && in_[p_] == '-';
    if (negative) ++p_;
    const size_t digits = p_;
    int64_t value = 0;
    while (p_ < in_.size() && IsDigit(in_[p_])) {
      // Ten digits fit in 64 bits, so the range check below sees the true value and not an
      // overflowed one.
      if (p_ - digits >= 10) return Fail();
      value = value * 10 + (in_[p_++] - '0');
    }
    const bool hasParam = p_ > digits;
    if (negative && !hasParam) return Fail();
    if (negative) value = -value;
    if (value > INT32_MAX || value < INT32_MIN) return Fail();
    // A single space ends the word and belongs to it; a second one is text.
    if (p_ < in_.size() && in_[p_] == ' ') ++p_;
    if (word == "bin") {
      // Binary data is never text: it is stepped over whole.
      if (value < 0 || static_cast<uint64_t>(value) > in_.size() - p_) return Fail();
      p_ += static_cast<size_t>(value);
      if (skip_ > 0) --skip_;
      return;
    }
    if (skip_ > 0) {
      --skip_;
      return;
    }
    return Word(word, hasParam, static_cast<int>(value));
  }
  ++p_;
  if (c == '\'') {
    if (p_ + 2 > in_.size()) return Fail();
    const int high = HexValue(in_[p_]), low = HexValue(in_[p_ + 1]);
    if (high < 0 || low < 0) return Fail();
    p_ += 2;
    if (skip_ > 0) {
      --skip_;
      return;
    }
    // \'e9 becomes 14 * 16 + 9 = 233. The byte is queued, not decoded, so two escapes that spell
    // one double-byte character reach the decoder together.
    return TextByte(static_cast<char>(high * 16 + low));
  }
  if (skip_ > 0) {
    --skip_;
    return;
  }
  Symbol(c);
}

void Reader::Symbol(char c) {
  FlushBytes();
  switch (c) {
    case '\\':
    case '{':
    case '}': TextByte(c); break;
    case '~': Char(u'\u00A0'); break;
    case '_': Char(u'\u2011'); break;
    // Holds until the next control word in this group, which Word then skips as a destination
    // unless it is one of those handled before that test.
    case '*': Top().star = true; break;
    case '\r':
    // A backslash before CR LF gives one mark: the CR arrives here and Parse drops the LF.
    case '\n': Paragraph(); break;
    default: break;  // optional hyphens, index marks and the like
  }
}

void Reader::Word(std::string_view word, bool hasParam, int param) {
  // Pending bytes are decoded first, while the font and destination they were read under still
  // hold.
  FlushBytes();
  Group& g = Top();
  const bool star = g.star;
  g.star = false;
  // Nested groups inherit Skip, so nothing inside a skipped destination can open a field or change
  // the code page. Parsing goes on there only to keep braces and binary data in step.
  if (g.dest == Dest::Skip) return;
  const bool on = !hasParam || param != 0;

  // Destinations.
  if (word == "fonttbl") {
    g.dest = Dest::FontTable;
    return;
  }
  if (word == "colortbl") {
    g.dest = Dest::ColourTable;
    return;
  }
  if (word == "field") {
    // Fields count towards maxPieces, so that fields without text are bounded too.
    CountPiece();
    g.field = static_cast<int>(fields_.size());
    fields_.emplace_back();
    return;
  }
  if (word == "fldinst") {
    // Once the first result has fixed the target, further instructions of the field are ignored.
    const bool open = g.field >= 0 && !fields_[static_cast<size_t>(g.field)].target;
    g.dest = open ? Dest::FieldInstruction : Dest::Skip;
    return;
  }
  if (word == "fldrslt") {
    g.dest = Dest::Text;
    if (g.field >= 0) {
      Field& field = fields_[static_cast<size_t>(g.field)];
      if (!field.target) field.target = HyperlinkTarget(field.instruction);
      // A field without a target leaves g.href alone, so inside another link's result its text
      // keeps the outer link.
      if (!field.target->isEmpty()) g.href = *field.target;
    }
    return;
  }
  if (star || SkippedDestination(word)) {
    g.dest = Dest::Skip;
    return;
  }

  if (g.dest == Dest::FontTable) {
    if (word == "f") {
      fontBeingDefined_ = param;
    } else if ((word == "fcharset" || word == "cpg") && hasParam) {
      if (fontCodePages_.size() >= kMaxFonts && !fontCodePages_.count(fontBeingDefined_)) return;
      fontCodePages_[fontBeingDefined_] =
          word == "cpg" ? KnownCodePage(param) : CharsetCodePage(param, documentCodePage_);
    }
    return;
  }
  if (g.dest == Dest::ColourTable) {
    const int value = std::clamp(param, 0, 255);
    if (word == "red") red_ = value, colourSet_ = true;
    if (word == "green") green_ = value, colourSet_ = true;
    if (word == "blue") blue_ = value, colourSet_ = true;
    return;
  }

  // The document's code page and default font.
  if (word == "ansi") documentCodePage_ = kRtfAnsiCodePage;
  if (word == "mac") documentCodePage_ = 10000;
  if (word == "pc") documentCodePage_ = 437;
  if (word == "pca") documentCodePage_ = 850;
  if (word == "ansicpg" && hasParam) documentCodePage_ = KnownCodePage(param);
  if (word == "deff" && hasParam) defaultFont_ = param;

  // Character formatting.
  TRtfCharStyle& f = g.format;
  // This resets the font number as well, so the bytes that follow decode in the default font's
  // code page.
  if (word == "plain") f = TRtfCharStyle{};
  if (word == "b") f.bold = on;
  if (word == "i") f.italic = on;
  if (word == "ulnone") f.underline = false;
  if (UnderlineWord(word)) f.underline = on;  // every kind of underline is underline here
  // In half points: \fs23 is 11.5 points. Values are held between 1 and 1000 points, and \fs
  // without a number means 12.
  if (word == "fs") f.halfPoints = hasParam ? std::clamp(param, 2, 2000) : 24;
  if (word == "cf") f.colour = std::max(param, 0);
  if (word == "f") f.font = param;
  if (word == "uc") g.uc = std::clamp(param, 0, 1000);

  // Characters.
  if (word == "u" && hasParam) {
    if (param < -32768 || param > 65535) return Fail();
    Char(static_cast<char16_t>(param < 0 ? param + 65536 : param));
    skip_ = g.uc;
    return;
  }
  if (word == "par" || word == "sect" || word == "page" || word == "row") return Paragraph();
  static const std::pair<const char*, char16_t> characters[] = {
      {"line", u'\u2028'},      {"tab", u'\t'},         {"cell", u'\t'},        {"emdash", u'\u2014'},
      {"endash", u'\u2013'},    {"emspace", u'\u2003'}, {"enspace", u'\u2002'}, {"qmspace", u'\u2005'},
      {"bullet", u'\u2022'},    {"lquote", u'\u2018'},  {"rquote", u'\u2019'},  {"ldblquote", u'\u201C'},
      {"rdblquote", u'\u201D'}, {"zwj", u'\u200D'},     {"zwnj", u'\u200C'}};
  for (const auto& [name, ch] : characters)
    if (word == name) return Char(ch);
}

// A negative font number means the one from \deff; a font without a recorded page uses the
// document's.
int Reader::CodePage() const {
  const int font = stack_.back().format.font;
  const auto it = fontCodePages_.find(font >= 0 ? font : defaultFont_);
  return it != fontCodePages_.end() ? it->second : documentCodePage_;
}

void Reader::TextByte(char c) {
  switch (Top().dest) {
    case Dest::Text:
    case Dest::FieldInstruction: bytes_ += c; break;
    case Dest::ColourTable:
      // A semicolon ends an entry. One with no component before it stores no colour, as the usual
      // empty first entry does.
      if (c == ';' && colours_.size() < kMaxColours) {
        colours_.push_back(colourSet_ ? std::optional<QColor>(QColor(red_, green_, blue_)) : std::nullopt);
        red_ = green_ = blue_ = 0;
        colourSet_ = false;
      }
      break;
    default: break;
  }
}

void Reader::Char(char16_t c) {
  if (c == u'\u2029') return Paragraph();
  AppendText(QString(QChar(c)));
}

void Reader::FlushBytes() {
  if (bytes_.empty()) return;
  const QString text = decoders_.Decode(CodePage(), bytes_);
  bytes_.clear();
  AppendText(text);
}

void Reader::AppendText(const QString& raw) {
  Group& g = Top();
  if (g.dest != Dest::Text && g.dest != Dest::FieldInstruction) return;
  QString text = RtfNoteText(raw);
  if (g.dest == Dest::FieldInstruction) {
    // The index is valid here: the instruction destination is set only in a group that has a
    // field.
    fields_[static_cast<size_t>(g.field)].instruction += text.remove(u'\u2029');
    return;
  }
  if (text.isEmpty()) return;
  // Marks held back so far become breaks only now that text which survived the filter follows
  // them.
  PendingParagraphs(0);
  QTextCharFormat format = CharFormat(g);
  // The Qt formats are compared, so a change of font number alone starts no new piece and costs
  // nothing against maxPieces.
  if (!pieces_.empty() && !pieces_.back().paragraph && pieces_.back().format == format) {
    pieces_.back().text += text;
    return;
  }
  CountPiece();
  pieces_.push_back(Piece{false, std::move(format), text});
}

void Reader::Paragraph() {
  if (Top().dest == Dest::Text) ++pendingParagraphs_;
}

// A paragraph mark ends its paragraph: the breaks between paragraphs are the marks before text that follows,
// and the mark of the last paragraph adds none.
void Reader::PendingParagraphs(int keep) {
  // Stops at the limit, so a long run of \par cannot build a huge list before the parse fails.
  for (; pendingParagraphs_ > keep && !failed_; --pendingParagraphs_) {
    CountPiece();
    pieces_.push_back(Piece{true, {}, {}});
  }
  pendingParagraphs_ = 0;
}

QTextCharFormat Reader::CharFormat(const Group& g) const {
  // Only what differs from the default is set; the rest is left to the document's own font and
  // colours.
  QTextCharFormat format;
  const TRtfCharStyle& f = g.format;
  if (f.bold) format.setFontWeight(QFont::Bold);
  if (f.italic) format.setFontItalic(true);
  if (f.underline) format.setFontUnderline(true);
  if (f.halfPoints > 0) format.setFontPointSize(f.halfPoints / 2.0);
  if (f.colour > 0 && static_cast<size_t>(f.colour) < colours_.size() &&
      colours_[static_cast<size_t>(f.colour)])
    format.setForeground(*colours_[static_cast<size_t>(f.colour)]);
  if (!g.href.isEmpty()) {
    format.setAnchor(true);
    format.setAnchorHref(g.href);
  }
  return format;
}

// A byte order mark and white space may precede the brace. ReadRtf's search for the first brace
// relies on nothing else being let through.
bool IsRtf(std::string_view bytes) {
  size_t i = 0;
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
  while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n'))
    ++i;
  return bytes.substr(i, 5) == "{\\rtf";
}

// Replaces the content in one step that cannot be undone.
template <typename Fill>
void Replace(QTextDocument& document, Fill fill) {
  // Switching undo off also clears the undo stack, so no step leads back to the former content.
  const bool undo = document.isUndoRedoEnabled();
  document.setUndoRedoEnabled(false);
  QTextCursor cursor(&document);
  cursor.beginEditBlock();
  cursor.select(QTextCursor::Document);
  cursor.removeSelectedText();
  // An emptied document still has one block, whose formats would otherwise carry over to the new
  // text.
  cursor.setBlockFormat({});
  cursor.setBlockCharFormat({});
  cursor.setCharFormat({});
  fill(cursor);
  cursor.endEditBlock();
  document.setUndoRedoEnabled(undo);
}

void ShowPlain(std::string_view bytes, QTextDocument& document) {
  // Line feeds are kept because insertText starts a new block at each.
  const QString text = RtfNoteText(ToQString(QtLineBreaks(rtl::Utf8ToString(bytes))), true);
  Replace(document, [&](QTextCursor& cursor) { cursor.insertText(text); });
}

}  // namespace

TRtfLoad ReadRtf(std::string_view bytes, QTextDocument& document, const TRtfLimits& limits) {
  if (!IsRtf(bytes)) {
    ShowPlain(bytes.substr(0, limits.maxBytes), document);
    return TRtfLoad::Plain;
  }
  if (bytes.size() <= limits.maxBytes) {
    const size_t start = bytes.find('{');
    Reader reader(bytes.substr(start), limits);
    // The document is touched only after the parse has succeeded. Its one empty block takes the
    // first run, so two breaks make three paragraphs.
    if (reader.Parse()) {
      Replace(document, [&](QTextCursor& cursor) {
        for (const Piece& piece : reader.Pieces()) {
          if (piece.paragraph)
            cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
          else
            cursor.insertText(piece.text, piece.format);
        }
      });
      return TRtfLoad::Rich;
    }
  }
  ShowPlain(bytes.substr(0, limits.maxBytes), document);
  return TRtfLoad::Fallback;
}

}  // namespace ui
