/*
 * Holds each registry root twice: as a text file on disk and as a tree of keys in memory. LoadRoot
 * hands out the cached tree while the file's identity is unchanged, and otherwise parses the file
 * anew. UpdateRoot takes the root's lock file, reads the store again, lets the caller change that
 * fresh tree, writes it out whole, renames it over the old file and caches the result. A root and
 * the keys below it draw value data from one shared memory resource, which lives until the last of
 * them is gone. Parsing only appends values; lookups by name work after IndexAll has run.
 */
#include "platform/os/registry_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/os/filesystem.h"
#include "platform/os/registry.h"

namespace os::reg {

namespace {

// Has to agree with kHeaderWord and the version test in ParseStore. A file written with another
// number would come back as NotOurs, and UpdateRoot then refuses to write over it.
constexpr std::string_view kHeader = "velmora-registry 1";
constexpr std::string_view kHeaderWord = "velmora-registry";
constexpr std::string_view kTemporaryMark = ".tmp-";

// Maps one unit to one unit, towards capitals, with a short way for ASCII: u'a' (97) becomes 97 -
// 32 = 65, u'A'.
inline char16_t Fold(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
  return rtl::UpCaseChar(c);
}

}  // namespace

// Names that NameEqual calls equal must hash alike, so both go through Fold; changing one without
// the other makes Lookup miss values. The hash is not written to the file.
size_t NameHash::operator()(StringView s) const noexcept {
  uint64_t h = 1469598103934665603ull;
  for (char16_t c : s) h = (h ^ Fold(c)) * 1099511628211ull;
  return static_cast<size_t>(h);
}

// Comparing sizes first is right only because Fold keeps the number of units.
bool NameEqual::operator()(StringView a, StringView b) const noexcept {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

bool NameLess::operator()(StringView a, StringView b) const noexcept { return rtl::CompareText(a, b) < 0; }

// These are the types SerializeKey has a word for. A value of another type would be written as a
// bare name, which ReadValueLine refuses.
bool IsStoredType(uint32_t type) {
  return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_BINARY || type == REG_DWORD ||
         type == REG_MULTI_SZ;
}

// ---- Keys -------------------------------------------------------------------------------------------------

Key::Key(size_t sizeHint)
    : Key(String(), std::make_shared<std::pmr::monotonic_buffer_resource>(std::max<size_t>(1024, sizeHint))) {
}

// The containers take their resource from memory_, so memory_ must be initialized before them. The
// order of the members in the class decides that, not the order of this list.
Key::Key(String name, std::shared_ptr<std::pmr::memory_resource> memory)
    : memory_(std::move(memory)),
      name_(std::move(name)),
      storage_(memory_.get()),
      order_(memory_.get()),
      slots_(memory_.get()) {}

// Compares the data only, not name or hash. It looks at the fields of all types, so a field that
// the value's type does not use must keep its default, or equal values would seem different.
bool SameData(const Value& a, const Value& b) {
  return a.type == b.type && a.dword == b.dword && a.text == b.text && a.bytes == b.bytes &&
         std::equal(a.list.begin(), a.list.end(), b.list.begin(), b.list.end());
}

// Open addressing with linear probing. The slot count is a power of two, so the mask replaces a
// division: with 16 slots, hash 0x2F starts at slot 15 and goes on at slot 0. The loop has no
// other end than a match or an empty slot, so the table must not fill up.
Value* Key::Lookup(StringView name, size_t hash) const {
  if (slots_.empty()) return nullptr;
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    Value* v = slots_[i];
    if (!v) return nullptr;
    // The stored hash is compared first, which spares most name comparisons on a collision.
    if (v->hash == hash && NameEqual()(v->name, name)) return v;
  }
}

// Does not look for a value of the same name; the caller has done so. Needs a table with at least
// one free slot.
void Key::Place(Value* v) {
  const size_t mask = slots_.size() - 1;
  size_t i = v->hash & mask;
  while (slots_[i]) i = (i + 1) & mask;
  slots_[i] = v;
}

// Builds the table anew from order_, so count must be no less than order_.size(). 8 values get 16
// slots, 9 values get 32.
void Key::Rehash(size_t count) {
  // At most half full, so that a search soon meets an empty slot.
  size_t size = 16;
  while (size < count * 2) size *= 2;
  slots_.assign(size, nullptr);
  for (Value* each : order_) Place(each);
}

// The views in the source are borrowed, often from buffers that the next line overwrites, so all
// data is copied into this key's memory. Name and hash are left alone, which SetValue relies on.
// Data replaced here is not given back: the monotonic resource frees nothing until the tree goes.
void Key::CopyData(Value& to, const Value& from) {
  auto copyText = [this](StringView s) -> StringView {
    if (s.empty()) return {};
    auto* p = static_cast<char16_t*>(memory_->allocate(s.size() * sizeof(char16_t), alignof(char16_t)));
    std::copy(s.begin(), s.end(), p);
    return StringView(p, s.size());
  };
  to.type = from.type;
  to.dword = from.dword;
  to.text = copyText(from.text);
  to.list = {};
  if (!from.list.empty()) {
    auto* items = static_cast<StringView*>(
        memory_->allocate(from.list.size() * sizeof(StringView), alignof(StringView)));
    // Placement new, because allocate gives raw memory without constructed views.
    for (size_t i = 0; i < from.list.size(); ++i) new (items + i) StringView(copyText(from.list[i]));
    to.list = std::span<const StringView>(items, from.list.size());
  }
  to.bytes = {};
  if (!from.bytes.empty()) {
    auto* p = static_cast<char*>(memory_->allocate(from.bytes.size(), 1));
    std::copy(from.bytes.begin(), from.bytes.end(), p);
    to.bytes = std::string_view(p, from.bytes.size());
  }
}

// Neither looks for duplicates nor enters the value in slots_, which keeps parsing cheap. Until
// IndexRead or SetValue completes the work, Lookup does not find it. order_ keeps the element's
// address, so storage_ must be a container that does not move its elements when it grows.
void Key::AppendRead(const Value& value) {
  Value& v = storage_.emplace_back();
  // An empty name is allowed and still gets one unit, so that the request is not for zero bytes.
  auto* name = static_cast<char16_t*>(
      memory_->allocate(std::max<size_t>(1, value.name.size()) * sizeof(char16_t), alignof(char16_t)));
  std::copy(value.name.begin(), value.name.end(), name);
  v.name = StringView(name, value.name.size());
  v.hash = NameHash()(v.name);
  CopyData(v, value);
  order_.push_back(&v);
}

// Builds the table after reading and settles duplicates: the last data wins, in the place and
// spelling of the first. Lines "A" = 1, "b" = 2, "a" = 3 leave A = 3, then b = 2.
void Key::IndexRead() {
  if (order_.empty()) return;
  // Same resource on both sides, so the move takes over the array without copying. order_ is then
  // filled again with the values that stay.
  std::pmr::vector<Value*> all(std::move(order_), memory_.get());
  order_.clear();
  size_t size = 16;
  while (size < all.size() * 2) size *= 2;
  slots_.assign(size, nullptr);
  for (Value* v : all) {
    if (Value* first = Lookup(v->name, v->hash)) {
      // The assignment overwrites the name too, so the first spelling is saved and put back. The
      // hash needs no such care, being equal for equal names. The views may be shared, as both
      // values live in the same memory.
      StringView name = first->name;
      *first = *v;
      first->name = name;
      continue;
    }
    order_.push_back(v);
    Place(v);
  }
}

void Key::SetValue(const Value& value) {
  const size_t hash = NameHash()(value.name);
  if (Value* old = Lookup(value.name, hash)) {
    CopyData(*old, value);  // the name stays as first written
    return;
  }
  // The count below includes the new value. The eighth fits in 16 slots (8 * 2 is not above 16)
  // and is just placed; the ninth makes 18 and grows the table. The very first value also goes to
  // Rehash, as Place cannot work on an empty table. Rehash enters the new value itself, so only
  // one of the two may run.
  AppendRead(value);
  if (order_.size() * 2 > slots_.size())
    Rehash(order_.size());
  else
    Place(order_.back());
}

// Recurses once for each level of keys; ReadKeyLine limits that depth to kMaxKeyDepth.
void Key::IndexAll() {
  IndexRead();
  for (auto& [name, sub] : subkeys_) sub->IndexAll();
}

bool Key::DeleteValue(StringView name) {
  const Value* v = Lookup(name, NameHash()(name));
  if (!v) return false;
  // Only the pointer leaves order_. The value itself stays in storage_, out of reach, until the
  // key is destroyed.
  order_.erase(std::find(order_.begin(), order_.end(), v));
  // The slot cannot simply be emptied: a search stops at the first empty slot and would miss
  // values that had been pushed past this one. So the whole table is rebuilt.
  Rehash(order_.size());
  return true;
}

const Key* Key::FindSubkey(StringView name) const {
  auto it = subkeys_.find(name);
  return it == subkeys_.end() ? nullptr : it->second.get();
}

Key* Key::FindSubkey(StringView name) {
  auto it = subkeys_.find(name);
  return it == subkeys_.end() ? nullptr : it->second.get();
}

// A key already there comes back as it is, with the spelling it was made with. A new one shares
// this key's memory, and its address stays good after the move into the map, since only the
// pointer moves.
Key& Key::AddSubkey(StringView name) {
  auto it = subkeys_.find(name);
  if (it != subkeys_.end()) return *it->second;
  auto key = std::unique_ptr<Key>(new Key(String(name), memory_));
  Key& ref = *key;
  subkeys_.emplace(String(name), std::move(key));
  return ref;
}

// Destroys the key objects below it as well, but their value data stays in the shared memory until
// the whole tree goes.
bool Key::DeleteSubkey(StringView name) {
  auto it = subkeys_.find(name);
  if (it == subkeys_.end()) return false;
  subkeys_.erase(it);
  return true;
}

// An empty path gives this key itself.
const Key* Key::Find(const std::vector<String>& path) const {
  const Key* k = this;
  for (const String& segment : path)
    if (!(k = k->FindSubkey(segment))) return nullptr;
  return k;
}

Key* Key::Find(const std::vector<String>& path) {
  return const_cast<Key*>(static_cast<const Key*>(this)->Find(path));
}

// Drops one backslash at either end: "\A\B\" gives A and B, and "\" alone gives no segments, which
// means the root. A doubled backslash in the middle makes an empty segment and fails. On failure
// the segments read so far stay in the output, so the caller must heed the result.
bool SplitKeyPath(StringView path, std::vector<String>& segments) {
  segments.clear();
  if (!path.empty() && path.front() == u'\\') path.remove_prefix(1);
  if (!path.empty() && path.back() == u'\\') path.remove_suffix(1);
  if (path.empty()) return true;
  for (size_t start = 0;;) {
    size_t end = path.find(u'\\', start);
    StringView segment = path.substr(start, end == StringView::npos ? StringView::npos : end - start);
    if (segment.empty() || segment.size() > kMaxKeyNameLength || segments.size() >= kMaxKeyDepth)
      return false;
    segments.emplace_back(segment);
    if (end == StringView::npos) return true;
    start = end + 1;
  }
}

// ---- The file form ----------------------------------------------------------------------------------------

namespace {

// Small letters matter for binary values: LineReader::Hex takes its digits through Word, which
// stops at a capital.
constexpr char kHex[] = "0123456789abcdef";

// The bytes that stand for themselves between quotes: printable ASCII but the quote and the backslash.
constexpr std::array<bool, 256> kPlain = [] {
  std::array<bool, 256> t{};
  for (int c = 0x20; c < 0x7F; ++c) t[static_cast<size_t>(c)] = c != '"' && c != '\\';
  return t;
}();

// A surrogate that is not one half of a pair (high then low).
bool IsLoneSurrogate(StringView s, size_t i) {
  // In D83D DE00 neither unit is lone; in DE00 D83D both are, because the order is wrong.
  const char16_t c = s[i];
  if (c >= 0xD800 && c <= 0xDBFF) return !(i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF);
  if (c >= 0xDC00 && c <= 0xDFFF) return !(i > 0 && s[i - 1] >= 0xD800 && s[i - 1] <= 0xDBFF);
  return false;
}

// The inverse of LineReader::Quoted: whatever is escaped here must be understood there.
void AppendQuoted(std::string& out, StringView s) {
  out.push_back('"');
  for (size_t i = 0; i < s.size(); ++i) {
    // A run of plain characters in one go.
    size_t run = i;
    while (run < s.size() && s[run] < 0x80 && kPlain[s[run]]) ++run;
    if (run > i) {
      const size_t at = out.size();
      out.resize(at + (run - i));
      for (size_t k = i; k < run; ++k) out[at + (k - i)] = static_cast<char>(s[k]);
      i = run;
      if (i == s.size()) break;
    }
    char16_t c = s[i];
    switch (c) {
      // In these cases "continue" goes on with the for loop, past the code below the switch.
      case u'\\': out += "\\\\"; continue;
      case u'"': out += "\\\""; continue;
      case u'\n': out += "\\n"; continue;
      case u'\r': out += "\\r"; continue;
      case u'\t': out += "\\t"; continue;
      default: break;
    }
    if (c < 0x20 || c == 0x7F || IsLoneSurrogate(s, i)) {
      // Control characters and lone surrogates: a line has no room for the first, UTF-8 no form for the
      // second.
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(c >> shift) & 15]);
      continue;
    }
    // A run of other characters (pairs of surrogates whole) in UTF-8.
    size_t end = i;
    // The unit at i is at least 0x80 and not lone by now, so the run holds at least one character
    // and the loop moves on. A high surrogate here has its low half behind it, so the step of 2
    // stays within the text.
    while (end < s.size() && s[end] >= 0x80 && !IsLoneSurrogate(s, end))
      end += (s[end] >= 0xD800 && s[end] <= 0xDBFF) ? 2 : 1;
    out += rtl::StringToUtf8(s.substr(i, end - i));
    // One less, because the for loop adds one.
    i = end - 1;
  }
  out.push_back('"');
}

// Writes the key and then its subkeys, depth first. path is a stack shared by the whole recursion,
// and each call leaves it as it found it.
void SerializeKey(std::string& out, const Key& key, std::vector<const String*>& path) {
  const bool isRoot = path.empty();
  // A key that has only subkeys gets no line, as their paths imply it: A holding only B is written
  // as key "A" "B". A key with neither values nor subkeys needs its line, or it would vanish. The
  // root's line is the bare word "key", written only when the root has values.
  if (!key.Values().empty() || (!isRoot && key.Subkeys().empty())) {
    out += "key";
    for (const String* segment : path) {
      out.push_back(' ');
      AppendQuoted(out, *segment);
    }
    out.push_back('\n');
  }
  for (const auto& v : key.Values()) {
    // The indent is for the eye; ParseStore knows a value line by its opening quote.
    out += "  ";
    AppendQuoted(out, v->name);
    switch (v->type) {
      case REG_SZ:
        out += " sz ";
        AppendQuoted(out, v->text);
        break;
      case REG_EXPAND_SZ:
        out += " expand_sz ";
        AppendQuoted(out, v->text);
        break;
      case REG_DWORD: out += " dword " + std::to_string(v->dword); break;
      case REG_BINARY:
        out += " binary";
        // An empty value ends after the word "binary", which Hex reads back as zero bytes.
        if (!v->bytes.empty()) out.push_back(' ');
        for (unsigned char b : v->bytes) {
          out.push_back(kHex[b >> 4]);
          out.push_back(kHex[b & 15]);
        }
        break;
      case REG_MULTI_SZ:
        out += " multi_sz";
        // An empty list writes nothing here, while a list of one empty string writes "", so the
        // two stay distinct.
        for (StringView s : v->list) {
          out.push_back(' ');
          AppendQuoted(out, s);
        }
        break;
      default: break;
    }
    out.push_back('\n');
  }
  for (const auto& [name, sub] : key.Subkeys()) {
    path.push_back(&sub->Name());
    SerializeKey(out, *sub, path);
    path.pop_back();
  }
}

// One line, read from left to right; every step fails on anything it does not expect.
class LineReader {
 public:
  // Keeps pointers into the line, so the text must outlive the reader.
  explicit LineReader(std::string_view line) : p_(line.data()), end_(line.data() + line.size()) {}

  void SkipBlanks() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\t')) ++p_;
  }
  bool AtEnd() {
    SkipBlanks();
    return p_ == end_;
  }
  bool PeekQuote() {
    SkipBlanks();
    return p_ < end_ && *p_ == '"';
  }
  // A word of small letters, digits, "_" and "-".
  std::string_view Word() {
    // Gives an empty word, without moving past anything but blanks, when the next character does
    // not fit. Callers have to treat that as a failure or a missing part.
    SkipBlanks();
    const char* start = p_;
    while (p_ < end_ &&
           ((*p_ >= 'a' && *p_ <= 'z') || (*p_ >= '0' && *p_ <= '9') || *p_ == '_' || *p_ == '-'))
      ++p_;
    return std::string_view(start, static_cast<size_t>(p_ - start));
  }

  // Reads one quoted text and turns escapes and UTF-8 into UTF-16. After a failure the output
  // holds part of the text and the reader stands in mid-line, so the caller drops the whole line.
  template <class S>
  bool Quoted(S& out) {
    out.clear();
    SkipBlanks();
    if (p_ == end_ || *p_ != '"') return false;
    ++p_;
    while (p_ < end_) {
      // A run of plain characters in one go.
      const char* run = p_;
      while (run < end_ && kPlain[static_cast<unsigned char>(*run)]) ++run;
      if (run > p_) {
        const size_t at = out.size();
        out.resize(at + static_cast<size_t>(run - p_));
        // The loop also moves p_ up to the end of the run.
        for (char16_t* d = out.data() + at; p_ < run;) *d++ = static_cast<char16_t>(*p_++);
        if (p_ == end_) break;
      }
      unsigned char c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        ++p_;
        return true;
      }
      if (c == '\\') {
        if (++p_ == end_) return false;
        switch (*p_++) {
          case '\\': out.push_back(u'\\'); break;
          case '"': out.push_back(u'"'); break;
          case 'n': out.push_back(u'\n'); break;
          case 'r': out.push_back(u'\r'); break;
          case 't': out.push_back(u'\t'); break;
          case 'u': {
            if (end_ - p_ < 4) return false;
            uint32_t v = 0;
            // "00e9" runs through 0, 0, 14 and 14 * 16 + 9 = 233. A lone surrogate is accepted in
            // this form, since that is how AppendQuoted writes one.
            for (int i = 0; i < 4; ++i) {
              int d = HexDigit(*p_++);
              if (d < 0) return false;
              v = v * 16 + static_cast<uint32_t>(d);
            }
            out.push_back(static_cast<char16_t>(v));
            break;
          }
          default: return false;
        }
      } else if (c < 0x20 || c == 0x7F) {
        return false;
      } else if (c < 0x80) {
        out.push_back(static_cast<char16_t>(c));
        ++p_;
      } else if (!Utf8(out)) {
        return false;
      }
    }
    return false;  // no closing quote
  }

  bool Decimal(uint32_t& out) {
    std::string_view w = Word();
    // Ten digits are enough for the largest DWORD, and the limit keeps v far from overflowing 64
    // bits. 4294967295 passes; 4294967296 fails the test below.
    if (w.empty() || w.size() > 10) return false;
    uint64_t v = 0;
    for (char c : w) {
      if (c < '0' || c > '9') return false;
      v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    if (v > 0xFFFFFFFFull) return false;
    out = static_cast<uint32_t>(v);
    return true;
  }

  template <class S>
  bool Hex(S& out) {
    // No word at all means an empty value and succeeds; an odd number of digits fails. "0aff"
    // gives the bytes 0x0A and 0xFF.
    std::string_view w = Word();
    if (w.size() % 2) return false;
    out.clear();
    out.reserve(w.size() / 2);
    for (size_t i = 0; i < w.size(); i += 2) {
      int hi = HexDigit(w[i]), lo = HexDigit(w[i + 1]);
      if (hi < 0 || lo < 0) return false;
      out.push_back(static_cast<char>(hi * 16 + lo));
    }
    return true;
  }

 private:
  static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // One UTF-8 sequence of two to four bytes, strictly: no overlong form, no surrogate, nothing above
  // U+10FFFF.
  template <class S>
  bool Utf8(S& out) {
    // The lead byte sets how many bytes follow (n), its own share of the bits and the smallest
    // value allowed for that length. C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9.
    unsigned char c = static_cast<unsigned char>(*p_);
    int n;
    uint32_t cp, min;
    if ((c & 0xE0) == 0xC0) {
      n = 1, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3, cp = c & 0x07, min = 0x10000;
    } else {
      return false;
    }
    // The sequence takes n + 1 bytes, all of which must lie within the line.
    if (end_ - p_ <= n) return false;
    for (int i = 1; i <= n; ++i) {
      unsigned char cc = static_cast<unsigned char>(p_[i]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // The minimum catches overlong forms: C0 80 would decode to 0, below 0x80.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    p_ += n + 1;
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600, whose upper part 0x3D gives D83D and whose lower ten bits 0x200
      // give DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    return true;
  }

  const char* p_;
  const char* end_;
};

// A key line after its "key": the path from the root, each segment a valid key name. Nothing is made for a
// line that does not read.
Key* ReadKeyLine(LineReader& in, Key& root) {
  std::vector<String> path;
  String segment;
  while (!in.AtEnd()) {
    // A backslash is refused because SplitKeyPath cuts paths there, so no path could name such a
    // key.
    if (!in.Quoted(segment) || segment.empty() || segment.size() > kMaxKeyNameLength ||
        segment.find(u'\\') != String::npos || path.size() >= kMaxKeyDepth)
      return nullptr;
    path.push_back(segment);
  }
  Key* key = &root;
  // AddSubkey returns keys that exist, so two lines with the same path add to one key. No segments
  // at all means the root.
  for (const String& s : path) key = &key->AddSubkey(s);
  return key;
}

// What a value line reads into before the key copies it: kept from line to line, so that it seldom
// allocates.
struct ReadBuffers {
  String name, text;
  std::vector<String> list;
  std::vector<StringView> views;
  std::string bytes;
};

// The value refers to the buffers, so it is good only until the next line is read into them;
// AppendRead copies it before that.
bool ReadValueLine(LineReader& in, ReadBuffers& b, Value& v) {
  v = Value();
  if (!in.Quoted(b.name) || b.name.size() > kMaxValueNameLength) return false;
  v.name = b.name;
  std::string_view type = in.Word();
  bool ok = false;
  if (type == "sz" || type == "expand_sz") {
    v.type = type == "sz" ? REG_SZ : REG_EXPAND_SZ;
    ok = in.Quoted(b.text);
    v.text = b.text;
  } else if (type == "dword") {
    v.type = REG_DWORD;
    ok = in.Decimal(v.dword);
  } else if (type == "binary") {
    v.type = REG_BINARY;
    ok = in.Hex(b.bytes);
    v.bytes = b.bytes;
  } else if (type == "multi_sz") {
    v.type = REG_MULTI_SZ;
    ok = true;
    // The list keeps strings of earlier, longer lines for reuse, so n, not its size, tells how
    // many belong to this line.
    size_t n = 0;
    for (; ok && in.PeekQuote(); ++n) {
      if (b.list.size() == n) b.list.emplace_back();
      ok = in.Quoted(b.list[n]);
    }
    // The views are made only after the list has stopped growing, since growth can move the
    // strings they point into.
    b.views.assign(b.list.begin(), b.list.begin() + static_cast<ptrdiff_t>(n));
    v.list = b.views;
  }
  // An unknown type word leaves ok false, and anything left after the data spoils the line too.
  return ok && in.AtEnd();
}

}  // namespace

// A wrong header refuses the whole file. After it, a line that does not read is counted and passed
// over, and the rest is still read.
ReadResult ParseStore(std::string_view bytes, Key& root, size_t* skippedLines) {
  size_t skipped = 0;
  size_t pos = 0;
  auto nextLine = [&]() {
    size_t end = bytes.find('\n', pos);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(pos, end - pos);
    // After a last line without a line break this is one past the end, which the loop's test
    // allows for.
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
  };
  if (bytes.empty()) {
    if (skippedLines) *skippedLines = 0;
    return ReadResult::Read;  // a file cut to nothing by a crash before it reached the disk
  }
  std::string_view first = nextLine();
  {
    LineReader header(first);
    if (header.Word() != kHeaderWord) return ReadResult::NotOurs;
    uint32_t version = 0;
    if (!header.Decimal(version) || version != 1 || !header.AtEnd()) return ReadResult::NotOurs;
  }
  // Values that come before the first key line belong to the root.
  Key* current = &root;
  ReadBuffers buffers;
  Value value;
  while (pos < bytes.size()) {
    std::string_view line = nextLine();
    LineReader in(line);
    if (in.AtEnd()) continue;
    if (in.PeekQuote()) {
      if (current && ReadValueLine(in, buffers, value))
        current->AppendRead(value);
      else
        ++skipped;
      continue;
    }
    // A "#" in the first column marks a comment line, while an indented one counts as skipped.
    // Neither kind is held in the tree, so the next UpdateRoot that changes something writes the
    // file without them.
    std::string_view word = in.Word();
    if (word == "key") {
      // The values below a key line that does not read go with it.
      current = ReadKeyLine(in, root);
      if (!current) ++skipped;
    } else if (!line.empty() && line.front() != '#') {
      ++skipped;
    }
  }
  // Only now, because a later key line may return to an earlier key and add values to it.
  root.IndexAll();
  if (skippedLines) *skippedLines = skipped;
  return ReadResult::Read;
}

std::string SerializeStore(const Key& root) {
  std::string out(kHeader);
  out.push_back('\n');
  std::vector<const String*> path;
  SerializeKey(out, root, path);
  return out;
}

// ---- Files ------------------------------------------------------------------------------------------------

std::string ConfigHome() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // A relative path here is ignored, as the XDG base directory rules ask.
  if (xdg && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.config";
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
    return std::string(pw->pw_dir) + "/.config";
  return {};
}

std::string StoreFolder() {
  std::string home = ConfigHome();
  return home.empty() ? std::string() : home + "/velmora/registry";
}

// Gives an empty path for roots that have no file; LoadRoot then returns null and UpdateRoot
// fails. StoreLock relies on the ending being four characters long.
std::string StoreFile(uint32_t root) {
  const char* name = root == HKEY_CURRENT_USER    ? "HKEY_CURRENT_USER.txt"
                     : root == HKEY_LOCAL_MACHINE ? "HKEY_LOCAL_MACHINE.txt"
                                                  : nullptr;
  std::string folder = StoreFolder();
  return name && !folder.empty() ? folder + "/" + name : std::string();
}

// Returns 0 or an errno value. Makes "/a/b" as "/a" and then "/a/b"; the search starts at 1 to
// step over the leading slash.
int MakeFolders(const std::string& folder, uint32_t perms) {
  FileSystem& fs = CurrentFileSystem();
  FileAttributes a;
  if (fs.Attributes(folder, true, a) == 0) return a.kind == FileKind::Folder ? 0 : ENOTDIR;
  for (size_t pos = folder.find('/', 1);; pos = folder.find('/', pos + 1)) {
    int err = fs.MakeFolder(folder.substr(0, pos), perms);
    // EEXIST is fine, as most parents exist and another process may be making the same folders.
    // What exists may yet be a plain file, hence the last look at its kind.
    if (err != 0 && err != EEXIST) return err;
    if (pos == std::string::npos) break;
  }
  if (fs.Attributes(folder, true, a) != 0) return ENOENT;
  return a.kind == FileKind::Folder ? 0 : ENOTDIR;
}

namespace {

int WriteAll(int fd, std::string_view bytes) {
  // write may take only part of the bytes, so the loop goes on with the rest.
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

// "/a/b" gives "/a" and "b"; "/b" gives "/" and "b"; "b" gives "." and "b".
std::pair<std::string, std::string> SplitPath(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

}  // namespace

// Writes a new file beside the target and renames it over the old one, so a reader finds either
// the old contents or the new, not a mixture. Being in the same folder keeps the rename within one
// file system.
int ReplaceFile(const std::string& path, std::string_view bytes, uint32_t perms) {
  static std::atomic<uint64_t> counter{0};
  FileSystem& fs = CurrentFileSystem();
  std::string temporary;
  int fd = -1, err = EEXIST;
  for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
    // The process number keeps processes apart and the counter keeps threads apart. O_EXCL refuses
    // a name already taken, and then the next number is tried; other errors end the loop.
    temporary = path + std::string(kTemporaryMark) + std::to_string(getpid()) + "-" +
                std::to_string(counter.fetch_add(1));
    err = fs.Open(temporary, O_WRONLY | O_CREAT | O_EXCL, perms, fd);
  }
  if (err) return err;
  err = WriteAll(fd, bytes);
  // Before the rename, or a crash could leave the final name on a file whose data had not reached
  // the disk.
  if (!err && ::fsync(fd) != 0) err = errno;
  // close comes first in the condition so that it runs even after an error, and the earlier error
  // is the one kept.
  if (::close(fd) != 0 && !err) err = errno;
  if (!err) err = fs.Rename(temporary, path);
  if (err) {
    fs.RemoveFile(temporary);
    return err;
  }
  // The rename too should survive a power cut; a folder that cannot be synced is no failure of the write.
  if (fs.Open(SplitPath(path).first, O_RDONLY | O_DIRECTORY, 0, fd) == 0) {
    ::fsync(fd);
    ::close(fd);
  }
  return 0;
}

// Deletes files named prefix, mark and at least one more character. It cannot tell a leftover from
// a temporary in use, so the caller must keep other writers out. Failures are ignored.
void RemoveLeftoverTemporaries(const std::string& folder, const std::vector<std::string>& prefixes) {
  FileSystem& fs = CurrentFileSystem();
  std::vector<std::string> names;
  if (fs.List(folder, names) != 0) return;
  for (const std::string& name : names)
    for (const std::string& prefix : prefixes)
      if (name.size() > prefix.size() + kTemporaryMark.size() &&
          name.compare(0, prefix.size(), prefix) == 0 &&
          name.compare(prefix.size(), kTemporaryMark.size(), kTemporaryMark) == 0) {
        fs.RemoveFile(folder + "/" + name);
        break;
      }
}

namespace {

// Which file a path named when it was read: the descriptor stays open with the tree read from it, so its
// inode cannot be taken by a newer file while the tree is kept, and an equal inode is the same file.
struct FileIdentity {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  int64_t mtime = 0, ctime = 0;
  bool exists = false;
  // Size and times count too, because a file edited in place keeps its inode. Two missing files
  // are equal, so an absent store is also served from the cache.
  bool operator==(const FileIdentity&) const = default;
};

FileIdentity IdentityOf(const struct stat& st) {
  return {st.st_dev,
          st.st_ino,
          st.st_size,
          int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
          int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec,
          true};
}

int ReadOpenFile(int fd, uint64_t maxSize, std::string& bytes, struct stat& st) {
  // Asks the descriptor, not the path, so that the identity belongs to the very file being read,
  // even if another is renamed over it meanwhile.
  if (::fstat(fd, &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return EINVAL;
  if (static_cast<uint64_t>(st.st_size) > maxSize) return EFBIG;
  bytes.resize(static_cast<size_t>(st.st_size));
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;  // cut short since the size was taken: what is there is what the file holds
    done += static_cast<size_t>(n);
  }
  bytes.resize(done);
  return 0;
}

// Nothing closes fd by itself: whoever holds the struct must close it or pass it to Remember.
struct LoadedFile {
  std::shared_ptr<const Key> tree;
  FileIdentity identity;
  int fd = -1;
  bool readable = true;  // false: the file is not ours to read or write over
};

// Reads the root's file into a fresh tree.
LoadedFile ReadStoreFile(const std::string& path) {
  LoadedFile f;
  int fd = -1;
  int err = CurrentFileSystem().Open(path, O_RDONLY, 0, fd);
  // No file yet is a normal, empty and writable store. Other errors give an empty tree too, but
  // marked unreadable, so that UpdateRoot does not replace the file.
  if (err == ENOENT) {
    f.tree = std::make_shared<Key>();
    return f;
  }
  std::string bytes;
  struct stat st {};
  if (!err) err = ReadOpenFile(fd, kMaxStoreFileSize, bytes, st);
  // Texts take about twice their UTF-8 size as UTF-16.
  auto tree = std::make_shared<Key>(bytes.size() * 2);
  if (err || ParseStore(bytes, *tree) != ReadResult::Read) {
    f.readable = false;
    tree = std::make_shared<Key>();
  }
  // Set even when the contents were not ours, so that LoadRoot does not parse the same file again
  // until it changes.
  if (!err) f.identity = IdentityOf(st);
  f.tree = std::move(tree);
  f.fd = fd;
  return f;
}

struct CacheEntry {
  std::string path;
  LoadedFile file;
};

// Guards the map and its entries. It is not held while files are read or written.
std::mutex g_cacheLock;
std::map<uint32_t, CacheEntry>& Cache() {
  static auto* cache = new std::map<uint32_t, CacheEntry>;  // never freed: registry use may outlive statics
  return *cache;
}

// Takes over the descriptor in file and closes the one kept before. Trees already handed out live
// on through their shared pointers.
void Remember(uint32_t root, const std::string& path, LoadedFile file) {
  std::lock_guard<std::mutex> lock(g_cacheLock);
  CacheEntry& e = Cache()[root];
  if (e.file.fd >= 0) ::close(e.file.fd);
  e.path = path;
  e.file = std::move(file);
}

FileIdentity CurrentIdentity(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return IdentityOf(st);
}

}  // namespace

int ReadWholeFile(const std::string& path, uint64_t maxSize, std::string& bytes) {
  bytes.clear();
  int fd = -1;
  if (int err = CurrentFileSystem().Open(path, O_RDONLY, 0, fd)) return err;
  struct stat st {};
  int err = ReadOpenFile(fd, maxSize, bytes, st);
  ::close(fd);
  return err;
}

// On a failure the constructor just returns, so callers must ask Held() before they go on.
StoreLock::StoreLock(uint32_t root) {
  std::string file = StoreFile(root);
  if (file.empty() || MakeFolders(StoreFolder(), 0700) != 0) return;
  int fd = -1;
  // Locks a file of its own, HKEY_CURRENT_USER.lock beside HKEY_CURRENT_USER.txt. The store file
  // would not do: each write replaces it, and a lock would stay with the old one.
  if (CurrentFileSystem().Open(file.substr(0, file.size() - 4) + ".lock", O_RDWR | O_CREAT, 0600, fd) != 0)
    return;
  // Waits until the lock is free. The lock belongs to this opening of the file, so it also holds
  // off other threads of the same process.
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      ::close(fd);
      return;
    }
  }
  fd_ = fd;
}

StoreLock::~StoreLock() {
  if (fd_ >= 0) ::close(fd_);  // closing lets the lock go
}

// Takes no StoreLock, since ReplaceFile swaps in whole files. Two threads may both find the cache
// stale and both read; the later one's tree stays cached.
std::shared_ptr<const Key> LoadRoot(uint32_t root) {
  std::string path = StoreFile(root);
  if (path.empty()) return nullptr;
  FileIdentity now = CurrentIdentity(path);
  {
    std::lock_guard<std::mutex> lock(g_cacheLock);
    auto it = Cache().find(root);
    if (it != Cache().end() && it->second.path == path && it->second.file.identity == now)
      return it->second.file.tree;
  }
  LoadedFile file = ReadStoreFile(path);
  // Copied before file is moved away. Once Remember returns, another thread may replace the entry.
  std::shared_ptr<const Key> tree = file.tree;
  Remember(root, path, std::move(file));
  return tree;
}

// change runs with the lock held, so it must not update the same root again: it would wait for
// itself. When it returns false it must have left the tree as it was, because that tree is then
// cached as the file's contents.
UpdateResult UpdateRoot(uint32_t root, const std::function<bool(Key&)>& change,
                        std::shared_ptr<const Key>* after) {
  std::string path = StoreFile(root);
  if (path.empty()) return UpdateResult::Failed;
  StoreLock lock(root);
  if (!lock.Held()) return UpdateResult::Failed;
  const auto [folder, name] = SplitPath(path);
  // Under the lock no other writer of this root has a temporary in use, so those found were left
  // by writes that did not finish.
  RemoveLeftoverTemporaries(folder, {name});

  // Always the file as it is now, never a tree read before: another process may have written since.
  LoadedFile file = ReadStoreFile(path);
  if (!file.readable) {
    if (file.fd >= 0) ::close(file.fd);
    return UpdateResult::Failed;
  }
  // The cast is allowed because ReadStoreFile made the key non-const, and nobody else holds this
  // tree yet.
  auto tree = std::const_pointer_cast<Key>(file.tree);
  if (!change(*tree)) {
    if (after) *after = file.tree;
    Remember(root, path, std::move(file));
    return UpdateResult::Unchanged;
  }
  if (file.fd >= 0) ::close(file.fd);
  // On failure the changed tree is dropped, and both the cache and the caller's pointer stay as
  // they were.
  if (ReplaceFile(path, SerializeStore(*tree), 0600) != 0) return UpdateResult::Failed;

  LoadedFile written;
  written.tree = tree;
  // The new file has a new inode, so it is opened again for its identity, still under the lock. If
  // that fails, the identity says "missing" and the next LoadRoot reads the file afresh.
  if (CurrentFileSystem().Open(path, O_RDONLY, 0, written.fd) == 0) {
    struct stat st {};
    if (::fstat(written.fd, &st) == 0) written.identity = IdentityOf(st);
  }
  // From here on the tree is shared with the cache and must not be changed; a later update works
  // on a tree of its own.
  if (after) *after = written.tree;
  Remember(root, path, std::move(written));
  return UpdateResult::Written;
}

}  // namespace os::reg
