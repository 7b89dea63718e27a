/*
 * Builds text from Delphi-style patterns and floating-point values, and parses such values back,
 * without consulting the locale. A double becomes a Decimal of up to 18 digits, and one of three
 * layout functions rounds it and places the point, sign and exponent. Formatter copies literal
 * text and, at a percent sign, parses one specifier, takes its arguments in order and pads the
 * converted text. Its read position and next-argument index carry over from one specifier to the
 * next.
 */
#include "platform/rtl/format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

#include "platform/rtl/exceptions.h"

namespace rtl {

namespace {

// value = 0.d1d2d3... x 10^exponent; no digits means zero.
struct Decimal {
  bool negative = false;
  // Position of the decimal point relative to the first digit: 123.45 is "12345" with exponent 3,
  // and 0.05 is "5" with exponent -1.
  int exponent = 0;
  std::string digits;
};

// The double's value to 18 significant digits, correctly rounded: the same digits that the Delphi run-time
// library starts from, so that later half-up rounding gives its results (2.675 -> "2.67", 0.125 -> "0.13").
Decimal ToDecimal(double v) {
  Decimal d;
  d.negative = std::signbit(v);
  // Negative zero keeps its sign flag but has no digits, so the layout functions look at the
  // digits before they write a minus.
  if (v == 0) return d;
  char buf[64];
  // A precision of 17 counts the digits after the point, which makes 18 with the one before it.
  auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 17);
  std::string_view text(buf, r.ptr - buf);  // "d.ddddddddddddddddde+XX"
  size_t e = text.find('e');
  d.digits.push_back(text[0]);
  d.digits.append(text.substr(2, e - 2));
  int exp10 = 0;
  // from_chars accepts a minus but no plus, so a plus is skipped together with the 'e'.
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exp10);
  // Moving the point in front of the first digit adds one: 2.5e+00 becomes 0.25 x 10^1.
  d.exponent = exp10 + 1;
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

// Keeps `count` significant digits, rounding half away from zero; count <= 0 leaves zero or a carried 1.
void RoundDigits(Decimal& d, int count) {
  if (count >= static_cast<int>(d.digits.size())) return;
  // The rounding place lies at least one position left of the first digit, so the value is below a
  // tenth of the last kept unit and vanishes.
  if (count < 0) {
    d.digits.clear();
  } else {
    bool up = d.digits[count] >= '5';
    d.digits.resize(count);
    if (up) {
      // The carry runs left through nines. For 9.96 cut to two digits, "99" turns into "00", a 1
      // goes in front and the exponent rises from 1 to 2, giving 10.
      int i = count - 1;
      while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
      if (i >= 0) {
        ++d.digits[i];
      } else {
        d.digits.insert(d.digits.begin(), '1');
        ++d.exponent;
      }
    }
  }
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  // A value rounded away must look like true zero, or its old exponent would still steer the
  // layout.
  if (d.digits.empty()) d.exponent = 0;
}

// Positions outside the stored digits read as '0' on both sides. This supplies the zeros that were
// stripped at the end as well as those between the point and the first digit.
char DigitAt(const Decimal& d, int i) {
  return i >= 0 && i < static_cast<int>(d.digits.size()) ? d.digits[i] : '0';
}

void AppendExponent(std::string& out, int e, bool alwaysSign, int minDigits) {
  out.push_back('E');
  if (e < 0) {
    out.push_back('-');
  } else if (alwaysSign) {
    out.push_back('+');
  }
  std::string n = std::to_string(e < 0 ? -e : e);
  if (static_cast<int>(n.size()) < minDigits) out.append(minDigits - n.size(), '0');
  out += n;
}

std::string General(Decimal d, int precision, int expDigits) {
  RoundDigits(d, precision);
  if (d.digits.empty()) return "0";
  std::string out;
  if (d.negative) out.push_back('-');
  const int len = static_cast<int>(d.digits.size());
  // The test follows the rounding because a carry can raise the exponent. 0.0001 has exponent -3
  // and stays plain, while 0.00001 has -4 and becomes "1E-5".
  if (d.exponent > precision || d.exponent < -3) {
    out.push_back(d.digits[0]);
    if (len > 1) {
      out.push_back('.');
      out.append(d.digits, 1);
    }
    AppendExponent(out, d.exponent - 1, false, expDigits);
    return out;
  }
  if (d.exponent <= 0) {
    out += "0.";
    out.append(-d.exponent, '0');
    out += d.digits;
    return out;
  }
  for (int i = 0; i < d.exponent; ++i) out.push_back(DigitAt(d, i));
  if (len > d.exponent) {
    out.push_back('.');
    out.append(d.digits, d.exponent);
  }
  return out;
}

std::string Exponent(Decimal d, int precision, int expDigits) {
  RoundDigits(d, precision);
  std::string out;
  if (d.negative && !d.digits.empty()) out.push_back('-');
  out.push_back(DigitAt(d, 0));
  // The precision includes the digit before the point: 1234.5 with precision 3 and three exponent
  // digits gives "1.23E+003".
  if (precision > 1) {
    out.push_back('.');
    for (int i = 1; i < precision; ++i) out.push_back(DigitAt(d, i));
  }
  AppendExponent(out, d.digits.empty() ? 0 : d.exponent - 1, true, expDigits);
  return out;
}

std::string Fixed(Decimal d, int precision, int decimals, bool thousands) {
  if (d.exponent > precision) return General(d, precision, 0);  // too large for fixed notation
  // The exponent plus the decimals is the number of significant digits up to the last decimal
  // shown: 123.456 with two decimals keeps 3 + 2 = 5 digits and gives 123.46. Places beyond the
  // precision are filled with zeros.
  RoundDigits(d, std::min(precision, d.exponent + decimals));
  std::string out;
  if (d.negative && !d.digits.empty()) out.push_back('-');
  if (d.exponent <= 0) {
    out.push_back('0');
  } else {
    for (int i = 0; i < d.exponent; ++i) {
      // A comma goes in where the digits still to come form whole groups of three: 1234567 gets
      // one before the 2 and one before the 5.
      if (thousands && i > 0 && (d.exponent - i) % 3 == 0) out.push_back(',');
      out.push_back(DigitAt(d, i));
    }
  }
  if (decimals > 0) {
    out.push_back('.');
    for (int i = 0; i < decimals; ++i) out.push_back(DigitAt(d, d.exponent + i));
  }
  return out;
}

std::string FloatToText(double v, char fmt, int precision, int digits) {
  // NaN and infinity must leave here, since ToDecimal relies on text that has digits and an
  // exponent.
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
  precision = std::clamp(precision, 1, 18);
  Decimal d = ToDecimal(v);
  switch (fmt) {
    case 'e':
    case 'E': return Exponent(d, precision, std::clamp(digits, 0, 4));
    case 'f':
    case 'F': return Fixed(d, precision, std::clamp(digits, 0, 18), false);
    case 'n':
    case 'N': return Fixed(d, precision, std::clamp(digits, 0, 18), true);
    default: return General(d, precision, std::clamp(digits, 0, 4));
  }
}

String Ascii(std::string_view s) { return String(s.begin(), s.end()); }

[[noreturn]] void InvalidFormat(StringView pattern) {
  throw EConvertError(u"Format '" + String(pattern) + u"' invalid or incompatible with argument");
}

[[noreturn]] void MissingArgument(StringView pattern) {
  throw EConvertError(u"No argument for format '" + String(pattern) + u"'");
}

// Digits come out lowest first and are reversed at the end. The loop body runs once even for 0,
// which yields "0".
String Digits(uint64_t v, int radix) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  String out;
  do {
    out.push_back(kDigits[v % radix]);
    v /= radix;
  } while (v != 0);
  std::reverse(out.begin(), out.end());
  return out;
}

// Widths and precisions above this count as this: a pattern from outside data cannot ask for gigabytes.
constexpr int64_t kMaxPad = 1 << 20;
// Nor by repeating one: a result longer than this (in characters) is refused as an invalid format.
constexpr size_t kMaxOutput = size_t{1} << 24;

void ZeroPad(String& digits, int minDigits) {
  if (minDigits > 0 && digits.size() < static_cast<size_t>(minDigits))
    digits.insert(0, minDigits - digits.size(), u'0');
}

class Formatter {
 public:
  // Both the pattern and the argument array are only referred to, so they must stay alive until
  // Run returns.
  Formatter(StringView pattern, std::initializer_list<FormatArg> args) : pattern_(pattern), args_(args) {}

  String Run() {
    String out;
    out.reserve(pattern_.size() + 16);
    size_t pos = 0;
    while (pos < pattern_.size()) {
      size_t pct = pattern_.find(u'%', pos);
      if (pct == StringView::npos) {
        out.append(pattern_.substr(pos));
        break;
      }
      out.append(pattern_.substr(pos, pct - pos));
      pos_ = pct + 1;
      Spec(out);
      pos = pos_;
    }
    return out;
  }

 private:
  // The zero returned at the end of the pattern matches none of the characters tested for, so the
  // parsing steps need no bounds check of their own.
  char16_t Peek() const { return pos_ < pattern_.size() ? pattern_[pos_] : u'\0'; }

  const FormatArg& NextArg() {
    if (next_ >= args_.size()) MissingArgument(pattern_);
    return args_.begin()[next_++];
  }

  // A decimal number or '*' (taken from the next argument); `present` tells whether either was there.
  int64_t Number(bool& present) {
    present = true;
    if (Peek() == u'*') {
      ++pos_;
      const FormatArg& a = NextArg();
      if (a.kind != FormatArg::Kind::Integer) InvalidFormat(pattern_);
      return a.i;
    }
    if (Peek() < u'0' || Peek() > u'9') {
      present = false;
      return -1;
    }
    int64_t n = 0;
    while (Peek() >= u'0' && Peek() <= u'9') {
      // Capping at each step keeps the multiplication far from overflow however many digits the
      // pattern has.
      n = std::min<int64_t>(n * 10 + (Peek() - u'0'), std::numeric_limits<int32_t>::max());
      ++pos_;
    }
    return n;
  }

  void Spec(String& out) {
    if (Peek() == u'%') {
      ++pos_;
      out.push_back(u'%');
      return;
    }
    // A number before ':' is the argument index; otherwise it is the width.
    bool haveWidth = false;
    int64_t width = Number(haveWidth);
    if (Peek() == u':') {
      ++pos_;
      if (!haveWidth || width < 0) InvalidFormat(pattern_);
      // Indexes start at 0, and later specifiers continue from here: "%1:s %s" takes arguments 1
      // and 2.
      next_ = static_cast<size_t>(width);
      width = -1;
      haveWidth = false;
    }
    bool left = false;
    if (Peek() == u'-') {
      // The minus has to come before the width, so "%5-d" is refused. After an index haveWidth is
      // false again, which lets "%0:-8s" through.
      if (haveWidth) InvalidFormat(pattern_);
      left = true;
      ++pos_;
    }
    if (!haveWidth) width = Number(haveWidth);
    int64_t precision = -1;  // negative: the type's default
    if (Peek() == u'.') {
      ++pos_;
      bool havePrecision = false;
      precision = Number(havePrecision);
      // A point without a number means precision 0, not the default of the type.
      if (!havePrecision) precision = 0;
    }
    if (pos_ >= pattern_.size()) InvalidFormat(pattern_);
    char16_t type = pattern_[pos_++];
    if (type >= u'A' && type <= u'Z') type = static_cast<char16_t>(type + 32);

    // The value is fetched after any '*', so "%*.*f" consumes width, precision and value in that
    // order.
    const FormatArg& a = NextArg();
    String text = Convert(type, a, precision);
    // A missing or negative width stays negative here and adds no padding.
    width = std::min(width, kMaxPad);
    if (width > 0 && text.size() < static_cast<size_t>(width)) {
      size_t fill = static_cast<size_t>(width) - text.size();
      if (left) {
        text.append(fill, u' ');
      } else {
        text.insert(0, fill, u' ');
      }
    }
    out += text;
    if (out.size() > kMaxOutput) InvalidFormat(pattern_);
  }

  String Convert(char16_t type, const FormatArg& a, int64_t precision) {
    using K = FormatArg::Kind;
    // Any negative precision, also one from '*', becomes -1, which Convert reads as none given.
    const int prec = static_cast<int>(std::clamp<int64_t>(precision, -1, kMaxPad));
    switch (type) {
      case u'd':
      case u'u':
      case u'x': {
        if (a.kind != K::Integer) InvalidFormat(pattern_);
        bool negative = false;
        uint64_t magnitude;
        if (a.isUnsigned) {
          magnitude = static_cast<uint64_t>(a.i);
        } else if (type == u'd') {
          negative = a.i < 0;
          // Negating in unsigned arithmetic also works for the lowest 64-bit value, which has no
          // positive counterpart.
          magnitude = negative ? 0 - static_cast<uint64_t>(a.i) : static_cast<uint64_t>(a.i);
        } else {
          // %u and %x show a negative value as its two's complement in the argument's own width.
          magnitude = a.is64 ? static_cast<uint64_t>(a.i) : static_cast<uint32_t>(a.i);
        }
        String digits = Digits(magnitude, type == u'x' ? 16 : 10);
        // Zeros are added before the sign, so the precision counts digits only: "%.5d" of -42
        // gives "-00042".
        ZeroPad(digits, prec);
        if (negative) digits.insert(digits.begin(), u'-');
        return digits;
      }
      case u'e':
      case u'f':
      case u'g':
      case u'n': {
        if (a.kind != K::Float) InvalidFormat(pattern_);
        const char fmt = static_cast<char>(type);
        // For e and g the precision means significant digits, 15 by default. For f and n it means
        // decimals, 2 by default, with all 18 digits available.
        if (fmt == 'e' || fmt == 'g')
          return Ascii(FloatToText(a.d, fmt, prec < 0 ? 15 : prec, fmt == 'e' ? 3 : 0));
        return Ascii(FloatToText(a.d, fmt, 18, prec < 0 ? 2 : prec));
      }
      case u'p': {
        if (a.kind != K::Pointer) InvalidFormat(pattern_);
        String digits = Digits(reinterpret_cast<uintptr_t>(a.p), 16);
        // Pointers are padded to two hex digits per byte, whatever precision the pattern gives.
        ZeroPad(digits, static_cast<int>(sizeof(void*) * 2));
        return digits;
      }
      case u's': {
        String text;
        if (a.kind == K::Text16) {
          text = String(a.s16);
        } else if (a.kind == K::Text8) {
          text = Utf8ToString(a.s8);
        } else {
          InvalidFormat(pattern_);
        }
        // For text the precision is a maximum length, counted after UTF-8 has been converted:
        // "%.3s" of "abcdef" gives "abc".
        if (prec >= 0 && text.size() > static_cast<size_t>(prec)) text.resize(prec);
        return text;
      }
      default: InvalidFormat(pattern_);
    }
  }

  StringView pattern_;
  std::initializer_list<FormatArg> args_;
  // Stands just after the percent sign when Spec starts and just after the type letter when it
  // returns.
  size_t pos_ = 0;
  size_t next_ = 0;
};

}  // namespace

String Format(StringView pattern, std::initializer_list<FormatArg> args) {
  return Formatter(pattern, args).Run();
}

String FloatToStr(double v) { return Ascii(FloatToText(v, 'g', 15, 0)); }

String FloatToStrF(double v, char fmt, int precision, int digits) {
  return Ascii(FloatToText(v, fmt, precision, digits));
}

// Copies the accepted characters into a plain buffer and lets from_chars convert it. The result is
// written to out only on success.
bool TryStrToFloat(StringView s, double& out) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] <= u' ') ++b;
  while (e > b && s[e - 1] <= u' ') --e;
  // Check the whole grammar here: from_chars alone would also take "inf", "nan" and stop early on junk.
  std::string text;
  size_t i = b;
  if (i < e && (s[i] == u'+' || s[i] == u'-')) {
    // A plus is dropped because from_chars does not accept one.
    if (s[i] == u'-') text.push_back('-');
    ++i;
  }
  auto isDigit = [&](size_t k) { return k < e && s[k] >= u'0' && s[k] <= u'9'; };
  int mantissaDigits = 0;
  int magnitude = 0;  // rough decimal magnitude, to tell underflow from overflow
  bool seenNonZero = false, seenPoint = false;
  while (isDigit(i) || (i < e && s[i] == u'.' && !seenPoint)) {
    char c = static_cast<char>(s[i++]);
    text.push_back(c);
    if (c == '.') {
      seenPoint = true;
      continue;
    }
    ++mantissaDigits;
    if (c != '0') seenNonZero = true;
    // Counts integer digits from the first nonzero one, or goes down by one for each zero between
    // the point and the first nonzero digit: "250" gives 3 and "0.004" gives -2.
    if (!seenPoint && seenNonZero) ++magnitude;
    if (seenPoint && !seenNonZero) --magnitude;
  }
  // At least one digit is required on either side of the point, so ".5" and "5." pass but "." does
  // not.
  if (mantissaDigits == 0) return false;
  if (i < e && (s[i] == u'e' || s[i] == u'E')) {
    text.push_back('e');
    ++i;
    if (i < e && (s[i] == u'+' || s[i] == u'-')) text.push_back(static_cast<char>(s[i++]));
    if (!isDigit(i)) return false;
    int exp = 0;
    bool negExp = text.back() == '-';
    while (isDigit(i)) {
      text.push_back(static_cast<char>(s[i]));
      // The cap only keeps this estimate from overflowing; the buffer receives the full exponent.
      exp = std::min(exp * 10 + (s[i] - u'0'), 100000);
      ++i;
    }
    magnitude += negExp ? -exp : exp;
  }
  if (i != e) return false;
  double v = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
  if (r.ptr != text.data() + text.size()) return false;
  // from_chars reports both extremes with the same code. "1e400" has magnitude 401 and fails,
  // while "1e-400" has -399 and becomes zero with its sign kept.
  if (r.ec == std::errc::result_out_of_range) {
    if (magnitude > 0) return false;  // overflow
    v = text[0] == '-' ? -0.0 : 0.0;  // underflow reads as zero
  } else if (r.ec != std::errc()) {
    return false;
  }
  out = v;
  return true;
}

double StrToFloatDef(StringView s, double def) {
  double v;
  return TryStrToFloat(s, v) ? v : def;
}

double StrToFloat(StringView s) {
  double v;
  if (!TryStrToFloat(s, v)) throw EConvertError(u"'" + String(s) + u"' is not a valid floating point value");
  return v;
}

}  // namespace rtl
