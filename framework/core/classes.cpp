/*
 * Implements the lifetime and assignment rules shared by the framework's root classes.
 * Construction runs Construct first and AfterConstruction later, which ends the constructing state
 * and drops the counter's initial reference. Destruction passes through BeforeDestruction, where a
 * counted object with references left is refused. The Assign methods first ask the target's
 * DoAssign or DoAssignInterface, and turn to the source only when that returns false. State flags
 * tell those methods whether the name is to be copied or only the content.
 */
#include "framework/core/classes.h"
#include "platform/rtl/scope.h"

namespace vl {

// ---- Monitor and counter ---------------------------------------------------------------------------------

ObjectMonitor::~ObjectMonitor() { delete monitor_.load(); }

rtl::TMonitor* ObjectMonitor::Get() {
  rtl::TMonitor* m = monitor_.load(std::memory_order_acquire);
  if (m) return m;
  auto* fresh = new rtl::TMonitor;
  // On failure the exchange loads the winner's pointer into m, so all threads end up with the same
  // monitor.
  if (monitor_.compare_exchange_strong(m, fresh, std::memory_order_acq_rel)) return fresh;
  delete fresh;  // another thread won
  return m;
}

void ObjectMonitor::Lock() { Get()->Enter(); }
void ObjectMonitor::Unlock() { Get()->Leave(); }

int32_t RefCounter::AddRef() {
  switch (mode_) {
    case cmPlain: {
      // A separate load and store, not one atomic step: two threads could both read 3 and both
      // store 4. This mode is for objects whose references stay on one thread.
      int32_t n = count_.load(std::memory_order_relaxed) + 1;
      count_.store(n, std::memory_order_relaxed);
      return n;
    }
    case cmInterlocked: return count_.fetch_add(1, std::memory_order_acq_rel) + 1;
    // An uncounted object only records the borrow, for the check in CheckDestroy; -1 can never be
    // mistaken for the 0 that frees.
    default: borrows_.Add(); return -1;
  }
}

int32_t RefCounter::Release() {
  switch (mode_) {
    case cmPlain: {
      int32_t n = count_.load(std::memory_order_relaxed) - 1;
      count_.store(n, std::memory_order_relaxed);
      return n;
    }
    case cmInterlocked: return count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    default: borrows_.Release(); return -1;
  }
}

void RefCounter::EndConstruction() {
  // The initial 1 keeps a reference taken and dropped during construction (1, 2, 1) from freeing
  // the object. Dropping it here may reach 0 without freeing, because only _Release acts on the
  // result.
  if (mode_ != cmNotCounted) Release();
}

void RefCounter::CheckDestroy(const rtl::TObject* obj) {
  // Thrown before destroying_ is set, so a refused destruction leaves the object in normal use.
  if (mode_ != cmNotCounted && RefCount() != 0) throw rtl::EInvalidOperation(u"Interface Destruction Error");
  if (mode_ == cmNotCounted) borrows_.CheckNoneLeft(obj);
  destroying_ = true;
}

// ---- Plain and managed objects ---------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXObject) {}
RTL_DEFINE_CLASS(TXInitializableObject) {}
RTL_DEFINE_CLASS(TXManagedObject) {}

void TXInitializableObject::AfterConstruction() {
  TXObject::AfterConstruction();
  Initialize();
}

void TXManagedObject::AfterConstruction() {
  TXManagedMixin<TXObject>::AfterConstruction();
  state_ = msLive;
}

void TXManagedObject::BeforeDestruction() {
  TXManagedMixin<TXObject>::BeforeDestruction();
  // Set after the mixin's check, which may throw; a refused object thus stays msLive.
  state_ = msDestroying;
}

// ---- Persistent ------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXPersistent) {}
RTL_DEFINE_CLASS(TXManagedPersistent) {}
RTL_DEFINE_CLASS(TXNamedPersistent) { b.Implements<IXNameable>(); }

namespace {
// The assignment protocol shared by persistent objects and collection items: sets the assigning flag unless
// content only, runs the body, clears both flags whatever happened.
template <class F>
void Assigning(TXPersistentState& state, F&& body) {
  if (!state.Contains(psContentOnly)) state.Include(psAssigning);
  // Runs on exceptions too. A psContentOnly left behind would make the next full Assign skip the
  // name. Other flags survive: constructing plus assigning, 1 + 4 = 5, goes back to 1.
  auto clear = rtl::OnScopeExit([&state] { state = state - TXPersistentState{psAssigning, psContentOnly}; });
  body();
}

rtl::TPersistent* PersistentOf(IInterface* intf) {
  return dynamic_cast<rtl::TPersistent*>(rtl::ObjectOfInterface(intf));
}

// The name that a source offers: its IXNameable, else (for platform items) its display name.
bool NameOfSource(rtl::TPersistent* source, String& name) {
  if (!source) return false;
  // The interface comes first, so a collection item that is nameable gives its own name; the
  // display name serves items without IXNameable.
  if (auto n = rtl::Supports<IXNameable>(source)) {
    name = n->GetName();
    return true;
  }
  if (auto* item = dynamic_cast<rtl::TCollectionItem*>(source)) {
    name = item->GetDisplayName();
    return true;
  }
  return false;
}
}  // namespace

void TXPersistent::Construct() {
  state_ = {psConstructing};
  Init();
  // Reset runs after Init and by default calls Clear, so a value set in Init is lost if Clear
  // resets it.
  Reset();
}

void TXPersistent::AfterConstruction() {
  rtl::TPersistent::AfterConstruction();
  state_.Exclude(psConstructing);
}

void TXPersistent::BeforeDestruction() {
  rtl::TPersistent::BeforeDestruction();
  state_.Include(psDestroying);
}

void TXPersistent::Assign(rtl::TPersistent* source) {
  Assigning(state_, [&] {
    // When DoAssign declines, the source gets the chance to write itself into this object. A null
    // source still reaches DoAssign but goes no further.
    if (!DoAssign(source) && source) source->AssignTo(this);
  });
}

void TXPersistent::AssignInterface(IInterface* source) {
  Assigning(state_, [&] {
    if (DoAssignInterface(source)) return;
    if (rtl::TPersistent* p = PersistentOf(source)) Assign(p);
  });
}

void TXPersistent::AssignContent(rtl::TPersistent* source) {
  // Set before Assign, so that Assigning leaves psAssigning out; the flag is cleared there when
  // the assignment ends.
  state_.Include(psContentOnly);
  Assign(source);
}

void TXPersistent::AssignContentInterface(IInterface* source) {
  state_.Include(psContentOnly);
  AssignInterface(source);
}

bool TXNamedPersistent::DoAssign(rtl::TPersistent* source) {
  if (!IsContentOnly()) {
    if (auto* named = dynamic_cast<TXNamedPersistent*>(source))
      name_ = named->name_;
    else if (auto n = rtl::Supports<IXNameable>(source))
      name_ = n->GetName();
  }
  return TXManagedPersistent::DoAssign(source);
}

bool TXNamedPersistent::DoAssignInterface(IInterface* source) {
  // True ends AssignInterface without its fallback to Assign, so a descendant with content to take
  // from an interface copies it in its own override.
  if (IsContentOnly()) return true;
  if (!source) return false;
  void* p = nullptr;
  if (source->QueryInterface(IXNameable::IID, &p) != rtl::S_OK || !p) return false;
  // QueryInterface has already added a reference; Adopt takes it over without adding another, and
  // n releases it on leaving.
  IPtr<IXNameable> n = IPtr<IXNameable>::Adopt(static_cast<IXNameable*>(p));
  name_ = n->GetName();
  return true;
}

// ---- Collection items ------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXCollectionItem) { b.Implements<IXNameable>(); }
RTL_DEFINE_CLASS(TXManagedCollectionItem) {}

TXCollectionItem::TXCollectionItem(rtl::TCollection* collection) : rtl::TCollectionItem(collection) {}

void TXCollectionItem::Construct() {
  state_ = {psConstructing};
  Init();
  // The field is false until this call. The setter is virtual and runs after Init, so an override
  // can use what Init prepared.
  SetStoreData(true);
  Reset();
}

void TXCollectionItem::AfterConstruction() {
  rtl::TCollectionItem::AfterConstruction();
  state_.Exclude(psConstructing);
}

void TXCollectionItem::BeforeDestruction() {
  // Checked first, while the item is still whole. A TXManagedCollectionItem counts in its own
  // counter, so this count stays untouched there.
  borrows_.CheckNoneLeft(this);
  state_.Include(psDestroying);
  rtl::TCollectionItem::BeforeDestruction();
}

void TXCollectionItem::SetDisplayName(const String& value) {
  // Stored before the inherited call, so that code reading GetDisplayName during that call gets
  // the new name.
  name_ = value;
  rtl::TCollectionItem::SetDisplayName(value);
}

int32_t TXCollectionItem::QueryInterface(const TGUID& iid, void** obj) {
  *obj = nullptr;
  if (iid == IInterface::IID)
    *obj = static_cast<IInterface*>(static_cast<rtl::IXObjectRef*>(this));
  else if (iid == rtl::IXObjectRef::IID)
    *obj = static_cast<rtl::IXObjectRef*>(this);
  else
    *obj = GetInterfaceEntry(iid);
  if (!*obj) return rtl::E_NOINTERFACE;
  // Virtual: a plain item records a borrow here, a managed one adds to its reference count.
  _AddRef();
  return rtl::S_OK;
}

void TXCollectionItem::Assign(rtl::TPersistent* source) {
  Assigning(state_, [&] {
    if (!DoAssign(source) && source) source->AssignTo(this);
  });
}

void TXCollectionItem::AssignInterface(IInterface* source) {
  Assigning(state_, [&] {
    if (DoAssignInterface(source)) return;
    if (rtl::TPersistent* p = PersistentOf(source)) Assign(p);
  });
}

void TXCollectionItem::AssignContent(rtl::TPersistent* source) {
  state_.Include(psContentOnly);
  Assign(source);
}

void TXCollectionItem::AssignContentInterface(IInterface* source) {
  state_.Include(psContentOnly);
  AssignInterface(source);
}

bool TXCollectionItem::DoAssign(rtl::TPersistent* source) {
  String name;
  if (!IsContentOnly() && NameOfSource(source, name)) SetDisplayName(name);
  // Also true when no name was found, so the AssignTo fallback is reached only if a descendant
  // returns false.
  return true;
}

bool TXCollectionItem::DoAssignInterface(IInterface* source) {
  if (IsContentOnly()) return true;
  if (!source) return false;
  void* p = nullptr;
  if (source->QueryInterface(IXNameable::IID, &p) != rtl::S_OK || !p) return false;
  IPtr<IXNameable> n = IPtr<IXNameable>::Adopt(static_cast<IXNameable*>(p));
  SetDisplayName(n->GetName());
  return true;
}

void TXManagedCollectionItem::AfterConstruction() {
  TXCollectionItem::AfterConstruction();
  counter_.EndConstruction();
}

void TXManagedCollectionItem::BeforeDestruction() {
  // Comes before the inherited step, so a refused destruction does not leave psDestroying set.
  counter_.CheckDestroy(this);
  TXCollectionItem::BeforeDestruction();
}

// ---- Components ------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXComponent) {}

void TXComponent::Assign(rtl::TPersistent* source) {
  // Components keep no state flags, so there is no content-only form here.
  if (!DoAssign(source) && source) source->AssignTo(this);
}

void TXComponent::AssignInterface(IInterface* source) {
  if (DoAssignInterface(source)) return;
  if (rtl::TPersistent* p = PersistentOf(source)) Assign(p);
}

// ---- Functions -------------------------------------------------------------------------------------------

rtl::TObject* CreateObjectOfClass(TClass cls) { return rtl::CreateInstance(cls); }

void UniqueComponentName(rtl::TComponent* component, const String& baseName, String& name) {
  // The owner knows the sibling names; a component without an owner judges its own.
  rtl::TComponent* judge = component->Owner() ? component->Owner() : component;
  name = baseName;
  for (int n = 1;; ++n) {
    try {
      // Only tests the name and does not set it. With "Grid" and "Grid1" taken, the passes try
      // "Grid", "Grid1" and then "Grid2", which is returned in name.
      judge->ValidateRename(component, component->Name(), name);
      return;
    } catch (const rtl::EComponentError&) {
      name = baseName + rtl::IntToStr(n);
    }
  }
}

void RegisterClassesUnit() {
  rtl::RegisterClasses({&TXObject::StaticClass(), &TXInitializableObject::StaticClass(),
                        &TXManagedObject::StaticClass(), &TXPersistent::StaticClass(),
                        &TXManagedPersistent::StaticClass(), &TXNamedPersistent::StaticClass(),
                        &TXCollectionItem::StaticClass(), &TXManagedCollectionItem::StaticClass(),
                        &TXComponent::StaticClass()});
}

}  // namespace vl
