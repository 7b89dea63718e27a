#include "framework/persistence/xmldoc.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <exception>
#include <limits>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "framework/core/classes.h"
#include "platform/rtl/format.h"
#include "platform/rtl/scope.h"

namespace vl {

namespace {

using rtl::PropInfo;
using rtl::TObject;
using rtl::TypeKind;

// Documents come from files and servers: nesting deeper than any object tree of ours is not followed, so a
// hostile document cannot exhaust the stack, and the load fails rather than lose what lies deeper. Writing
// fails at the same depth (a cyclic object graph).
constexpr int kMaxDepth = 200;

std::string U8(rtl::StringView s) { return rtl::StringToUtf8(s); }

// Text with a character that XML 1.0 cannot carry: every standard parser refuses a document holding one.
class EUnwritableText : public rtl::EWriteError {
 public:
  using EWriteError::EWriteError;
};

// The UTF-8 of text bound for a document. Raises EUnwritableText for control characters other than tab, line
// feed and carriage return, for U+FFFE and U+FFFF, and for a surrogate outside a pair (which the conversion
// would otherwise replace without a word).
std::string XMLText(rtl::StringView s) {
  for (size_t k = 0; k < s.size(); ++k) {
    char16_t c = s[k];
    if (c >= 0x20 && c < 0xD800) continue;
    bool ok;
    if (c < 0x20)
      ok = c == u'\t' || c == u'\n' || c == u'\r';
    else if (c <= 0xDBFF)
      ok = k + 1 < s.size() && s[++k] >= 0xDC00 && s[k] <= 0xDFFF;
    else if (c <= 0xDFFF)
      ok = false;
    else
      ok = c < 0xFFFE;
    if (!ok) throw EUnwritableText(u"An XML document cannot hold the character U+" + rtl::IntToHex(c, 4));
  }
  return rtl::StringToUtf8(s);
}

// Document text is mostly ASCII: widened in place, the rest through the full decoder.
String U16(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return rtl::Utf8ToString(s);
  return String(s.begin(), s.end());
}

// The same into a string whose buffer is reused.
void U16Into(std::string_view s, String& out) {
  out.resize(s.size());
  for (size_t k = 0; k < s.size(); ++k) {
    auto c = static_cast<unsigned char>(s[k]);
    if (c >= 0x80) {
      out = rtl::Utf8ToString(s);
      return;
    }
    out[k] = c;
  }
}

// The one-character tag of an element: 'p', 'o', 'i', or 0 for any other element.
char Tag(std::string_view name) {
  if (name.size() != 1) return 0;
  char c = name[0];
  return c == 'p' || c == 'o' || c == 'i' ? c : 0;
}

std::string_view AttrOrEmpty(const xml::TXMLNode& n, std::string_view name) {
  std::string_view v;
  n.FindAttribute(name, v);
  return v;
}

// ---- Hex payloads ----------------------------------------------------------------------------------------

constexpr int kHexBytesPerLine = 32;

std::string BytesToHexLines(const uint8_t* data, size_t size) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(size * 2 + (size / kHexBytesPerLine) * 2);
  for (size_t i = 0; i < size; ++i) {
    if (i > 0 && i % kHexBytesPerLine == 0) out += "\r\n";
    out += kDigits[data[i] >> 4];
    out += kDigits[data[i] & 15];
  }
  return out;
}

// Each character's digit value; the separators that may stand between byte pairs are marked apart. Any
// other character counts as 0: the byte comes out wrong, as documented for hand-edited payloads.
constexpr uint8_t kHexSeparator = 0x10;
constexpr std::array<uint8_t, 256> kHexDigits = [] {
  std::array<uint8_t, 256> t{};
  for (int c = '0'; c <= '9'; ++c) t[size_t(c)] = uint8_t(c - '0');
  for (int c = 'A'; c <= 'F'; ++c) t[size_t(c)] = uint8_t(c - 'A' + 10);
  for (int c = 'a'; c <= 'f'; ++c) t[size_t(c)] = uint8_t(c - 'a' + 10);
  for (char c : {'\b', '\n', '\r', ' '}) t[static_cast<unsigned char>(c)] = kHexSeparator;
  return t;
}();

#if defined(__SSE2__)
// The bytes of 32 hex digits at p, into 16 bytes at o; false, writing nothing, when any of the characters is
// not a digit (which the table above then takes one by one).
bool HexBlock(const unsigned char* p, uint8_t* o) {
  auto nibbles = [](__m128i v, __m128i& ok) {
    const __m128i digit =
        _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)), _mm_cmplt_epi8(v, _mm_set1_epi8('9' + 1)));
    const __m128i lower = _mm_or_si128(v, _mm_set1_epi8(0x20));
    const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)),
                                         _mm_cmplt_epi8(lower, _mm_set1_epi8('f' + 1)));
    ok = _mm_or_si128(digit, letter);
    return _mm_or_si128(_mm_and_si128(digit, _mm_sub_epi8(v, _mm_set1_epi8('0'))),
                        _mm_andnot_si128(digit, _mm_sub_epi8(lower, _mm_set1_epi8('a' - 10))));
  };
  __m128i ok0, ok1;
  const __m128i n0 = nibbles(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), ok0);
  const __m128i n1 = nibbles(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)), ok1);
  if (_mm_movemask_epi8(_mm_and_si128(ok0, ok1)) != 0xFFFF) return false;
  // Each 16-bit lane holds a pair: the high digit in its low byte.
  const __m128i low = _mm_set1_epi16(0xFF);
  const __m128i b0 = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(n0, low), 4), _mm_srli_epi16(n0, 8));
  const __m128i b1 = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(n1, low), 4), _mm_srli_epi16(n1, 8));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(b0, b1));
  return true;
}
#endif

// Backspace, line feed, carriage return and blank between byte pairs are skipped; an odd last digit is
// dropped. Pictures and sounds travel this way: runs of plain digits go 32 at a time, the rest once per
// byte pair without branching on the digit's kind.
std::vector<uint8_t> HexLinesToBytes(std::string_view text) {
  std::vector<uint8_t> out(text.size() / 2);
  uint8_t* o = out.data();
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* const end = p + text.size();
  while (p < end) {
    const uint8_t high = kHexDigits[*p];
    if (high == kHexSeparator) {
      ++p;
      continue;
    }
#if defined(__SSE2__)
    if (end - p >= 32 && HexBlock(p, o)) {
      p += 32;
      o += 16;
      continue;
    }
#endif
    if (end - p < 2) break;
    *o++ = static_cast<uint8_t>(high << 4 | (kHexDigits[p[1]] & 0x0F));
    p += 2;
  }
  out.resize(static_cast<size_t>(o - out.data()));
  return out;
}

// ---- Lookups by name -------------------------------------------------------------------------------------

char16_t AsciiUpper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

// Whether an identifier equals UTF-8 text that is all ASCII, ignoring case (false for any other text).
// Documents mostly spell names as declared.
bool SameAsciiText(rtl::StringView ident, std::string_view ascii) {
  if (ident.size() != ascii.size()) return false;
  for (size_t k = 0; k < ascii.size(); ++k) {
    char16_t a = ident[k], b = static_cast<unsigned char>(ascii[k]);
    if (b >= 0x80 || (a != b && AsciiUpper(a) != AsciiUpper(b))) return false;
  }
  return true;
}

// Byte equality of short names, compared in place.
bool SameBytes(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k)
    if (a[k] != b[k]) return false;
  return true;
}

// The ordinal of an enumeration member, ignoring case; -1 when unknown.
int EnumIndex(const rtl::EnumTypeInfo& type, std::string_view name) {
  for (size_t i = 0; i < type.Names.size(); ++i)
    if (type.Names[i].size() == name.size() && SameAsciiText(type.Names[i], name)) return static_cast<int>(i);
  return type.IndexOf(U16(name));
}

std::string_view TrimBytes(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= 0x20) s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 0x20) s.remove_suffix(1);
  return s;
}

// "[a,b]": members joined by ","; false when a member is unknown.
bool ParseSet(const rtl::SetTypeInfo& type, std::string_view text, uint32_t& value) {
  std::string_view t = TrimBytes(text);
  if (!t.empty() && t.front() == '[') t.remove_prefix(1);
  if (!t.empty() && t.back() == ']') t.remove_suffix(1);
  value = 0;
  while (true) {
    size_t comma = t.find(',');
    std::string_view member = TrimBytes(t.substr(0, comma));
    if (!member.empty()) {
      int i = EnumIndex(*type.Element, member);
      if (i < 0 || i >= 32) return false;
      value |= 1u << i;
    }
    if (comma == std::string_view::npos) return true;
    t.remove_prefix(comma + 1);
  }
}

// The published property of that name, ignoring case. Names are ASCII identifiers in practice, so they are
// compared in place; anything else goes through the class's own lookup. Documents list properties in class
// order, so the one after the last found (next) is tried first, against the names as UTF-8 (utf8Names).
const PropInfo* FindProperty(const rtl::ClassInfo& cls, const std::vector<std::string>& utf8Names,
                             std::string_view name, size_t& next) {
  const auto& props = cls.Properties();
  if (next < props.size() && props[next] && SameBytes(utf8Names[next], name)) return props[next++];
  for (size_t k = 0; k < props.size(); ++k)
    if (props[k] && SameAsciiText(props[k]->Name, name)) {
      next = k + 1;
      return props[k];
    }
  return cls.FindProperty(U16(name));
}

// Plain decimal fractions ("-", digits and at most one ".", nothing else), the common case of floats in
// documents. StrToFloatDef hands the very same characters to the same conversion, so the value is the same.
bool ParsePlainFloat(std::string_view s, double& v) {
  if (s.empty() || s.size() > 40) return false;
  int digits = 0, points = 0;
  for (size_t k = s[0] == '-' ? 1 : 0; k < s.size(); ++k) {
    if (s[k] >= '0' && s[k] <= '9')
      ++digits;
    else if (s[k] == '.' && ++points == 1)
      continue;
    else
      return false;
  }
  if (digits == 0) return false;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// The largest doubles are written as 15 digits that round up past them ("1.79769313486232E308"); that text
// reads back as the largest double of its sign instead of overflowing.
bool ParseRoundedUpMax(std::string_view s, double& v) {
  s = TrimBytes(s);
  long double x = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), x, std::chars_format::general);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(x)) return false;
  constexpr long double kLargestWritten = 1.79769313486232E308L;
  long double m = std::fabs(x);
  if (m <= std::numeric_limits<double>::max() || m > kLargestWritten) return false;
  v = x < 0 ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
  return true;
}

// Plain decimal text ("-" and up to 18 digits, nothing else), the common case of numbers in documents.
bool ParseDecimal(std::string_view s, int64_t& v) {
  bool negative = !s.empty() && s[0] == '-';
  if (negative) s.remove_prefix(1);
  if (s.empty() || s.size() > 18) return false;
  int64_t r = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    r = r * 10 + (c - '0');
  }
  v = negative ? -r : r;
  return true;
}

// ---- Binary defined properties ---------------------------------------------------------------------------

// Carries an object's binary definitions into its element: one `p` of hex lines each.
class TXMLWriter : public rtl::TFiler {
 public:
  explicit TXMLWriter(xml::TXMLNode element) : element_(element) {}

  void DefineBinaryProperty(rtl::StringView name, StreamProc read, StreamProc write, bool hasData) override {
    if (!hasData || !write) return;
    scratch_.Clear();
    write(scratch_);
    xml::TXMLNode p = element_.AppendElement("p");
    p.SetAttribute("name", XMLText(name));
    p.SetText(BytesToHexLines(scratch_.Memory(), static_cast<size_t>(scratch_.Size())));
  }

 private:
  xml::TXMLNode element_;
  rtl::TMemoryStream scratch_;
};

// Hands each binary definition the bytes of the first child element that bears its name.
class TXMLReader : public rtl::TFiler {
  // Names of ASCII on both sides are compared in place; anything else as text, ignoring case.
  static bool SameName(std::string_view utf8, rtl::StringView name) {
    if (SameAsciiText(name, utf8)) return true;
    const bool ascii =
        std::ranges::all_of(utf8, [](char c) { return static_cast<unsigned char>(c) < 0x80; }) &&
        std::ranges::all_of(name, [](char16_t c) { return c < 0x80; });
    return !ascii && rtl::SameText(U16(utf8), name);
  }

 public:
  explicit TXMLReader(xml::TXMLNode element) : element_(element) {}

  void DefineBinaryProperty(rtl::StringView name, StreamProc read, StreamProc write, bool hasData) override {
    if (!read) return;
    for (xml::TXMLChildElements c(element_,
                                  xml::TXMLChildElements::kNameAttr | xml::TXMLChildElements::kText);
         c.Next();) {
      if (!Tag(c.Tag()) || !SameName(c.NameAttr(), name)) continue;
      std::string scratch;
      std::string_view text = c.Text(scratch);
      if (text.empty()) return;
      rtl::TMemoryStream data;
      data.Bytes() = HexLinesToBytes(text);
      data.SetPosition(0);
      read(data);
      return;
    }
  }

 private:
  xml::TXMLNode element_;
};

// ---- Writing ---------------------------------------------------------------------------------------------

class ObjectWriter {
 public:
  explicit ObjectWriter(bool full) : full_(full) {}

  bool Write(TObject* obj, xml::TXMLNode element, int depth) {
    if (!obj || !element) return true;
    if (depth > kMaxDepth) {
      // Deeper objects (a cycle, in practice) would be lost from the document.
      Fail(std::make_exception_ptr(
          rtl::EWriteError(u"Objects are nested more than " + rtl::IntToStr(kMaxDepth) + u" deep")));
      return false;
    }
    bool ok = true;
    for (const PropInfo* p : obj->ClassType().Properties()) {
      if (!p) break;
      try {
        ok &= WriteProperty(obj, *p, element, depth);
      } catch (const EUnwritableText&) {
        Fail(std::current_exception());
        ok = false;
      } catch (const std::exception&) {
        // A property that cannot be written is left out; the rest of the object still is.
      }
    }
    try {
      if (auto* coll = dynamic_cast<rtl::TCollection*>(obj)) {
        for (rtl::TCollectionItem* item : coll->Items()) {
          xml::TXMLNode i = element.AppendElement("i");
          i.SetAttribute("name", XMLText(item->GetDisplayName()));
          ok &= Write(item, i, depth + 1);
        }
      } else if (auto* list = dynamic_cast<rtl::TObjectList*>(obj)) {
        for (TObject* e : list->Items()) {
          if (!e) continue;
          xml::TXMLNode i = element.AppendElement("i");
          i.SetAttribute("type", XMLText(e->ClassName()));
          ok &= Write(e, i, depth + 1);
        }
      } else if (full_) {
        if (auto* pers = dynamic_cast<rtl::TPersistent*>(obj)) {
          TXMLWriter writer(element);
          pers->DefineProperties(writer);
        }
      }
    } catch (const std::exception&) {
      Fail(std::current_exception());
      return false;
    }
    return ok;
  }

  // What made the walk return false: the first failure, wherever in the tree it happened.
  std::exception_ptr Failure() const { return failure_; }

 private:
  void Fail(std::exception_ptr e) {
    if (!failure_) failure_ = std::move(e);
  }

  bool WriteProperty(TObject* obj, const PropInfo& p, xml::TXMLNode element, int depth) {
    if (!p.IsStored(obj)) return true;
    switch (p.Kind) {
      case TypeKind::Class: {
        TObject* sub = rtl::GetObjectProp(obj, p);
        if (auto* strings = dynamic_cast<rtl::TStrings*>(sub)) {
          AddProperty(element, p, XMLText(strings->Text()));
          return true;
        }
        if (dynamic_cast<rtl::TStream*>(sub)) return true;
        return Write(sub, AddObject(element, p), depth + 1);
      }
      case TypeKind::Interface: {
        TObject* sub = rtl::GetObjectProp(obj, p);
        return sub ? Write(sub, AddObject(element, p), depth + 1) : true;
      }
      case TypeKind::Char:
      case TypeKind::ClassRef:
      case TypeKind::Method: return true;
      default: break;
    }
    if (rtl::IsDefaultValue(obj, p)) return true;
    AddProperty(element, p, ValueText(obj, p));
    return true;
  }

  static std::string ValueText(TObject* obj, const PropInfo& p) {
    switch (p.Kind) {
      case TypeKind::Integer:
      case TypeKind::Int64: return std::to_string(rtl::GetOrdProp(obj, p));
      case TypeKind::Enumeration: return XMLText(rtl::GetEnumProp(obj, p));
      case TypeKind::Set:
        return p.SetType
                   ? XMLText(rtl::SetToString(*p.SetType, static_cast<uint32_t>(rtl::GetOrdProp(obj, p))))
                   : std::string("[]");
      case TypeKind::Float: return XMLText(rtl::FloatToStr(rtl::GetFloatProp(obj, p)));
      case TypeKind::String: return XMLText(rtl::GetStrProp(obj, p));
      default: return {};
    }
  }

  static void AddProperty(xml::TXMLNode element, const PropInfo& p, std::string_view text) {
    xml::TXMLNode e = element.AppendElement("p");
    e.SetAttribute("name", XMLText(p.Name));
    e.SetText(text);
  }

  static xml::TXMLNode AddObject(xml::TXMLNode element, const PropInfo& p) {
    xml::TXMLNode e = element.AppendElement("o");
    e.SetAttribute("name", XMLText(p.Name));
    return e;
  }

  bool full_;
  std::exception_ptr failure_;
};

// ---- Reading ---------------------------------------------------------------------------------------------

class ObjectReader {
  static constexpr unsigned kNameAndText = xml::TXMLChildElements::kNameAttr | xml::TXMLChildElements::kText;

 public:
  explicit ObjectReader(bool full) : full_(full) {}

  bool Read(TObject* obj, xml::TXMLNode element, int depth) {
    if (!obj || !element) return false;
    if (depth > kMaxDepth) {
      // What lies deeper would be missing from the object.
      if (!failure_)
        failure_ = std::make_exception_ptr(
            rtl::EReadError(u"Objects are nested more than " + rtl::IntToStr(kMaxDepth) + u" deep"));
      return false;
    }
    ClassEntry& entry = Entry(obj->ClassType());
    const rtl::ClassInfo& cls = *entry.cls;
    // A class without published properties takes nothing by name: its children need no look.
    if (!entry.names.empty()) {
      size_t next = 0;
      for (xml::TXMLChildElements child(element, kNameAndText); child.Next();) {
        char tag = Tag(child.Tag());
        if (!tag) continue;
        const PropInfo* p = FindProperty(cls, entry.names, child.NameAttr(), next);
        if (!p) continue;
        try {
          if (tag != 'o') {
            ReadValue(obj, *p, child.Text(scratch_));
          } else if (p->Kind == TypeKind::Class || p->Kind == TypeKind::Interface) {
            // Read into the object the property already holds; nothing is created here.
            if (TObject* sub = rtl::GetObjectProp(obj, *p)) Read(sub, child.Node(), depth + 1);
          }
        } catch (const std::exception&) {
          // Only this child is lost.
        }
      }
    }
    try {
      if (auto* coll = entry.collection ? dynamic_cast<rtl::TCollection*>(obj) : nullptr) {
        coll->Clear();
        for (xml::TXMLChildElements i(element, xml::TXMLChildElements::kNameAttr); i.Next();) {
          if (Tag(i.Tag()) != 'i') continue;
          rtl::TCollectionItem* item = coll->Add();
          U16Into(i.NameAttr(), text16_);
          item->SetDisplayName(text16_);
          if (!Read(item, i.Node(), depth + 1) && failure_) break;
        }
      } else if (auto* list = entry.list ? dynamic_cast<rtl::TObjectList*>(obj) : nullptr) {
        ReadListElements(list, element, depth);
      } else if (full_ && entry.persistent) {
        if (auto* pers = AsPersistent(obj, entry)) {
          TXMLReader reader(element);
          pers->DefineProperties(reader);
        }
      }
    } catch (const std::exception&) {
      // Not a matter of leniency: content was there and could not be taken (a payload that does not unpack,
      // say). The first such failure, however deep, fails the whole load.
      if (!failure_) failure_ = std::current_exception();
      return false;
    }
    return true;
  }

  // The failure that ended a step after the properties somewhere in the tree; null when none did.
  std::exception_ptr Failure() const { return failure_; }

 private:
  // What the reader needs of a class, worked out once per class and load.
  struct ClassEntry {
    const rtl::ClassInfo* cls = nullptr;
    std::vector<std::string> names;  // property names as UTF-8, in published order
    bool collection = false, list = false, persistent = false;
    // The last object's dynamic type and place of its TObject part, and whether it was a TPersistent.
    const std::type_info* castType = nullptr;
    ptrdiff_t castAt = 0;
    bool castOk = false;
  };

  // The object as a TPersistent. A dynamic_cast searches the class graph, comparing type names, for each of
  // thousands of elements; its answer depends only on the dynamic type and on where obj sits in the object,
  // so it is asked once for a run of elements of one type and then made statically.
  static rtl::TPersistent* AsPersistent(TObject* obj, ClassEntry& e) {
    const std::type_info* type = &typeid(*obj);
    ptrdiff_t at =
        reinterpret_cast<const char*>(obj) - static_cast<const char*>(dynamic_cast<const void*>(obj));
    if (type == e.castType && at == e.castAt) return e.castOk ? static_cast<rtl::TPersistent*>(obj) : nullptr;
    auto* p = dynamic_cast<rtl::TPersistent*>(obj);
    e.castType = type;
    e.castAt = at;
    e.castOk = p && p == static_cast<rtl::TPersistent*>(obj);
    return p;
  }

  // Elements are appended to what the list holds. A class is created only when it is registered and descends
  // from the class the list expects.
  void ReadListElements(rtl::TObjectList* list, xml::TXMLNode element, int depth) {
    TClass expected = &TObject::StaticClass();
    if (auto* provider = dynamic_cast<const ListItemClassProvider*>(list))
      if (TClass c = provider->ListItemClass()) expected = c;
    for (xml::TXMLChildElements i(element, xml::TXMLChildElements::kTypeAttr); i.Next();) {
      if (Tag(i.Tag()) != 'i') continue;
      TClass cls = ClassOf(i.TypeAttr());
      if (!cls || !cls->InheritsFrom(expected)) continue;
      TObject* e = nullptr;
      try {
        e = CreateObjectOfClass(cls);
      } catch (const std::exception&) {
        continue;
      }
      if (!e) continue;
      auto free = rtl::OnScopeExit([e] { rtl::FreeDeleter{}(e); });
      list->Add(e);
      free.Dismiss();
      if (!Read(e, i.Node(), depth + 1) && failure_) break;
    }
  }

  ClassEntry& Entry(const rtl::ClassInfo& cls) {
    if (&cls == last_->cls) return *last_;
    auto [it, added] = classInfo_.try_emplace(&cls);
    ClassEntry& e = it->second;
    if (added) {
      e.cls = &cls;
      for (const PropInfo* p : cls.Properties()) e.names.push_back(p ? U8(p->Name) : std::string());
      e.collection = cls.InheritsFrom(&rtl::TCollection::StaticClass());
      e.list = cls.InheritsFrom(&rtl::TObjectList::StaticClass());
      e.persistent = cls.InheritsFrom(&rtl::TPersistent::StaticClass());
    }
    last_ = &e;
    return e;
  }

  // Registered classes by name; lists hold many elements of few classes.
  TClass ClassOf(std::string_view name) {
    for (const auto& [n, c] : classes_)
      if (n == name) return c;
    TClass c = rtl::GetClass(U16(name));
    if (classes_.size() < 64) classes_.emplace_back(std::string(name), c);
    return c;
  }

  // The setters are called as SetOrdProp and its kin would call them, without a call on the way there.
  static void SetOrd(TObject* obj, const PropInfo& p, int64_t v) {
    if (p.SetOrd) p.SetOrd(obj, v);
  }

  void ReadValue(TObject* obj, const PropInfo& p, std::string_view text) {
    switch (p.Kind) {
      case TypeKind::Integer: {
        // Either spelling of the 32 bits: signed, or unsigned as writers of unsigned properties put values
        // from 2^31 on (a registry root of 2147483649, a message number).
        int64_t v = 0;
        if (ParseDecimal(text, v) && v >= INT32_MIN && v <= UINT32_MAX)
          SetOrd(obj, p, static_cast<int32_t>(static_cast<uint32_t>(v)));
        else
          SetOrd(obj, p, rtl::StrToIntDef(U16(text), 0));
        break;
      }
      case TypeKind::Int64: {
        int64_t v = 0;
        if (ParseDecimal(text, v))
          SetOrd(obj, p, v);
        else
          SetOrd(obj, p, rtl::StrToInt64Def(U16(text), 0));
        break;
      }
      case TypeKind::Enumeration:
        if (p.EnumType)
          if (int i = EnumIndex(*p.EnumType, text); i >= 0) SetOrd(obj, p, i);  // unknown: unchanged
        break;
      case TypeKind::Set: {
        uint32_t v = 0;
        if (p.SetType && ParseSet(*p.SetType, text, v)) SetOrd(obj, p, v);  // unknown member: unchanged
        break;
      }
      case TypeKind::Float: {
        double v = 0;
        if (!ParsePlainFloat(text, v) && !rtl::TryStrToFloat(U16(text), v) && !ParseRoundedUpMax(text, v))
          v = 0;
        if (p.SetFloat) p.SetFloat(obj, v);
        break;
      }
      case TypeKind::String:
        U16Into(text, text16_);
        if (p.SetStr) p.SetStr(obj, text16_);
        break;
      case TypeKind::Class:
        if (auto* strings = dynamic_cast<rtl::TStrings*>(rtl::GetObjectProp(obj, p)))
          strings->SetText(U16(text));
        break;
      default: break;
    }
  }

  bool full_;
  std::exception_ptr failure_;
  std::string scratch_;
  String text16_;
  std::vector<std::pair<std::string, TClass>> classes_;
  std::unordered_map<const rtl::ClassInfo*, ClassEntry> classInfo_;
  ClassEntry none_;
  ClassEntry* last_ = &none_;
};

// ---- Document bytes --------------------------------------------------------------------------------------

void AppendEscaped(std::string& out, std::string_view s, bool attribute) {
  size_t plain = 0;
  for (size_t k = 0; k < s.size(); ++k) {
    const char* rep = nullptr;
    switch (s[k]) {
      case '&': rep = "&amp;"; break;
      case '<': rep = "&lt;"; break;
      case '>': rep = "&gt;"; break;
      case '"': rep = attribute ? "&quot;" : nullptr; break;
      // A parser turns a raw carriage return into a line feed (or drops it before one), in text as in
      // attribute values; line feeds and tabs in attribute values would come back as blanks.
      case '\r': rep = "&#13;"; break;
      case '\n': rep = attribute ? "&#10;" : nullptr; break;
      case '\t': rep = attribute ? "&#9;" : nullptr; break;
      default: break;
    }
    if (!rep) continue;
    out.append(s.substr(plain, k - plain));
    out += rep;
    plain = k + 1;
  }
  out.append(s.substr(plain));
}

bool HasElementChild(const xml::TXMLNode& n) { return static_cast<bool>(n.FirstChildElement()); }

void AppendIndent(std::string& out, int level) {
  out += "\r\n";
  out.append(static_cast<size_t>(level) * 2, ' ');
}

// Opens an element; returns true when its children follow (false: it was closed at once).
bool OpenElement(std::string& out, const xml::TXMLNode& n) {
  out += '<';
  out.append(n.NodeName());
  for (xml::TXMLAttribute a = n.FirstAttribute(); a; a = a.Next()) {
    out += ' ';
    out.append(a.Name());
    out += "=\"";
    AppendEscaped(out, a.Value(), true);
    out += '"';
  }
  std::string_view lead = n.NodeValue();
  if (lead.empty() && !n.FirstChild()) {
    out += "/>";
    return false;
  }
  out += '>';
  AppendEscaped(out, lead, false);
  return true;
}

void CloseElement(std::string& out, const xml::TXMLNode& n) {
  out += "</";
  out.append(n.NodeName());
  out += '>';
}

}  // namespace

// ---- Data binding ----------------------------------------------------------------------------------------

namespace {
xml::TXMLNode NthChild(xml::TXMLNode parent, std::string_view tag, int index) {
  if (index < 0) return {};
  for (xml::TXMLNode c = parent.FirstChildElement(); c; c = c.NextSiblingElement())
    if (c.NodeName() == tag && index-- == 0) return c;
  return {};
}
int CountChildren(xml::TXMLNode parent, std::string_view tag) {
  int n = 0;
  for (xml::TXMLNode c = parent.FirstChildElement(); c; c = c.NextSiblingElement())
    if (c.NodeName() == tag) ++n;
  return n;
}
xml::TXMLNode InsertChild(xml::TXMLNode parent, const char* tag, int index) {
  xml::TXMLNode before = NthChild(parent, tag, index);
  return before ? parent.InsertElementBefore(tag, before) : parent.AppendElement(tag);
}
String AttrText(xml::TXMLNode n, const char* name) { return n ? U16(AttrOrEmpty(n, name)) : String(); }
String NodeText(xml::TXMLNode n) {
  if (!n) return {};
  std::string scratch;
  return U16(n.Text(scratch));
}
}  // namespace

TXMLPropertyType TXMLPropertyTypeList::Add() const { return TXMLPropertyType(parent_.AppendElement("p")); }
TXMLPropertyType TXMLPropertyTypeList::Insert(int index) const {
  return TXMLPropertyType(InsertChild(parent_, "p", index));
}
TXMLPropertyType TXMLPropertyTypeList::Items(int index) const {
  return TXMLPropertyType(NthChild(parent_, "p", index));
}
int TXMLPropertyTypeList::Count() const { return CountChildren(parent_, "p"); }

TXMLObjectType TXMLObjectTypeList::Add() const { return TXMLObjectType(parent_.AppendElement(tag_)); }
TXMLObjectType TXMLObjectTypeList::Insert(int index) const {
  return TXMLObjectType(InsertChild(parent_, tag_, index));
}
TXMLObjectType TXMLObjectTypeList::Items(int index) const {
  return TXMLObjectType(NthChild(parent_, tag_, index));
}
int TXMLObjectTypeList::Count() const { return CountChildren(parent_, tag_); }

String TXMLPropertyType::Name() const { return AttrText(node_, "name"); }
void TXMLPropertyType::SetName(const String& value) const { node_.SetAttribute("name", XMLText(value)); }
String TXMLPropertyType::Type() const { return AttrText(node_, "type"); }
void TXMLPropertyType::SetType(const String& value) const { node_.SetAttribute("type", XMLText(value)); }
String TXMLPropertyType::Text() const { return NodeText(node_); }
void TXMLPropertyType::SetText(const String& value) const { node_.SetText(XMLText(value)); }

String TXMLObjectType::Name() const { return AttrText(node_, "name"); }
void TXMLObjectType::SetName(const String& value) const { node_.SetAttribute("name", XMLText(value)); }
String TXMLObjectType::Type() const { return AttrText(node_, "type"); }
void TXMLObjectType::SetType(const String& value) const { node_.SetAttribute("type", XMLText(value)); }

TXMLObjectType TXMLObjectsType::O() const { return TXMLObjectType(NthChild(node_, "o", 0)); }
TXMLObjectType TXMLObjectsType::AddO() const { return TXMLObjectType(node_.AppendElement("o")); }

TXMLObjectsType NewObjects(xml::TXMLDocument& doc) {
  return TXMLObjectsType(doc.CreateDocumentElement("objects"));
}

TXMLObjectsType GetObjects(const xml::TXMLDocument& doc) {
  xml::TXMLNode root = doc.DocumentElement();
  return root && root.NodeName() == "objects" ? TXMLObjectsType(root) : TXMLObjectsType();
}

rtl::RawByteString XMLDocumentBytes(const xml::TXMLDocument& doc, bool indented) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
  xml::TXMLNode root = doc.DocumentElement();
  if (root) {
    // Walked without recursion. Each open element remembers whether its children stand on lines of their own.
    struct Open {
      xml::TXMLNode node;
      bool block;
    };
    std::vector<Open> open;
    xml::TXMLNode n = root;
    while (n) {
      bool parentBlock = !open.empty() && open.back().block;
      if (indented && parentBlock) AppendIndent(out, static_cast<int>(open.size()));
      bool descend = false;
      switch (n.NodeType()) {
        case xml::TNodeType::ntElement:
          if (OpenElement(out, n)) {
            if (n.FirstChild()) {
              open.push_back({n, indented && HasElementChild(n)});
              descend = true;
            } else {
              CloseElement(out, n);  // leading text only
            }
          }
          break;
        case xml::TNodeType::ntText:
        case xml::TNodeType::ntCData: AppendEscaped(out, n.NodeValue(), false); break;
        default: break;
      }
      if (descend) {
        n = n.FirstChild();
        continue;
      }
      // Climb to the next node, closing every element that has no further child.
      xml::TXMLNode next = n == root ? xml::TXMLNode() : n.NextSibling();
      while (!next && !open.empty()) {
        Open done = open.back();
        open.pop_back();
        if (done.block) AppendIndent(out, static_cast<int>(open.size()));
        CloseElement(out, done.node);
        if (done.node != root) next = done.node.NextSibling();
      }
      n = next;
    }
  }
  out += "\r\n";
  return out;
}

// ---- Full generation -------------------------------------------------------------------------------------

namespace {

void SaveToStream(TObject* obj, rtl::TStream& stream, bool indented, bool full) {
  xml::TXMLDocument doc;
  TXMLObjectType o = NewObjects(doc).AddO();
  if (auto* component = dynamic_cast<rtl::TComponent*>(obj)) o.SetName(component->Name());
  // Nothing is written when anything of the tree would be missing from the document.
  ObjectWriter writer(full);
  if (!writer.Write(obj, o.Node(), 0))
    std::rethrow_exception(writer.Failure()
                               ? writer.Failure()
                               : std::make_exception_ptr(rtl::EWriteError(u"Object not written")));
  rtl::RawByteString bytes = XMLDocumentBytes(doc, indented);
  stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

void ReadDocument(TObject* obj, const xml::TXMLDocument& doc, bool full) {
  TXMLObjectsType objects = GetObjects(doc);
  if (!objects) return;
  if (TXMLObjectType o = objects.O()) {
    ObjectReader reader(full);
    reader.Read(obj, o.Node(), 0);
    if (reader.Failure()) std::rethrow_exception(reader.Failure());
  }
}

void LoadFromBytes(TObject* obj, std::string_view bytes, bool full) {
  if (bytes.empty()) return;
  xml::TXMLDocument doc;
  doc.LoadFromBytes(bytes);
  ReadDocument(obj, doc, full);
}

void LoadFromStream(TObject* obj, rtl::TStream& stream, bool full) {
  int64_t size = stream.Size();
  if (size <= 0) return;
  if (auto* memory = dynamic_cast<rtl::TMemoryStream*>(&stream)) {
    // Parsed where it lies: the parser takes its own copy anyway.
    memory->SetPosition(0);
    LoadFromBytes(
        obj, std::string_view(reinterpret_cast<const char*>(memory->Memory()), memory->Bytes().size()), full);
    return;
  }
  std::string bytes(static_cast<size_t>(size), '\0');
  stream.SetPosition(0);
  stream.ReadBuffer(bytes.data(), size);
  LoadFromBytes(obj, bytes, full);
}

}  // namespace

void SaveObjectToXMLStream(TObject* obj, rtl::TStream& stream, bool indented) {
  SaveToStream(obj, stream, indented, true);
}

void LoadObjectFromXMLStream(TObject* obj, rtl::TStream& stream) { LoadFromStream(obj, stream, true); }

void LoadObjectFromXMLBuffer(TObject* obj, std::vector<uint8_t>&& bytes) {
  if (bytes.empty()) return;
  xml::TXMLDocument doc;
  doc.LoadFromBuffer(std::move(bytes));
  ReadDocument(obj, doc, true);
}

bool WriteObjectToXML(TObject* obj, TXMLObjectType element) {
  return ObjectWriter(true).Write(obj, element.Node(), 0);
}

bool ReadObjectFromXML(TObject* obj, TXMLObjectType element) {
  ObjectReader reader(true);
  return reader.Read(obj, element.Node(), 0) && !reader.Failure();
}

RTL_DEFINE_CLASS(TXCustomObjectFiler) {}
RTL_DEFINE_CLASS(xCompactXMLObjectFiler) {}
RTL_DEFINE_CLASS(xXMLObjectFiler) {}

bool xCompactXMLObjectFiler::LoadFromStream(TObject* obj, rtl::TStream& stream) {
  LoadObjectFromXMLStream(obj, stream);
  return true;
}

bool xCompactXMLObjectFiler::SaveToStream(TObject* obj, rtl::TStream& stream) {
  SaveObjectToXMLStream(obj, stream, false);
  return true;
}

bool xXMLObjectFiler::SaveToStream(TObject* obj, rtl::TStream& stream) {
  SaveObjectToXMLStream(obj, stream, true);
  return true;
}

// ---- Plain generation ------------------------------------------------------------------------------------

void SavePublishedToXMLStream(TObject* obj, rtl::TStream& stream, bool indented) {
  SaveToStream(obj, stream, indented, false);
}

void SavePublishedToXMLText(TObject* obj, bool indented, rtl::RawByteString& text) {
  rtl::TMemoryStream stream;
  SaveToStream(obj, stream, indented, false);
  text.assign(reinterpret_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
}

void LoadPublishedFromXMLStream(TObject* obj, rtl::TStream& stream) { LoadFromStream(obj, stream, false); }

void LoadPublishedFromXMLText(TObject* obj, const rtl::RawByteString& text) {
  LoadFromBytes(obj, text, false);
}

bool WritePublishedToXML(TObject* obj, TXMLObjectType element) {
  return ObjectWriter(false).Write(obj, element.Node(), 0);
}

bool ReadPublishedFromXML(TObject* obj, TXMLObjectType element) {
  ObjectReader reader(false);
  return reader.Read(obj, element.Node(), 0) && !reader.Failure();
}

}  // namespace vl
