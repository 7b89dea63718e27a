/*
 * Checks the base classes for objects, persistents, collection items and components: the order of
 * construction hooks, the assignment protocol, reference counting, interface lookup, creation by
 * class, unique component names and the random source. Small probe classes override the virtual
 * methods and record the calls in g_log, in g_destroyed or in fields of their own, and a test
 * clears the globals it relies on before it acts. Objects are made with New, MakeOwned or
 * CreateCounted, which matters because the hooks run after the constructor body, when overrides
 * can be reached.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "framework/core/classes.h"
#include "framework/core/collections.h"
#include "framework/core/random.h"
#include "platform/rtl/exceptions.h"

namespace vl {
namespace {

using rtl::Free;
using rtl::MakeOwned;
using rtl::New;
using rtl::Owned;

// ---- Hook order ------------------------------------------------------------------------------------------

std::vector<std::string> g_log;
// Counts destructor runs. A plain int is enough even for the thread test, where a single object
// dies and the count is read after the joins.
int g_destroyed = 0;

// The state goes into the text as a number, so one entry shows both the hook and the phase in
// which it ran: 1 while constructing, 2 while destroying.
void Log(const std::string& what, int state) { g_log.push_back(what + ":" + std::to_string(state)); }
void Log(const std::string& what, TXPersistentState state) { Log(what, static_cast<int>(state.Bits())); }

// Reset logs before it calls the base, so its entry comes ahead of those of any hook that the base
// calls in turn.
class TLogPersistent : public TXPersistent {
  RTL_CLASS(TLogPersistent, TXPersistent)
 public:
  TLogPersistent() { Log("ctor", State()); }
  ~TLogPersistent() override { Log("dtor", State()); }
  void Reset() override {
    Log("Reset", State());
    TXPersistent::Reset();
  }
  void Clear() override { Log("Clear", State()); }

 protected:
  void Init() override { Log("Init", State()); }
};
RTL_DEFINE_CLASS(TLogPersistent) {}

// The constructor leaves no entry, so the log of an item starts with Init. SetStoreData writes its
// argument into the entry, because the value matters as well as the moment.
class TLogItem : public TXCollectionItem {
  RTL_CLASS(TLogItem, TXCollectionItem)
 public:
  explicit TLogItem(rtl::TCollection* c) : TXCollectionItem(c) {}
  void SetStoreData(bool v) override {
    Log(v ? "SetStoreData(true)" : "SetStoreData(false)", State());
    TXCollectionItem::SetStoreData(v);
  }
  void Reset() override {
    Log("Reset", State());
    TXCollectionItem::Reset();
  }
  void Clear() override {
    Log("Clear", State());
    TXCollectionItem::Clear();
  }

 protected:
  void Init() override { Log("Init", State()); }
};
RTL_DEFINE_CLASS(TLogItem) {}

// The 0 in these entries is a constant passed by hand and not a state.
class TLogInitializable : public TXInitializableObject {
  RTL_CLASS(TLogInitializable, TXInitializableObject)
 public:
  TLogInitializable() { Log("ctor", 0); }

 protected:
  void Init() override { Log("Init", 0); }
  void Initialize() override { Log("Initialize", 0); }
};
RTL_DEFINE_CLASS(TLogInitializable) {}

// Logs Init and the destructor alone, which is enough to see the constructing and the destroying
// phase of a managed object.
class TLogManaged : public TXManagedObject {
  RTL_CLASS(TLogManaged, TXManagedObject)
 public:
  TLogManaged() = default;
  ~TLogManaged() override { Log("dtor", State()); }

 protected:
  void Init() override { Log("Init", State()); }
};
RTL_DEFINE_CLASS(TLogManaged) {}

TEST(Construction, HooksRunInOrderWhileConstructing) {
  using V = std::vector<std::string>;
  g_log.clear();
  auto* p = New<TLogPersistent>();
  // The overrides run after the constructor body, yet still in the constructing phase, so code in
  // them can tell setting up from later use.
  EXPECT_EQ(g_log, (V{"ctor:1", "Init:1", "Reset:1", "Clear:1"}));
  EXPECT_TRUE(p->State().Empty());
  g_log.clear();
  Free(p);
  // The destroying state is already set when the destructor body runs.
  EXPECT_EQ(g_log, V{"dtor:2"});

  g_log.clear();
  Owned<TXCollection<TLogItem>> items = MakeOwned<TXCollection<TLogItem>>(nullptr);
  TLogItem* item = items->Add();
  // An item goes through one more step: its data storing is switched on by way of the virtual
  // setter, between Init and Reset.
  EXPECT_EQ(g_log, (V{"Init:1", "SetStoreData(true):1", "Reset:1", "Clear:1"}));
  EXPECT_TRUE(item->State().Empty());
  EXPECT_TRUE(item->StoreData());

  g_log.clear();
  Free(New<TLogInitializable>());
  EXPECT_EQ(g_log, (V{"ctor:0", "Init:0", "Initialize:0"}));

  g_log.clear();
  auto* m = New<TLogManaged>();
  EXPECT_EQ(m->State(), msLive);
  Free(m);
  EXPECT_EQ(g_log, (V{"Init:1", "dtor:2"}));
}

// ---- Assignment protocol ---------------------------------------------------------------------------------

class TAssignSource : public TXPersistent {
  RTL_CLASS(TAssignSource, TXPersistent)
 public:
  TAssignSource() = default;
  // Decides whether the source takes the assignment over itself. If not, the call goes on to the
  // base, which raises the error.
  bool handlesAssignTo = false;
  bool assignToCalled = false;
  void AssignTo(rtl::TPersistent* dest) override {
    assignToCalled = true;
    if (!handlesAssignTo) TXPersistent::AssignTo(dest);
  }
};
RTL_DEFINE_CLASS(TAssignSource) {}

// Can decline an assignment on demand, and notes how often and in which state it was asked.
class TAssignTarget : public TXPersistent {
  RTL_CLASS(TAssignTarget, TXPersistent)
 public:
  TAssignTarget() = default;
  bool doAssignResult = true;
  int doAssignCalls = 0;
  // Has to be noted during the call, because the flags are cleared again before Assign returns.
  TXPersistentState stateInDoAssign;

 protected:
  bool DoAssign(rtl::TPersistent* source) override {
    ++doAssignCalls;
    stateInDoAssign = State();
    // With doAssignResult false the base is not asked at all, so its acceptance cannot override
    // the refusal.
    return doAssignResult && TXPersistent::DoAssign(source);
  }
};
RTL_DEFINE_CLASS(TAssignTarget) {}

// The target's DoAssign is asked first. Only if it returns false does the source get its chance
// through AssignTo, and only if that does not handle the call either is the error raised. Assign
// and AssignContent follow the same path and differ in the state flag they set.
TEST(Assignment, TargetFirstThenSourceWithFlagsClearedAfterwards) {
  struct Case {
    const char* name;
    bool withSource;
    bool doAssign;
    bool sourceHandles;
    bool contentOnly;
    bool expectAssignTo;
    bool expectError;
  };
  const Case cases[] = {
      {"DoAssign handles it", true, true, false, false, false, false},
      {"DoAssign declines, AssignTo handles it", true, false, true, false, true, false},
      {"neither side handles it", true, false, false, false, true, true},
      {"neither side, content only", true, false, false, true, true, true},
      {"nil source", false, false, false, false, false, false},
      {"nil source, content only", false, false, false, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Owned<TAssignSource> src = MakeOwned<TAssignSource>();
    Owned<TAssignTarget> dst = MakeOwned<TAssignTarget>();
    src->handlesAssignTo = c.sourceHandles;
    dst->doAssignResult = c.doAssign;
    // A nil source still reaches DoAssign once. Its refusal has no effect then, as there is no
    // source left to ask, which is why the nil cases expect no error although doAssign is false.
    rtl::TPersistent* source = c.withSource ? src.get() : nullptr;
    auto run = [&] { c.contentOnly ? dst->AssignContent(source) : dst->Assign(source); };
    if (c.expectError) {
      // Caught by hand and not with EXPECT_THROW, so that the message can be compared: it has to
      // name the source class first and the target class second.
      try {
        run();
        ADD_FAILURE() << "no error";
      } catch (const rtl::EAssignError& e) {
        EXPECT_EQ(e.Message(), u"Cannot assign a TAssignSource to a TAssignTarget");
      }
    } else {
      EXPECT_NO_THROW(run());
    }
    EXPECT_EQ(dst->doAssignCalls, 1);
    // An exact comparison: a content-only assignment carries psContentOnly without psAssigning,
    // and a plain one the reverse.
    EXPECT_EQ(dst->stateInDoAssign, TXPersistentState{c.contentOnly ? psContentOnly : psAssigning});
    EXPECT_EQ(src->assignToCalled, c.expectAssignTo);
    EXPECT_TRUE(dst->State().Empty());  // both flags cleared, also after an error
  }
}

// A named persistent with one field of content.
class TNamedProbe : public TXNamedPersistent {
  RTL_CLASS(TNamedProbe, TXNamedPersistent)
 public:
  TNamedProbe() = default;
  int value = 0;

 protected:
  bool DoAssign(rtl::TPersistent* source) override {
    // The value is copied for plain and for content-only assignment alike, while the name is left
    // to the base, which looks at the state. A source of another class leaves the value as it was.
    if (auto* s = dynamic_cast<TNamedProbe*>(source)) value = s->value;
    return TXNamedPersistent::DoAssign(source);
  }
};
RTL_DEFINE_CLASS(TNamedProbe) {}

TEST(Assignment, ContentOnlyKeepsTheNameWhilePlainAssignCopiesIt) {
  struct Case {
    const char* name;
    // Lambdas without captures convert to this pointer type, so each row of the table can bring
    // its own call.
    void (*assign)(TNamedProbe& dst, TNamedProbe& src);
    const char16_t* expectName;
    int expectValue;
  };
  // Two results tell the paths apart. A value of 7 shows that TNamedProbe::DoAssign received the
  // source object itself, and the name "Target" is kept just where the assignment was limited to
  // content.
  const Case cases[] = {
      {"Assign", [](TNamedProbe& d, TNamedProbe& s) { d.Assign(&s); }, u"Source", 7},
      {"AssignContent", [](TNamedProbe& d, TNamedProbe& s) { d.AssignContent(&s); }, u"Target", 7},
      {"IXNameable.Assign", [](TNamedProbe& d, TNamedProbe& s) { Supports<IXNameable>(&d)->Assign(&s); },
       u"Source", 7},
      {"IXNameable.AssignContent",
       [](TNamedProbe& d, TNamedProbe& s) { Supports<IXNameable>(&d)->AssignContent(&s); }, u"Target", 7},
      // Through an interface the base copies the name only.
      {"AssignInterface",
       [](TNamedProbe& d, TNamedProbe& s) { d.AssignInterface(Supports<IXNameable>(&s).Get()); }, u"Source",
       0},
      {"AssignContentInterface",
       [](TNamedProbe& d, TNamedProbe& s) { d.AssignContentInterface(Supports<IXNameable>(&s).Get()); },
       u"Target", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Owned<TNamedProbe> src = MakeOwned<TNamedProbe>();
    Owned<TNamedProbe> dst = MakeOwned<TNamedProbe>();
    src->SetName(u"Source");
    src->value = 7;
    dst->SetName(u"Target");
    c.assign(*dst, *src);
    EXPECT_EQ(dst->Name(), c.expectName);
    EXPECT_EQ(dst->value, c.expectValue);
    EXPECT_TRUE(dst->State().Empty());
  }
}

TEST(Assignment, NamesTravelBetweenItemsAndNamedPersistents) {
  Owned<TXCollection<TXCollectionItem>> items = MakeOwned<TXCollection<TXCollectionItem>>(nullptr);
  TXCollectionItem* item = items->Add();
  Owned<TNamedProbe> named = MakeOwned<TNamedProbe>();
  named->SetName(u"Alpha");

  item->Assign(named.get());
  EXPECT_EQ(item->DisplayName(), u"Alpha");
  item->SetName(u"Beta");
  named->Assign(item);  // any IXNameable source gives its name
  EXPECT_EQ(named->Name(), u"Beta");
  item->SetName(u"Gamma");
  // The name does not count as content, so "Gamma" stays although the source is called "Beta".
  item->AssignContent(named.get());
  EXPECT_EQ(item->Name(), u"Gamma");
  item->AssignInterface(Supports<IXNameable>(named.get()).Get());
  EXPECT_EQ(item->Name(), u"Beta");

  // A platform item gives its display name.
  Owned<rtl::TCollection> plain = MakeOwned<rtl::TCollection>(&rtl::TCollectionItem::StaticClass());
  // The plain item has no name of its own, and its display name falls back to the class name,
  // which is the text that arrives here.
  item->Assign(plain->Add());
  EXPECT_EQ(item->Name(), u"TCollectionItem");

  // An unrelated source is accepted and gives nothing.
  Owned<TXPersistent> unrelated = MakeOwned<TXPersistent>();
  // The base DoAssign accepts any persistent, so assigning from the wrong class passes without an
  // error; do not rely on an exception to find such a mistake.
  EXPECT_NO_THROW(named->Assign(unrelated.get()));
  EXPECT_EQ(named->Name(), u"Beta");
}

// A component accepts sources of other classes and nil just as the persistents do, but there is no
// state to compare, so the test asks only that nothing is raised.
TEST(Assignment, ComponentHasTheProtocolWithoutFlags) {
  Owned<TXComponent> a = MakeOwned<TXComponent>(nullptr);
  Owned<TXPersistent> p = MakeOwned<TXPersistent>();
  EXPECT_NO_THROW(a->Assign(p.get()));  // the base DoAssign takes it
  EXPECT_NO_THROW(a->Assign(nullptr));
  EXPECT_NO_THROW(a->AssignInterface(nullptr));
}

// ---- Reference counting ----------------------------------------------------------------------------------

class TCounted : public TXManagedObject {
  RTL_CLASS(TCounted, TXManagedObject)
 public:
  // With refInInit set, the object takes a reference to itself while it is still being
  // constructed.
  explicit TCounted(bool refInInit = false) : refInInit_(refInInit) {}
  ~TCounted() override { ++g_destroyed; }

 protected:
  void Init() override {
    // The reference ends with this statement, so the count goes up and back down before the
    // creator holds the object.
    if (refInInit_) IPtr<TCounted> self(this);  // taken and dropped while constructing
  }

 private:
  bool refInInit_;
};
RTL_DEFINE_CLASS(TCounted) {}

// The counted probes share g_destroyed, so CheckCountedLifetime can put the object, item and
// persistent families through the same checks.
class TCountedItem : public TXManagedCollectionItem {
  RTL_CLASS(TCountedItem, TXManagedCollectionItem)
 public:
  explicit TCountedItem(rtl::TCollection* c) : TXManagedCollectionItem(c) {}
  ~TCountedItem() override { ++g_destroyed; }
};
RTL_DEFINE_CLASS(TCountedItem) {}

class TCountedPersistent : public TXManagedPersistent {
  RTL_CLASS(TCountedPersistent, TXManagedPersistent)
 public:
  TCountedPersistent() = default;
  ~TCountedPersistent() override { ++g_destroyed; }
};
RTL_DEFINE_CLASS(TCountedPersistent) {}

// An object in this mode belongs to its creator. _AddRef and _Release answer -1 and keep no count,
// so references neither free the object nor keep it alive.
TEST(Counting, ModeZeroIsOwnedAndIgnoresReferences) {
  g_destroyed = 0;
  auto* obj = New<TCounted>();
  EXPECT_EQ(obj->CountMode(), cmNotCounted);
  EXPECT_EQ(obj->_AddRef(), -1);
  // Releases without matching references, which would free a counted object.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(obj->_Release(), -1);
  {
    // The block ends this reference before Free, because in this mode it would not stop the object
    // from being destroyed under it.
    IPtr<IInterface> ref = Supports<IInterface>(obj);
    ASSERT_TRUE(ref);
  }
  EXPECT_EQ(g_destroyed, 0);
  Free(obj);
  EXPECT_EQ(g_destroyed, 1);
}

// Takes one counted object through sharing, a refused destruction and the last release. The
// arguments after the mode go on to the constructor of T.
template <class T, class... A>
void CheckCountedLifetime(TXCountMode mode, A... a) {
  g_destroyed = 0;
  {
    IPtr<T> p = CreateCounted<T>(mode, a...);
    EXPECT_EQ(p->CountMode(), mode);
    // CreateCounted hands the object over with its first reference already held by p.
    EXPECT_EQ(p->RefCount(), 1);
    IPtr<T> q = p;
    IPtr<IInterface> r = Supports<IInterface>(p.Get());
    // These are p, q and r. A reference through an interface counts on the same counter as one to
    // the object.
    EXPECT_EQ(p->RefCount(), 3);
    q.Reset();
    r.Reset();
    EXPECT_EQ(g_destroyed, 0);
    // Destroying while referenced is refused and leaves the object alive.
    try {
      Free(p.Get());
      ADD_FAILURE() << "destroyed while referenced";
    } catch (const rtl::EInvalidOperation& e) {
      EXPECT_EQ(e.Message(), u"Interface Destruction Error");
    }
    EXPECT_EQ(g_destroyed, 0);
    // The refused Free leaves the count alone, so the release of p at the end of the block still
    // frees the object.
    EXPECT_EQ(p->RefCount(), 1);
  }
  EXPECT_EQ(g_destroyed, 1);  // the last release frees it, exactly once
}

TEST(Counting, CountedModesFreeOnTheLastReleaseExactlyOnce) {
  for (TXCountMode mode : {cmPlain, cmInterlocked}) {
    SCOPED_TRACE(mode);
    CheckCountedLifetime<TCounted>(mode);
    CheckCountedLifetime<TCountedPersistent>(mode);
    // The item gets no collection here; how a counted item leaves its collection has a test of its
    // own.
    CheckCountedLifetime<TCountedItem>(mode, static_cast<rtl::TCollection*>(nullptr));
  }
}

TEST(Counting, ReferenceTakenWhileConstructingDoesNotFree) {
  g_destroyed = 0;
  // The true makes Init take and drop a reference. If that drop counted as the last release, the
  // object would be gone before CreateCounted returned it.
  IPtr<TCounted> p = CreateCounted<TCounted>(cmPlain, true);
  EXPECT_EQ(g_destroyed, 0);
  EXPECT_EQ(p->RefCount(), 1);
  EXPECT_EQ(p->State(), msLive);
  p.Reset();
  EXPECT_EQ(g_destroyed, 1);
}

// The collection lists the item but holds no reference to it. The release of p is therefore the
// last one, and it has to take the item off the list as well, or the collection would keep a
// pointer to a freed object.
TEST(Counting, CountedItemLeavesItsCollectionWhenReleased) {
  g_destroyed = 0;
  Owned<TXCollection<TCountedItem>> items = MakeOwned<TXCollection<TCountedItem>>(nullptr);
  IPtr<TCountedItem> p = CreateCounted<TCountedItem>(cmPlain, items.get());
  ASSERT_EQ(items->Count(), 1);
  p.Reset();
  EXPECT_EQ(items->Count(), 0);
  EXPECT_EQ(g_destroyed, 1);
}

TEST(Counting, CollectionFreedWhileAnItemIsReferencedLeavesTheItemToItsReferences) {
  g_destroyed = 0;
  IPtr<TCountedItem> p;
  {
    Owned<TXCollection<TCountedItem>> items = MakeOwned<TXCollection<TCountedItem>>(nullptr);
    // This item is not counted, so it dies with the collection and makes the first destruction
    // expected below.
    items->Add();
    p = CreateCounted<TCountedItem>(cmInterlocked, items.get());
  }
  EXPECT_EQ(g_destroyed, 1);
  // A referenced item is detached instead of freed: it lives on without a collection until p lets
  // go.
  EXPECT_EQ(p->Collection(), nullptr);
  p.Reset();
  EXPECT_EQ(g_destroyed, 2);
}

// Counted objects that take and drop a reference to themselves while being destroyed, as code that
// announces its own end may: the release back to 0 must not free the object a second time.
template <class Base, class... A>
class TSelfReferencing : public Base {
 public:
  explicit TSelfReferencing(A... a) : Base(a...) {}
  ~TSelfReferencing() override {
    // The lookup still works in this body, since the Base part is not destroyed until afterwards.
    // The reference ends with the body, after the counter was raised.
    IPtr<IInterface> self = Supports<IInterface>(this);
    ++g_destroyed;
  }
  void BeforeDestruction() override {
    // The base goes first, because it refuses to destroy an object that is still referenced. Only
    // then is the new reference taken, at a moment when the count is already down to 0.
    Base::BeforeDestruction();
    IPtr<IInterface> self = Supports<IInterface>(this);
  }
};

TEST(Counting, ReferenceTakenWhileDestroyingDoesNotFreeAgain) {
  for (TXCountMode mode : {cmPlain, cmInterlocked}) {
    SCOPED_TRACE(mode);
    g_destroyed = 0;
    // Reset drops the only reference and so starts the destruction; a second freeing would raise
    // the count beyond 1.
    CreateCounted<TSelfReferencing<TXManagedObject>>(mode).Reset();
    EXPECT_EQ(g_destroyed, 1);
    CreateCounted<TSelfReferencing<TXManagedPersistent>>(mode).Reset();
    EXPECT_EQ(g_destroyed, 2);
    // The item is given a collection to show that it still leaves the list when references come
    // and go during its destruction.
    Owned<TXCollection<TXManagedCollectionItem>> items =
        MakeOwned<TXCollection<TXManagedCollectionItem>>(nullptr);
    CreateCounted<TSelfReferencing<TXManagedCollectionItem, rtl::TCollection*>>(mode, items.get()).Reset();
    EXPECT_EQ(g_destroyed, 3);
    EXPECT_EQ(items->Count(), 0);
  }
}

TEST(Counting, InterlockedModeAcrossThreads) {
  g_destroyed = 0;
  IPtr<TCounted> p = CreateCounted<TCounted>(cmInterlocked);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([q = p] {  // each thread holds a reference of its own
      // Each round takes and drops two references, one by copy and one by interface lookup. With 8
      // threads of 20000 rounds that makes 320000 pairs of changes, and an update lost among them
      // would free the object too early or not at all.
      for (int i = 0; i < 20000; ++i) {
        IPtr<TCounted> a = q;
        IPtr<IInterface> b = Supports<IInterface>(a.Get());
      }
    });
  p.Reset();  // the threads hold the last references
  // The count may be read only after this, when the threads have given up their references.
  for (auto& t : threads) t.join();
  EXPECT_EQ(g_destroyed, 1);
}

// ---- Interfaces ------------------------------------------------------------------------------------------

TEST(Interfaces, InterfacesLeadBackToTheirObject) {
  // Each interface pointer has to lead back to the object that gave it, and a change made through
  // one shows in the object itself.
  Owned<TNamedProbe> named = MakeOwned<TNamedProbe>();
  IPtr<IInterface> root = Supports<IInterface>(named.get());
  IPtr<IXNameable> nameable = Supports<IXNameable>(named.get());
  ASSERT_TRUE(root && nameable);
  EXPECT_EQ(rtl::ObjectOfInterface(root.Get()), named.get());
  EXPECT_EQ(rtl::ObjectOfInterface(nameable.Get()), named.get());
  nameable->SetName(u"Via");
  EXPECT_EQ(named->Name(), u"Via");
  // An interface that the class does not implement gives an empty pointer and no error.
  EXPECT_FALSE(Supports<IXDataStorable>(named.get()));

  Owned<TXComponent> component = MakeOwned<TXComponent>(nullptr);
  void* out = nullptr;
  // An object without the interface and a null object both give false, so callers can pass on an
  // unchecked pointer.
  EXPECT_FALSE(SupportsInterface(component.get(), IXNameable::IID, &out));
  EXPECT_FALSE(SupportsInterface(nullptr, IXNameable::IID, &out));
}

// ---- CreateObjectOfClass ---------------------------------------------------------------------------------

class TAbstractProbe : public TXPersistent {
  RTL_CLASS(TAbstractProbe, TXPersistent)
 public:
  // Being pure virtual, it leaves a class that has class information but cannot be instantiated,
  // for which CreateObjectOfClass has to answer null.
  virtual void Must() = 0;
};
RTL_DEFINE_CLASS(TAbstractProbe) {}

// Nothing but the class information is passed in, so the constructor arguments take neutral
// values: items get no collection, components no owner, and managed objects are not counted. The
// caller owns the result and frees it.
TEST(CreateObjectOfClass, EachFamilyThroughItsConstructor) {
  g_log.clear();
  rtl::TObject* obj = CreateObjectOfClass(&TLogInitializable::StaticClass());
  EXPECT_EQ(g_log, (std::vector<std::string>{"ctor:0", "Init:0", "Initialize:0"}));
  Free(obj);

  g_log.clear();
  obj = CreateObjectOfClass(&TLogPersistent::StaticClass());
  // Four entries mean that the construction hooks ran here too, just as they do with New.
  EXPECT_EQ(g_log.size(), 4u);  // constructor, Init, Reset, Clear
  Free(obj);

  obj = CreateObjectOfClass(&TXManagedObject::StaticClass());
  ASSERT_NE(dynamic_cast<TXManagedObject*>(obj), nullptr);
  EXPECT_EQ(static_cast<TXManagedObject*>(obj)->CountMode(), cmNotCounted);
  EXPECT_EQ(static_cast<TXManagedObject*>(obj)->State(), msLive);
  Free(obj);

  obj = CreateObjectOfClass(&TLogItem::StaticClass());
  ASSERT_NE(dynamic_cast<TLogItem*>(obj), nullptr);
  EXPECT_EQ(static_cast<TLogItem*>(obj)->Collection(), nullptr);
  EXPECT_TRUE(static_cast<TLogItem*>(obj)->StoreData());
  Free(obj);

  obj = CreateObjectOfClass(&TXComponent::StaticClass());
  ASSERT_NE(dynamic_cast<TXComponent*>(obj), nullptr);
  EXPECT_EQ(static_cast<TXComponent*>(obj)->Owner(), nullptr);
  Free(obj);

  for (TClass cls : {&TXObject::StaticClass(), &TXNamedPersistent::StaticClass(),
                     &TXManagedCollectionItem::StaticClass(), &rtl::TStringList::StaticClass()}) {
    obj = CreateObjectOfClass(cls);
    ASSERT_NE(obj, nullptr) << rtl::StringToUtf8(cls->Name());
    // Comparing the class information shows that the exact class was made and not an ancestor of
    // it.
    EXPECT_EQ(&obj->ClassType(), cls);
    Free(obj);
  }
  EXPECT_EQ(CreateObjectOfClass(&TAbstractProbe::StaticClass()), nullptr);
  EXPECT_EQ(CreateObjectOfClass(nullptr), nullptr);
}

// ---- UniqueComponentName ---------------------------------------------------------------------------------

TEST(UniqueComponentName, TriesTheBaseNameThenNumbers) {
  // The form owns the components made below, which is why they are not freed one by one. It is
  // also the group within which a name has to be unique.
  Owned<TXComponent> form = MakeOwned<TXComponent>(nullptr);
  auto* fresh = New<TXComponent>(form.get());
  String name;
  // The function only proposes a name. It counts as taken once SetName has been called with it, as
  // is done below before the next request.
  UniqueComponentName(fresh, u"Button", name);
  EXPECT_EQ(name, u"Button");
  fresh->SetName(name);

  auto* second = New<TXComponent>(form.get());
  UniqueComponentName(second, u"button", name);  // names compare without regard to case
  // The proposal keeps the spelling of the base name it was given, although the clash was with
  // "Button".
  EXPECT_EQ(name, u"button1");
  second->SetName(u"Button1");

  auto* third = New<TXComponent>(form.get());
  UniqueComponentName(third, u"Button", name);
  // "Button" and "Button1" are taken by now, so the count goes on to 2.
  EXPECT_EQ(name, u"Button2");

  // Without an owner there are no neighbours to clash with, so the base name is returned as it is.
  Owned<TXComponent> alone = MakeOwned<TXComponent>(nullptr);
  UniqueComponentName(alone.get(), u"Button", name);
  EXPECT_EQ(name, u"Button");
}

// ---- Random ----------------------------------------------------------------------------------------------

TEST(Random, ReplacedSourceMapsOntoTheRange) {
  Owned<TXVLRandom> rnd = MakeOwned<TXVLRandom>();
  uint32_t next = 0;
  // The lambda reads next by reference, so each case below sets the bits for the following call.
  rnd->SetSource([&] { return next; });
  struct Case {
    uint32_t bits;
    int32_t range;
    int32_t expect;
  };
  // The expected values equal bits times range divided by 2^32, rounded down: 0x80000000 with a
  // range of 10 gives 5, and 0xFFFFFFFF gives 9. The result stays below the range, and a range of
  // 0 or less gives 0.
  const Case cases[] = {
      // clang-format off
      {0, 10, 0}, {0xFFFFFFFFu, 10, 9}, {0x80000000u, 10, 5}, {0xFFFFFFFFu, 1, 0},
      {0xFFFFFFFFu, 0x7FFFFFFF, 0x7FFFFFFE}, {0xFFFFFFFFu, 0, 0}, {0xFFFFFFFFu, -3, 0},
      // clang-format on
  };
  for (const Case& c : cases) {
    next = c.bits;
    EXPECT_EQ(rnd->Next(c.range), c.expect) << c.bits << " " << c.range;
  }

  // Takes the replaced source out again, so the draws below come from the generator itself, with a
  // seed that makes the run repeatable.
  rnd->SetSource(nullptr);
  rnd->Seed(42);
  bool seen[7] = {};
  // A thousand draws over 7 values average about 143 for each, so a value that never appears
  // points to a wrong range and hardly to chance.
  for (int i = 0; i < 1000; ++i) {
    int32_t v = rnd->Next(7);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 7);
    seen[v] = true;
  }
  for (bool s : seen) EXPECT_TRUE(s);
  // Each call returns the same object, so a seed or source set on it affects all users of
  // VLRandom.
  EXPECT_EQ(&VLRandom(), &VLRandom());
}

}  // namespace
}  // namespace vl
