#include "platform/xml/xml.h"
#include "platform/rtl/scope.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <pugixml.hpp>
#include <type_traits>
#include <vector>

#if defined(__x86_64__) || defined(__SSE2__)
#include <immintrin.h>
#endif

namespace xml {

namespace {

std::string_view View(const char* s) { return s ? std::string_view(s) : std::string_view(); }

// pugixml's handles are a bare pointer and every accessor of theirs is a call into the library: making a
// handle and telling a null one is done here instead, which matters in loops over many elements.
static_assert(sizeof(pugi::xml_node) == sizeof(pugi::xml_node_struct*) &&
              std::is_trivially_copyable_v<pugi::xml_node>);
static_assert(sizeof(pugi::xml_attribute) == sizeof(pugi::xml_attribute_struct*) &&
              std::is_trivially_copyable_v<pugi::xml_attribute>);

pugi::xml_node N(pugi::xml_node_struct* n) { return std::bit_cast<pugi::xml_node>(n); }
pugi::xml_node_struct* Raw(pugi::xml_node n) { return std::bit_cast<pugi::xml_node_struct*>(n); }
pugi::xml_attribute_struct* Raw(pugi::xml_attribute a) {
  return std::bit_cast<pugi::xml_attribute_struct*>(a);
}

// Tags in object documents are one letter: counted in place rather than by a call.
std::string_view ShortView(const char* s) {
  for (size_t n = 0; n < 8; ++n)
    if (!s[n]) return std::string_view(s, n);
  return std::string_view(s, 8 + std::strlen(s + 8));
}

// Whether a name is the given four-letter one.
bool IsName4(const char* s, const char (&lit)[5]) {
  return s[0] == lit[0] && s[1] == lit[1] && s[2] == lit[2] && s[3] == lit[3] && s[4] == 0;
}

// No declaration, doctype, comment or processing-instruction nodes are kept; escapes and CDATA are decoded.
// End-of-line normalisation is off so that text written with CRLF reads back with CRLF. Text before an
// element's first child is kept with the element (fewer nodes: most elements hold nothing but text). Parsed
// as a fragment, the document keeps what stands beside its root, so that the top level can be checked.
constexpr unsigned kParseOptions =
    (pugi::parse_cdata | pugi::parse_escapes | pugi::parse_wconv_attribute | pugi::parse_ws_pcdata_single |
     pugi::parse_embed_pcdata | pugi::parse_fragment);
// TXMLChildElements tells elements by their names: no other kind of node with a name may be kept.
static_assert((kParseOptions & (pugi::parse_pi | pugi::parse_declaration)) == 0);

// ---- Well-formedness that the parser leaves unchecked ---------------------------------------------------
//
// pugixml takes bytes that are not UTF-8, characters that XML 1.0 does not allow, references to undefined
// entities and to characters XML does not allow (&#0;, a surrogate, beyond U+10FFFF), duplicate attributes
// and "<" in attribute values. One pass over the bytes refuses them, making on its way the copy that the
// parser works in. It looks closely only at what may be wrong: bytes outside printable ASCII, references, and
// two spots where the meaning of the bytes depends on where they stand: the start of a comment, CDATA
// section, processing instruction or document type (inside which "&" is no reference), and a quote followed
// by a blank (which comes before every attribute after an element's first). There the bytes from the last
// place known to be outside markup are followed tag by tag, so every byte is looked at closely once at most.
// A quote followed by ">" or "/" (the end of a tag's last attribute) gets a short look back over the value it
// may close.

[[noreturn]] void Refuse(const char* reason, size_t offset) {
  throw EDOMParseError(rtl::Utf8ToString(std::string(reason) + " at offset " + std::to_string(offset)));
}

// The characters XML 1.0 allows.
bool IsXMLChar(uint32_t c) {
  return c >= 0x20 ? (c < 0xD800 || (c >= 0xE000 && c < 0xFFFE) || (c >= 0x10000 && c <= 0x10FFFF))
                   : (c == 0x9 || c == 0xA || c == 0xD);
}

bool IsBlank(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Copies bytes from i on to `copy` for as long as none of them needs a closer look, and returns the first
// that does or, near the end, the first that the vector steps no longer reach. The copy may take more bytes
// than that. Looked at closely: bytes below 0x20 or from 0x80, "&", "<" or a quote followed by a blank, "!",
// "?" or a byte below 0x20 or from 0x80, and a quote followed by ">" or "/" (the end of a tag's last
// attribute value) unless the quote or "<" nearest before it is a quote of its own kind: then the value it
// ends holds no "<".
using SkipPlainFn = size_t (*)(const uint8_t* b, size_t i, size_t n, char* copy);

// Whether a quote comes before any other quote and any "<" when looking back from i.
bool QuoteComesFirst(const uint8_t* b, size_t i, uint8_t quote) {
  for (size_t k = i; k-- > 0;) {
    const uint8_t c = b[k];
    if (c == quote) return true;
    if (c == '<' || c == '"' || c == '\'') return false;
  }
  return false;
}

// The first of the value ends (bits of `ends`) of the block at i that needs a look, as a one-bit mask (0 for
// none): the nearest quote or "<" before it is not a quote of its own kind.
uint32_t UnclearValueEnd(const uint8_t* b, size_t i, uint32_t ends, uint32_t quotes, uint32_t less) {
  for (; ends != 0; ends &= ends - 1) {
    const int bit = std::countr_zero(ends);
    const uint8_t quote = b[i + static_cast<size_t>(bit)];
    const uint32_t before = (quotes | less) & ((1u << bit) - 1);
    const bool clear = before ? b[i + static_cast<size_t>(31 - std::countl_zero(before))] == quote
                              : QuoteComesFirst(b, i, quote);
    if (!clear) return 1u << bit;
  }
  return 0;
}

#if defined(__SSE2__)
size_t SkipPlainSse2(const uint8_t* b, size_t i, size_t n, char* copy) {
  // Signed compares: bytes from 0x80 count as below 0x20, and as below '"' (which takes in the blanks and
  // "!").
  const __m128i below = _mm_set1_epi8(0x20), belowQuote = _mm_set1_epi8('"');
  const __m128i amp = _mm_set1_epi8('&'), lt = _mm_set1_epi8('<'), quot = _mm_set1_epi8('"'),
                apos = _mm_set1_epi8('\''), question = _mm_set1_epi8('?'), gt = _mm_set1_epi8('>'),
                slash = _mm_set1_epi8('/');
  for (; i + 17 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i + 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(copy + i), v);
    const __m128i isLt = _mm_cmpeq_epi8(v, lt);
    const __m128i quote = _mm_or_si128(_mm_cmpeq_epi8(v, quot), _mm_cmpeq_epi8(v, apos));
    const __m128i plain = _mm_or_si128(_mm_cmplt_epi8(v, below), _mm_cmpeq_epi8(v, amp));
    const __m128i follower = _mm_or_si128(_mm_cmplt_epi8(next, belowQuote), _mm_cmpeq_epi8(next, question));
    const __m128i tagEnd = _mm_or_si128(_mm_cmpeq_epi8(next, gt), _mm_cmpeq_epi8(next, slash));
    auto mask = static_cast<uint32_t>(
        _mm_movemask_epi8(_mm_or_si128(plain, _mm_and_si128(_mm_or_si128(isLt, quote), follower))));
    if (const auto ends = static_cast<uint32_t>(_mm_movemask_epi8(_mm_and_si128(quote, tagEnd))))
      mask |= UnclearValueEnd(b, i, ends, static_cast<uint32_t>(_mm_movemask_epi8(quote)),
                              static_cast<uint32_t>(_mm_movemask_epi8(isLt)));
    if (mask != 0) return i + static_cast<size_t>(std::countr_zero(mask));
  }
  return i;
}
#endif

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ZT_XML_AVX2 1
// The same, 32 bytes a step, on processors that have AVX2.
__attribute__((target("avx2"))) size_t SkipPlainAvx2(const uint8_t* b, size_t i, size_t n, char* copy) {
  const __m256i below = _mm256_set1_epi8(0x20), belowQuote = _mm256_set1_epi8('"');
  const __m256i amp = _mm256_set1_epi8('&'), lt = _mm256_set1_epi8('<'), quot = _mm256_set1_epi8('"'),
                apos = _mm256_set1_epi8('\''), question = _mm256_set1_epi8('?'), gt = _mm256_set1_epi8('>'),
                slash = _mm256_set1_epi8('/');
  for (; i + 33 <= n; i += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i + 1));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(copy + i), v);
    const __m256i isLt = _mm256_cmpeq_epi8(v, lt);
    const __m256i quote = _mm256_or_si256(_mm256_cmpeq_epi8(v, quot), _mm256_cmpeq_epi8(v, apos));
    const __m256i plain = _mm256_or_si256(_mm256_cmpgt_epi8(below, v), _mm256_cmpeq_epi8(v, amp));
    const __m256i follower =
        _mm256_or_si256(_mm256_cmpgt_epi8(belowQuote, next), _mm256_cmpeq_epi8(next, question));
    const __m256i tagEnd = _mm256_or_si256(_mm256_cmpeq_epi8(next, gt), _mm256_cmpeq_epi8(next, slash));
    auto mask = static_cast<uint32_t>(_mm256_movemask_epi8(
        _mm256_or_si256(plain, _mm256_and_si256(_mm256_or_si256(isLt, quote), follower))));
    if (const auto ends = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(quote, tagEnd))))
      mask |= UnclearValueEnd(b, i, ends, static_cast<uint32_t>(_mm256_movemask_epi8(quote)),
                              static_cast<uint32_t>(_mm256_movemask_epi8(isLt)));
    if (mask != 0) return i + static_cast<size_t>(std::countr_zero(mask));
  }
  return SkipPlainSse2(b, i, n, copy);
}
#endif

// Without vectors every byte goes through the one-byte test.
[[maybe_unused]] size_t SkipPlainNone(const uint8_t*, size_t i, size_t, char*) { return i; }

SkipPlainFn ChooseSkipPlain() {
#if defined(ZT_XML_AVX2)
  if (__builtin_cpu_supports("avx2")) return SkipPlainAvx2;
#endif
#if defined(__SSE2__)
  return SkipPlainSse2;
#else
  return SkipPlainNone;
#endif
}

class WellFormedScan {
 public:
  // Copies the bytes to `copy` (of the same size) on the way; `copy` may be the bytes themselves.
  WellFormedScan(std::string_view bytes, char* copy)
      : b_(reinterpret_cast<const uint8_t*>(bytes.data())), n_(bytes.size()), copy_(copy) {}

  void Run() {
    static const SkipPlainFn skipPlain = ChooseSkipPlain();
    size_t i = 0;
    for (;;) {
      const size_t at = skipPlain(b_, i, n_, copy_);
      copied_ = std::max(copied_, at);
      if (at >= n_ || !NeedsLook(at)) {
        i = at;
        break;
      }
      i = Look(at);
      CopyTo(i);
    }
    while (i < n_) i = NeedsLook(i) ? Look(i) : i + 1;
    CopyTo(n_);
  }

 private:
  // Whether the byte at i needs a closer look: the test of SkipPlainSse2, for one byte.
  bool NeedsLook(size_t i) const {
    uint8_t c = b_[i];
    if (c < 0x20 || c >= 0x80 || c == '&') return true;
    if (c != '<' && c != '"' && c != '\'') return false;
    if (i + 1 >= n_) return c == '<';
    uint8_t d = b_[i + 1];
    return d <= '!' || d >= 0x80 || d == '?' || (c != '<' && (d == '>' || d == '/'));
  }

  // Makes the copy whole up to `to`.
  void CopyTo(size_t to) {
    if (to <= copied_) return;
    if (reinterpret_cast<const uint8_t*>(copy_) != b_)
      std::memcpy(copy_ + copied_, b_ + copied_, to - copied_);
    copied_ = to;
  }

  // Looks at the byte at i; returns where to go on.
  size_t Look(size_t i) {
    uint8_t c = b_[i];
    if (c == '&') return Reference(i);
    if (c < 0x20 || c >= 0x80) return Char(i);
    if (c != '<' && (b_[i + 1] == '>' || b_[i + 1] == '/') && !ValueMayHoldMarkupStart(i)) return i + 1;
    // Where the meaning depends on what came before.
    lexed_ = Lex(lexed_, i);
    return lexed_;
  }

  // A quote before ">" or "/" ends a start tag's last attribute value, when it stands in a tag. Such a value
  // holds no "<" when, looking back, the same quote comes before any "<"; only otherwise is the tag followed
  // from the last place known to be outside markup.
  bool ValueMayHoldMarkupStart(size_t i) const {
    if (i < lexed_) return false;  // followed already
    for (size_t k = i; k-- > lexed_;) {
      if (b_[k] == b_[i]) return false;
      if (b_[k] == '<') return true;
    }
    return false;
  }

  // Follows the document from `from`, a place outside markup, until past `upTo`; returns a place outside
  // markup.
  size_t Lex(size_t from, size_t upTo) {
    size_t i = from;
    while (i <= upTo && i < n_) {
      uint8_t c = b_[i];
      if (c == '<')
        i = Markup(i);
      else if (c == '&')
        i = Reference(i);
      else if (c < 0x20 || c >= 0x80)
        i = Char(i);
      else
        ++i;
    }
    return i;
  }

  // One character at i, a byte outside printable ASCII; returns the place after it.
  size_t Char(size_t i) const {
    uint8_t c = b_[i];
    if (c < 0x80) {
      if (!IsXMLChar(c)) Refuse("Character not allowed in XML", i);
      return i + 1;
    }
    size_t len = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (len == 0 || n_ - i < len) Refuse("Invalid UTF-8", i);
    uint32_t cp = c & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) {
      if ((b_[i + k] & 0xC0) != 0x80) Refuse("Invalid UTF-8", i);
      cp = cp << 6 | (b_[i + k] & 0x3F);
    }
    // Overlong forms; surrogates and what lies past U+10FFFF are no characters.
    static constexpr uint32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[len] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) Refuse("Invalid UTF-8", i);
    if (!IsXMLChar(cp)) Refuse("Character not allowed in XML", i);
    return i + len;
  }

  // Checks every character in [from, to).
  void Chars(size_t from, size_t to) const {
    for (size_t i = from; i < to;) {
      uint8_t c = b_[i];
      i = c >= 0x20 && c < 0x80 ? i + 1 : Char(i);
    }
  }

  // A reference at i ("&"): one of the five predefined entities or a character XML allows.
  size_t Reference(size_t i) const {
    size_t k = i + 1;
    if (k < n_ && b_[k] == '#') {
      ++k;
      const bool hex = k < n_ && b_[k] == 'x';
      if (hex) ++k;
      uint32_t cp = 0;
      const size_t first = k;
      for (; k < n_; ++k) {
        uint8_t d = b_[k];
        uint32_t v = d >= '0' && d <= '9'                            ? d - '0'
                     : hex && (d | 0x20) >= 'a' && (d | 0x20) <= 'f' ? (d | 0x20) - 'a' + 10
                                                                     : 16;
        if (v >= (hex ? 16u : 10u)) break;
        cp = std::min<uint32_t>(cp * (hex ? 16 : 10) + v, 0x110000);  // saturated: past the last character
      }
      if (k == first || k >= n_ || b_[k] != ';') Refuse("Invalid character reference", i);
      if (!IsXMLChar(cp)) Refuse("Reference to a character not allowed in XML", i);
      return k + 1;
    }
    for (std::string_view name : {"amp;", "lt;", "gt;", "quot;", "apos;"})
      if (n_ - k >= name.size() && std::memcmp(b_ + k, name.data(), name.size()) == 0) return k + name.size();
    Refuse("Reference to an undefined entity", i);
  }

  bool At(size_t i, std::string_view s) const {
    return n_ - i >= s.size() && std::memcmp(b_ + i, s.data(), s.size()) == 0;
  }

  // The place after the first `close` at or after `from`, whose characters are checked on the way.
  size_t Through(size_t at, size_t from, std::string_view close, const char* unterminated) const {
    const auto* end = b_ + n_;
    const auto* found = std::search(b_ + from, end, close.begin(), close.end());
    if (found == end) Refuse(unterminated, at);
    const size_t stop = static_cast<size_t>(found - b_);
    Chars(from, stop);
    return stop + close.size();
  }

  // Markup at i ("<"); returns the place after it.
  size_t Markup(size_t i) {
    if (At(i, "<!--")) return Through(i, i + 4, "-->", "Unterminated comment");
    if (At(i, "<![CDATA[")) return Through(i, i + 9, "]]>", "Unterminated CDATA section");
    if (At(i, "<?")) return Through(i, i + 2, "?>", "Unterminated processing instruction");
    if (At(i, "</")) return Through(i, i + 2, ">", "Unterminated end tag");
    if (At(i, "<!DOCTYPE")) return DocumentType(i);
    if (At(i, "<!")) Refuse("Unrecognized markup", i);
    return StartTag(i);
  }

  // A start tag at i: its attributes have names of their own and values without "<".
  size_t StartTag(size_t i) {
    size_t k = i + 1;
    auto nameEnd = [&](uint8_t c) { return IsBlank(c) || c == '/' || c == '>' || c == '='; };
    while (k < n_ && !nameEnd(b_[k])) k = b_[k] < 0x80 && b_[k] >= 0x20 ? k + 1 : Char(k);
    names_.clear();
    for (;;) {
      while (k < n_ && IsBlank(b_[k])) ++k;
      if (k >= n_) Refuse("Unterminated start tag", i);
      if (b_[k] == '>' || (b_[k] == '/' && k + 1 < n_ && b_[k + 1] == '>')) break;
      const size_t name = k;
      while (k < n_ && !nameEnd(b_[k])) k = b_[k] < 0x80 && b_[k] >= 0x20 ? k + 1 : Char(k);
      if (k == name) Refuse("Error parsing element attribute", k);
      names_.emplace_back(reinterpret_cast<const char*>(b_ + name), k - name);
      while (k < n_ && IsBlank(b_[k])) ++k;
      if (k >= n_ || b_[k] != '=') Refuse("Error parsing element attribute", k);
      ++k;
      while (k < n_ && IsBlank(b_[k])) ++k;
      if (k >= n_ || (b_[k] != '"' && b_[k] != '\'')) Refuse("Error parsing element attribute", k);
      const uint8_t quote = b_[k++];
      while (k < n_ && b_[k] != quote) {
        uint8_t c = b_[k];
        if (c == '<') Refuse("'<' in an attribute value", k);
        k = c == '&' ? Reference(k) : c < 0x20 || c >= 0x80 ? Char(k) : k + 1;
      }
      if (k >= n_) Refuse("Unterminated attribute value", i);
      ++k;
    }
    if (names_.size() > 1) {
      std::sort(names_.begin(), names_.end());
      if (std::adjacent_find(names_.begin(), names_.end()) != names_.end()) Refuse("Duplicate attribute", i);
    }
    return b_[k] == '>' ? k + 1 : k + 2;
  }

  // A document type at i, with an internal subset whose quoted text, comments and instructions may hold
  // brackets and ">".
  size_t DocumentType(size_t i) const {
    int depth = 0;
    for (size_t k = i + 9; k < n_;) {
      uint8_t c = b_[k];
      if (c == '"' || c == '\'') {
        k = Through(i, k + 1, std::string_view(reinterpret_cast<const char*>(b_ + k), 1),
                    "Unterminated DOCTYPE");
      } else if (At(k, "<!--")) {
        k = Through(i, k + 4, "-->", "Unterminated comment");
      } else if (At(k, "<?")) {
        k = Through(i, k + 2, "?>", "Unterminated processing instruction");
      } else if (c == '>' && depth == 0) {
        return k + 1;
      } else {
        depth += c == '[' ? 1 : c == ']' ? -1 : 0;
        k = c >= 0x20 && c < 0x80 ? k + 1 : Char(k);
      }
    }
    Refuse("Unterminated DOCTYPE", i);
  }

  const uint8_t* b_;
  size_t n_;
  char* copy_;
  size_t copied_ = 0;  // copy_ holds the bytes before it
  size_t lexed_ = 0;   // the bytes before it have been followed tag by tag; it lies outside markup
  std::vector<std::string_view> names_;
};

// One element at the top, and no text beside it: the parser, reading a fragment, keeps both.
void CheckTopLevel(const pugi::xml_document& doc) {
  int elements = 0;
  for (pugi::xml_node c = doc.first_child(); Raw(c); c = c.next_sibling()) {
    const ptrdiff_t at = c.offset_debug();
    switch (c.type()) {
      case pugi::node_element:
        if (++elements > 1)
          Refuse("More than one root element", static_cast<size_t>(std::max<ptrdiff_t>(at, 0)));
        break;
      case pugi::node_pcdata:
        for (const char* t = c.value(); *t; ++t)
          if (!IsBlank(static_cast<uint8_t>(*t)))
            Refuse("Text outside the root element", static_cast<size_t>(std::max<ptrdiff_t>(at, 0)));
        break;
      case pugi::node_cdata:
        Refuse("Text outside the root element", static_cast<size_t>(std::max<ptrdiff_t>(at, 0)));
      default: break;
    }
  }
  if (elements == 0) Refuse("No document element found", 0);
}

}  // namespace

// ---- TXMLAttribute ---------------------------------------------------------------------------------------

std::string_view TXMLAttribute::Name() const {
  return View(std::bit_cast<pugi::xml_attribute>(attr_).name());
}
std::string_view TXMLAttribute::Value() const {
  return View(std::bit_cast<pugi::xml_attribute>(attr_).value());
}
TXMLAttribute TXMLAttribute::Next() const {
  return TXMLAttribute(Raw(std::bit_cast<pugi::xml_attribute>(attr_).next_attribute()));
}

// ---- TXMLNode --------------------------------------------------------------------------------------------

TNodeType TXMLNode::NodeType() const {
  switch (N(node_).type()) {
    case pugi::node_element: return TNodeType::ntElement;
    case pugi::node_pcdata: return TNodeType::ntText;
    case pugi::node_cdata: return TNodeType::ntCData;
    default: return TNodeType::ntOther;
  }
}

std::string_view TXMLNode::NodeName() const { return View(N(node_).name()); }
const char* TXMLNode::NodeNameZ() const { return N(node_).name(); }
std::string_view TXMLNode::NodeValue() const { return View(N(node_).value()); }

TXMLAttribute TXMLNode::FirstAttribute() const { return TXMLAttribute(Raw(N(node_).first_attribute())); }

bool TXMLNode::FindAttribute(std::string_view name, std::string_view& value) const {
  for (pugi::xml_attribute a = N(node_).first_attribute(); Raw(a); a = a.next_attribute()) {
    const char* n = a.name();
    size_t k = 0;
    while (k < name.size() && n[k] && n[k] == name[k]) ++k;
    if (k == name.size() && n[k] == 0) {
      value = View(a.value());
      return true;
    }
  }
  return false;
}

bool TXMLNode::HasAttribute(std::string_view name) const {
  std::string_view unused;
  return FindAttribute(name, unused);
}

TXMLNode TXMLNode::FirstChild() const { return TXMLNode(Raw(N(node_).first_child())); }
TXMLNode TXMLNode::NextSibling() const { return TXMLNode(Raw(N(node_).next_sibling())); }
TXMLNode TXMLNode::Parent() const { return TXMLNode(Raw(N(node_).parent())); }

TXMLNode TXMLNode::FirstChildElement() const {
  for (pugi::xml_node c = N(node_).first_child(); Raw(c); c = c.next_sibling())
    if (c.type() == pugi::node_element) return TXMLNode(Raw(c));
  return {};
}

TXMLNode TXMLNode::NextSiblingElement() const {
  for (pugi::xml_node c = N(node_).next_sibling(); Raw(c); c = c.next_sibling())
    if (c.type() == pugi::node_element) return TXMLNode(Raw(c));
  return {};
}

std::string_view TXMLNode::Text(std::string& scratch) const {
  pugi::xml_node n = N(node_);
  std::string_view first = View(n.value());  // an element's leading text
  int count = first.empty() ? 0 : 1;
  for (pugi::xml_node c = n.first_child(); Raw(c); c = c.next_sibling()) {
    if (c.type() != pugi::node_pcdata && c.type() != pugi::node_cdata) continue;
    if (count == 0) {
      first = View(c.value());
    } else {
      if (count == 1) scratch.assign(first);
      scratch.append(c.value());
    }
    ++count;
  }
  return count <= 1 ? first : std::string_view(scratch);
}

TXMLNode TXMLNode::AppendElement(const char* name) const {
  return TXMLNode(Raw(N(node_).append_child(name)));
}

TXMLNode TXMLNode::InsertElementBefore(const char* name, const TXMLNode& before) const {
  return TXMLNode(Raw(N(node_).insert_child_before(name, N(before.node_))));
}

void TXMLNode::SetAttribute(const char* name, std::string_view value) const {
  pugi::xml_node n = N(node_);
  pugi::xml_attribute a = n.attribute(name);
  if (!a) a = n.append_attribute(name);
  a.set_value(value.data(), value.size());
}

void TXMLNode::SetText(std::string_view text) const {
  pugi::xml_node n = N(node_);
  if (n.type() != pugi::node_element) return;
  while (pugi::xml_node c = n.first_child()) n.remove_child(c);
  // The text goes where the element keeps leading text when it was parsed with some, else into a text node.
  if (!text.empty() || *n.value()) n.text().set(text.data(), text.size());
}

// ---- TXMLChildElements -----------------------------------------------------------------------------------

bool TXMLChildElements::Next() {
  if (!node_ && !parent_.node_) return false;
  pugi::xml_node n = node_ ? N(node_).next_sibling() : N(parent_.node_).first_child();
  // Only elements have names here (no declaration or processing-instruction nodes are kept), which spares
  // asking each node for its type.
  const char* tag = nullptr;
  while (Raw(n) && !((tag = n.name()) && *tag)) n = n.next_sibling();
  node_ = Raw(n);
  if (!node_) {
    parent_ = TXMLNode();  // stays at the end
    return false;
  }
  tag_ = ShortView(tag);
  // The first attribute of each name counts, as with FindAttribute.
  std::string_view name, type;
  bool needName = gather_ & kNameAttr, needType = gather_ & kTypeAttr;
  for (pugi::xml_attribute a = needName || needType ? n.first_attribute() : pugi::xml_attribute(); Raw(a);
       a = a.next_attribute()) {
    const char* an = a.name();
    if (needName && IsName4(an, "name")) {
      name = View(a.value());
      needName = false;
    } else if (needType && IsName4(an, "type")) {
      type = View(a.value());
      needType = false;
    } else {
      continue;
    }
    if (!needName && !needType) break;
  }
  name_ = name;
  type_ = type;
  // Text kept with the element itself is the whole text unless child nodes follow.
  textDone_ = (gather_ & kText) && !Raw(n.first_child());
  text_ = textDone_ ? View(n.value()) : std::string_view();
  return true;
}

// ---- TXMLDocument ----------------------------------------------------------------------------------------

struct TXMLDocument::Impl {
  std::vector<uint8_t> buffer;  // the bytes a document parsed in place refers to; outlives the nodes
  pugi::xml_document doc;

  void Reset() {
    doc.reset();
    buffer = {};
  }
  // Parses `size` bytes at `text`, which end in a NUL the parser may take for its end mark.
  void Parse(char* text, size_t size, bool own) {
    pugi::xml_parse_result r =
        own ? doc.load_buffer_inplace_own(text, size + 1, kParseOptions, pugi::encoding_utf8)
            : doc.load_buffer_inplace(text, size + 1, kParseOptions, pugi::encoding_utf8);
    auto reset = rtl::OnScopeExit([this] { Reset(); });
    if (!r) Refuse(r.description(), static_cast<size_t>(r.offset));
    CheckTopLevel(doc);
    reset.Dismiss();
  }
};

TXMLDocument::TXMLDocument() : impl_(std::make_unique<Impl>()) {}
TXMLDocument::~TXMLDocument() = default;

void TXMLDocument::LoadFromBytes(std::string_view bytes) {
  impl_->Reset();
  // The parser works in a copy of its own, which it frees; the check makes it. The copy ends in a NUL, as
  // the parser's own copies do: working in place, it takes the last byte for its end mark, which would lose
  // the last character of text after the root.
  struct Free {
    void operator()(char* p) const { pugi::get_memory_deallocation_function()(p); }
  };
  std::unique_ptr<char, Free> copy(
      static_cast<char*>(pugi::get_memory_allocation_function()(bytes.size() + 1)));
  if (!copy) throw std::bad_alloc();
  WellFormedScan(bytes, copy.get()).Run();
  copy.get()[bytes.size()] = 0;
  impl_->Parse(copy.release(), bytes.size(), true);
}

void TXMLDocument::LoadFromBuffer(std::vector<uint8_t>&& bytes) {
  impl_->Reset();
  std::vector<uint8_t>& buffer = impl_->buffer;
  buffer = std::move(bytes);
  bytes.clear();
  const size_t size = buffer.size();
  auto* text = reinterpret_cast<char*>(buffer.data());
  auto reset = rtl::OnScopeExit([this] { impl_->Reset(); });
  WellFormedScan(std::string_view(text, size), text).Run();
  reset.Dismiss();
  buffer.push_back(0);  // the end mark, as in the copies above
  impl_->Parse(reinterpret_cast<char*>(buffer.data()), size, false);
}

TXMLNode TXMLDocument::CreateDocumentElement(const char* name) {
  impl_->Reset();
  return TXMLNode(Raw(impl_->doc.append_child(name)));
}

void TXMLDocument::Clear() { impl_->Reset(); }

TXMLNode TXMLDocument::DocumentElement() const { return TXMLNode(Raw(impl_->doc.document_element())); }

}  // namespace xml
