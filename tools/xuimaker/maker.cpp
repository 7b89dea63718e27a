/*
 * Builds the object tree of an install log from lines of [section] and "key = value", and can save
 * it to a stream. Maker reads the text once: a section line creates or selects the object that the
 * following values go to, and these are routed to the stream header, to a payload stream or,
 * through SetPath and SetValue, to a property found by run-time type information. [root] must come
 * before [app] and [item], which add to its collections, while [header] may stand anywhere.
 * Classes are looked up by name, so they must be registered before a build starts.
 */
#include "tools/xuimaker/maker.h"

#include <cstdint>

#include "platform/rtl/filestreams.h"
#include "platform/rtl/format.h"
#include "platform/rtl/typinfo.h"
#include "uninstaller/base/errors.h"
#include "uninstaller/model/installfiler.h"

namespace xuimaker {

namespace {

using rtl::RawByteString;
using rtl::TClass;

// Only the end is stripped of '\r', which lets files with CRLF line ends read like the others.
// Values are trimmed before their escapes are resolved, so a blank wanted at either end must be
// written as \x20 or \t.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Serves one text only, since Build moves the result out. The tree belongs to made_.Root; target_
// and payload_ merely point into it.
class Maker {
 public:
  TMadeLog Build(std::string_view text) {
    size_t pos = 0;
    // With <=, an empty text or the end after a final newline counts as one more empty line; pos
    // then passes the size and the loop stops.
    while (pos <= text.size()) {
      size_t end = text.find('\n', pos);
      if (end == std::string_view::npos) end = text.size();
      ++line_;
      Line(TrimBlanks(text.substr(pos, end - pos)));
      pos = end + 1;
    }
    if (!made_.Root) Fail("no [root] section");
    return std::move(made_);
  }

 private:
  [[noreturn]] void Fail(const std::string& message) const {
    throw EMakerError(rtl::Utf8ToString("line " + std::to_string(line_) + ": " + message));
  }

  void Line(std::string_view line) {
    // A "#" starts a comment only at the start of a line; later on it belongs to the value.
    if (line.empty() || line.front() == '#') return;
    if (line.front() == '[') return Section(line);
    // The first "=" splits the line, so a value may contain more of them.
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) Fail("expected \"key = value\"");
    std::string_view key = TrimBlanks(line.substr(0, eq));
    std::string_view value = TrimBlanks(line.substr(eq + 1));
    if (inHeader_) return HeaderValue(key, value);
    if (!target_) Fail("a value outside any section");
    // The value goes on with its escapes unresolved, because only some payload forms use them.
    if (key == "@payload") return Payload(value);
    SetPath(target_, key, Unescape(value));
  }

  void Section(std::string_view line) {
    if (line.back() != ']') Fail("unclosed section");
    // A lone "[" has failed above, so the line has at least two characters and size - 2 cannot
    // wrap.
    std::string_view inner = TrimBlanks(line.substr(1, line.size() - 2));
    size_t blank = inner.find(' ');
    std::string_view kind = inner.substr(0, blank);
    String className =
        blank == std::string_view::npos ? String() : rtl::Utf8ToString(TrimBlanks(inner.substr(blank + 1)));
    inHeader_ = false;
    // Cleared for each section, so that a @payload under an item without data fails instead of
    // overwriting the stream of an earlier section.
    payload_ = nullptr;
    if (kind == "header") {
      inHeader_ = true;
      target_ = nullptr;
    } else if (kind == "root") {
      if (made_.Root) Fail("a second [root]");
      rtl::TObject* obj = rtl::CreateInstance(MakeClass(className.empty() ? u"TXUndo" : className));
      auto* root = dynamic_cast<xu::TXCustomUI*>(obj);
      if (!root) {
        // Nothing owns the object yet and Fail throws, so it must be freed first.
        rtl::Free(obj);
        Fail("the root class is no TXCustomUI");
      }
      made_.Root.reset(root);
      target_ = root;
      payload_ = root->Design()->TopImage();
    } else if (kind == "app") {
      NeedRoot();
      target_ = made_.Root->AppItems()->Add();
    } else if (kind == "item") {
      NeedRoot();
      TClass cls = MakeClass(className);
      // Checked on the class, so that an object of an unsuitable class is not even created.
      if (!cls->InheritsFrom(&xu::TXUICustomItem::StaticClass())) Fail("not an item class");
      // Owns the item until it is handed to the collection, so a Fail in between frees it; x still
      // points to the same object after release().
      rtl::Owned<rtl::TObject> item(rtl::CreateInstance(cls));
      auto* x = dynamic_cast<xu::TXUICustomItem*>(item.get());
      if (!x) Fail("the class cannot be made");
      made_.Root->Items()->Add(item.release());
      target_ = x;
      if (auto* file = dynamic_cast<xu::TXUIFileItem*>(x)) payload_ = file->Data();
    } else {
      Fail("unknown section");
    }
  }

  void NeedRoot() const {
    if (!made_.Root) Fail("[root] must come first");
  }

  TClass MakeClass(const String& name) const {
    TClass cls = rtl::GetClass(name);
    if (!cls) Fail("unregistered class " + rtl::StringToUtf8(name));
    return cls;
  }

  void HeaderValue(std::string_view key, std::string_view value) {
    vl::TXRStreamHeader& h = made_.Header;
    if (key == "Name") {
      h.Name = RawByteString(Unescape(value));
      return;
    }
    uint32_t* field = key == "Kind"         ? &h.Kind
                      : key == "AppID"      ? &h.AppID
                      : key == "AppVersion" ? &h.AppVersion
                      : key == "Reserved1"  ? &h.Reserved1
                      : key == "Reserved2"  ? &h.Reserved2
                                            : nullptr;
    if (!field) Fail("unknown header field");
    int64_t n = 0;
    // Parsed in 64 bits so that 4294967295 is accepted, while 4294967296 and negative numbers are
    // refused instead of wrapping.
    if (!rtl::TryStrToInt64(rtl::Utf8ToString(value), n) || n < 0 || n > UINT32_MAX) Fail("not a number");
    *field = static_cast<uint32_t>(n);
  }

  // The value's bytes with the escapes resolved.
  std::string Unescape(std::string_view v) const {
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) {
      if (v[i] != '\\') {
        out += v[i];
        continue;
      }
      if (++i >= v.size()) Fail("a lone \\ at the end");
      switch (v[i]) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case '\\': out += '\\'; break;
        case 'x': {
          // Here i is on the "x". A digit past the end counts as invalid; \x41 gives 4 * 16 + 1 =
          // 65, an "A".
          int hi = i + 1 < v.size() ? HexDigit(v[i + 1]) : -1;
          int lo = i + 2 < v.size() ? HexDigit(v[i + 2]) : -1;
          if (hi < 0 || lo < 0) Fail("\\x needs two hex digits");
          out += static_cast<char>(hi * 16 + lo);
          // Leaves i on the second digit, and the loop's own step moves past it.
          i += 2;
          break;
        }
        default: Fail("unknown escape");
      }
    }
    return out;
  }

  // Replaces the whole content of the current section's stream. The bytes are gathered first, so a
  // malformed value fails before the old content is cleared.
  void Payload(std::string_view value) {
    if (!payload_) Fail("@payload only for the root or a TXUIFileItem");
    std::string bytes;
    if (value.starts_with("hex:")) {
      std::string_view hex = value.substr(4);
      if (hex.size() % 2) Fail("odd number of hex digits");
      for (size_t i = 0; i < hex.size(); i += 2) {
        int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0) Fail("not a hex digit");
        bytes += static_cast<char>(hi * 16 + lo);
      }
    } else if (value.starts_with("text:")) {
      bytes = Unescape(value.substr(5));
    } else if (value.starts_with("repeat:")) {
      // "repeat:3:65" gives three bytes of value 65; the count may be 0 and at most 2^30.
      std::string_view rest = value.substr(7);
      size_t colon = rest.find(':');
      int64_t count = 0, byte = 0;
      if (colon == std::string_view::npos ||
          !rtl::TryStrToInt64(rtl::Utf8ToString(rest.substr(0, colon)), count) ||
          !rtl::TryStrToInt64(rtl::Utf8ToString(rest.substr(colon + 1)), byte) || count < 0 ||
          count > (int64_t{1} << 30) || byte < 0 || byte > 255)
        Fail("repeat:COUNT:BYTE");
      bytes.assign(static_cast<size_t>(count), static_cast<char>(byte));
    } else if (value.starts_with("file:")) {
      // The path goes through Unescape, so each backslash in it must be doubled.
      rtl::TFileStream file(rtl::Utf8ToString(Unescape(value.substr(5))),
                            rtl::fmOpenRead | rtl::fmShareDenyWrite);
      bytes.resize(static_cast<size_t>(file.Size()));
      if (!bytes.empty()) file.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    } else {
      Fail("a payload is hex:, text:, repeat: or file:");
    }
    rtl::TMemoryStream* data = payload_->DataStream();
    data->Clear();
    if (!bytes.empty()) data->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    // Rewinds, as writing left the position at the end and a later reader may start from the
    // current one.
    data->SetPosition(0);
  }

  // "A.B[n].C": walks sub-objects and collections to the last name and sets it.
  void SetPath(rtl::TObject* obj, std::string_view path, const std::string& value) {
    size_t dot = path.find('.');
    std::string_view head = path.substr(0, dot);
    std::string_view rest = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
    std::string_view index;
    if (size_t open = head.find('['); open != std::string_view::npos) {
      if (head.back() != ']') Fail("unclosed [");
      // For "A[2]" the bracket is at 1 and the size is 4, so one character, "2", is taken; "A[]"
      // leaves the index empty.
      index = head.substr(open + 1, head.size() - open - 2);
      head = head.substr(0, open);
    }
    const rtl::PropInfo* p = rtl::GetPropInfo(obj, rtl::Utf8ToString(head));
    if (!p) Fail("no property " + std::string(head) + " in " + rtl::StringToUtf8(obj->ClassName()));
    if (p->Kind == rtl::TypeKind::Class) {
      rtl::TObject* sub = rtl::GetObjectProp(obj, *p);
      if (!sub) Fail("no object under " + std::string(head));
      if (auto* coll = dynamic_cast<rtl::TCollection*>(sub)) {
        if (rest.empty()) Fail("a collection takes [] or [n] and a property");
        rtl::TCollectionItem* item = nullptr;
        // Without a number every line adds a new item, so two lines with "A[]" fill two items.
        // Further properties of the same item need its number, as in "A[0]".
        if (index.empty()) {
          item = coll->Add();
        } else {
          int32_t n = 0;
          if (!rtl::TryStrToInt(rtl::Utf8ToString(index), n) || n < 0 || n >= coll->Count())
            Fail("no such item");
          item = coll->GetItem(n);
        }
        return SetPath(item, rest, value);
      }
      // A string list as the last name takes the value as its whole text, with \n between lines;
      // with a further name it is walked like other objects.
      if (auto* lines = dynamic_cast<rtl::TStrings*>(sub); lines && rest.empty()) {
        lines->SetText(rtl::Utf8ToString(value));
        return;
      }
      if (rest.empty()) Fail(std::string(head) + " is an object");
      return SetPath(sub, rest, value);
    }
    if (!rest.empty() || !index.empty()) Fail(std::string(head) + " has no parts");
    // Converted from UTF-8 only after the escapes are resolved, so \xC3\xA9 gives one letter, é.
    SetValue(obj, *p, rtl::Utf8ToString(value));
  }

  // The property's declared kind decides how the text is read; text that does not fit fails with
  // the line number.
  void SetValue(rtl::TObject* obj, const rtl::PropInfo& p, const String& value) {
    switch (p.Kind) {
      case rtl::TypeKind::String: return rtl::SetStrProp(obj, p, value);
      case rtl::TypeKind::Enumeration:
        if (!rtl::SetEnumProp(obj, p, value)) Fail("not a member of " + rtl::StringToUtf8(p.EnumType->Name));
        return;
      case rtl::TypeKind::Set: {
        bool known = true;
        uint32_t bits = rtl::StringToSet(*p.SetType, value, &known);
        if (!known) Fail("unknown set member");
        return rtl::SetOrdProp(obj, p, bits);
      }
      case rtl::TypeKind::Integer:
      case rtl::TypeKind::Int64: {
        int64_t n = 0;
        if (!rtl::TryStrToInt64(value, n)) Fail("not a number");
        return rtl::SetOrdProp(obj, p, n);
      }
      case rtl::TypeKind::Float: {
        double d = 0;
        if (!rtl::TryStrToFloat(value, d)) Fail("not a number");
        return rtl::SetFloatProp(obj, p, d);
      }
      default: Fail("property " + rtl::StringToUtf8(p.Name) + " cannot be set from text");
    }
  }

  TMadeLog made_;
  int line_ = 0;
  bool inHeader_ = false;
  // Null before the first section and inside [header], where values do not go to an object.
  rtl::TObject* target_ = nullptr;
  xu::TXuStreamObject* payload_ = nullptr;
};

}  // namespace

TMadeLog BuildInstallLog(std::string_view description) { return Maker().Build(description); }

// The save reports failure by its result and an error code, which is turned into an exception
// here.
void MakeInstallLog(std::string_view description, rtl::TStream& dest) {
  TMadeLog made = BuildInstallLog(description);
  if (!xu::SaveInstallLogToStream(dest, made.Root.get(), made.Header))
    throw rtl::Exception(u"Writing the install log failed with code " +
                         rtl::IntToStr(xu::XError().GetCode()));
}

}  // namespace xuimaker
