/*
 * Converts a component tree to its text form and back, and keeps the table of named integer
 * constants, such as colours, that the text may use. Writing walks from the root through its
 * properties and child components and appends to one string. Reading parses the whole text into
 * nodes, binds each component block to an existing or new component, then applies the properties,
 * and finally calls Loaded. A fault in one property or block passes through a single reporting
 * point, which throws in strict mode and otherwise lets reading go on. The identifier table is
 * shared between threads under a reader/writer lock.
 */
#include "platform/rtl/textform.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"
#include "platform/rtl/scope.h"
#include "platform/rtl/textform_lexer.h"

namespace rtl {

using textform::ObjectNode;
using textform::PropertyNode;
using textform::Value;
using textform::ValueKind;

// ---- Integer identifiers ---------------------------------------------------------------------------------

namespace {

// As a signed 32-bit value this is -16777216, so an entry such as clBtnFace (index 15) is stored
// as -16777201.
constexpr int32_t kSystemColor = static_cast<int32_t>(0xFF000000u);

// Keys are upper-cased by those who insert and by those who look up, which makes identifiers
// case-insensitive. Hold the lock exclusively to insert and shared to search.
struct IdentRegistry {
  std::shared_mutex lock;
  std::unordered_map<String, int32_t> byUpperName;
};

// The table is built on first use, so a unit that registers identifiers during its own static
// initialisation finds it ready whatever the initialisation order.
IdentRegistry& Idents() {
  static IdentRegistry* r = [] {
    static const IntegerIdent kColours[] = {
        // clang-format off
        {u"clBlack", 0x000000}, {u"clMaroon", 0x000080}, {u"clGreen", 0x008000}, {u"clOlive", 0x008080},
        {u"clNavy", 0x800000}, {u"clPurple", 0x800080}, {u"clTeal", 0x808000}, {u"clGray", 0x808080},
        {u"clSilver", 0xC0C0C0}, {u"clRed", 0x0000FF}, {u"clLime", 0x00FF00}, {u"clYellow", 0x00FFFF},
        {u"clBlue", 0xFF0000}, {u"clFuchsia", 0xFF00FF}, {u"clAqua", 0xFFFF00}, {u"clLtGray", 0xC0C0C0},
        {u"clDkGray", 0x808080}, {u"clWhite", 0xFFFFFF}, {u"clMoneyGreen", 0xC0DCC0}, {u"clSkyBlue", 0xF0CAA6},
        {u"clCream", 0xF0FBFF}, {u"clMedGray", 0xA4A0A0}, {u"clNone", 0x1FFFFFFF}, {u"clDefault", 0x20000000},
        // clang-format on
        // System colours: the system colour index with the high byte set.
        // clang-format off
        {u"clScrollBar", kSystemColor | 0}, {u"clBackground", kSystemColor | 1},
        {u"clActiveCaption", kSystemColor | 2}, {u"clInactiveCaption", kSystemColor | 3},
        {u"clMenu", kSystemColor | 4}, {u"clWindow", kSystemColor | 5}, {u"clWindowFrame", kSystemColor | 6},
        {u"clMenuText", kSystemColor | 7}, {u"clWindowText", kSystemColor | 8},
        {u"clCaptionText", kSystemColor | 9}, {u"clActiveBorder", kSystemColor | 10},
        {u"clInactiveBorder", kSystemColor | 11}, {u"clAppWorkSpace", kSystemColor | 12},
        {u"clHighlight", kSystemColor | 13}, {u"clHighlightText", kSystemColor | 14},
        {u"clBtnFace", kSystemColor | 15}, {u"clBtnShadow", kSystemColor | 16},
        {u"clGrayText", kSystemColor | 17}, {u"clBtnText", kSystemColor | 18},
        {u"clInactiveCaptionText", kSystemColor | 19}, {u"clBtnHighlight", kSystemColor | 20},
        {u"cl3DDkShadow", kSystemColor | 21}, {u"cl3DLight", kSystemColor | 22},
        {u"clInfoText", kSystemColor | 23}, {u"clInfoBk", kSystemColor | 24}, {u"clHotLight", kSystemColor | 26},
        {u"clGradientActiveCaption", kSystemColor | 27}, {u"clGradientInactiveCaption", kSystemColor | 28},
        {u"clMenuHighlight", kSystemColor | 29}, {u"clMenuBar", kSystemColor | 30},
        // clang-format on
    };
    auto* reg = new IdentRegistry;  // never freed, like the class registry
    // No lock is taken here: the initialisation of a function-level static lets one thread in and
    // makes the others wait.
    for (const IntegerIdent& i : kColours) reg->byUpperName[UpperCase(i.Name)] = i.Value;
    return reg;
  }();
  return *r;
}

}  // namespace

void RegisterIntegerIdents(const std::vector<IntegerIdent>& idents) {
  IdentRegistry& r = Idents();
  std::unique_lock g(r.lock);
  // Assignment through the index operator means that a name registered again takes the newest
  // value, built-in colours included.
  for (const IntegerIdent& i : idents) r.byUpperName[UpperCase(i.Name)] = i.Value;
}

// Returns false and leaves the value untouched when the name is unknown.
bool IdentToInteger(StringView ident, int32_t& value) {
  IdentRegistry& r = Idents();
  std::shared_lock g(r.lock);
  auto it = r.byUpperName.find(UpperCase(ident));
  if (it == r.byUpperName.end()) return false;
  value = it->second;
  return true;
}

// ---- Writer ----------------------------------------------------------------------------------------------

namespace {

constexpr size_t kStringPartLength = 64;  // characters per quoted part of a long string
// Two digits a byte, so a full line holds 64 hex digits besides its indentation.
constexpr size_t kBytesPerLine = 32;
// Components, their property lists and sub-objects together; well above anything the reader accepts, so
// only a sub-object cycle reaches it.
constexpr int kMaxWriteNesting = 4 * textform::kMaxNesting;

class TextWriter {
 public:
  // The root is the point from which component references are named, so a reference to something
  // outside its tree has no written form.
  explicit TextWriter(TComponent* root) : root_(root) {}

  std::string out;

  void WriteComponent(TComponent* c, int level) {
    Nest nest(*this);
    Indent(level);
    out += "object ";
    // A component without a name gets the header "object" and its class alone. BindChild takes
    // such a block as a request for a new component.
    if (!c->Name().empty()) {
      Put(c->Name());
      out += ": ";
    }
    Put(c->ClassName());
    NewLine();
    WriteProperties(c, u"", level + 1);
    // Children follow the complete property list of their parent and nest one level deeper, each
    // closed by its own "end".
    for (int i = 0; i < c->ComponentCount(); ++i) WriteComponent(c->Components(i), level + 1);
    Indent(level);
    out += "end";
    NewLine();
  }

  void WriteBinary(int level, const String& name, const std::vector<uint8_t>& bytes) {
    PropStart(level, name);
    if (bytes.empty()) {
      out += " {}";
      NewLine();
      return;
    }
    out += " {";
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (size_t i = 0; i < bytes.size(); ++i) {
      // The test also holds for the first byte, so the digits start on the line below the brace.
      // With 40 bytes, 32 go on the first line and 8 on the second, followed by the closing brace.
      if (i % kBytesPerLine == 0) {
        NewLine();
        Indent(level + 1);
      }
      out += kHex[bytes[i] >> 4];
      out += kHex[bytes[i] & 0xF];
    }
    out += '}';
    NewLine();
  }

  void WriteStringProperty(int level, const String& name, StringView s) {
    PropStart(level, name);
    // Text of exactly 64 units stays on the property's line. With 65, the value starts on the next
    // line and is split into parts of 64 and 1.
    if (s.size() > kStringPartLength) {
      NewLine();
      Indent(level + 1);
    } else {
      out += ' ';
    }
    WriteString(s, level + 1);
    NewLine();
  }

 private:
  // Guards against sub-object cycles and absurd depths.
  struct Nest {
    explicit Nest(TextWriter& w) : w_(w) {
      // WriteComponent and WriteProperties both hold a Nest while they run, so one component with
      // its property list counts as two levels, and its children start from one.
      if (++w_.depth_ > kMaxWriteNesting) throw EWriteError(u"Objects nested too deeply to write");
    }
    // Runs on exceptions too, so a getter that throws does not leave the depth raised.
    ~Nest() { --w_.depth_; }
    TextWriter& w_;
  };

  class Filer : public TFiler {
   public:
    // The prefix is kept by reference, so a Filer must not outlive the WriteProperties call that
    // creates it.
    Filer(TextWriter& w, const String& prefix, int level) : w_(w), prefix_(prefix), level_(level) {}
    void DefineBinaryProperty(StringView name, StreamProc, StreamProc write, bool hasData) override {
      if (!hasData || !write) return;
      auto ms = MakeOwned<TMemoryStream>();
      // The data is collected in memory before any text is added, because WriteBinary needs to
      // know whether there are bytes at all, and a callback that throws then leaves no
      // half-written property.
      write(*ms);
      w_.WriteBinary(level_, prefix_ + String(name), ms->Bytes());
    }
    void DefineProperty(StringView name, std::function<void(const String&)>, std::function<String()> write,
                        bool hasData) override {
      if (!hasData || !write) return;
      w_.WriteStringProperty(level_, prefix_ + String(name), write());
    }

   private:
    TextWriter& w_;
    const String& prefix_;
    int level_;
  };

  void Indent(int level) { out.append(static_cast<size_t>(level) * 2, ' '); }
  void NewLine() { out += "\r\n"; }
  // Names may hold characters beyond ASCII and go out as UTF-8, whereas string values are reduced
  // to ASCII by WriteString.
  void Put(StringView s) { out += StringToUtf8(s); }
  void PropStart(int level, const String& name) {
    Indent(level);
    Put(name);
    out += " =";
  }

  // Quoted runs of printable ASCII and #nnn codes for everything else, in parts of kStringPartLength
  // characters joined by " +" and a new line at the given level.
  void WriteString(StringView s, int level) {
    if (s.empty()) {
      out += "''";
      return;
    }
    for (size_t start = 0; start < s.size(); start += kStringPartLength) {
      if (start > 0) {
        out += " +";
        NewLine();
        Indent(level);
      }
      // Quoting starts afresh in each part, since the joining " +" has to stand outside the
      // quotes. For It's, a tab and x, the quote opens at I, the apostrophe is doubled, the tab
      // closes the quote and becomes #9, and x opens a new one: 'It''s'#9'x'.
      bool quoted = false;
      for (char16_t c : s.substr(start, kStringPartLength)) {
        if (c >= u' ' && c <= u'~') {
          if (!quoted) out += '\'';
          quoted = true;
          if (c == u'\'')
            out += "''";
          else
            out += static_cast<char>(c);
        } else {
          if (quoted) out += '\'';
          quoted = false;
          out += '#';
          // The code is that of one UTF-16 unit, so a character outside the basic plane becomes
          // two codes: U+1F600 gives #55357#56832. A part may therefore end between the two
          // without losing anything.
          out += std::to_string(static_cast<unsigned>(c));
        }
      }
      if (quoted) out += '\'';
    }
  }

  // The component's name path from the root; empty when it cannot be named from there.
  String ReferenceName(TComponent* c) const {
    // The root stands for itself by name; for others the owner chain is climbed and names are put
    // in front, so Edit1 owned by Frame1 under the root gives "Frame1.Edit1". Reaching a null
    // owner means the component lies outside the root, and a nameless link would make a path that
    // FindReference could not follow.
    if (c == root_) return root_->Name();
    String path;
    for (TComponent* x = c; x != root_; x = x->Owner()) {
      if (!x || x->Name().empty()) return {};
      path = path.empty() ? x->Name() : x->Name() + u"." + path;
    }
    return path;
  }

  // The prefix carries the path of a sub-object, as in "Font.", and is empty for components and
  // collection items, which open a block of their own. Listed properties come first, then those
  // the object defines itself.
  void WriteProperties(TPersistent* obj, const String& prefix, int level) {
    Nest nest(*this);
    for (const PropInfo* p : obj->ClassType().Properties()) {
      if (!p->IsStored(obj)) continue;
      String name = prefix + p->Name;
      switch (p->Kind) {
        case TypeKind::Integer:
        case TypeKind::Int64:
        case TypeKind::Enumeration:
        case TypeKind::Set:
        case TypeKind::Char: {
          // A value equal to its default leaves no line, so reading yields it only if the target
          // object still holds that default.
          if (!p->IsWritable() || IsDefaultValue(obj, *p)) break;
          int64_t v = GetOrdProp(obj, *p);
          // A character is written as a string of one unit, so control characters get the # form.
          // SetValue accepts such a string for this kind.
          if (p->Kind == TypeKind::Char) {
            WriteStringProperty(level, name, String(1, static_cast<char16_t>(v)));
            break;
          }
          PropStart(level, name);
          out += ' ';
          if (p->Kind == TypeKind::Enumeration && p->EnumType && !p->EnumType->NameOf(v).empty()) {
            Put(p->EnumType->NameOf(v));
          } else if (p->Kind == TypeKind::Set && p->SetType) {
            out += '[';
            bool first = true;
            for (size_t i = 0; i < p->SetType->Element->Names.size() && i < 32; ++i) {
              // Bit i of the value stands for the element with index i. A value of 5 has bits 0
              // and 2 set and lists the first and third names. The limit of 32 matches the 32-bit
              // mask and the check in SetValue.
              if (!(static_cast<uint32_t>(v) & (1u << i))) continue;
              if (!first) out += ", ";
              first = false;
              Put(p->SetType->Element->Names[i]);
            }
            out += ']';
          } else {
            // Integers go out as signed decimal even where an identifier exists: clRed is written
            // as 255 and clBtnFace as -16777201.
            Put(IntToStr(v));
          }
          NewLine();
          break;
        }
        case TypeKind::Float:
          if (!p->IsWritable() || IsDefaultValue(obj, *p)) break;
          PropStart(level, name);
          out += ' ';
          Put(FloatToStr(GetFloatProp(obj, *p)));
          NewLine();
          break;
        case TypeKind::String:
          if (!p->IsWritable() || IsDefaultValue(obj, *p)) break;
          WriteStringProperty(level, name, GetStrProp(obj, *p));
          break;
        // Writability is not required here, because a read-only property can still expose a
        // collection, string list or sub-object whose contents are worth writing.
        case TypeKind::Class: WriteObjectProperty(obj, *p, name, level); break;
        // An event's target has no name to write; class references and interfaces have no text form.
        case TypeKind::Method:
        case TypeKind::ClassRef:
        case TypeKind::Interface: break;
      }
    }
    Filer filer(*this, prefix, level);
    obj->DefineProperties(filer);
  }

  void WriteObjectProperty(TPersistent* obj, const PropInfo& p, const String& name, int level) {
    TObject* value = GetObjectProp(obj, p);
    if (!value) return;
    // The order of these tests matters. A component is also a TPersistent, so testing for that
    // first would write out the contents of the component instead of a reference to it.
    if (auto* c = dynamic_cast<TComponent*>(value)) {
      String ref = p.IsWritable() ? ReferenceName(c) : String();
      // A reference that cannot be named from the root, or a property that could not be assigned
      // when read, is left out without an error.
      if (ref.empty()) return;
      PropStart(level, name);
      out += ' ';
      Put(ref);
      NewLine();
    } else if (auto* coll = dynamic_cast<TCollection*>(value)) {
      PropStart(level, name);
      // An empty collection still gets a line, so that reading the text clears the items which the
      // target may already have.
      if (coll->Count() == 0) {
        out += " <>";
        NewLine();
        return;
      }
      out += " <";
      NewLine();
      for (int i = 0; i < coll->Count(); ++i) {
        Indent(level + 1);
        out += "item";
        NewLine();
        WriteProperties(coll->GetItem(i), u"", level + 2);
        Indent(level + 1);
        out += "end";
        // The closing bracket joins the last item's "end", giving "end>" on one line.
        if (i == coll->Count() - 1) out += '>';
        NewLine();
      }
    } else if (auto* list = dynamic_cast<TStrings*>(value)) {
      if (list->Count() == 0) return;
      PropStart(level, name + u".Strings");
      out += " (";
      for (int i = 0; i < list->Count(); ++i) {
        NewLine();
        Indent(level + 1);
        WriteString(list->Get(i), level + 1);
      }
      out += ')';
      NewLine();
    } else if (auto* sub = dynamic_cast<TPersistent*>(value)) {
      // A sub-object gets no block: its properties appear at the same level under dotted names
      // such as "Font.Size", which SetPath takes apart again.
      WriteProperties(sub, name + u".", level);
    }
  }

  TComponent* root_;
  int depth_ = 0;
};

}  // namespace

RawByteString ComponentToText(TComponent* root) {
  if (!root) throw EArgumentError(u"No component to write");
  TextWriter w(root);
  w.WriteComponent(root, 0);
  return std::move(w.out);
}

void WriteComponentText(TComponent* root, TStream& dest) {
  // The text is complete before the stream is touched, so an exception while writing the
  // components leaves the destination as it was.
  RawByteString text = ComponentToText(root);
  dest.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

// ---- Reader ----------------------------------------------------------------------------------------------

namespace {

// A content problem of one property or object block: skipped when lenient, EReadError when strict.
struct Problem {
  // Holds the cause without a place; the handler that catches it knows the path and line and
  // passes them to Report. The type has no base class, so handlers need a separate catch clause
  // for it.
  String reason;
};

// Being marked as never returning, it may end a switch case or a branch that would otherwise leave
// a variable unset.
[[noreturn]] void BadValue() { throw Problem{u"Invalid property value"}; }

String ValueAsText(const Value& v) {
  switch (v.Kind) {
    case ValueKind::String:
    case ValueKind::Ident: return v.Text;
    case ValueKind::Integer: return IntToStr(v.Int);
    case ValueKind::Float: return FloatToStr(v.Float);
    default: BadValue();
  }
}

// Hands one named value to an object's defined properties.
class DefinedPropertyReader : public TFiler {
 public:
  // The object's DefineProperties offers its names one after another, and the filer acts on the
  // first that matches. Name and value are borrowed, so the filer must not outlive the SetPath
  // call.
  DefinedPropertyReader(StringView name, const Value& value) : name_(name), value_(value) {}
  bool found = false;

  void DefineBinaryProperty(StringView name, StreamProc read, StreamProc, bool) override {
    if (found || !SameText(name, name_)) return;
    found = true;
    if (value_.Kind != ValueKind::Binary) BadValue();
    if (!read) throw Problem{u"Property " + String(name) + u" cannot be read"};
    auto ms = MakeOwned<TMemoryStream>();
    ms->WriteBuffer(value_.Bytes.data(), static_cast<int64_t>(value_.Bytes.size()));
    // Writing left the position at the end, and the callback expects to read from the start.
    ms->SetPosition(0);
    read(*ms);
  }

  void DefineProperty(StringView name, std::function<void(const String&)> read, std::function<String()>,
                      bool) override {
    if (found || !SameText(name, name_)) return;
    found = true;
    String text = ValueAsText(value_);
    if (!read) throw Problem{u"Property " + String(name) + u" cannot be read"};
    read(text);
  }

 private:
  StringView name_;
  const Value& value_;
};

class TextReader {
 public:
  TextReader(TComponent* root, const TextFormOptions& options) : root_(root), options_(options) {}

  void Read(const ObjectNode& node) {
    // References in the text may use the root name it was written with, which can differ from the
    // present name of the root.
    headerName_ = node.Name;
    // The text may contain a Name property for the root. The name it has now is restored once the
    // properties are applied, or by the undo step on failure.
    String ownName = root_->Name();
    // The root must be the first entry, as RestoreName uses bound_[0] for its message.
    bound_.push_back({&node, root_, DisplayName(root_, node)});
    root_->SetLoading(true);
    // If anything throws before the dismissal, the loading flags of the bound components are
    // cleared and the root's name is put back.
    auto undo = OnScopeExit([&] {
      for (const Bound& b : bound_) b.comp->SetLoading(false);
      if (root_->Name() != ownName) root_->SetName(ownName);
    });
    // Components first, so that references to components further down the text resolve at once.
    BindChildren(node, root_);
    for (const Bound& b : bound_)
      for (const PropertyNode& p : b.node->Properties) ApplyProperty(b.comp, p, b.path);
    RestoreName(ownName);
    // Dismissed before the Loaded calls, so an exception from one of them does not trigger the
    // undo step.
    undo.Dismiss();
    // Loaded waits until the properties of the whole tree are set, so a component can rely on the
    // others it refers to having their values.
    for (const Bound& b : bound_) b.comp->Loaded();
  }

 private:
  struct Bound {
    // Points into the parsed tree, which must stay alive and unchanged until Read returns.
    const ObjectNode* node;
    TComponent* comp;
    String path;
  };

  static String DisplayName(TComponent* c, const ObjectNode& node) {
    if (!c->Name().empty()) return c->Name();
    return node.Name.empty() ? node.ClassName : node.Name;
  }

  void Report(const String& where, int line, const String& reason) {
    String message = u"Error reading " + where + u" at line " + IntToStr(line) + u": " + reason;
    if (options_.Strict) {
      // Set before the throw because the exception may cross outer handlers. A bad property in a
      // collection item is reported by the inner ApplyProperty; the outer one, busy with the
      // collection property, sees the flag and rethrows instead of wrapping the message a second
      // time.
      failed_ = true;
      throw EReadError(message);
    }
    // In lenient mode control returns to the caller, which skips the faulty piece. Without a
    // callback the problem passes silently.
    if (options_.OnError) options_.OnError(message);
  }

  void RestoreName(const String& ownName) {
    if (root_->Name() == ownName) return;
    try {
      root_->SetName(ownName);
    } catch (const Exception& e) {
      if (failed_) throw;
      Report(bound_[0].path, bound_[0].node->Line, e.Message());
    }
  }

  void BindChildren(const ObjectNode& node, TComponent* parent) {
    for (const ObjectNode& child : node.Children) {
      TComponent* c = nullptr;
      try {
        c = BindChild(child, parent);
      } catch (const Problem& p) {
        Report(child.Name.empty() ? child.ClassName : child.Name, child.Line, p.reason);
      } catch (const Exception& e) {
        if (failed_) throw;
        Report(child.Name.empty() ? child.ClassName : child.Name, child.Line, e.Message());
      }
      // Nothing enters bound_ for a skipped block, so its properties are never applied and its
      // children are not visited.
      if (!c) continue;  // the whole block is skipped
      bound_.push_back({&child, c, DisplayName(c, child)});
      BindChildren(child, c);
    }
  }

  // The component a nested block describes: an existing one of that name, or a new one.
  TComponent* BindChild(const ObjectNode& child, TComponent* parent) {
    TClass cls = GetClass(child.ClassName);
    // A nameless block never matches an existing component and leads to a new one.
    if (TComponent* existing = child.Name.empty() ? nullptr : parent->FindComponent(child.Name)) {
      // Finding a component that this same text created means the name occurs twice under one
      // parent. One that was there before reading may be described by several blocks, and their
      // properties are applied in turn.
      if (std::find(created_.begin(), created_.end(), existing) != created_.end())
        throw Problem{u"A component named " + child.Name + u" already exists"};
      // An existing component can be used even when its class is not registered, in which case the
      // class names are compared. Registration becomes necessary when an instance has to be
      // created.
      bool fits =
          cls ? existing->ClassType().InheritsFrom(cls) : SameText(existing->ClassName(), child.ClassName);
      if (!fits) throw Problem{u"Component " + child.Name + u" is not of class " + child.ClassName};
      existing->SetLoading(true);
      return existing;
    }
    if (!cls) throw Problem{u"Class " + child.ClassName + u" not found"};
    if (!cls->InheritsFrom(&TComponent::StaticClass()))
      throw Problem{u"Class " + child.ClassName + u" is not a component class"};
    if (!cls->NewComponent) throw Problem{u"Cannot create an instance of class " + child.ClassName};
    TComponent* c = cls->NewComponent(parent);
    // SetName may throw, and the new component must then be freed rather than stay behind half set
    // up.
    auto free = OnScopeExit([c] { FreeDeleter{}(c); });
    c->SetName(child.Name);
    free.Dismiss();
    c->SetLoading(true);
    created_.push_back(c);
    return c;
  }

  // Each property is an error boundary of its own: in lenient mode a bad one is reported and the
  // next one is still applied.
  void ApplyProperty(TPersistent* obj, const PropertyNode& p, const String& path) {
    String where = path + u"." + p.Name;
    try {
      SetPath(obj, p, where);
    } catch (const Problem& e) {
      Report(where, p.Line, e.reason);
    } catch (const Exception& e) {
      if (failed_) throw;
      Report(where, p.Line, e.Message());
    }
  }

  void SetPath(TPersistent* obj, const PropertyNode& p, const String& where) {
    StringView name = p.Name;
    TPersistent* cur = obj;
    size_t start = 0;
    // Every segment but the last must lead to a sub-object that exists. For "Font.Size" the loop
    // moves from the component to its Font object and leaves "Size" as the final name.
    for (size_t dot; (dot = name.find(u'.', start)) != StringView::npos; start = dot + 1) {
      StringView seg = name.substr(start, dot - start);
      const PropInfo* pi = cur->ClassType().FindProperty(seg);
      if (!pi) throw Problem{u"Property " + String(seg) + u" does not exist"};
      auto* sub = pi->Kind == TypeKind::Class ? dynamic_cast<TPersistent*>(GetObjectProp(cur, *pi)) : nullptr;
      if (!sub) throw Problem{u"Invalid property path"};
      cur = sub;
    }
    StringView last = name.substr(start);
    // A listed property takes precedence, then the "Strings" name of a string list, and last the
    // properties the object defines itself.
    if (const PropInfo* pi = cur->ClassType().FindProperty(last)) return SetValue(cur, *pi, p.Val, where);
    if (auto* list = dynamic_cast<TStrings*>(cur); list && SameText(last, u"Strings"))
      return ReadStrings(list, p.Val);
    DefinedPropertyReader filer(last, p.Val);
    cur->DefineProperties(filer);
    if (!filer.found) throw Problem{u"Property " + String(last) + u" does not exist"};
  }

  void SetValue(TPersistent* obj, const PropInfo& pi, const Value& v, const String& path) {
    // Class properties are exempt because a collection is filled in place; SetObjectValue makes
    // the check itself before it assigns a reference.
    if (pi.Kind != TypeKind::Class && !pi.IsWritable())
      throw Problem{u"Property " + pi.Name + u" is read-only"};
    switch (pi.Kind) {
      case TypeKind::Integer: {
        int64_t n;
        if (v.Kind == ValueKind::Integer) {
          // Either signed or unsigned 32-bit spelling ($FF000000 for a system colour).
          if (v.Int < std::numeric_limits<int32_t>::min() || v.Int > std::numeric_limits<uint32_t>::max())
            BadValue();
          // Both spellings end up as the same signed value: $FF000005 is read as 4278190085 and
          // becomes -16777211. Numbers outside both ranges were refused above rather than cut down
          // to 32 bits.
          n = static_cast<int32_t>(static_cast<uint32_t>(v.Int));
        } else if (v.Kind == ValueKind::Ident) {
          int32_t x;
          if (!IdentToInteger(v.Text, x)) BadValue();
          n = x;
        } else {
          BadValue();
        }
        return SetOrdProp(obj, pi, n);
      }
      case TypeKind::Int64:
        if (v.Kind != ValueKind::Integer) BadValue();
        return SetOrdProp(obj, pi, v.Int);
      case TypeKind::Char:
        // The size counts UTF-16 units, so a character that needs a surrogate pair does not fit
        // and is refused.
        if (v.Kind == ValueKind::String && v.Text.size() == 1) return SetOrdProp(obj, pi, v.Text[0]);
        if (v.Kind == ValueKind::Integer && v.Int >= 0 && v.Int <= 0xFFFF) return SetOrdProp(obj, pi, v.Int);
        BadValue();
      case TypeKind::Enumeration: {
        if (v.Kind != ValueKind::Ident || !pi.EnumType) BadValue();
        int i = pi.EnumType->IndexOf(v.Text);
        if (i < 0) BadValue();
        return SetOrdProp(obj, pi, i);
      }
      case TypeKind::Set: {
        if (v.Kind != ValueKind::Set || !pi.SetType) BadValue();
        uint32_t bits = 0;
        for (const String& m : v.Members) {
          int i = pi.SetType->Element->IndexOf(m);
          if (i < 0 || i >= 32) BadValue();
          // Names are combined with OR, so order and repetition do not matter: elements with
          // indexes 1 and 3 give 2 + 8 = 10. An unknown name rejects the whole value before the
          // property is touched.
          bits |= 1u << i;
        }
        return SetOrdProp(obj, pi, bits);
      }
      case TypeKind::Float: {
        double d;
        if (v.Kind == ValueKind::Float)
          d = v.Float;
        else if (v.Kind == ValueKind::Integer)
          d = static_cast<double>(v.Int);
        else if (v.Kind == ValueKind::Ident && SameText(v.Text, u"NAN"))
          d = std::numeric_limits<double>::quiet_NaN();
        else if (v.Kind == ValueKind::Ident && SameText(v.Text, u"INF"))
          d = std::numeric_limits<double>::infinity();
        else
          BadValue();
        return SetFloatProp(obj, pi, d);
      }
      case TypeKind::String:
        if (v.Kind != ValueKind::String) BadValue();
        return SetStrProp(obj, pi, v.Text);
      case TypeKind::Class: return SetObjectValue(obj, pi, v, path);
      case TypeKind::Method: return SetMethodValue(obj, pi, v);
      case TypeKind::ClassRef:
      case TypeKind::Interface: BadValue();
    }
  }

  void SetObjectValue(TPersistent* obj, const PropInfo& pi, const Value& v, const String& path) {
    if (v.Kind == ValueKind::Collection) {
      auto* coll = dynamic_cast<TCollection*>(GetObjectProp(obj, pi));
      // The existing collection object is refilled, never replaced, so a property that holds none
      // cannot take a collection value.
      if (!coll) BadValue();
      return ReadCollection(coll, v, path);
    }
    if (v.Kind != ValueKind::Ident) BadValue();
    if (!pi.IsWritable()) throw Problem{u"Property " + pi.Name + u" is read-only"};
    if (SameText(v.Text, u"nil")) return SetObjectProp(obj, pi, nullptr);
    TComponent* c = FindReference(v.Text);
    if (!c) throw Problem{u"Unresolved reference to " + v.Text};
    // The class is checked before assignment, so a reference to a component of the wrong kind
    // never reaches the setter.
    if (pi.PropClass && !c->ClassType().InheritsFrom(pi.PropClass)) BadValue();
    SetObjectProp(obj, pi, c);
  }

  // "Name" or "Name.Sub...", from the root; the root answers to its own name and to the name in the text.
  TComponent* FindReference(StringView ref) const {
    TComponent* cur = nullptr;
    size_t start = 0;
    for (;;) {
      size_t dot = ref.find(u'.', start);
      StringView seg = ref.substr(start, dot == StringView::npos ? StringView::npos : dot - start);
      if (!cur) {
        // Components directly under the root are tried before the root's own names, so a child
        // with the same name wins. In "Form1.Edit1", with no child called Form1, the first segment
        // gives the root and the second is looked up in it.
        cur = root_->FindComponent(seg);
        if (!cur && (SameText(seg, root_->Name()) || SameText(seg, headerName_))) cur = root_;
      } else {
        cur = cur->FindComponent(seg);
      }
      if (!cur || dot == StringView::npos) return cur;
      start = dot + 1;
    }
  }

  void SetMethodValue(TPersistent* obj, const PropInfo& pi, const Value& v) {
    if (v.Kind != ValueKind::Ident) BadValue();
    if (SameText(v.Text, u"nil")) return pi.SetMethod(obj, std::any());
    std::any method = FindMethod(v.Text);
    if (!method.has_value()) throw Problem{u"Method " + v.Text + u" not found"};
    try {
      // The bound method travels as std::any, so a signature that does not suit the event shows up
      // only here, as a failed cast in the setter.
      pi.SetMethod(obj, method);
    } catch (const std::bad_any_cast&) {
      throw Problem{u"Method " + v.Text + u" does not fit event " + pi.Name};
    }
  }

  std::any FindMethod(StringView name) const {
    // A callback in the options replaces the lookup entirely; its empty result is final. Without
    // one, the method is sought in the class of the root's owner and bound to that owner.
    if (options_.FindMethod) return options_.FindMethod(name);
    TComponent* owner = root_->Owner();
    if (!owner) return {};
    const MethodInfo* m = owner->ClassType().FindMethod(name);
    return m && m->Bind ? m->Bind(owner) : std::any();
  }

  void ReadCollection(TCollection* coll, const Value& v, const String& path) {
    coll->BeginUpdate();
    // Keeps BeginUpdate and EndUpdate paired when a strict error leaves the loop early.
    auto end = OnScopeExit([coll] { coll->EndUpdate(); });
    // Items in the text replace the old ones instead of being merged with them.
    coll->Clear();
    for (size_t i = 0; i < v.Items.size(); ++i) {
      TCollectionItem* item = coll->Add();
      String itemPath = path + u"[" + IntToStr(static_cast<int64_t>(i)) + u"]";
      for (const PropertyNode& p : v.Items[i]) ApplyProperty(item, p, itemPath);
    }
  }

  static void ReadStrings(TStrings* list, const Value& v) {
    if (v.Kind != ValueKind::List) BadValue();
    // The elements are checked before the list is cleared, so a wrong element leaves the old lines
    // in place.
    for (const Value& e : v.Elements)
      if (e.Kind != ValueKind::String) BadValue();
    list->BeginUpdate();
    auto end = OnScopeExit([list] { list->EndUpdate(); });
    list->Clear();
    for (const Value& e : v.Elements) list->Add(e.Text);
  }

  TComponent* root_;
  const TextFormOptions& options_;
  String headerName_;
  std::vector<Bound> bound_;
  std::vector<TComponent*> created_;
  bool failed_ = false;  // a strict error is on its way out: no handler may report it again
};

}  // namespace

void ReadComponentText(StringView text, TComponent* root, const TextFormOptions& options) {
  if (!root) throw EArgumentError(u"No component to read into");
  // Parsing is finished before the root is touched, so an exception from the parser leaves the
  // component unchanged, in lenient mode as well.
  ObjectNode node = textform::ParseObjectText(text);
  TextReader(root, options).Read(node);
}

void ReadComponentText(std::string_view bytes, TComponent* root, const TextFormOptions& options) {
  // The decoded string is a temporary that lives until the call returns, which is long enough for
  // the view passed on.
  ReadComponentText(StringView(textform::DecodeText(bytes)), root, options);
}

void ReadComponentText(TStream& source, TComponent* root, const TextFormOptions& options) {
  // A negative limit counts as zero, which refuses any content.
  const int64_t limit = std::max<int64_t>(options.MaxStreamBytes, 0);
  auto tooLong = [limit] {
    throw EReadError(u"Component text is longer than " + IntToStr(limit) + u" bytes");
  };
  // A stream that says how much is left is refused before anything is read; one that cannot say (or says
  // too little) is cut off as it goes.
  const int64_t left = source.Size() - source.Position();
  if (left > limit) tooLong();
  std::string bytes;
  if (left > 0) bytes.reserve(static_cast<size_t>(left));
  std::string buffer(1 << 16, '\0');
  for (;;) {
    // One byte past the limit is asked for, to tell a text of exactly the limit from a longer one.
    const int64_t room = limit - static_cast<int64_t>(bytes.size());
    // With a limit of 100000 the first request is for 65536 bytes. If they arrive, 34464 remain
    // and 34465 are requested; receiving all of those proves that the text is too long.
    const int64_t n =
        source.Read(buffer.data(), std::min<int64_t>(static_cast<int64_t>(buffer.size()), room + 1));
    if (n <= 0) break;
    if (n > room) tooLong();
    bytes.append(buffer.data(), static_cast<size_t>(n));
  }
  ReadComponentText(std::string_view(bytes), root, options);
}

}  // namespace rtl
