#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/objects.h"
#include "platform/rtl/streams.h"

namespace rtl {
namespace {

// Counts destructions, so ownership rules can be checked without touching freed objects.
int g_destroyed = 0;

class TProbeObject : public TObject {
 public:
  TProbeObject() = default;
  ~TProbeObject() override { ++g_destroyed; }
};

// A component that records the free notifications it receives.
class TProbeComponent : public TComponent {
 public:
  explicit TProbeComponent(TComponent* owner) : TComponent(owner) {}
  ~TProbeComponent() override { ++g_destroyed; }
  std::vector<TComponent*> removed;

 protected:
  void Notification(TComponent* component, TOperation operation) override {
    if (operation == TOperation::opRemove) removed.push_back(component);
    TComponent::Notification(component, operation);
  }
};

template <class E, class F>
String MessageOf(F&& f) {
  try {
    f();
  } catch (const E& e) {
    return e.Message();
  }
  return u"<no exception>";
}

// ---- Components ------------------------------------------------------------------------------------------

TEST(Component, OwnerFreesOwnedComponentsAndForgetsOnesFreedElsewhere) {
  g_destroyed = 0;
  auto* owner = New<TProbeComponent>(nullptr);
  auto* a = New<TProbeComponent>(owner);
  auto* b = New<TProbeComponent>(owner);
  New<TProbeComponent>(b);  // owned in turn
  ASSERT_EQ(owner->ComponentCount(), 2);
  EXPECT_EQ(a->Owner(), owner);
  EXPECT_EQ(b->ComponentIndex(), 1);

  Free(a);
  EXPECT_EQ(g_destroyed, 1);
  ASSERT_EQ(owner->ComponentCount(), 1);
  EXPECT_EQ(owner->Components(0), b);
  EXPECT_THROW(owner->Components(1), EListError);  // the platform's list error, as callers catch it
  EXPECT_THROW(owner->Components(-1), EListError);
  EXPECT_EQ(owner->removed, std::vector<TComponent*>{a});  // the owner is told

  Free(owner);
  EXPECT_EQ(g_destroyed, 4);
}

TEST(Component, FreeNotificationReachesTheWatcherBothWays) {
  g_destroyed = 0;
  Owned<TProbeComponent> formA = MakeOwned<TProbeComponent>(nullptr);
  Owned<TProbeComponent> formB = MakeOwned<TProbeComponent>(nullptr);
  auto* watcher = New<TProbeComponent>(formA.get());
  auto* watched = New<TProbeComponent>(formB.get());
  watcher->FreeNotification(watched);

  Free(watched);  // freed by someone other than the watcher
  EXPECT_EQ(watcher->removed, std::vector<TComponent*>{watched});

  // The reverse registration is dropped when the watcher goes first: freeing the other later touches nothing.
  auto* watched2 = New<TProbeComponent>(formB.get());
  watcher->FreeNotification(watched2);
  Free(watcher);
  auto* other = New<TProbeComponent>(formB.get());
  other->FreeNotification(watched2);
  Free(watched2);
  EXPECT_EQ(other->removed, std::vector<TComponent*>{watched2});

  // Removed registrations are not notified.
  auto* watched3 = New<TProbeComponent>(formA.get());
  other->FreeNotification(watched3);
  other->RemoveFreeNotification(watched3);
  Free(watched3);
  EXPECT_EQ(other->removed.size(), 1u);
}

TEST(Component, WeakReferencesReadNullOnceDestructionStarts) {
  auto* owner = New<TProbeComponent>(nullptr);
  auto* owned = New<TProbeComponent>(owner);
  Weak<TProbeComponent> a(owned), b(owned);
  Weak<TComponent> toOwner(owner);
  EXPECT_EQ(a.Get(), owned);
  // While the owner goes, the components it owns read as gone from the start, before they are freed.
  bool seenGoneDuringTeardown = false;
  struct Watcher : TComponent {
    using TComponent::TComponent;
    std::function<void()> onRemove;
    void Notification(TComponent* c, TOperation op) override {
      if (op == TOperation::opRemove && onRemove) onRemove();
      TComponent::Notification(c, op);
    }
  };
  auto* watcher = New<Watcher>(nullptr);
  owned->FreeNotification(watcher);
  watcher->onRemove = [&] { seenGoneDuringTeardown = !a && !toOwner; };
  Free(owner);
  EXPECT_TRUE(seenGoneDuringTeardown);
  EXPECT_FALSE(a);
  EXPECT_FALSE(b);
  EXPECT_EQ(b.Get(), nullptr);
  // A reference taken again, or to nothing, is safe.
  a = nullptr;
  EXPECT_FALSE(a);
  Free(watcher);
}

TEST(Component, RenameValidation) {
  Owned<TComponent> owner = MakeOwned<TComponent>(nullptr);
  auto* button = New<TComponent>(owner.get());
  auto* label = New<TComponent>(owner.get());
  button->SetName(u"Button");
  EXPECT_EQ(owner->FindComponent(u"BUTTON"), button);

  EXPECT_EQ(MessageOf<EComponentError>([&] { label->SetName(u"button"); }),
            u"A component named button already exists");
  EXPECT_EQ(label->Name(), u"");
  button->SetName(u"BUTTON");  // its own name in another case
  EXPECT_EQ(button->Name(), u"BUTTON");

  for (const char16_t* bad : {u"1abc", u"a b", u"a-b", u"caf\u00E9"})
    EXPECT_EQ(MessageOf<EComponentError>([&] { label->SetName(bad); }),
              u"'" + String(bad) + u"' is not a valid component name");
  label->SetName(u"_Label1");
  label->SetName(u"");  // an empty name is always allowed
  EXPECT_EQ(label->Name(), u"");

  // A named component cannot join an owner that already has that name.
  Owned<TComponent> stray = MakeOwned<TComponent>(nullptr);
  stray->SetName(u"Button");
  EXPECT_THROW(owner->InsertComponent(stray.get()), EComponentError);
  EXPECT_EQ(stray->Owner(), nullptr);
}

// A sibling that keeps a pointer to another component of the same owner and forgets it when told.
class TLinkComponent : public TComponent {
 public:
  explicit TLinkComponent(TComponent* owner) : TComponent(owner) {}
  ~TLinkComponent() override {
    // Touches the linked component, as real components do when they detach.
    if (link) link->RemoveFreeNotification(this);
  }
  TComponent* link = nullptr;
  bool freesLink = false;  // frees the linked component when told it goes

 protected:
  void Notification(TComponent* component, TOperation operation) override {
    TComponent::Notification(component, operation);
    if (operation == TOperation::opRemove && component == link) {
      link = nullptr;
      if (freesLink) Free(component);
    }
  }
};

TEST(Component, DestroyedOwnerTellsSiblingsAboutAWatchedComponentFreedBeforeThem) {
  g_destroyed = 0;
  auto* owner = New<TComponent>(nullptr);
  auto* user = New<TLinkComponent>(owner);
  auto* used = New<TProbeComponent>(owner);  // created later, so freed first
  user->link = used;
  used->FreeNotification(user);  // same owner: the owner passes the news on
  Free(owner);                   // without the news the user's destructor would touch freed memory
  EXPECT_EQ(g_destroyed, 1);

  // A sibling that frees the component on the news: it is freed once.
  owner = New<TComponent>(nullptr);
  user = New<TLinkComponent>(owner);
  used = New<TProbeComponent>(owner);
  user->link = used;
  user->freesLink = true;
  used->FreeNotification(user);
  Free(owner);
  EXPECT_EQ(g_destroyed, 2);
}

TEST(Component, InsertComponentTakesItFromItsPreviousOwner) {
  g_destroyed = 0;
  auto* first = New<TProbeComponent>(nullptr);
  auto* second = New<TProbeComponent>(nullptr);
  auto* c = New<TProbeComponent>(first);
  c->SetName(u"Moved");
  second->InsertComponent(c);
  EXPECT_EQ(c->Owner(), second);
  EXPECT_EQ(first->ComponentCount(), 0);
  EXPECT_EQ(first->removed, std::vector<TComponent*>{c});
  EXPECT_EQ(second->FindComponent(u"moved"), c);
  Free(first);
  EXPECT_EQ(g_destroyed, 1);
  Free(second);  // frees the moved component once
  EXPECT_EQ(g_destroyed, 3);
}

TEST(ComponentList, DropsComponentsFreedElsewhere) {
  g_destroyed = 0;
  Owned<TComponent> owner = MakeOwned<TComponent>(nullptr);
  auto* a = New<TProbeComponent>(owner.get());
  auto* b = New<TProbeComponent>(owner.get());
  {
    TComponentList list(false);
    list.Add(a);
    list.Add(b);
    Free(a);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetItem(0), b);
  }
  // The list is gone; freeing the component it watched must not reach it.
  Free(b);
  EXPECT_EQ(g_destroyed, 2);

  auto* c = New<TProbeComponent>(nullptr);
  {
    TComponentList owning;
    owning.Add(c);
  }
  EXPECT_EQ(g_destroyed, 3);

  // Listed twice: taking one entry out keeps watching for the other.
  auto* d = New<TProbeComponent>(nullptr);
  TComponentList twice(false);
  twice.Add(d);
  twice.Add(d);
  twice.Delete(0);
  Free(d);
  EXPECT_EQ(twice.Count(), 0);
  twice.Add(owner.get());
  twice.Add(owner.get());
  owner.reset();  // every entry of a freed component goes
  EXPECT_EQ(twice.Count(), 0);
}

// ---- Collections -----------------------------------------------------------------------------------------

class TValueItem : public TCollectionItem {
  RTL_CLASS(TValueItem, TCollectionItem)
 public:
  explicit TValueItem(TCollection* c) : TCollectionItem(c) {}
  ~TValueItem() override { ++g_destroyed; }
  int value = 0;
  void Assign(TPersistent* source) override {
    if (auto* s = dynamic_cast<TValueItem*>(source))
      value = s->value;
    else
      TCollectionItem::Assign(source);
  }
};
RTL_DEFINE_CLASS(TValueItem) {}

std::vector<int> Values(const TCollection& c) {
  std::vector<int> r;
  for (TCollectionItem* i : c.Items()) r.push_back(static_cast<TValueItem*>(i)->value);
  return r;
}

TValueItem* AddValue(TCollection& c, int v) {
  auto* item = static_cast<TValueItem*>(c.Add());
  item->value = v;
  return item;
}

TEST(Collection, AddInsertDeleteAndSetIndex) {
  g_destroyed = 0;
  Owned<TCollection> c = MakeOwned<TCollection>(&TValueItem::StaticClass());
  for (int v : {1, 2, 3}) AddValue(*c, v);
  static_cast<TValueItem*>(c->Insert(1))->value = 9;
  EXPECT_EQ(Values(*c), (std::vector<int>{1, 9, 2, 3}));
  EXPECT_EQ(c->GetItem(1)->Index(), 1);
  EXPECT_EQ(c->GetItem(1)->Collection(), c.get());

  c->GetItem(0)->SetIndex(3);
  EXPECT_EQ(Values(*c), (std::vector<int>{9, 2, 3, 1}));
  EXPECT_THROW(c->GetItem(0)->SetIndex(4), EListError);
  EXPECT_THROW(c->GetItem(4), EListError);
  EXPECT_THROW(c->Delete(-1), EListError);

  c->Delete(1);
  EXPECT_EQ(g_destroyed, 1);
  EXPECT_EQ(Values(*c), (std::vector<int>{9, 3, 1}));
  Free(c->GetItem(0));  // an item freed directly leaves its collection
  EXPECT_EQ(Values(*c), (std::vector<int>{3, 1}));
  TCollectionItem* kept = c->GetItem(0);
  EXPECT_EQ(c->FindItemID(kept->ID()), kept);
  c.reset();
  EXPECT_EQ(g_destroyed, 4);
}

TEST(Collection, AnItemMovedToAnotherCollectionBelongsToThatOne) {
  g_destroyed = 0;
  Owned<TCollection> from = MakeOwned<TCollection>(&TValueItem::StaticClass());
  Owned<TCollection> to = MakeOwned<TCollection>(&TValueItem::StaticClass());
  AddValue(*to, 1);
  TValueItem* moved = AddValue(*from, 2);
  AddValue(*from, 3);

  moved->SetCollection(to.get());
  EXPECT_EQ(Values(*from), (std::vector<int>{3}));
  EXPECT_EQ(Values(*to), (std::vector<int>{1, 2}));
  EXPECT_EQ(moved->Collection(), to.get());
  EXPECT_EQ(moved->Index(), 1);
  EXPECT_EQ(to->FindItemID(moved->ID()), moved);  // a fresh id from its new collection
  from.reset();
  EXPECT_EQ(g_destroyed, 1);  // only the item that stayed

  moved->SetCollection(nullptr);  // taken out: nobody frees it but its taker
  EXPECT_EQ(moved->Index(), -1);
  to.reset();
  EXPECT_EQ(g_destroyed, 2);
  Free(moved);
  EXPECT_EQ(g_destroyed, 3);
}

TEST(Collection, AssignReplacesTheItemsWithCopies) {
  Owned<TCollection> src = MakeOwned<TCollection>(&TValueItem::StaticClass());
  Owned<TCollection> dst = MakeOwned<TCollection>(&TValueItem::StaticClass());
  for (int v : {4, 5}) AddValue(*src, v);
  AddValue(*dst, 7);
  dst->Assign(src.get());
  EXPECT_EQ(Values(*dst), (std::vector<int>{4, 5}));
  EXPECT_NE(dst->GetItem(0), src->GetItem(0));

  dst->Assign(dst.get());  // assigning to itself keeps the items
  EXPECT_EQ(Values(*dst), (std::vector<int>{4, 5}));
}

// ---- String lists ----------------------------------------------------------------------------------------

TEST(StringList, TextSplitsAtAnyLineBreakAndJoinsWithCrLf) {
  TStringList list;
  list.SetText(u"a\r\nb\nc\rd\r\n\r\ne");
  EXPECT_EQ(list.Count(), 6);
  EXPECT_EQ(list[4], u"");
  EXPECT_EQ(list.Text(), u"a\r\nb\r\nc\r\nd\r\n\r\ne\r\n");
  TStringList again;
  again.SetText(list.Text());
  EXPECT_TRUE(again.Equals(list));
  list.SetText(u"");
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Text(), u"");
}

TEST(StringList, NameValueLines) {
  TStringList list;
  list.SetText(u"Width=10\r\nTitle=a=b\r\nplain");
  EXPECT_EQ(list.Values(u"WIDTH"), u"10");
  EXPECT_EQ(list.Values(u"Title"), u"a=b");
  EXPECT_EQ(list.Values(u"plain"), u"");
  EXPECT_EQ(list.Names(1), u"Title");
  EXPECT_EQ(list.ValueFromIndex(1), u"a=b");
  EXPECT_EQ(list.IndexOfName(u"title"), 1);

  list.SetValue(u"Width", u"12");
  list.SetValue(u"Height", u"4");
  list.SetValue(u"Title", u"");  // an empty value removes the line
  EXPECT_EQ(list.Text(), u"Width=12\r\nplain\r\nHeight=4\r\n");
}

TEST(StringList, SortedListFindsAndRefusesByDuplicateRule) {
  TStringList list;
  list.SetSorted(true);
  for (const char16_t* s : {u"pear", u"Apple", u"fig"}) list.Add(s);
  EXPECT_EQ(list.Text(), u"Apple\r\nfig\r\npear\r\n");
  int i = -1;
  EXPECT_TRUE(list.Find(u"FIG", i));
  EXPECT_EQ(i, 1);
  EXPECT_FALSE(list.Find(u"grape", i));
  EXPECT_EQ(i, 2);  // where it would go
  EXPECT_EQ(list.IndexOf(u"apple"), 0);
  EXPECT_EQ(list.IndexOf(u"kiwi"), -1);

  EXPECT_EQ(list.Add(u"fig"), 1);  // ignored duplicate
  EXPECT_EQ(list.Count(), 3);
  list.SetDuplicates(TDuplicates::dupError);
  EXPECT_THROW(list.Add(u"PEAR"), EListError);
  list.SetDuplicates(TDuplicates::dupAccept);
  list.Add(u"fig");
  EXPECT_EQ(list.Count(), 4);
  EXPECT_THROW(list.Insert(0, u"x"), EListError);
  EXPECT_THROW(list.Put(0, u"x"), EListError);
}

TEST(StringList, OwnedObjectsAreFreed) {
  g_destroyed = 0;
  {
    TStringList list;
    list.SetOwnsObjects(true);
    list.AddObject(u"a", New<TProbeObject>());
    list.AddObject(u"b", New<TProbeObject>());
    list.AddObject(u"c", New<TProbeObject>());
    list.Delete(0);
    EXPECT_EQ(g_destroyed, 1);
  }
  EXPECT_EQ(g_destroyed, 3);
}

// ---- Object lists ----------------------------------------------------------------------------------------

TEST(ObjectList, OwnershipDecidesWhatIsFreed) {
  g_destroyed = 0;
  std::vector<TObject*> loose;
  {
    TObjectList owning;
    TObjectList borrowing(false);
    for (int i = 0; i < 4; ++i) owning.Add(New<TProbeObject>());
    TObject* extracted = owning.Extract(owning.GetItem(0));
    loose.push_back(extracted);
    EXPECT_EQ(g_destroyed, 0);
    owning.Delete(0);
    EXPECT_EQ(owning.Remove(owning.GetItem(0)), 0);
    EXPECT_EQ(owning.Remove(extracted), -1);
    EXPECT_EQ(g_destroyed, 2);
    EXPECT_EQ(owning.Count(), 1);

    for (int i = 0; i < 2; ++i) {
      loose.push_back(New<TProbeObject>());
      borrowing.Add(loose.back());
    }
    borrowing.Delete(0);
    borrowing.Clear();
    EXPECT_EQ(g_destroyed, 2);
  }
  EXPECT_EQ(g_destroyed, 3);  // the one left in the owning list
  for (TObject* o : loose) Free(o);
  EXPECT_EQ(g_destroyed, 6);
}

// ---- Memory stream ---------------------------------------------------------------------------------------

std::string ReadAll(TStream& s, int64_t count) {
  std::string r(static_cast<size_t>(count), '\0');
  r.resize(static_cast<size_t>(s.Read(r.data(), count)));
  return r;
}

TEST(MemoryStream, ReadWriteSeekAndSetSize) {
  TMemoryStream s;
  EXPECT_EQ(s.Write("hello", 5), 5);
  EXPECT_EQ(s.Position(), 5);
  EXPECT_EQ(s.Size(), 5);
  EXPECT_EQ(s.Seek(1, TSeekOrigin::soBeginning), 1);
  EXPECT_EQ(ReadAll(s, 3), "ell");
  EXPECT_EQ(s.Seek(-1, TSeekOrigin::soCurrent), 3);
  EXPECT_EQ(ReadAll(s, 10), "lo");  // short read at the end
  EXPECT_EQ(ReadAll(s, 1), "");
  EXPECT_EQ(s.Seek(-2, TSeekOrigin::soEnd), 3);

  s.Seek(2, TSeekOrigin::soBeginning);
  s.Write("LLx", 3);  // overwrites and grows
  s.SetPosition(0);
  EXPECT_EQ(ReadAll(s, 10), "heLLx");

  s.SetSize(2);  // the position is pulled back
  EXPECT_EQ(s.Position(), 2);
  s.SetSize(4);  // new bytes are zero
  EXPECT_EQ(std::memcmp(s.Memory(), "he\0\0", 4), 0);
  s.Seek(6, TSeekOrigin::soBeginning);
  s.Write("!", 1);  // writing beyond the end fills the gap with zeros
  EXPECT_EQ(s.Size(), 7);
  EXPECT_EQ(s.Bytes()[5], 0);

  // A position before the start reads and writes nothing.
  s.Seek(-3, TSeekOrigin::soBeginning);
  char buf[4] = {};
  EXPECT_EQ(s.Read(buf, 4), 0);
  EXPECT_EQ(s.Write("x", 1), 0);
  EXPECT_EQ(s.Size(), 7);
}

TEST(MemoryStream, ExactTransfersRaiseWhenShort) {
  TMemoryStream s;
  s.WriteBuffer("abc", 3);
  s.SetPosition(1);
  char buf[4] = {};
  EXPECT_EQ(MessageOf<EReadError>([&] { s.ReadBuffer(buf, 4); }), u"Stream read error");
  TMemoryStream copy;
  EXPECT_EQ(copy.CopyFrom(s, 0), 3);  // 0: the whole source from its start
  EXPECT_EQ(copy.Bytes(), s.Bytes());
  s.SetPosition(1);
  EXPECT_THROW(copy.CopyFrom(s, 3), EReadError);
}

// ---- Assignment error ------------------------------------------------------------------------------------

TEST(Persistent, AssignmentThatNobodyHandlesNamesBothClasses) {
  TStringList list;
  Owned<TCollection> c = MakeOwned<TCollection>(&TValueItem::StaticClass());
  EXPECT_EQ(MessageOf<EAssignError>([&] { list.Assign(c.get()); }),
            u"Cannot assign a TCollection to a TStringList");
  EXPECT_EQ(MessageOf<EAssignError>([&] { c->Assign(&list); }),
            u"Cannot assign a TStringList to a TCollection");
  EXPECT_EQ(MessageOf<EAssignError>([&] { list.Assign(nullptr); }), u"Cannot assign a nil to a TStringList");
  // The assignment error is a conversion error, as callers catch it.
  EXPECT_THROW(list.Assign(c.get()), EConvertError);
}

}  // namespace
}  // namespace rtl
