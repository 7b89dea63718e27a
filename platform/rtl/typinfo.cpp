/*
 * Answers questions about classes and their published properties at run time, and keeps the
 * process-wide table of classes by name. Each ClassInfo holds a flat property table, copied from
 * its parent and then extended, so a property lookup is one map access, while methods and
 * interfaces are searched up the parent chain. The access functions call the getters and setters
 * stored in a PropInfo and tolerate absent ones. Names are matched without regard to case
 * throughout, and the class table is guarded by a reader-writer lock.
 */
#include "platform/rtl/typinfo.h"

#include <mutex>
#include <shared_mutex>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/objects.h"

namespace rtl {

// The order matters: positions 0 and 1 are the ordinal values of False and True.
const EnumTypeInfo kBooleanType{u"Boolean", {u"False", u"True"}};

std::string TemplateClassName(const char* base, TClass arg) {
  if (!arg) return base;
  return std::string(base) + "<" + StringToUtf8(arg->Name()) + ">";
}

int EnumTypeInfo::IndexOf(StringView name) const {
  for (size_t i = 0; i < Names.size(); ++i)
    if (SameText(Names[i], name)) return static_cast<int>(i);
  return -1;
}

// A value outside the list gives an empty string, which callers must tell from a name.
String EnumTypeInfo::NameOf(int64_t value) const {
  if (value < 0 || value >= static_cast<int64_t>(Names.size())) return {};
  return Names[static_cast<size_t>(value)];
}

// Looks only at the setter that belongs to the kind; the kinds not listed, such as integers,
// enumerations and sets, share SetOrd.
bool PropInfo::IsWritable() const {
  switch (Kind) {
    case TypeKind::Float: return static_cast<bool>(SetFloat);
    case TypeKind::String: return static_cast<bool>(SetStr);
    case TypeKind::Class:
    case TypeKind::Interface: return static_cast<bool>(SetObj);
    case TypeKind::ClassRef: return static_cast<bool>(SetClassRef);
    case TypeKind::Method: return static_cast<bool>(SetMethod);
    default: return static_cast<bool>(SetOrd);
  }
}

// A class counts as inheriting from itself; a null argument gives false.
bool ClassInfo::InheritsFrom(TClass other) const {
  for (TClass c = this; c; c = c->parent_)
    if (c == other) return true;
  return false;
}

// Must run before the first AddProperty, whose entries it would overwrite, and after the parent's
// table is complete, since later additions there are not seen. The copied pointers still refer to
// objects owned by the ancestors.
void ClassInfo::InheritProperties() {
  if (!parent_) return;
  props_ = parent_->props_;
  byUpperName_ = parent_->byUpperName_;
}

void ClassInfo::AddProperty(std::unique_ptr<PropInfo> p) {
  String key = UpperCase(p->Name);
  auto it = byUpperName_.find(key);
  if (it != byUpperName_.end()) {
    // Redeclared: keeps the ancestor's position.
    p->Index = it->second->Index;
    // Replaces the entry in this class's copy only: if the ancestor has Caption at index 3, its
    // own table keeps the old PropInfo there.
    props_[static_cast<size_t>(p->Index)] = p.get();
  } else {
    p->Index = static_cast<int>(props_.size());
    props_.push_back(p.get());
  }
  byUpperName_[key] = p.get();
  // Ownership moves last, since p is used until here; the raw pointers stored above stay valid
  // because the object itself does not move.
  own_.push_back(std::move(p));
}

const PropInfo* ClassInfo::FindProperty(StringView name) const {
  auto it = byUpperName_.find(UpperCase(name));
  return it == byUpperName_.end() ? nullptr : it->second;
}

// Searches from this class upwards, so a descendant's method hides an ancestor's of the same name.
const MethodInfo* ClassInfo::FindMethod(StringView name) const {
  for (TClass c = this; c; c = c->parent_)
    for (const MethodInfo& m : c->methods_)
      if (SameText(m.Name, name)) return &m;
  return nullptr;
}

const InterfaceEntry* ClassInfo::FindInterface(const TGUID& iid) const {
  for (TClass c = this; c; c = c->parent_)
    for (const InterfaceEntry& e : c->interfaces_)
      if (e.IID == iid) return &e;
  return nullptr;
}

// ---- Registry --------------------------------------------------------------------------------------------

namespace {
struct Registry {
  std::shared_mutex lock;
  std::unordered_map<String, TClass> byUpperName;
};
Registry& TheRegistry() {
  static Registry* r = new Registry;  // never freed: worker threads may look classes up during shut-down
  return *r;
}
}  // namespace

// A name already in use is taken over by the new class, and one class may be registered under
// several names.
void RegisterClassAs(TClass cls, StringView name) {
  Registry& r = TheRegistry();
  std::unique_lock g(r.lock);
  r.byUpperName[UpperCase(name)] = cls;
}

void RegisterClass(TClass cls) { RegisterClassAs(cls, cls->Name()); }

// The lock is taken anew for each class, so another thread may see part of the list registered.
void RegisterClasses(std::initializer_list<TClass> classes) {
  for (TClass c : classes) RegisterClass(c);
}

// Scans the whole table because the class may be entered under several names; all of them are
// removed.
void UnRegisterClass(TClass cls) {
  Registry& r = TheRegistry();
  std::unique_lock g(r.lock);
  for (auto it = r.byUpperName.begin(); it != r.byUpperName.end();)
    it = it->second == cls ? r.byUpperName.erase(it) : std::next(it);
}

// Returns null for an unknown name, where FindClass raises EClassNotFound.
TClass GetClass(StringView name) {
  Registry& r = TheRegistry();
  std::shared_lock g(r.lock);
  auto it = r.byUpperName.find(UpperCase(name));
  return it == r.byUpperName.end() ? nullptr : it->second;
}

TClass FindClass(StringView name) {
  TClass c = GetClass(name);
  if (!c) throw EClassNotFound(u"Class " + String(name) + u" not found");
  return c;
}

// ---- Property access -------------------------------------------------------------------------------------

const PropInfo* GetPropInfo(const TObject* obj, StringView name) {
  return obj ? obj->ClassType().FindProperty(name) : nullptr;
}

// In this and the following accessors a missing getter reads as 0, an empty string or null, and a
// missing setter makes the write a silent no-op.
int64_t GetOrdProp(const TObject* obj, const PropInfo& p) { return p.GetOrd ? p.GetOrd(obj) : 0; }
void SetOrdProp(TObject* obj, const PropInfo& p, int64_t v) {
  if (p.SetOrd) p.SetOrd(obj, v);
}
String GetStrProp(const TObject* obj, const PropInfo& p) { return p.GetStr ? p.GetStr(obj) : String(); }
void SetStrProp(TObject* obj, const PropInfo& p, const String& v) {
  if (p.SetStr) p.SetStr(obj, v);
}
double GetFloatProp(const TObject* obj, const PropInfo& p) { return p.GetFloat ? p.GetFloat(obj) : 0.0; }
void SetFloatProp(TObject* obj, const PropInfo& p, double v) {
  if (p.SetFloat) p.SetFloat(obj, v);
}
TObject* GetObjectProp(const TObject* obj, const PropInfo& p) { return p.GetObj ? p.GetObj(obj) : nullptr; }
void SetObjectProp(TObject* obj, const PropInfo& p, TObject* v) {
  if (p.SetObj) p.SetObj(obj, v);
}

// Without an enumeration type the number itself is returned as text.
String GetEnumProp(const TObject* obj, const PropInfo& p) {
  return p.EnumType ? p.EnumType->NameOf(GetOrdProp(obj, p)) : IntToStr(GetOrdProp(obj, p));
}

bool SetEnumProp(TObject* obj, const PropInfo& p, StringView name) {
  if (!p.EnumType) return false;
  int i = p.EnumType->IndexOf(name);
  if (i < 0) return false;
  SetOrdProp(obj, p, i);
  return true;
}

// Bit i stands for element i: with elements A, B, C the value 5 gives "[A,C]". Bits without a name
// are left out.
String SetToString(const SetTypeInfo& type, uint32_t value, bool brackets) {
  String r;
  for (size_t i = 0; i < type.Element->Names.size() && i < 32; ++i) {
    if (!(value & (1u << i))) continue;
    if (!r.empty()) r += u',';
    r += type.Element->Names[i];
  }
  return brackets ? u"[" + r + u"]" : r;
}

// Brackets are optional and empty entries are ignored. With elements A, B, C the text "[A, X, C]"
// gives 5 and sets allKnown to false.
uint32_t StringToSet(const SetTypeInfo& type, StringView text, bool* allKnown) {
  String t = Trim(text);
  if (!t.empty() && t.front() == u'[') t.erase(0, 1);
  if (!t.empty() && t.back() == u']') t.pop_back();
  uint32_t r = 0;
  bool known = true;
  size_t start = 0;
  while (start <= t.size()) {
    size_t comma = t.find(u',', start);
    if (comma == String::npos) comma = t.size();
    String name = Trim(StringView(t).substr(start, comma - start));
    if (!name.empty()) {
      int i = type.Element->IndexOf(name);
      // The upper bound keeps the shift within the 32 bits of the result.
      if (i >= 0 && i < 32)
        r |= 1u << i;
      else
        known = false;
    }
    start = comma + 1;
  }
  if (allKnown) *allKnown = known;
  return r;
}

bool IsDefaultValue(const TObject* obj, const PropInfo& p) {
  switch (p.Kind) {
    case TypeKind::Integer:
    case TypeKind::Int64:
    case TypeKind::Enumeration:
    case TypeKind::Set:
    case TypeKind::Char:
      if (p.Kind == TypeKind::Int64) return GetOrdProp(obj, p) == 0;
      // Without a declared default no value counts as default, not even 0.
      return p.Default.has_value() && GetOrdProp(obj, p) == *p.Default;
    case TypeKind::Float: return GetFloatProp(obj, p) == 0.0;
    case TypeKind::String: return GetStrProp(obj, p).empty();
    case TypeKind::Method: return !p.IsAssigned || !p.IsAssigned(obj);
    case TypeKind::ClassRef: return !p.GetClassRef || p.GetClassRef(obj) == nullptr;
    case TypeKind::Class:
    // Objects and interfaces are never reported as default, so the caller has to judge their
    // contents itself.
    case TypeKind::Interface: return false;
  }
  return false;
}

}  // namespace rtl
