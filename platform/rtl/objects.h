// Root classes of the run-time library that the framework extends: the root object, interfaces and their
// smart pointer, persistent, collection and collection item, component, string lists and object lists.
//
// Lifetime. Objects are made by rtl::New<T>(...) (or Cls::NewInstance, MakeOwned) and ended by rtl::Free
// (or an Owned<T>, FreeAndNil). The factory-only families (components, collections and their items, and the
// framework's roots) cannot be made any other way: their roots declare FactoryMade() pure, and only the
// factory's final class Made<T> supplies it, so `T obj;`, a member of type T and `new T` do not compile.
//
//   construction, in order                         destruction (Free), in order
//   1. the constructors, base first                 1. BeforeDestruction, most derived first; it may raise to
//   2. Construct(): the family's hooks                 refuse (a counted object still referenced). For a
//      TXObject: Init                                  component: csDestroying on it and its owned ones, free
//      TXPersistent: Init, Reset                       notifications sent, owned components freed, then it
//      TXCollectionItem: Init, SetStoreData, Reset     leaves its owner; a collection item leaves its
//      typed collections: InitCollection               collection; a collection frees its items. The object
//   3. JoinOwner(): a component joins its owner           is whole while this runs.
//      (opInsert), an item its collection (cnAdded)  2. the destructors, most derived first; the bases' only
//   4. AfterConstruction: state becomes live,           sweep up what step 1 left (an object deleted without
//      counted objects drop the construction           Free, or one a destructor made).
//      reference, TXInitializableObject Initialize
//
// A step that raises during construction frees the object again (its destructors run; an owner or
// collection it had not yet joined never hears of it).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/rtl/enums.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/guid.h"
#include "platform/rtl/scope.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/typinfo.h"

namespace rtl {

class TStream;
class TObject;

// ---- Interfaces ------------------------------------------------------------------------------------------

constexpr int32_t S_OK = 0;
constexpr int32_t E_NOINTERFACE = static_cast<int32_t>(0x80004002u);

struct IInterface {
  static constexpr TGUID IID = MakeGUID("{00000000-0000-0000-C000-000000000046}");
  virtual int32_t QueryInterface(const TGUID& iid, void** obj) = 0;  // adds a reference on success
  virtual int32_t _AddRef() = 0;
  virtual int32_t _Release() = 0;

 protected:
  ~IInterface() = default;
};

// Interfaces derive virtually from IInterface so that a class implementing several has one IInterface.
// They are never deleted through: their destructors are protected and not virtual.
#define RTL_INTERFACE(Name, guid)                            \
  static constexpr ::rtl::TGUID IID = ::rtl::MakeGUID(guid); \
                                                             \
 protected:                                                  \
  ~Name() = default;                                         \
                                                             \
 public:

// Intrusive smart pointer over anything with _AddRef/_Release (interfaces and counted objects).
template <class T>
class IPtr {
 public:
  IPtr() = default;
  IPtr(std::nullptr_t) {}
  IPtr(T* p) : p_(p) {
    if (p_) p_->_AddRef();
  }
  IPtr(const IPtr& o) : IPtr(o.p_) {}
  IPtr(IPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  IPtr(const IPtr<U>& o) : IPtr(static_cast<T*>(o.Get())) {}
  ~IPtr() { Reset(); }
  IPtr& operator=(IPtr o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  // Adopts a pointer that already carries a reference (as QueryInterface hands it out).
  static IPtr Adopt(T* p) {
    IPtr r;
    r.p_ = p;
    return r;
  }
  void Reset() {
    if (T* p = std::exchange(p_, nullptr)) p->_Release();
  }
  T* Get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  friend bool operator==(const IPtr& a, const IPtr& b) { return a.p_ == b.p_; }
  friend bool operator==(const IPtr& a, std::nullptr_t) { return a.p_ == nullptr; }

 private:
  T* p_ = nullptr;
};

// An interface reference to an object that is not counted (owned by its owner, collection or list): it does
// not keep the object alive. It is an IPtr by another name, so the reader knows that the owner's lifetime
// rules; in the sanitizer build the object counts its borrowers and stops the program when it is freed while
// one is left, at the free rather than at the later use.
template <class T>
using Borrowed = IPtr<T>;

// The borrower count of an uncounted object: kept only in the checking build.
class BorrowCount {
 public:
#ifdef ZT_CHECK_BORROWS
  void Add() { n_.fetch_add(1, std::memory_order_relaxed); }
  void Release() { n_.fetch_sub(1, std::memory_order_relaxed); }
  int Count() const { return n_.load(std::memory_order_relaxed); }
  // Stops the program when borrowers remain.
  void CheckNoneLeft(const TObject* obj) const;

 private:
  std::atomic<int> n_{0};
#else
  void Add() {}
  void Release() {}
  int Count() const { return 0; }
  void CheckNoneLeft(const TObject*) const {}
#endif
};

// ---- Root object -----------------------------------------------------------------------------------------

template <class T>
class Made;

class TObject {
 public:
  virtual ~TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;

  static const ClassInfo& StaticClass();
  virtual const ClassInfo& ClassType() const { return StaticClass(); }
  String ClassName() const { return ClassType().Name(); }
  bool InheritsFrom(const ClassInfo& cls) const { return ClassType().InheritsFrom(&cls); }

  // Looks the interface up in the class's interface table (no reference is added).
  void* GetInterfaceEntry(const TGUID& iid);

  // The object's own IInterface, when it implements one.
  virtual IInterface* AsInterface() { return nullptr; }

  // Runs just before destruction; may raise to refuse it (counted objects still referenced).
  virtual void BeforeDestruction() {}
  virtual void AfterConstruction() {}

 protected:
  TObject() = default;
  // The family's construction hooks (Init, Reset, ...), run by the factory after the constructor.
  virtual void Construct() {}
  // Joins the owner or collection named at construction, after the hooks.
  virtual void JoinOwner() {}
  // Supplied only by the factory's Made<T>; the factory-only roots redeclare it pure.
  virtual void FactoryMade() const {}

  template <class T>
  friend class Made;
  friend void ConstructObject(TObject* obj);
};

// Declares, in the body of a root, that its family is made by the factory only.
#define RTL_FACTORY_ONLY \
 protected:              \
  void FactoryMade() const override = 0;

// The class the factory makes for T: T itself as far as anyone can tell, made whole.
template <class T>
class Made final : public T {
 public:
  using T::T;

 protected:
  void FactoryMade() const override {}
};

// Whether the factory can make a T from arguments A.
template <class T, class... A>
constexpr bool kCanMake = !std::is_abstract_v<Made<T>> && std::is_constructible_v<Made<T>, A...>;

void ConstructObject(TObject* obj);  // Construct, JoinOwner, then AfterConstruction

// Allocates a T and runs its construction steps up to (not including) ConstructObject.
template <class T, class... A>
T* Allocate(A&&... a) {
  return new Made<T>(std::forward<A>(a)...);
}

// Runs the construction steps of a freshly allocated object; a step that raises frees it again.
template <class T>
T* Complete(T* p) {
  auto free = OnScopeExit([p] { delete p; });
  ConstructObject(p);
  free.Dismiss();
  return p;
}

template <class T, class... A>
T* New(A&&... a) {
  return Complete(Allocate<T>(std::forward<A>(a)...));
}

// Destroys an object: BeforeDestruction (which may raise, leaving the object alive), then delete.
void Free(TObject* obj);
template <class T>
void FreeAndNil(T*& obj) {
  T* p = std::exchange(obj, nullptr);
  Free(p);
}

struct FreeDeleter {
  // A counted object that still has references refuses destruction; an owner cannot raise from here, so the
  // object is left to its remaining references.
  void operator()(TObject* p) const noexcept;
};
template <class T>
using Owned = std::unique_ptr<T, FreeDeleter>;
template <class T, class... A>
Owned<T> MakeOwned(A&&... a) {
  return Owned<T>(New<T>(std::forward<A>(a)...));
}

// Asks an object for an interface: its own QueryInterface when it has one, else its class's interface table.
bool SupportsInterface(TObject* obj, const TGUID& iid, void** out);  // *out carries a reference when counted
template <class I>
IPtr<I> Supports(TObject* obj) {
  void* p = nullptr;
  if (!SupportsInterface(obj, I::IID, &p)) return nullptr;
  return IPtr<I>::Adopt(static_cast<I*>(p));
}
// The object behind an interface, when it is one of ours (through IXObjectRef below).
TObject* ObjectOfInterface(IInterface* intf);

// Implemented by every counted or interface-handing object of ours, so interfaces lead back to their object.
struct IXObjectRef : public virtual IInterface {
  RTL_INTERFACE(IXObjectRef, "{3C0F6E52-9D8B-4B0E-8E51-7A3E2F6C1D10}")
  virtual TObject* GetObject() = 0;
};

// ---- Persistent ------------------------------------------------------------------------------------------

// The definer that DefineProperties talks to: object writers and readers implement it.
class TFiler {
 public:
  virtual ~TFiler() = default;
  using StreamProc = std::function<void(TStream&)>;
  // Binary property: read receives the payload stream, write fills one. hasData false: nothing to write.
  virtual void DefineBinaryProperty(StringView name, StreamProc read, StreamProc write, bool hasData) = 0;
  // Non-binary property in text form.
  virtual void DefineProperty(StringView name, std::function<void(const String&)> read,
                              std::function<String()> write, bool hasData) {}
};

class TPersistent : public TObject {
  RTL_CLASS(TPersistent, TObject)

 public:
  // Copies from Source; the base hands the work to Source's AssignTo.
  virtual void Assign(TPersistent* source);
  virtual void DefineProperties(TFiler& filer) {}
  virtual TPersistent* GetOwner() { return nullptr; }
  virtual String GetNamePath();
  // Reverse assignment: the base raises the assignment error.
  virtual void AssignTo(TPersistent* dest);

 protected:
  TPersistent() = default;
  void AssignError(TPersistent* source);  // "Cannot assign a <source class or nil> to a <class>"
};

class TCollection;

class TCollectionItem : public TPersistent {
  RTL_CLASS(TCollectionItem, TPersistent)

 public:
  ~TCollectionItem() override;

  TCollection* Collection() const { return collection_; }
  virtual void SetCollection(TCollection* value);
  int Index() const;
  virtual void SetIndex(int value);
  int ID() const { return id_; }
  virtual String GetDisplayName();
  virtual void SetDisplayName(const String& value);
  String DisplayName() { return GetDisplayName(); }
  TPersistent* GetOwner() override;
  void BeforeDestruction() override;

  // The item joins the collection once it is made (see the table at the top).
  explicit TCollectionItem(TCollection* collection);

 protected:
  void Changed(bool allItems);
  void JoinOwner() override;
  RTL_FACTORY_ONLY

 private:
  friend class TCollection;
  TCollection* collection_ = nullptr;
  TCollection* joining_ = nullptr;  // named at construction, joined after the hooks
  int id_ = 0;
};

enum class TCollectionNotification { cnAdded, cnExtracting, cnDeleting };

class TCollection : public TPersistent {
  RTL_CLASS(TCollection, TPersistent)

 public:
  TCollection(TClass itemClass, TPersistent* owner = nullptr);
  ~TCollection() override;

  TClass ItemClass() const { return itemClass_; }
  int Count() const { return static_cast<int>(items_.size()); }
  TCollectionItem* GetItem(int index) const;  // raises EListError when out of range
  TCollectionItem* Add();
  TCollectionItem* Insert(int index);
  void Delete(int index);
  void Clear();
  void Exchange(int a, int b);
  TCollectionItem* FindItemID(int id) const;
  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return updateCount_; }
  void Assign(TPersistent* source) override;
  TPersistent* GetOwner() override { return owner_; }
  void SetOwner(TPersistent* owner) { owner_ = owner; }
  const std::vector<TCollectionItem*>& Items() const { return items_; }
  void BeforeDestruction() override;

 protected:
  RTL_FACTORY_ONLY
  virtual void Update(TCollectionItem* item) {}
  virtual void Notify(TCollectionItem* item, TCollectionNotification action) {}
  void Changed();
  void SetItemClass(TClass itemClass) { itemClass_ = itemClass; }

 private:
  friend class TCollectionItem;
  void InsertItem(TCollectionItem* item);
  void RemoveItem(TCollectionItem* item);
  void FreeItems();
  void MoveItem(int from, int to);

  TClass itemClass_;
  TPersistent* owner_;
  std::vector<TCollectionItem*> items_;
  int nextId_ = 0;
  int updateCount_ = 0;
};

// ---- Component -------------------------------------------------------------------------------------------

RTL_ENUM(TComponentStateFlag, uint8_t, csLoading, csReading, csWriting, csDestroying, csDesigning, csUpdating,
         csFreeNotification)
RTL_SET(TComponentState, TComponentStateFlag)
enum class TOperation { opInsert, opRemove };

bool IsValidIdent(StringView ident);

class TComponent : public TPersistent {
  RTL_CLASS(TComponent, TPersistent)

 public:
  // The component joins its owner once it is made (see the table at the top); Owner() names it before.
  explicit TComponent(TComponent* owner);
  ~TComponent() override;

  TComponent* Owner() const { return owner_ ? owner_ : joining_; }
  const String& Name() const { return name_; }
  virtual void SetName(const String& value);  // validates and asks the owner (EComponentError)
  intptr_t Tag() const { return tag_; }
  void SetTag(intptr_t value) { tag_ = value; }
  TComponentState ComponentState() const { return state_; }
  bool IsLoading() const { return state_ & csLoading; }
  bool IsDestroying() const { return state_ & csDestroying; }

  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* Components(int index) const;  // raises EListError when out of range
  int ComponentIndex() const;
  TComponent* FindComponent(StringView name) const;  // case-insensitive
  void InsertComponent(TComponent* component);
  void RemoveComponent(TComponent* component);
  void DestroyComponents();

  // Raises EComponentError when newName is taken by another component of this owner.
  virtual void ValidateRename(TComponent* component, const String& curName, const String& newName);

  void FreeNotification(TComponent* component);
  void RemoveFreeNotification(TComponent* component);

  // Loading brackets, as a reader sets them.
  void SetLoading(bool on);
  virtual void Loaded();
  void Destroying();  // marks this and every owned component as destroying; clears their weak references

  void BeforeDestruction() override;
  String GetNamePath() override { return name_; }
  TPersistent* GetOwner() override { return Owner(); }

 protected:
  RTL_FACTORY_ONLY
  void JoinOwner() override;
  // Told when a component is inserted or removed here, or when a watched component is freed.
  virtual void Notification(TComponent* component, TOperation operation);
  void SetComponentState(TComponentStateFlag flag, bool on) { state_.Set(flag, on); }

 private:
  void Insert(TComponent* c);
  void Remove(TComponent* c);
  void SendFreeNotifications();
  void Teardown();

  TComponent* owner_ = nullptr;
  TComponent* joining_ = nullptr;  // named at construction, joined after the hooks
  String name_;
  intptr_t tag_ = 0;
  TComponentState state_;
  std::vector<TComponent*> components_;
  std::vector<TComponent*> freeNotifies_;
  // Shared with the weak references to this component; made on the first one. Cleared as destruction starts.
  mutable std::shared_ptr<bool> alive_;
  template <class T>
  friend class Weak;
};

// A reference to a component that does not keep it and reads null once the component is being destroyed (from
// the moment its destruction starts, so a handler that freed its own window sees it gone at once). For the
// user-interface thread's non-owning references: captured and hovered controls, the focused and active
// control, default and cancel buttons, windows that others hold.
template <class T>
class Weak {
 public:
  Weak() = default;
  Weak(std::nullptr_t) {}
  Weak(T* p) { Reset(p); }
  Weak& operator=(T* p) {
    Reset(p);
    return *this;
  }
  void Reset(T* p = nullptr) {
    p_ = p;
    alive_.reset();
    if (!p) return;
    const TComponent* c = p;
    if (!c->alive_) c->alive_ = std::make_shared<bool>(!c->IsDestroying());
    alive_ = c->alive_;
  }
  T* Get() const { return alive_ && *alive_ ? p_ : nullptr; }
  T* operator->() const { return Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  friend bool operator==(const Weak& a, const T* b) { return a.Get() == b; }

 private:
  T* p_ = nullptr;
  std::shared_ptr<bool> alive_;
};

// ---- String lists ----------------------------------------------------------------------------------------

class TStrings : public TPersistent {
  RTL_CLASS(TStrings, TPersistent)

 public:
  virtual int Count() const = 0;
  virtual String Get(int index) const = 0;
  virtual void Put(int index, const String& s) = 0;
  virtual TObject* GetObject(int index) const = 0;
  virtual void PutObject(int index, TObject* obj) = 0;
  virtual void Insert(int index, const String& s) = 0;
  virtual void InsertObject(int index, const String& s, TObject* obj);
  virtual void Delete(int index) = 0;
  virtual void Clear() = 0;
  virtual int IndexOf(StringView s) const;  // case-insensitive unless CaseSensitive
  int Add(const String& s);
  virtual int AddObject(const String& s, TObject* obj);
  void AddStrings(const TStrings& other);
  String operator[](int index) const { return Get(index); }

  // Lines joined by CRLF, each followed by one; SetText splits at CRLF, CR or LF.
  String Text() const;
  virtual void SetText(StringView text);
  // "Name=Value" lines.
  String Names(int index) const;
  String ValueFromIndex(int index) const;
  int IndexOfName(StringView name) const;
  String Values(StringView name) const;
  void SetValue(StringView name, const String& value);  // empty value removes the line

  bool CaseSensitive() const { return caseSensitive_; }
  virtual void SetCaseSensitive(bool v) { caseSensitive_ = v; }
  void BeginUpdate() { ++updateCount_; }
  void EndUpdate() { --updateCount_; }
  void Assign(TPersistent* source) override;
  bool Equals(const TStrings& other) const;

 protected:
  TStrings() = default;
  int CompareStrings(StringView a, StringView b) const {
    return caseSensitive_ ? CompareStr(a, b) : CompareText(a, b);
  }
  bool caseSensitive_ = false;
  int updateCount_ = 0;
};

enum class TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList : public TStrings {
  RTL_CLASS(TStringList, TStrings)
 public:
  TStringList() = default;
  ~TStringList() override;

  int Count() const override { return static_cast<int>(items_.size()); }
  String Get(int index) const override;
  void Put(int index, const String& s) override;
  TObject* GetObject(int index) const override;
  void PutObject(int index, TObject* obj) override;
  void Insert(int index, const String& s) override;
  void Delete(int index) override;
  void Clear() override;
  int IndexOf(StringView s) const override;
  int AddObject(const String& s, TObject* obj) override;
  bool Find(StringView s, int& index) const;  // sorted lists: binary search
  void Sort();
  void Exchange(int a, int b);

  bool Sorted() const { return sorted_; }
  void SetSorted(bool v);
  TDuplicates Duplicates() const { return duplicates_; }
  void SetDuplicates(TDuplicates d) { duplicates_ = d; }
  bool OwnsObjects() const { return ownsObjects_; }
  void SetOwnsObjects(bool v) { ownsObjects_ = v; }
  void SetCaseSensitive(bool v) override;

 private:
  struct Item {
    String s;
    TObject* obj;
  };
  void CheckIndex(int index) const;
  std::vector<Item> items_;
  bool sorted_ = false;
  bool ownsObjects_ = false;
  TDuplicates duplicates_ = TDuplicates::dupIgnore;
};

// ---- Object lists ----------------------------------------------------------------------------------------

// A list of objects that frees them when OwnsObjects is set (the default).
class TObjectList : public TObject {
  RTL_CLASS(TObjectList, TObject)
 public:
  explicit TObjectList(bool ownsObjects = true) : ownsObjects_(ownsObjects) {}
  ~TObjectList() override;

  int Count() const { return static_cast<int>(items_.size()); }
  TObject* GetItem(int index) const;
  int Add(TObject* obj);
  void Insert(int index, TObject* obj);
  void Delete(int index);          // frees when owning
  int Remove(TObject* obj);        // frees when owning; returns the former index or -1
  TObject* Extract(TObject* obj);  // takes out without freeing
  int IndexOf(const TObject* obj) const;
  void Clear();
  void Move(int from, int to);
  bool OwnsObjects() const { return ownsObjects_; }
  void SetOwnsObjects(bool v) { ownsObjects_ = v; }
  const std::vector<TObject*>& Items() const { return items_; }

 protected:
  virtual void Notify(TObject* obj, bool added) {}

 private:
  std::vector<TObject*> items_;
  bool ownsObjects_;
};

// A list of components that drops a component when it is freed elsewhere.
class TComponentList : public TObjectList {
  RTL_CLASS(TComponentList, TObjectList)
 public:
  explicit TComponentList(bool ownsObjects = true);
  ~TComponentList() override;
  TComponent* GetItem(int index) const { return static_cast<TComponent*>(TObjectList::GetItem(index)); }

 protected:
  void Notify(TObject* obj, bool added) override;

 private:
  class Nexus;
  Owned<TComponent> nexus_;
};

// ---- Factories by family ---------------------------------------------------------------------------------

template <class C>
void FillFactories(ClassInfo& info) {
  if constexpr (std::is_base_of_v<TCollectionItem, C>) {
    if constexpr (kCanMake<C, TCollection*>)
      info.NewItem = [](TCollection* c) -> TCollectionItem* { return New<C>(c); };
  } else if constexpr (std::is_base_of_v<TComponent, C>) {
    if constexpr (kCanMake<C, TComponent*>)
      info.NewComponent = [](TComponent* owner) -> TComponent* { return New<C>(owner); };
  } else if constexpr (kCanMake<C>) {
    info.NewDefault = []() -> TObject* { return New<C>(); };
  }
}

// Creates an instance of any class with no owner and no collection; null for abstract classes.
TObject* CreateInstance(TClass cls);

}  // namespace rtl
