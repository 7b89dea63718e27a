// The framework's root classes: plain, initialisable, managed (reference-counted), persistent, named,
// collection items and components, with the two-step construction and the assignment protocol.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/rtl/enums.h"
#include "platform/rtl/objects.h"
#include "platform/rtl/sync.h"

namespace vl {

using rtl::IInterface;
using rtl::IPtr;
using rtl::String;
using rtl::StringView;
using rtl::TClass;
using rtl::TGUID;

struct IXNameable : public virtual IInterface {
  RTL_INTERFACE(IXNameable, "{FABE2ECB-D8BC-4916-9928-D89056D831C2}")
  virtual void Assign(rtl::TPersistent* source) = 0;
  virtual void AssignInterface(IInterface* source) = 0;
  virtual String GetName() = 0;
  virtual void SetName(const String& value) = 0;
  virtual void AssignContent(rtl::TPersistent* source) = 0;
  virtual void AssignContentInterface(IInterface* source) = 0;
};

struct IXDataStorable : public virtual IInterface {
  RTL_INTERFACE(IXDataStorable, "{6E438483-F9A4-4855-9A40-051D5076A48B}")
  // Whether the object writes the payload data it holds inside its own stored form.
  virtual void SetStoreData(bool value) = 0;
};

// Lifecycle of managed objects.
RTL_ENUM(TXManagedState, uint8_t, msLive, msConstructing, msDestroying)
// State flags of persistent objects and collection items; as a set their bits are 1, 2, 4 and 8.
RTL_ENUM(TXPersistentFlag, uint8_t, psConstructing, psDestroying, psAssigning, psContentOnly)
using TXPersistentState = rtl::TSet<TXPersistentFlag>;
// Counting modes.
RTL_ENUM(TXCountMode, uint8_t, cmNotCounted, cmPlain, cmInterlocked)

// A lazily created re-entrant monitor per object.
class ObjectMonitor {
 public:
  ~ObjectMonitor();
  void Lock();
  void Unlock();

 private:
  rtl::TMonitor* Get();
  std::atomic<rtl::TMonitor*> monitor_{nullptr};
};

// The count behind the managed classes: starts at 1 while constructing.
class RefCounter {
 public:
  TXCountMode CountMode() const { return mode_; }
  int32_t RefCount() const { return count_.load(std::memory_order_acquire); }
  void SetMode(TXCountMode mode) { mode_ = mode; }
  int32_t AddRef();
  // Returns the new count (-1 when not counted); the caller frees the object at 0.
  int32_t Release();
  void EndConstruction();
  // Raises "Interface Destruction Error" when a counted object still has references; otherwise marks the
  // destruction as begun, so that a reference taken and dropped from here on does not free the object again.
  // An uncounted object still borrowed stops the checking build.
  void CheckDestroy(const rtl::TObject* obj);
  bool Destroying() const { return destroying_; }

 private:
  TXCountMode mode_ = cmNotCounted;
  bool destroying_ = false;
  std::atomic<int32_t> count_{1};
  rtl::BorrowCount borrows_;
};

// ---- Plain objects ---------------------------------------------------------------------------------------

class TXObject : public rtl::TObject {
  RTL_CLASS(TXObject, rtl::TObject)
  RTL_FACTORY_ONLY

 public:
  TXObject() = default;
  // Copies the content of an object of a compatible class; the base copies nothing.
  virtual bool Assign(TObject* source) { return true; }
  virtual void Lock() { monitor_.Lock(); }
  virtual void Unlock() { monitor_.Unlock(); }

 protected:
  virtual void Init() {}
  void Construct() override { Init(); }

 private:
  ObjectMonitor monitor_;
};

class TXInitializableObject : public TXObject {
  RTL_CLASS(TXInitializableObject, TXObject)
 public:
  TXInitializableObject() = default;
  void AfterConstruction() override;

 protected:
  // Runs once after construction has completed.
  virtual void Initialize() {}
};

// Adds reference counting and interface hand-out to a framework root class. Not counted unless created
// with CreateCounted.
template <class Base>
class TXManagedMixin : public Base, public virtual rtl::IXObjectRef {
 public:
  using Base::Base;

  int32_t QueryInterface(const TGUID& iid, void** obj) override {
    *obj = nullptr;
    // Each interface as its own sub-object: IInterface is a virtual base, at its own address.
    if (iid == IInterface::IID)
      *obj = static_cast<IInterface*>(static_cast<rtl::IXObjectRef*>(this));
    else if (iid == rtl::IXObjectRef::IID)
      *obj = static_cast<rtl::IXObjectRef*>(this);
    else
      *obj = this->GetInterfaceEntry(iid);
    if (!*obj) return rtl::E_NOINTERFACE;
    _AddRef();
    return rtl::S_OK;
  }
  int32_t _AddRef() override { return counter_.AddRef(); }
  int32_t _Release() override {
    int32_t n = counter_.Release();
    if (n == 0 && !counter_.Destroying()) rtl::Free(this);
    return n;
  }
  rtl::TObject* GetObject() override { return this; }
  IInterface* AsInterface() override { return static_cast<rtl::IXObjectRef*>(this); }

  TXCountMode CountMode() const { return counter_.CountMode(); }
  int32_t RefCount() const { return counter_.RefCount(); }
  // Only while constructing (CreateCounted sets it before the hooks run).
  void InitCountMode(TXCountMode mode) { counter_.SetMode(mode); }

  void AfterConstruction() override {
    Base::AfterConstruction();
    counter_.EndConstruction();
  }
  void BeforeDestruction() override {
    counter_.CheckDestroy(this);
    Base::BeforeDestruction();
  }

 private:
  RefCounter counter_;
};

class TXManagedObject : public TXManagedMixin<TXObject> {
  RTL_CLASS(TXManagedObject, TXObject)
 public:
  TXManagedObject() = default;
  TXManagedState State() const { return state_; }
  void AfterConstruction() override;
  void BeforeDestruction() override;

 private:
  TXManagedState state_ = msConstructing;
};

// Creates a counted object (mode cmPlain or cmInterlocked); the last released reference frees it.
template <class T, class... A>
IPtr<T> CreateCounted(TXCountMode mode, A&&... a) {
  T* p = rtl::Allocate<T>(std::forward<A>(a)...);
  p->InitCountMode(mode);
  return IPtr<T>(rtl::Complete(p));
}

// ---- Persistent objects ----------------------------------------------------------------------------------

class TXPersistent : public rtl::TPersistent {
  RTL_CLASS(TXPersistent, rtl::TPersistent)
  RTL_FACTORY_ONLY

 public:
  TXPersistent() = default;

  TXPersistentState State() const { return state_; }
  void Assign(rtl::TPersistent* source) override;
  void AssignInterface(IInterface* source);
  void AssignContent(rtl::TPersistent* source);
  void AssignContentInterface(IInterface* source);
  virtual void Reset() { Clear(); }
  virtual void Clear() {}
  virtual bool IsEmpty() { return true; }
  virtual void Lock() { monitor_.Lock(); }
  virtual void Unlock() { monitor_.Unlock(); }
  void AfterConstruction() override;
  void BeforeDestruction() override;

 protected:
  virtual void Init() {}
  // Copies own fields from a source of this class, then returns the inherited result.
  virtual bool DoAssign(rtl::TPersistent* source) { return true; }
  virtual bool DoAssignInterface(IInterface* source) { return false; }
  void Construct() override;
  bool IsContentOnly() const { return state_.Contains(psContentOnly); }

 private:
  TXPersistentState state_{psConstructing};
  ObjectMonitor monitor_;
};

class TXManagedPersistent : public TXManagedMixin<TXPersistent> {
  RTL_CLASS(TXManagedPersistent, TXPersistent)
 public:
  TXManagedPersistent() = default;
};

class TXNamedPersistent : public TXManagedPersistent, public virtual IXNameable {
  RTL_CLASS(TXNamedPersistent, TXManagedPersistent)
 public:
  TXNamedPersistent() = default;

  String Name() const { return name_; }
  virtual void SetName(const String& value) override { name_ = value; }
  String GetName() override { return name_; }
  void Assign(rtl::TPersistent* source) override { TXPersistent::Assign(source); }
  void AssignInterface(IInterface* source) override { TXPersistent::AssignInterface(source); }
  void AssignContent(rtl::TPersistent* source) override { TXPersistent::AssignContent(source); }
  void AssignContentInterface(IInterface* source) override { TXPersistent::AssignContentInterface(source); }

 protected:
  bool DoAssign(rtl::TPersistent* source) override;
  bool DoAssignInterface(IInterface* source) override;

 private:
  String name_;
};

// ---- Collection items ------------------------------------------------------------------------------------

class TXCollectionItem : public rtl::TCollectionItem,
                         public virtual IXNameable,
                         public virtual rtl::IXObjectRef {
  RTL_CLASS(TXCollectionItem, rtl::TCollectionItem)
 public:
  explicit TXCollectionItem(rtl::TCollection* collection);

  TXPersistentState State() const { return state_; }
  bool StoreData() const { return storeData_; }
  virtual void SetStoreData(bool value) { storeData_ = value; }
  String Name() const { return name_; }
  String GetDisplayName() override { return name_; }
  void SetDisplayName(const String& value) override;

  void Assign(rtl::TPersistent* source) override;
  void AssignInterface(IInterface* source) override;
  void AssignContent(rtl::TPersistent* source) override;
  void AssignContentInterface(IInterface* source) override;
  String GetName() override { return name_; }
  void SetName(const String& value) override { SetDisplayName(value); }
  virtual void Reset() { Clear(); }
  virtual void Clear() { name_.clear(); }
  virtual bool IsEmpty() { return true; }

  // Uncounted: interface references (Borrowed) do not keep an item alive.
  int32_t QueryInterface(const TGUID& iid, void** obj) override;
  int32_t _AddRef() override {
    borrows_.Add();
    return -1;
  }
  int32_t _Release() override {
    borrows_.Release();
    return -1;
  }
  rtl::TObject* GetObject() override { return this; }
  IInterface* AsInterface() override { return static_cast<rtl::IXObjectRef*>(this); }
  void AfterConstruction() override;
  void BeforeDestruction() override;

 protected:
  virtual void Init() {}
  virtual bool DoAssign(rtl::TPersistent* source);
  virtual bool DoAssignInterface(IInterface* source);
  void Construct() override;
  bool IsContentOnly() const { return state_.Contains(psContentOnly); }

 private:
  TXPersistentState state_{psConstructing};
  bool storeData_ = false;
  String name_;
  rtl::BorrowCount borrows_;
};

class TXManagedCollectionItem : public TXCollectionItem {
  RTL_CLASS(TXManagedCollectionItem, TXCollectionItem)
 public:
  explicit TXManagedCollectionItem(rtl::TCollection* collection) : TXCollectionItem(collection) {}

  int32_t _AddRef() override { return counter_.AddRef(); }
  int32_t _Release() override {
    int32_t n = counter_.Release();
    if (n == 0 && !counter_.Destroying()) rtl::Free(this);
    return n;
  }
  TXCountMode CountMode() const { return counter_.CountMode(); }
  int32_t RefCount() const { return counter_.RefCount(); }
  void InitCountMode(TXCountMode mode) { counter_.SetMode(mode); }
  void AfterConstruction() override;
  void BeforeDestruction() override;

 private:
  RefCounter counter_;
};

// ---- Components ------------------------------------------------------------------------------------------

class TXComponent : public rtl::TComponent {
  RTL_CLASS(TXComponent, rtl::TComponent)
 public:
  explicit TXComponent(rtl::TComponent* owner) : rtl::TComponent(owner) {}
  void Assign(rtl::TPersistent* source) override;
  void AssignInterface(IInterface* source);

 protected:
  virtual bool DoAssign(rtl::TPersistent* source) { return true; }
  virtual bool DoAssignInterface(IInterface* source) { return false; }
};

// ---- Functions -------------------------------------------------------------------------------------------

// Asks an object for an interface: its own QueryInterface, then its class's interface table. The platform's
// functions themselves, so that unqualified calls found by argument lookup are not ambiguous.
using rtl::Supports;
using rtl::SupportsInterface;

// Creates an instance through the constructor its family needs, without owner or collection.
rtl::TObject* CreateObjectOfClass(TClass cls);

// BaseName, or BaseName followed by 1, 2, ... until the owner's rename validation accepts it.
void UniqueComponentName(rtl::TComponent* component, const String& baseName, String& name);

// Registers the classes of this unit.
void RegisterClassesUnit();

}  // namespace vl
