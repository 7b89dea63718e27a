// Run-time type information: per class its name, parent, factory, interfaces and published properties in
// declaration order. The object documents, the component text form, the tag text and the registry store are
// all driven by these tables.
//
// A class declares itself with RTL_CLASS(Cls, Parent) in its body and defines its table in one source file:
//
//   RTL_DEFINE_CLASS(TXFoo) {
//     b.Implements<IXNameable>();
//     b.Integer("Width", &TXFoo::Width, &TXFoo::SetWidth, 0);     // with default 0
//     b.Enum("Mode", &TXFoo::Mode, &TXFoo::SetMode, kModeNames);  // no default: always stored
//   }
//
// Classes are registered by name with RegisterClass at start-up (never by static initialisers).
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/rtl/guid.h"
#include "platform/rtl/strings.h"

namespace rtl {

class TObject;
struct IInterface;
class TCollection;
class TCollectionItem;
class TComponent;
class TStrings;
class ClassInfo;
using TClass = const ClassInfo*;

enum class TypeKind : uint8_t {
  Integer,  // 32-bit ordinal (also colours, cursors)
  Int64,
  Enumeration,  // Booleans too (names False, True)
  Set,          // up to 32 members, kept as a bit mask
  Float,
  String,
  Char,
  Class,      // object property
  ClassRef,   // a class reference (TClass)
  Method,     // event
  Interface,  // an interface property whose implementing object is reachable
};

enum class FloatType : uint8_t { Double, DateTime, Single };

// Names of an enumeration's members, in ordinal order from 0.
struct EnumTypeInfo {
  String Name;
  std::vector<String> Names;
  int IndexOf(StringView name) const;  // case-insensitive; -1 when unknown
  String NameOf(int64_t value) const;  // empty when out of range
};
extern const EnumTypeInfo kBooleanType;

struct SetTypeInfo {
  String Name;
  const EnumTypeInfo* Element;
};

// The declared class of an object property, looked up at first use: a class may publish a property of its own
// type, whose type information is still being built when the property is declared.
struct LazyClass {
  TClass (*Get)() = nullptr;
  TClass Fixed = nullptr;
  operator TClass() const { return Get ? Get() : Fixed; }
  TClass operator->() const { return *this; }
  LazyClass& operator=(TClass c) {
    Fixed = c;
    Get = nullptr;
    return *this;
  }
};

// One published property. Accessors are type-erased over the ordinal, float, text, object and method forms.
struct PropInfo {
  String Name;
  TypeKind Kind = TypeKind::Integer;
  FloatType FloatKind = FloatType::Double;
  const EnumTypeInfo* EnumType = nullptr;
  const SetTypeInfo* SetType = nullptr;
  LazyClass PropClass;             // declared class of an object or class-reference property
  std::optional<int64_t> Default;  // ordinals and sets: the declared default; none means "always stored"
  int Index = 0;                   // position in the class's full published list

  std::function<int64_t(const TObject*)> GetOrd;  // Integer, Int64, Enumeration, Set, Char
  std::function<void(TObject*, int64_t)> SetOrd;
  std::function<double(const TObject*)> GetFloat;
  std::function<void(TObject*, double)> SetFloat;
  std::function<String(const TObject*)> GetStr;
  std::function<void(TObject*, const String&)> SetStr;
  std::function<TObject*(const TObject*)> GetObj;  // Class and Interface kinds
  std::function<void(TObject*, TObject*)> SetObj;
  std::function<TClass(const TObject*)> GetClassRef;
  std::function<void(TObject*, TClass)> SetClassRef;
  std::function<bool(const TObject*)> IsAssigned;  // Method kind
  std::function<void(TObject*, const std::any&)>
      SetMethod;                                 // Method kind: a std::function of the event's type
  std::function<bool(const TObject*)> StoredFn;  // empty: Stored below
  bool Stored = true;

  bool IsStored(const TObject* obj) const { return StoredFn ? StoredFn(obj) : Stored; }
  bool IsWritable() const;
};

// A published method that event properties can be bound to by name (component text form).
struct MethodInfo {
  String Name;
  std::function<std::any(TObject*)> Bind;  // a std::function of the method's signature, bound to the object
};

struct InterfaceEntry {
  TGUID IID;
  void* (*Cast)(TObject*);  // pointer to the interface sub-object
  // The same sub-object as its IInterface: a virtual base, not at the same address in general.
  IInterface* (*Unknown)(TObject*);
};

class ClassInfo {
 public:
  ClassInfo(String name, TClass parent) : name_(std::move(name)), parent_(parent) {}
  ClassInfo(const ClassInfo&) = delete;
  ClassInfo& operator=(const ClassInfo&) = delete;

  const String& Name() const { return name_; }
  TClass Parent() const { return parent_; }
  bool InheritsFrom(TClass other) const;  // true for the class itself

  // Full published list: ancestors' first; a redeclared property keeps its ancestor's position.
  const std::vector<const PropInfo*>& Properties() const { return props_; }
  const PropInfo* FindProperty(StringView name) const;          // case-insensitive
  const MethodInfo* FindMethod(StringView name) const;          // case-insensitive, walks ancestors
  const InterfaceEntry* FindInterface(const TGUID& iid) const;  // walks ancestors

  // Factories by family; null for abstract classes or families that do not apply.
  TObject* (*NewDefault)() = nullptr;                   // plain objects and persistents
  TCollectionItem* (*NewItem)(TCollection*) = nullptr;  // collection items
  TComponent* (*NewComponent)(TComponent*) = nullptr;   // components
  bool IsAbstract() const { return !NewDefault && !NewItem && !NewComponent; }

  // Builder access.
  void AddProperty(std::unique_ptr<PropInfo> p);
  void AddMethod(MethodInfo m) { methods_.push_back(std::move(m)); }
  void AddInterface(InterfaceEntry e) { interfaces_.push_back(e); }
  void InheritProperties();

 private:
  String name_;
  TClass parent_;
  std::vector<std::unique_ptr<PropInfo>> own_;
  std::vector<const PropInfo*> props_;
  std::unordered_map<String, const PropInfo*> byUpperName_;
  std::vector<MethodInfo> methods_;
  std::vector<InterfaceEntry> interfaces_;
};

// ---- Class registry (thread-safe reads) ------------------------------------------------------------------

void RegisterClass(TClass cls);
void RegisterClassAs(TClass cls,
                     StringView name);  // an alias, for classes whose name is shared with another unit
void RegisterClasses(std::initializer_list<TClass> classes);
void UnRegisterClass(TClass cls);
TClass GetClass(StringView name);   // null when not registered
TClass FindClass(StringView name);  // raises EClassNotFound "Class <name> not found"

// ---- Property access by name or descriptor ---------------------------------------------------------------

const PropInfo* GetPropInfo(const TObject* obj, StringView name);
int64_t GetOrdProp(const TObject* obj, const PropInfo& p);
void SetOrdProp(TObject* obj, const PropInfo& p, int64_t v);
String GetStrProp(const TObject* obj, const PropInfo& p);
void SetStrProp(TObject* obj, const PropInfo& p, const String& v);
double GetFloatProp(const TObject* obj, const PropInfo& p);
void SetFloatProp(TObject* obj, const PropInfo& p, double v);
TObject* GetObjectProp(const TObject* obj, const PropInfo& p);
void SetObjectProp(TObject* obj, const PropInfo& p, TObject* v);
String GetEnumProp(const TObject* obj, const PropInfo& p);
bool SetEnumProp(TObject* obj, const PropInfo& p, StringView name);  // false when the name is unknown
// Sets as "[a,b]" (members joined by "," only).
String SetToString(const SetTypeInfo& type, uint32_t value, bool brackets = true);
// Unknown members are skipped; *allKnown tells whether every member was known.
uint32_t StringToSet(const SetTypeInfo& type, StringView text, bool* allKnown = nullptr);
bool IsDefaultValue(const TObject* obj, const PropInfo& p);  // what the object writers leave out

// ---- Builder ---------------------------------------------------------------------------------------------

namespace detail {
template <class T>
constexpr bool kIsString = std::is_same_v<std::decay_t<T>, String>;
}

template <class C>
class ClassBuilder {
 public:
  explicit ClassBuilder(ClassInfo& info) : info_(info) {}

  template <class I>
  ClassBuilder& Implements() {
    info_.AddInterface({I::IID, [](TObject* o) -> void* { return static_cast<I*>(static_cast<C*>(o)); },
                        [](TObject* o) -> IInterface* { return static_cast<I*>(static_cast<C*>(o)); }});
    return *this;
  }

  // 32-bit integer property; G: member function returning an integral, S: member taking one (or nullptr).
  template <class G, class S>
  PropInfo& Integer(StringView name, G get, S set, std::optional<int64_t> def = std::nullopt) {
    return Ordinal(name, TypeKind::Integer, get, set, def);
  }
  template <class G, class S>
  PropInfo& Int64(StringView name, G get, S set) {
    return Ordinal(name, TypeKind::Int64, get, set, std::nullopt);
  }
  template <class G, class S>
  PropInfo& Boolean(StringView name, G get, S set, std::optional<bool> def = std::nullopt) {
    PropInfo& p = Ordinal(name, TypeKind::Enumeration, get, set,
                          def ? std::optional<int64_t>(*def ? 1 : 0) : std::nullopt);
    p.EnumType = &kBooleanType;
    return p;
  }
  template <class G, class S>
  PropInfo& Enum(StringView name, G get, S set, const EnumTypeInfo& type,
                 std::optional<int64_t> def = std::nullopt) {
    PropInfo& p = Ordinal(name, TypeKind::Enumeration, get, set, def);
    p.EnumType = &type;
    return p;
  }
  template <class G, class S>
  PropInfo& Set(StringView name, G get, S set, const SetTypeInfo& type,
                std::optional<int64_t> def = std::nullopt) {
    PropInfo& p = Ordinal(name, TypeKind::Set, get, set, def);
    p.SetType = &type;
    return p;
  }
  template <class G, class S>
  PropInfo& Char(StringView name, G get, S set, std::optional<int64_t> def = std::nullopt) {
    return Ordinal(name, TypeKind::Char, get, set, def);
  }

  template <class G, class S>
  PropInfo& Float(StringView name, G get, S set, FloatType ft = FloatType::Double) {
    auto p = NewProp(name, TypeKind::Float);
    p->FloatKind = ft;
    p->GetFloat = [get](const TObject* o) { return static_cast<double>((static_cast<const C*>(o)->*get)()); };
    if constexpr (!std::is_null_pointer_v<S>)
      p->SetFloat = [set](TObject* o, double v) { Call(set, static_cast<C*>(o), v); };
    return Add(std::move(p));
  }

  // Text property; accessors in String, or in std::string holding UTF-8.
  template <class G, class S>
  PropInfo& Text(StringView name, G get, S set) {
    auto p = NewProp(name, TypeKind::String);
    p->GetStr = [get](const TObject* o) -> String {
      decltype(auto) v = (static_cast<const C*>(o)->*get)();
      if constexpr (detail::kIsString<decltype(v)>)
        return v;
      else
        return Utf8ToString(v);
    };
    if constexpr (!std::is_null_pointer_v<S>) {
      p->SetStr = [set](TObject* o, const String& v) {
        using Arg = std::decay_t<typename MemberArg<S>::type>;
        if constexpr (std::is_same_v<Arg, String>)
          (static_cast<C*>(o)->*set)(v);
        else
          (static_cast<C*>(o)->*set)(StringToUtf8(v));
      };
    }
    return Add(std::move(p));
  }

  // Object property; G returns a pointer to a TObject descendant. S (may be nullptr) takes one.
  template <class G, class S>
  PropInfo& Object(StringView name, G get, S set) {
    using R = std::remove_cv_t<std::remove_pointer_t<std::invoke_result_t<G, const C*>>>;
    auto p = NewProp(name, TypeKind::Class);
    p->PropClass.Get = []() -> TClass { return &R::StaticClass(); };
    p->GetObj = [get](const TObject* o) -> TObject* {
      return const_cast<R*>(static_cast<const R*>((static_cast<const C*>(o)->*get)()));
    };
    if constexpr (!std::is_null_pointer_v<S>)
      p->SetObj = [set](TObject* o, TObject* v) {
        (static_cast<C*>(o)->*set)(v ? dynamic_cast<R*>(v) : nullptr);
      };
    return Add(std::move(p));
  }

  // Interface property: G returns the implementing object (a TObject pointer) or null.
  template <class G>
  PropInfo& Interface(StringView name, G get) {
    auto p = NewProp(name, TypeKind::Interface);
    p->GetObj = [get](const TObject* o) -> TObject* { return (static_cast<const C*>(o)->*get)(); };
    return Add(std::move(p));
  }

  template <class G, class S>
  PropInfo& ClassRef(StringView name, G get, S set, TClass base) {
    auto p = NewProp(name, TypeKind::ClassRef);
    p->PropClass = base;
    p->GetClassRef = [get](const TObject* o) { return (static_cast<const C*>(o)->*get)(); };
    if constexpr (!std::is_null_pointer_v<S>)
      p->SetClassRef = [set](TObject* o, TClass v) { (static_cast<C*>(o)->*set)(v); };
    return Add(std::move(p));
  }

  // Event property over a std::function member type F: G returns it, S sets it.
  template <class G, class S>
  PropInfo& Event(StringView name, G get, S set) {
    using F = std::decay_t<std::invoke_result_t<G, const C*>>;
    auto p = NewProp(name, TypeKind::Method);
    p->IsAssigned = [get](const TObject* o) { return static_cast<bool>((static_cast<const C*>(o)->*get)()); };
    p->SetMethod = [set](TObject* o, const std::any& v) {
      if (!v.has_value())
        (static_cast<C*>(o)->*set)(F{});
      else
        (static_cast<C*>(o)->*set)(std::any_cast<F>(v));
    };
    return Add(std::move(p));
  }

  // A published method, to which event properties of other objects can be bound by name.
  template <class R, class... A>
  ClassBuilder& Method(StringView name, R (C::*m)(A...)) {
    info_.AddMethod({String(name), [m](TObject* o) -> std::any {
                       C* self = static_cast<C*>(o);
                       return std::function<R(A...)>([self, m](A... a) { return (self->*m)(a...); });
                     }});
    return *this;
  }

 private:
  template <class M>
  struct MemberArg;
  template <class R, class Cls, class A>
  struct MemberArg<R (Cls::*)(A)> {
    using type = A;
  };

  template <class S, class V>
  static void Call(S set, C* obj, V v) {
    using Arg = std::decay_t<typename MemberArg<S>::type>;
    (obj->*set)(static_cast<Arg>(v));
  }

  std::unique_ptr<PropInfo> NewProp(StringView name, TypeKind kind) {
    auto p = std::make_unique<PropInfo>();
    p->Name = String(name);
    p->Kind = kind;
    return p;
  }
  PropInfo& Add(std::unique_ptr<PropInfo> p) {
    PropInfo& ref = *p;
    info_.AddProperty(std::move(p));
    return ref;
  }

  template <class G, class S>
  PropInfo& Ordinal(StringView name, TypeKind kind, G get, S set, std::optional<int64_t> def) {
    auto p = NewProp(name, kind);
    p->Default = def;
    p->GetOrd = [get, kind](const TObject* o) -> int64_t {
      auto v = (static_cast<const C*>(o)->*get)();
      // 32-bit integers (colours included) read as signed; sets keep their bits.
      if (kind == TypeKind::Integer) return static_cast<int32_t>(static_cast<int64_t>(v));
      return static_cast<int64_t>(v);
    };
    if constexpr (!std::is_null_pointer_v<S>)
      p->SetOrd = [set](TObject* o, int64_t v) { Call(set, static_cast<C*>(o), v); };
    return Add(std::move(p));
  }

  ClassInfo& info_;
};

template <class C>
void FillFactories(ClassInfo& info);  // defined in objects.h, where the families are known

// The name of a class template's instance: "Base<Arg>", or plain "Base" for the default argument (null).
std::string TemplateClassName(const char* base, TClass arg);

template <class C>
ClassInfo* BuildClassInfo(const std::string& name, TClass parent, void (*define)(ClassBuilder<C>&)) {
  return BuildClassInfo<C>(name.c_str(), parent, define);
}

template <class C>
ClassInfo* BuildClassInfo(const char* name, TClass parent, void (*define)(ClassBuilder<C>&)) {
  auto* info = new ClassInfo(Utf8ToString(name), parent);  // lives for the whole process
  FillFactories<C>(*info);
  info->InheritProperties();
  if (define) {
    ClassBuilder<C> b(*info);
    define(b);
  }
  return info;
}

}  // namespace rtl

// In the class body: declares the class's type information. The access level after it is private.
#define RTL_CLASS(Cls, Parent)                                                      \
 public:                                                                            \
  using inherited = Parent;                                                         \
  static const ::rtl::ClassInfo& StaticClass();                                     \
  const ::rtl::ClassInfo& ClassType() const override { return Cls::StaticClass(); } \
  template <class... A>                                                             \
  static Cls* NewInstance(A&&... a) {                                               \
    return ::rtl::New<Cls>(std::forward<A>(a)...);                                  \
  }                                                                                 \
                                                                                    \
 private:

// In one source file, inside the class's namespace, followed by the body of the property definitions
// (the builder is `b`).
#define RTL_DEFINE_CLASS(Cls)                                                                \
  static void rtl_define_##Cls(::rtl::ClassBuilder<Cls>& b);                                 \
  const ::rtl::ClassInfo& Cls::StaticClass() {                                               \
    static const ::rtl::ClassInfo* info =                                                    \
        ::rtl::BuildClassInfo<Cls>(#Cls, &Cls::inherited::StaticClass(), &rtl_define_##Cls); \
    return *info;                                                                            \
  }                                                                                          \
  static void rtl_define_##Cls([[maybe_unused]] ::rtl::ClassBuilder<Cls>& b)

// For class templates: the type information is defined inline in the class body; `definer` is a static
// member function `static void Define(::rtl::ClassBuilder<Self>&)` or nullptr, `name` a string literal or a
// TemplateClassName.
#define RTL_TEMPLATE_CLASS(Cls, Parent, name, definer)                                                       \
 public:                                                                                                     \
  using inherited = Parent;                                                                                  \
  static const ::rtl::ClassInfo& StaticClass() {                                                             \
    static const ::rtl::ClassInfo* info = ::rtl::BuildClassInfo<Cls>(name, &Parent::StaticClass(), definer); \
    return *info;                                                                                            \
  }                                                                                                          \
  const ::rtl::ClassInfo& ClassType() const override { return Cls::StaticClass(); }                          \
  template <class... A>                                                                                      \
  static Cls* NewInstance(A&&... a) {                                                                        \
    return ::rtl::New<Cls>(std::forward<A>(a)...);                                                           \
  }                                                                                                          \
                                                                                                             \
 private:
