/*
 * Turns component text into a tree of nodes in one pass, with a single token of lookahead.
 * ParseObjectText builds a Parser, whose Lexer keeps just the current token in public fields; the
 * grammar methods test those fields, take what they need and call Next, which overwrites them. A
 * grammar method is entered with its first token current and returns with the token after its
 * construct current. Malformed text leaves through Lexer::Fail as EReadError, so a caller gets a
 * whole tree or none. DecodeText stands apart from both classes and converts raw bytes to text.
 */
#include "platform/rtl/textform_lexer.h"

#include <limits>
#include <string>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"

namespace rtl::textform {

namespace {

// ASCII letters only, so an accented letter outside a quoted string cannot start a token: Next
// reports é as "Invalid character #233".
bool IsIdentStart(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_'; }
bool IsIdentChar(char16_t c) { return IsIdentStart(c) || (c >= u'0' && c <= u'9'); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

enum class Tok : uint8_t { Eof, Symbol, Integer, Float, String, Char };

// Keeps a view of the text, not a copy, so the text must outlive the lexer. After Next, pos_
// stands just past the current token, which lets ScanBinary carry on directly behind '{'.
class Lexer {
 public:
  explicit Lexer(StringView text) : s_(text) {
    if (!s_.empty() && s_[0] == u'\xFEFF') pos_ = 1;
  }

  Tok tok = Tok::Eof;
  String text;  // Symbol and String
  int64_t ival = 0;
  double fval = 0;
  char16_t ch = 0;  // Char
  int line = 1;     // line of the current token

  [[noreturn]] void Fail(StringView reason) const { Fail(reason, line); }
  [[noreturn]] static void Fail(StringView reason, int at) {
    throw EReadError(String(reason) + u" at line " + IntToStr(at));
  }

  void Next() {
    SkipBlanks();
    line = line_;
    // Needed even after the parser has moved text out, because ScanString appends and relies on an
    // empty start.
    text.clear();
    if (pos_ >= s_.size()) {
      tok = Tok::Eof;
      return;
    }
    char16_t c = s_[pos_];
    if (IsIdentStart(c)) return ScanSymbol();
    if (IsDigit(c) || c == u'$') return ScanNumber(false);
    // A minus belongs to the number when a digit or '$' follows directly. Otherwise it becomes a
    // Char token, which ParseValue accepts in front of INF.
    if (c == u'-' && pos_ + 1 < s_.size() && (IsDigit(s_[pos_ + 1]) || s_[pos_ + 1] == u'$')) {
      ++pos_;
      return ScanNumber(true);
    }
    if (c == u'\'' || c == u'#') return ScanString();
    switch (c) {
      case u'=':
      case u':':
      case u'[':
      case u']':
      case u'(':
      case u')':
      case u'<':
      case u'>':
      case u'{':
      case u'}':
      case u',':
      case u'+':
      case u'-':
        tok = Tok::Char;
        ch = c;
        ++pos_;
        return;
      default: Fail(u"Invalid character #" + IntToStr(c));
    }
  }

  // The current token is '{': reads hexadecimal digit pairs (blanks and line breaks allowed) up to '}', then
  // moves to the token after it.
  void ScanBinary(std::vector<uint8_t>& out) {
    // The first digit of a pair, or -1 between pairs: for "0A" it becomes 0, then 0 << 4 | 10
    // stores the byte 10.
    int hi = -1;
    for (;;) {
      SkipBlanks();
      // The digits may span many lines, so errors here give line_, the line reached, and not the
      // line of the '{'.
      if (pos_ >= s_.size()) Fail(u"'}' expected but end of text found", line_);
      char16_t c = s_[pos_++];
      if (c == u'}') break;
      int d = HexDigit(c);
      if (d < 0) Fail(u"Invalid binary value", line_);
      if (hi < 0) {
        hi = d;
      } else {
        out.push_back(static_cast<uint8_t>(hi << 4 | d));
        hi = -1;
      }
    }
    if (hi >= 0) Fail(u"Odd number of hexadecimal digits in binary value", line_);
    Next();
  }

 private:
  void SkipBlanks() {
    while (pos_ < s_.size()) {
      char16_t c = s_[pos_];
      if (c == u'\n') {
        ++line_;
      } else if (c == u'\r') {
        // A CRLF is counted once, at its '\n'; a lone '\r' counts as a line break of its own.
        if (pos_ + 1 >= s_.size() || s_[pos_ + 1] != u'\n') ++line_;
      } else if (c == 0 || c > u' ') {
        // NUL is not treated as a blank, so it stops the skipping and Next rejects it as an
        // invalid character.
        return;
      }
      ++pos_;
    }
  }

  void ScanSymbol() {
    tok = Tok::Symbol;
    size_t start = pos_;
    for (;;) {
      while (pos_ < s_.size() && IsIdentChar(s_[pos_])) ++pos_;
      // Dotted names ("Font.Name", "Form1.Button1") are one symbol.
      if (pos_ + 1 < s_.size() && s_[pos_] == u'.' && IsIdentStart(s_[pos_ + 1])) {
        // The dot is taken only when an identifier can start behind it. "Font." therefore yields
        // the symbol Font, and the dot fails in the following Next.
        ++pos_;
        continue;
      }
      break;
    }
    text.assign(s_.substr(start, pos_ - start));
  }

  // Next has already consumed the minus sign, so the scanned digits are unsigned and the sign is
  // applied to the result.
  void ScanNumber(bool negative) {
    size_t start = pos_;
    if (s_[pos_] == u'$') {
      ++pos_;
      uint64_t v = 0;
      int digits = 0;
      for (int d; pos_ < s_.size() && (d = HexDigit(s_[pos_])) >= 0; ++pos_) {
        // Sixteen digits fill the 64 bits; leading zeros count towards the limit.
        if (++digits > 16) Fail(u"Integer out of range");
        v = v << 4 | static_cast<uint64_t>(d);
      }
      if (digits == 0) Fail(u"Invalid number");
      EndOfNumber();
      tok = Tok::Integer;
      // The bits are taken as they stand: $FFFFFFFFFFFFFFFF gives -1 and -$10 gives -16. Negating
      // the unsigned value avoids signed overflow.
      ival = static_cast<int64_t>(negative ? 0 - v : v);
      return;
    }
    while (pos_ < s_.size() && IsDigit(s_[pos_])) ++pos_;
    bool isFloat = false;
    if (pos_ < s_.size() && s_[pos_] == u'.') {
      isFloat = true;
      ++pos_;
      while (pos_ < s_.size() && IsDigit(s_[pos_])) ++pos_;
    }
    if (pos_ < s_.size() && (s_[pos_] == u'e' || s_[pos_] == u'E')) {
      isFloat = true;
      ++pos_;
      if (pos_ < s_.size() && (s_[pos_] == u'+' || s_[pos_] == u'-')) ++pos_;
      if (pos_ >= s_.size() || !IsDigit(s_[pos_])) Fail(u"Invalid number");
      while (pos_ < s_.size() && IsDigit(s_[pos_])) ++pos_;
    }
    StringView digits = s_.substr(start, pos_ - start);
    // A type suffix of the platform's writer (single, currency, date) makes a float even of a number without
    // a point ("2s", "45000d"); a currency is written as its value times 10000.
    char16_t suffix = 0;
    if (pos_ < s_.size() && String(u"sScCdD").find(s_[pos_]) != String::npos) suffix = s_[pos_++];
    if (isFloat || suffix != 0) {
      EndOfNumber();
      double v;
      if (!TryStrToFloat(digits, v)) Fail(u"Invalid number");
      // For example, "12500c" gives 1.25.
      if (suffix == u'c' || suffix == u'C') v /= 10000;
      tok = Tok::Float;
      fval = negative ? -v : v;
      return;
    }
    EndOfNumber();
    // Accumulate as a negative number so that the most negative value fits.
    int64_t v = 0;
    for (char16_t c : digits) {
      int d = c - u'0';
      // The division truncates toward zero, which makes the test exact: after 922337203685477580 a
      // digit 8 still fits and a 9 fails.
      if (v < (std::numeric_limits<int64_t>::min() + d) / 10) Fail(u"Integer out of range");
      v = v * 10 - d;
    }
    // 9223372036854775808 is valid only with a minus sign; without this check, -v below would
    // overflow.
    if (!negative && v == std::numeric_limits<int64_t>::min()) Fail(u"Integer out of range");
    tok = Tok::Integer;
    ival = negative ? v : -v;
  }

  // Makes "12abc" or "1.2.3" fail as a whole instead of being split into two tokens.
  void EndOfNumber() {
    if (pos_ < s_.size() && (IsIdentChar(s_[pos_]) || s_[pos_] == u'.')) Fail(u"Invalid number");
  }

  // Quoted parts ('' is a quote) and #nnn character codes, with nothing between them.
  void ScanString() {
    // 'it''s' gives it's, and 'a'#13#10'b' gives four characters. For '' the second quote closes
    // the part at once, which leaves an empty string.
    tok = Tok::String;
    while (pos_ < s_.size()) {
      char16_t c = s_[pos_];
      if (c == u'\'') {
        ++pos_;
        for (;;) {
          // A quoted part must close on its own line; longer strings continue through the '+'
          // handled in ParseValue.
          if (pos_ >= s_.size() || s_[pos_] == u'\r' || s_[pos_] == u'\n') Fail(u"Unterminated string");
          char16_t q = s_[pos_++];
          if (q != u'\'') {
            text.push_back(q);
          } else if (pos_ < s_.size() && s_[pos_] == u'\'') {
            text.push_back(u'\'');
            ++pos_;
          } else {
            break;
          }
        }
      } else if (c == u'#') {
        ++pos_;
        bool hex = pos_ < s_.size() && s_[pos_] == u'$';
        if (hex) ++pos_;
        uint32_t v = 0;
        int digits = 0;
        for (;;) {
          if (pos_ >= s_.size()) break;
          int d = hex ? HexDigit(s_[pos_]) : (IsDigit(s_[pos_]) ? s_[pos_] - u'0' : -1);
          if (d < 0) break;
          v = v * (hex ? 16 : 10) + static_cast<uint32_t>(d);
          // Tested after each digit, so v cannot wrap: the largest value before the test, 0xFFFF *
          // 16 + 15, fits in 32 bits.
          if (v > 0xFFFF) Fail(u"Invalid character code");
          ++digits;
          ++pos_;
        }
        if (digits == 0) Fail(u"Invalid character code");
        // Each code is one UTF-16 unit, so a character above U+FFFF takes two codes, one per
        // surrogate.
        text.push_back(static_cast<char16_t>(v));
      } else {
        break;
      }
    }
  }

  StringView s_;
  size_t pos_ = 0;
  int line_ = 1;
};

class Parser {
 public:
  explicit Parser(StringView text) : lx_(text) {}

  ObjectNode ParseRoot() {
    lx_.Next();
    return ParseObject(0);
  }

 private:
  // Keywords are plain symbols compared without regard to case, so their meaning depends on the
  // place: ParseItemBody tests for "end" alone and reads "object" as a property name.
  bool IsSymbol(StringView word) const { return lx_.tok == Tok::Symbol && SameText(lx_.text, word); }
  bool IsChar(char16_t c) const { return lx_.tok == Tok::Char && lx_.ch == c; }
  bool AtObjectKeyword() const {
    return IsSymbol(u"object") || IsSymbol(u"inherited") || IsSymbol(u"inline");
  }

  String Found() const {
    switch (lx_.tok) {
      case Tok::Eof: return u"end of text";
      case Tok::Symbol: return u"'" + lx_.text + u"'";
      case Tok::Integer: return u"integer " + IntToStr(lx_.ival);
      case Tok::Float: return u"number " + FloatToStr(lx_.fval);
      case Tok::String: return u"string";
      case Tok::Char: return u"'" + String(1, lx_.ch) + u"'";
    }
    return {};
  }
  [[noreturn]] void Expected(StringView what) const {
    lx_.Fail(String(what) + u" expected but " + Found() + u" found");
  }

  ObjectNode ParseObject(int depth) {
    // Objects and values share one depth count, which bounds the recursion and so the stack that a
    // text can use up.
    if (depth >= kMaxNesting) lx_.Fail(u"Objects nested too deeply");
    ObjectNode node;
    node.Line = lx_.line;
    if (IsSymbol(u"object"))
      node.Kind = ObjectKind::Object;
    else if (IsSymbol(u"inherited"))
      node.Kind = ObjectKind::Inherited;
    else if (IsSymbol(u"inline"))
      node.Kind = ObjectKind::Inline;
    else
      Expected(u"'object'");
    lx_.Next();
    if (lx_.tok != Tok::Symbol) Expected(u"Identifier");
    // Whether this is a name or a class shows only at the next token: "object Button1: TButton"
    // has a colon, "object TButton" has none. It must be saved first because Next clears lx_.text.
    String first = lx_.text;
    lx_.Next();
    if (IsChar(u':')) {
      lx_.Next();
      if (lx_.tok != Tok::Symbol) Expected(u"Class name");
      node.Name = std::move(first);
      node.ClassName = lx_.text;
      lx_.Next();
    } else {
      node.ClassName = std::move(first);
    }
    for (;;) {
      if (lx_.tok != Tok::Symbol) Expected(u"'end'");
      if (IsSymbol(u"end")) {
        lx_.Next();
        return node;
      }
      // Properties and child objects may alternate. Both vectors keep the order of the text, but
      // the order between a property and a child is not recorded.
      if (AtObjectKeyword())
        node.Children.push_back(ParseObject(depth + 1));
      else
        node.Properties.push_back(ParseProperty(depth + 1));
    }
  }

  PropertyNode ParseProperty(int depth) {
    PropertyNode p;
    p.Name = lx_.text;
    p.Line = lx_.line;
    lx_.Next();
    if (!IsChar(u'=')) Expected(u"'='");
    lx_.Next();
    p.Val = ParseValue(depth);
    return p;
  }

  // Entered with "item" already consumed. Each collection adds two levels: from a collection at
  // depth 1 the body gets depth 2 and the values of its properties depth 3.
  std::vector<PropertyNode> ParseItemBody(int depth) {
    std::vector<PropertyNode> props;
    for (;;) {
      if (lx_.tok != Tok::Symbol) Expected(u"'end'");
      if (IsSymbol(u"end")) {
        lx_.Next();
        return props;
      }
      props.push_back(ParseProperty(depth + 1));
    }
  }

  Value ParseValue(int depth) {
    if (depth >= kMaxNesting) lx_.Fail(u"Values nested too deeply");
    Value v;
    v.Line = lx_.line;
    switch (lx_.tok) {
      case Tok::Integer:
        v.Kind = ValueKind::Integer;
        v.Int = lx_.ival;
        lx_.Next();
        return v;
      case Tok::Float:
        v.Kind = ValueKind::Float;
        v.Float = lx_.fval;
        lx_.Next();
        return v;
      case Tok::String:
        v.Kind = ValueKind::String;
        v.Text = std::move(lx_.text);
        lx_.Next();
        while (IsChar(u'+')) {
          lx_.Next();
          if (lx_.tok != Tok::String) Expected(u"String");
          v.Text += lx_.text;
          lx_.Next();
        }
        return v;
      case Tok::Symbol:
        v.Kind = ValueKind::Ident;
        // Words such as True, and also a positive INF, stay identifiers here; giving them a
        // meaning is left to the user of the tree.
        v.Text = std::move(lx_.text);
        lx_.Next();
        return v;
      case Tok::Char: break;
      case Tok::Eof: Expected(u"Property value");
    }
    switch (lx_.ch) {
      case u'-':
        // Negative infinity as the float writer spells it.
        lx_.Next();
        if (!IsSymbol(u"INF")) Expected(u"Number");
        v.Kind = ValueKind::Float;
        v.Float = -std::numeric_limits<double>::infinity();
        lx_.Next();
        return v;
      case u'[':
        v.Kind = ValueKind::Set;
        lx_.Next();
        // The empty set needs its own exit because the loop demands an identifier after '[' and
        // after each comma, which also refuses "[a,]".
        if (IsChar(u']')) {
          lx_.Next();
          return v;
        }
        for (;;) {
          if (lx_.tok != Tok::Symbol) Expected(u"Identifier");
          v.Members.push_back(lx_.text);
          lx_.Next();
          if (IsChar(u']')) break;
          if (!IsChar(u',')) Expected(u"',' or ']'");
          lx_.Next();
        }
        lx_.Next();
        return v;
      case u'(':
        v.Kind = ValueKind::List;
        lx_.Next();
        // Elements follow each other without a separator: ('a' 'b') has two elements, while ('a' +
        // 'b') has one.
        while (!IsChar(u')')) {
          if (lx_.tok == Tok::Eof) Expected(u"')'");
          v.Elements.push_back(ParseValue(depth + 1));
        }
        lx_.Next();
        return v;
      case u'<':
        v.Kind = ValueKind::Collection;
        lx_.Next();
        while (!IsChar(u'>')) {
          if (!IsSymbol(u"item")) Expected(u"'item'");
          lx_.Next();
          v.Items.push_back(ParseItemBody(depth + 1));
        }
        lx_.Next();
        return v;
      case u'{':
        v.Kind = ValueKind::Binary;
        // ScanBinary itself moves to the token after '}', so another Next here would lose a token.
        lx_.ScanBinary(v.Bytes);
        return v;
      default: Expected(u"Property value");
    }
  }

  Lexer lx_;
};

// Strict check on which DecodeText bases its choice. A Windows-1252 é (E9) followed by an ASCII
// letter fails, since E9 announces two continuation bytes; C3 A9 passes as U+00E9.
bool IsValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    int n;
    uint32_t cp;
    if ((b & 0xE0) == 0xC0)
      n = 1, cp = b & 0x1F;
    else if ((b & 0xF0) == 0xE0)
      n = 2, cp = b & 0x0F;
    else if ((b & 0xF8) == 0xF0)
      n = 3, cp = b & 0x07;
    else
      return false;
    // The sequence would run past the end of the bytes.
    if (i + static_cast<size_t>(n) >= s.size()) return false;
    for (int k = 1; k <= n; ++k) {
      auto c = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      if ((c & 0xC0) != 0x80) return false;
      cp = cp << 6 | (c & 0x3F);
    }
    static constexpr uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms, surrogates and values above U+10FFFF. C0 80, for instance, decodes
    // to 0, below the minimum of 0x80 for two bytes.
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += static_cast<size_t>(n) + 1;
  }
  return true;
}

}  // namespace

// The nodes own their strings, so the tree stays usable after the text is gone.
ObjectNode ParseObjectText(StringView text) { return Parser(text).ParseRoot(); }

String DecodeText(std::string_view bytes) {
  // A byte-order mark settles the encoding, so the remaining bytes are not checked.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return Utf8ToString(bytes.substr(3));
  return IsValidUtf8(bytes) ? Utf8ToString(bytes) : AnsiToString(bytes);
}

}  // namespace rtl::textform
