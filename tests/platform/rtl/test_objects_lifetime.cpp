// The lifetime order that the factory gives: an object joins its owner or collection once it is whole, and
// owned objects are freed while their owner is still whole.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/rtl/objects.h"

namespace rtl {
namespace {

std::vector<std::string> g_log;

class TOwnerProbe;

// A child that, like a control with its parent, keeps its own pointer to its owner and reaches it when it
// goes.
class TChildProbe : public TComponent {
 public:
  explicit TChildProbe(TComponent* owner);
  ~TChildProbe() override;
  std::string tag = "child";

 private:
  TOwnerProbe* parent_;
};

class TOwnerProbe : public TComponent {
 public:
  explicit TOwnerProbe(TComponent* owner) : TComponent(owner) {}
  ~TOwnerProbe() override { g_log.push_back("owner destructor"); }

  // Virtual, so that a call on an owner whose own part is already destroyed is caught by the sanitizer.
  virtual void ChildGone(TChildProbe* child) {
    gone.push_back(child->tag);
    g_log.push_back("owner hears " + child->tag);
  }
  std::vector<std::string> inserted;
  std::vector<std::string> gone;

 protected:
  void Notification(TComponent* component, TOperation operation) override {
    // The class the owner sees must be the child's own, not a base still under construction.
    if (operation == TOperation::opInsert)
      inserted.push_back(dynamic_cast<TChildProbe*>(component) ? "child" : "not yet a child");
    TComponent::Notification(component, operation);
  }
};

TChildProbe::TChildProbe(TComponent* owner) : TComponent(owner), parent_(dynamic_cast<TOwnerProbe*>(owner)) {}

TChildProbe::~TChildProbe() {
  g_log.push_back("child destructor");
  if (parent_) parent_->ChildGone(this);
}

// A component whose construction hooks fail.
class TFailingChild : public TComponent {
 public:
  explicit TFailingChild(TComponent* owner) : TComponent(owner) {}

 protected:
  void Construct() override { throw std::runtime_error("no"); }
};

TEST(Lifetime, AComponentJoinsItsOwnerAsItsOwnClassAndOwnsNothingWhenItFailsToConstruct) {
  auto owner = MakeOwned<TOwnerProbe>(nullptr);
  auto* child = New<TChildProbe>(owner.get());
  EXPECT_EQ(owner->inserted, std::vector<std::string>{"child"});
  EXPECT_EQ(child->Owner(), owner.get());
  EXPECT_EQ(child->ComponentIndex(), 0);

  EXPECT_THROW(New<TFailingChild>(owner.get()), std::runtime_error);
  EXPECT_EQ(owner->ComponentCount(), 1) << "a component that failed to construct never joined";
  EXPECT_EQ(owner->inserted.size(), 1u);
}

TEST(Lifetime, OwnedComponentsAreFreedWhileTheirOwnerIsWhole) {
  g_log.clear();
  auto* owner = New<TOwnerProbe>(nullptr);
  New<TChildProbe>(owner)->tag = "first";
  New<TChildProbe>(owner)->tag = "second";
  // The owner's own part still exists when its children go: they reach it through their own pointer.
  Free(owner);
  EXPECT_EQ(g_log, (std::vector<std::string>{"child destructor", "owner hears second", "child destructor",
                                             "owner hears first", "owner destructor"}));
}

TEST(Lifetime, TheOwnerHearsOfEachChildLeavingBeforeItGoes) {
  g_log.clear();
  auto owner = MakeOwned<TOwnerProbe>(nullptr);
  auto* a = New<TChildProbe>(owner.get());
  a->tag = "a";
  New<TChildProbe>(owner.get())->tag = "b";
  Free(a);
  EXPECT_EQ(owner->gone, std::vector<std::string>{"a"});
  EXPECT_EQ(owner->FindComponent(u"a"), nullptr);
  EXPECT_EQ(owner->ComponentCount(), 1);
  owner.reset();
  EXPECT_EQ(g_log.back(), "owner destructor");
}

// A collection that checks the class of each item it is told of.
class TItemProbe : public TCollectionItem {
 public:
  explicit TItemProbe(TCollection* c) : TCollectionItem(c) {}
  static const ClassInfo& StaticClass();
  const ClassInfo& ClassType() const override { return StaticClass(); }
};
const ClassInfo& TItemProbe::StaticClass() {
  static const ClassInfo* info =
      BuildClassInfo<TItemProbe>("TItemProbe", &TCollectionItem::StaticClass(), nullptr);
  return *info;
}

class TCollectionProbe : public TCollection {
 public:
  TCollectionProbe() : TCollection(&TItemProbe::StaticClass()) {}
  std::vector<std::string> added;

 protected:
  void Notify(TCollectionItem* item, TCollectionNotification action) override {
    if (action == TCollectionNotification::cnAdded)
      added.push_back(dynamic_cast<TItemProbe*>(item) ? "item" : "not yet an item");
  }
};

TEST(Lifetime, ACollectionItemJoinsAsItsOwnClass) {
  auto c = MakeOwned<TCollectionProbe>();
  c->Add();
  New<TItemProbe>(c.get());
  EXPECT_EQ(c->added, (std::vector<std::string>{"item", "item"}));
  EXPECT_EQ(c->Count(), 2);
}

TEST(Lifetime, TheFactoryOnlyFamiliesCannotBeMadeOnTheStackOrWithNew) {
  static_assert(!std::is_constructible_v<TCollectionProbe>);
  static_assert(!std::is_constructible_v<TOwnerProbe, TComponent*>);
  static_assert(!std::is_constructible_v<TItemProbe, TCollection*>);
  static_assert(kCanMake<TOwnerProbe, TComponent*> && kCanMake<TCollectionProbe>);
  // Plain objects and string lists stay ordinary values.
  static_assert(std::is_default_constructible_v<TStringList>);
  SUCCEED();
}

#ifdef ZT_CHECK_BORROWS
// An uncounted object freed while an interface reference to it remains stops the program at the free.
struct IProbe : public virtual IInterface {
  RTL_INTERFACE(IProbe, "{0E0B4D7A-2C3F-4E61-9A8B-7C6D5E4F3A21}")
};
class TBorrowedProbe : public TObject, public virtual IProbe {
 public:
  int32_t QueryInterface(const TGUID&, void** obj) override {
    *obj = nullptr;
    return E_NOINTERFACE;
  }
  int32_t _AddRef() override {
    borrows.Add();
    return -1;
  }
  int32_t _Release() override {
    borrows.Release();
    return -1;
  }
  void BeforeDestruction() override { borrows.CheckNoneLeft(this); }
  BorrowCount borrows;
};

TEST(LifetimeDeathTest, FreeingAnObjectStillBorrowedStopsAtTheFree) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto* obj = New<TBorrowedProbe>();
  { Borrowed<IProbe> ref(obj); }
  Free(obj);  // no borrower left: fine
  EXPECT_DEATH(
      {
        auto* held = New<TBorrowedProbe>();
        Borrowed<IProbe> ref(held);
        Free(held);
      },
      "freed while 1 borrowed interface reference");
}
#endif

}  // namespace
}  // namespace rtl
