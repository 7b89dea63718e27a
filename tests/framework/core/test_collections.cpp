/*
 * Exercises named-item collections, pair and procedure lists, bit sets, owning containers and time
 * stamps. Most collection tests build their input with MakeItems and compare the result through
 * Dump, so a failure shows names, values and order in one text. TValueItem adds a value to the
 * name, which lets a test tell an overwritten item from one left alone. TCappedItem turns an
 * endless self-copy into an error. Global counters record destructions, items made and procedure
 * calls, so a test that reads one sets it to zero first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "framework/core/collections.h"
#include "framework/core/types.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"

namespace vl {
namespace {

using rtl::MakeOwned;
using rtl::Owned;

// Raised by the destructor of TProbe. It is shared by the whole program, so a test must zero it
// before counting.
int g_destroyed = 0;

// An item with one field of content beside its name.
class TValueItem : public TXCollectionItem {
  RTL_CLASS(TValueItem, TXCollectionItem)
 public:
  explicit TValueItem(rtl::TCollection* c) : TXCollectionItem(c) {}
  int value = 0;

 protected:
  // Takes the value over when the source is a TValueItem and leaves the rest, and the result, to
  // the base class. Without the inherited call the name would not come along in a copy.
  bool DoAssign(rtl::TPersistent* source) override {
    if (auto* s = dynamic_cast<TValueItem*>(source)) value = s->value;
    return TXCollectionItem::DoAssign(source);
  }
};
RTL_DEFINE_CLASS(TValueItem) {}

using TValues = TXCollection<TValueItem>;

// Adds the items in the order given and hands the collection to the caller. Nothing is sorted
// here, so the position in the list is the index in the collection.
Owned<TValues> MakeItems(std::initializer_list<std::pair<const char16_t*, int>> items) {
  Owned<TValues> c = MakeOwned<TValues>(nullptr);
  for (auto& [name, value] : items) {
    TValueItem* i = c->Add();
    i->SetName(name);
    i->value = value;
  }
  return c;
}

// "name=value" per item, for readable comparisons.
std::vector<std::string> Dump(const TValues& c) {
  std::vector<std::string> r;
  for (int i = 0; i < c.Count(); ++i)
    r.push_back(rtl::StringToUtf8(c[i]->Name()) + "=" + std::to_string(c[i]->value));
  return r;
}

TEST(CopyItems, EachModeWithADuplicateName) {
  using V = std::vector<std::string>;
  // The expected content is compared in the raising case too, because a refused copy leaves behind
  // what it had already added.
  struct Case {
    TXCopyMode mode;
    V expect;
    bool raises;
  };
  // Source {a, B} into {b}: names compare without regard to case; Assign brings the name along.
  const Case cases[] = {
      {cmSkip, {"b=9", "a=1"}, false},
      {cmAppend, {"b=9", "a=1", "B=2"}, false},
      {cmRefuse, {"b=9", "a=1"}, true},  // a is copied before B is refused
      {cmMerge, {"B=2", "a=1"}, false},
      {cmUpdate, {"B=2"}, false},
      {static_cast<TXCopyMode>(7), {"b=9", "a=1", "B=2"}, false},  // unknown modes append
  };
  // Traced for cmMerge: a has no match and is appended as a=1, while B matches b and overwrites it
  // in place, so b=9 becomes B=2 and stays first. cmUpdate overwrites in the same way but drops a,
  // which has no match.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Owned<TValues> source = MakeItems({{u"a", 1}, {u"B", 2}});
    Owned<TValues> target = MakeItems({{u"b", 9}});
    if (c.raises) {
      try {
        target->CopyItems(source.get(), c.mode);
        ADD_FAILURE() << "no error";
      } catch (const rtl::EListError& e) {
        EXPECT_EQ(e.Message(), u"Duplicate: B");
      }
    } else {
      target->CopyItems(source.get(), c.mode);
    }
    EXPECT_EQ(Dump(*target), c.expect);
    // Copying must leave the source with both of its items; they are not moved across.
    EXPECT_EQ(source->Count(), 2);
  }
}

TEST(CopyItems, SortedCollectionSortsAfterCopying) {
  Owned<TValues> source = MakeItems({{u"c", 3}, {u"A", 1}});
  Owned<TValues> target = MakeItems({{u"b", 2}});
  // Sorting is switched on while the target holds a single item, so the order checked below can
  // come only from the copying.
  target->SetSorted(true);
  target->CopyItems(source.get(), cmAppend);
  EXPECT_EQ(Dump(*target), (std::vector<std::string>{"A=1", "b=2", "c=3"}));
  // AddCopies does not look for duplicate names: A and c arrive a second time and the three items
  // become five, again in sorted order.
  target->AddCopies(source.get());
  EXPECT_EQ(Dump(*target), (std::vector<std::string>{"A=1", "A=1", "b=2", "c=3", "c=3"}));
}

// An item that refuses to be made past a limit, so that a copy chasing its own new items stops with an
// error instead of running until memory is gone.
int g_itemsMade = 0;
class TCappedItem : public TValueItem {
  RTL_CLASS(TCappedItem, TValueItem)
 public:
  explicit TCappedItem(rtl::TCollection* c) : TValueItem(c) {}

 protected:
  // The 101st item since the last reset throws. A correct copy of two items into their own
  // collection ends with at most four, so the limit is reached only by a loop that follows its own
  // additions.
  void Init() override {
    if (++g_itemsMade > 100) throw rtl::EInvalidOperation(u"runaway copy");
  }
};
RTL_DEFINE_CLASS(TCappedItem) {}

TEST(CopyItems, IntoItselfCopiesEachItemOnce) {
  using V = std::vector<std::string>;
  struct Case {
    const char* name;
    std::function<void(TValues&)> copy;
    V expect;
    // Null means that the copy must finish without an exception; otherwise this is the exact
    // message expected.
    const char16_t* error;
  };
  const Case cases[] = {
      {"AddCopies", [](TValues& c) { c.AddCopies(&c); }, {"a=1", "B=2", "a=1", "B=2"}, nullptr},
      {"append", [](TValues& c) { c.CopyItems(&c, cmAppend); }, {"a=1", "B=2", "a=1", "B=2"}, nullptr},
      {"unknown mode",
       [](TValues& c) { c.CopyItems(&c, static_cast<TXCopyMode>(9)); },
       {"a=1", "B=2", "a=1", "B=2"},
       nullptr},
      {"skip", [](TValues& c) { c.CopyItems(&c, cmSkip); }, {"a=1", "B=2"}, nullptr},
      {"merge", [](TValues& c) { c.CopyItems(&c, cmMerge); }, {"a=1", "B=2"}, nullptr},
      {"update", [](TValues& c) { c.CopyItems(&c, cmUpdate); }, {"a=1", "B=2"}, nullptr},
      {"refuse", [](TValues& c) { c.CopyItems(&c, cmRefuse); }, {"a=1", "B=2"}, u"Duplicate: a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The count starts again for each case, so items made by earlier cases do not use up the
    // limit.
    g_itemsMade = 0;
    // The item class passed here descends from TValueItem, so the typed collection accepts it and
    // Add makes capped items.
    Owned<TValues> items = MakeOwned<TValues>(nullptr, &TCappedItem::StaticClass());
    for (auto [name, value] : {std::pair{u"a", 1}, std::pair{u"B", 2}}) {
      TValueItem* i = items->Add();
      i->SetName(name);
      i->value = value;
    }
    try {
      c.copy(*items);
      EXPECT_EQ(c.error, nullptr) << "no error";
    } catch (const rtl::Exception& e) {
      // A runaway copy also lands here, and its message then differs from the expected one. In the
      // refuse case the first item already finds itself by name, so nothing has been added when
      // the error comes.
      EXPECT_EQ(e.Message(), c.error ? c.error : u"<none>");
    }
    EXPECT_EQ(Dump(*items), c.expect);
  }
}

TEST(Sort, OrdersByNameAndKeepsItemIdentities) {
  Owned<TValues> c = MakeItems({{u"beta", 2}, {u"Alpha", 1}, {u"gamma", 3}});
  // The pointers are taken before sorting, so the checks below can tell moved items from items
  // whose contents were exchanged.
  TValueItem* beta = c->GetItem(0);
  TValueItem* alpha = c->GetItem(1);
  TValueItem* gamma = c->GetItem(2);
  // The comparer does not exist until Sort makes it.
  EXPECT_FALSE(c->Comparer());
  c->Sort();
  EXPECT_TRUE(c->Comparer());
  EXPECT_EQ(c->GetItem(0), alpha);
  EXPECT_EQ(c->GetItem(1), beta);
  EXPECT_EQ(c->GetItem(2), gamma);
  EXPECT_EQ(gamma->Index(), 2);

  Owned<TValues> one = MakeItems({{u"x", 1}});
  one->Sort();  // fewer than two items: only the comparer is made
  EXPECT_TRUE(one->Comparer());
  EXPECT_EQ(one->Count(), 1);
}

// Compares Sort with std::stable_sort on many small collections. The seed is fixed, so a failing
// round comes back on the next run.
TEST(Sort, RandomCollectionsMatchAStableSortByName) {
  std::mt19937 rng(20240601);
  // The names mix case variants, prefixes such as a and ab, an empty name, a digit and an
  // underscore, to reach the edges of the text comparison.
  const char16_t* names[] = {u"a", u"A", u"b", u"B", u"ab", u"aB", u"ba", u"", u"z", u"_x", u"9"};
  for (int round = 0; round < 300; ++round) {
    Owned<TValues> c = MakeOwned<TValues>(nullptr);
    // Gives 0 to 39 items, so empty and single-item collections turn up as well.
    int n = static_cast<int>(rng() % 40);
    std::vector<rtl::String> expected;
    std::set<TValueItem*> items;
    for (int i = 0; i < n; ++i) {
      TValueItem* item = c->Add();
      item->SetName(names[rng() % std::size(names)]);
      // Both sides are compared in upper case because a and A are equal to the comparison. Their
      // order among themselves is therefore not tested, and Sort need not be stable to pass.
      expected.push_back(rtl::UpperCase(item->Name()));
      items.insert(item);
    }
    std::stable_sort(expected.begin(), expected.end(),
                     [](const rtl::String& a, const rtl::String& b) { return rtl::CompareText(a, b) < 0; });
    c->Sort();
    std::vector<rtl::String> got;
    for (int i = 0; i < c->Count(); ++i) {
      got.push_back(rtl::UpperCase(c->GetItem(i)->Name()));
      // Each item found is struck off. As the number of items has to match too, one that appeared
      // twice would leave another in the set.
      items.erase(c->GetItem(i));
    }
    ASSERT_EQ(got, expected) << "round " << round;
    ASSERT_TRUE(items.empty());  // the same items, only moved
  }
}

TEST(ItemLookup, IndexOfNameWithEmptyNames) {
  Owned<TValues> c = MakeItems({{u"x", 0}, {u"", 0}, {u"Y", 0}});
  EXPECT_EQ(c->IndexOfName(u""), 1);  // two empty names are equal
  EXPECT_EQ(c->IndexOfName(u"X"), 0);
  EXPECT_EQ(c->IndexOfName(u"y"), 2);
  EXPECT_EQ(c->IndexOfName(u"z"), -1);
  EXPECT_EQ(c->FindByName(u"Y"), c->GetItem(2));
  EXPECT_EQ(c->FindByName(u"z"), nullptr);
  Owned<TValues> named = MakeItems({{u"x", 0}});
  EXPECT_EQ(named->IndexOfName(u""), -1);  // an empty name never equals a non-empty one
}

TEST(ItemLookup, ItemOrFirstAndGetFirstOrAdd) {
  Owned<TValues> c = MakeItems({{u"a", 0}, {u"b", 0}, {u"c", 0}});
  // An index outside the range, on either side, falls back to the first item.
  EXPECT_EQ(c->ItemOrFirst(5), c->GetItem(0));
  EXPECT_EQ(c->ItemOrFirst(-1), c->GetItem(0));
  EXPECT_EQ(c->ItemOrFirst(2), c->GetItem(2));
  EXPECT_EQ(c->GetFirstOrAdd(), c->GetItem(0));
  EXPECT_EQ(c->Count(), 3);

  Owned<TValues> empty = MakeOwned<TValues>(nullptr);
  // With nothing to fall back on, one item is added and returned, whatever index was asked for:
  // index 5 does not create six items.
  rtl::TCollectionItem* made = empty->ItemOrFirst(5);
  EXPECT_EQ(empty->Count(), 1);
  EXPECT_EQ(made, empty->GetItem(0));
  Owned<TValues> empty2 = MakeOwned<TValues>(nullptr);
  made = empty2->GetFirstOrAdd();
  EXPECT_EQ(empty2->Count(), 1);
  EXPECT_EQ(made, empty2->GetItem(0));
}

TEST(TypedCollection, ItemClassMustDescendFromTheElementClass) {
  // The class asked for is an ancestor of the element class. The collection uses TValueItem
  // instead, since its typed access relies on each item being one.
  Owned<TValues> own = MakeOwned<TValues>(nullptr, &TXCollectionItem::StaticClass());  // not a TValueItem
  EXPECT_EQ(own->ItemClass(), &TValueItem::StaticClass());
  EXPECT_NE(dynamic_cast<TValueItem*>(own->Add()), nullptr);
}

// ---- Pairs, procedure lists, bit sets --------------------------------------------------------------------

TEST(Pairs, LookupByKey) {
  TXPairs<uint32_t, rtl::UTF8String> pairs;
  // A key that is not found yields the default value of the value type, here an empty string and
  // further down 0.
  EXPECT_EQ(pairs.GetValue(5), "");
  pairs.Add(5, "first");
  pairs.Add(7, "seven");
  pairs.Add(5, "second");
  EXPECT_EQ(pairs.IndexOfKey(5), 0);  // the first duplicate
  EXPECT_EQ(pairs.GetValue(5), "first");
  EXPECT_EQ(pairs.IndexOfKey(8), -1);
  EXPECT_EQ(pairs.IndexOf({5, "second"}), 2);  // pairs compare by key, then value

  // The comparer given here decides when keys are equal, so WIDTH finds Width.
  TXPairs<rtl::String, int> byName(
      [](const rtl::String& a, const rtl::String& b) { return rtl::CompareText(a, b); });
  byName.Add(u"Width", 3);
  EXPECT_EQ(byName.GetValue(u"WIDTH"), 3);
  EXPECT_EQ(byName.GetValue(u"Height"), 0);
  // The pointer leads into the list itself, so the next lookup sees the changed value.
  byName.GetPItem(0)->Value = 4;
  EXPECT_EQ(byName.GetValue(u"width"), 4);

  byName.Lock();
  byName.Lock();  // re-entrant
  byName.Unlock();
  byName.Unlock();
}

TEST(Lists, ElementsChangeInPlaceAndIndexesOutOfRangeRaise) {
  struct TRecord {
    int a = 0;
    int b = 0;
  };
  TXList<TRecord> list;
  list.Add({1, 2});
  list.Add({3, 4});
  list.GetPItem(1)->b = 40;  // the element itself, not a copy
  EXPECT_EQ(list[1].b, 40);
  // Neighbouring elements lie side by side in memory.
  EXPECT_EQ(list.GetPItem(0) + 1, list.GetPItem(1));

  TXList<TRecord> empty;
  Owned<TValues> items = MakeItems({{u"a", 1}});
  // Covers both ends: -1, and the first index past the end, which is 2 for the list of two, 1 for
  // the single item and 0 for the empty list.
  const std::function<void()> outOfRange[] = {
      [&] { list.GetPItem(-1); }, [&] { list.GetPItem(2); },   [&] { empty.GetPItem(0); },
      [&] { items->GetItem(1); }, [&] { items->GetItem(-1); },
  };
  for (size_t i = 0; i < std::size(outOfRange); ++i) EXPECT_THROW(outOfRange[i](), rtl::EListError) << i;
}

struct TTarget {
  int calls = 0;
  void Hit() { ++calls; }
  // Gives a second method on the same object, so that removal can be tested with matching data but
  // different code.
  void Other() {}
};
int g_procCalls = 0;
void PlainProc() { ++g_procCalls; }

TEST(AnyProcedureList, RemovesByCodeAndObject) {
  g_procCalls = 0;
  TTarget t1, t2;
  TXAnyProcedureList list;
  list.Add(TXAnyProcedure::FromMethod<&TTarget::Hit>(&t1));
  list.Add(TXAnyProcedure::FromMethod<&TTarget::Hit>(&t2));
  list.Add(TXAnyProcedure::FromProcedure(&PlainProc));
  for (const TXAnyProcedure& p : list) p.Invoke();
  EXPECT_EQ(t1.calls + t2.calls + g_procCalls, 3);

  EXPECT_EQ(list.Remove(TXAnyProcedure::FromMethod<&TTarget::Other>(&t2)), -1);  // same object, other code
  // The first entry has the same method but belongs to t1, so it must be passed over; the result
  // is the index of the removed entry.
  EXPECT_EQ(list.Remove(TXAnyProcedure::FromMethod<&TTarget::Hit>(&t2)), 1);
  // The plain procedure moves up from index 2 to 1.
  EXPECT_EQ(list.IndexOf(TXAnyProcedure::FromProcedure(&PlainProc)), 1);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list[0].Data, &t1);
}

TEST(BitSets, NumbersOf32AndMoreAreIgnored) {
  struct Case {
    uint32_t set;
    unsigned bit;
    bool on;
    uint32_t expect;
  };
  // A shift that wrapped at 32 would turn bit 40 into bit 8 and make 0x112 of 0x12; the set has to
  // come back unchanged instead.
  const Case cases[] = {
      // clang-format off
      {0, 3, true, 8},           {0xFF, 0, false, 0xFE},         {0, 31, true, 0x80000000u},
      {0x12, 40, true, 0x12},    {0x12, 32, true, 0x12},         {0xFFFFFFFFu, 32, false, 0xFFFFFFFFu},
      {0x80000000u, 31, false, 0},
      // clang-format on
  };
  for (const Case& c : cases) EXPECT_EQ(SetBitState(c.set, c.bit, c.on), c.expect) << c.bit;
  // Bits 1 and 4 give 2 + 16 = 0x12, while 33 and 64 are passed over without stopping the rest.
  EXPECT_EQ(SetBitsState(0, {1, 33, 4, 64}, true), 0x12u);
  // Clearing bits 0 and 7 takes 0x01 and 0x80 from 0xFF, which leaves 0x7E.
  EXPECT_EQ(SetBitsState(0xFFu, {0, 32, 7}, false), 0x7Eu);
  EXPECT_TRUE(IsBitSet(0x80000000u, 31));
  // All bits are set, so a wrapped shift would answer true here.
  EXPECT_FALSE(IsBitSet(0xFFFFFFFFu, 32));
  EXPECT_FALSE(IsBitSet(0xFFFFFFFFu, 100));
  EXPECT_FALSE(IsBitSet(0x2, 0));
}

// ---- Object and component lists, managed container -------------------------------------------------------

class TProbe : public rtl::TObject {
 public:
  TProbe() = default;
  ~TProbe() override { ++g_destroyed; }
};

TEST(ComponentList, AddsAComponentOnlyOnce) {
  Owned<TXComponent> c = MakeOwned<TXComponent>(nullptr);
  TXComponentList<TXComponent> list(false);
  EXPECT_EQ(list.Add(c.get()), 0);
  // Adding a component that is already in the list returns its present index.
  EXPECT_EQ(list.Add(c.get()), 0);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list[0], c.get());
}

TEST(ManagedContainer, FreesItsItemWithItself) {
  g_destroyed = 0;
  // The container takes over this item, so the test must not free it.
  auto* item = rtl::New<TProbe>();
  IPtr<IXManagedContainer<TProbe>> held;
  {
    IPtr<TXManagedContainer<TProbe>> box = TXManagedContainer<TProbe>::Create(item);
    EXPECT_EQ(box->CountMode(), cmInterlocked);
    // This second reference keeps the container, and with it the item, alive after box leaves the
    // scope.
    held = Supports<IXManagedContainer<TProbe>>(box.Get());
    ASSERT_TRUE(held);
  }
  EXPECT_EQ(held->GetItem(), item);
  EXPECT_EQ(g_destroyed, 0);
  held.Reset();
  EXPECT_EQ(g_destroyed, 1);
}

// ---- Time stamps -----------------------------------------------------------------------------------------

TEST(TimeStamp, RoundTripsThroughDateTime) {
  // The date counts days, with 693594 for day zero of TDateTime, and the time counts milliseconds
  // within the day. For 13:45:30.123 that is 46800000 + 2700000 + 30123 = 49530123.
  struct Case {
    rtl::TDateTime value;
    int32_t date;
    int32_t time;
  };
  const Case cases[] = {
      {0.0, 693594, 0},  // 1899-12-30
      {1.5, 693595, 43200000},
      {-1.25, 693593, 21600000},  // before the epoch the fraction still counts forward
      {rtl::EncodeDate(2024, 2, 29) + rtl::EncodeTime(13, 45, 30, 123), 738945, 49530123},
      {1.0 - 1e-10, 693595, 0},  // rounding reaches the next day
  };
  for (const Case& c : cases) {
    TXTimeStamp s = MakeTimeStamp(c.value);
    EXPECT_EQ(s.Date, c.date) << c.value;
    EXPECT_EQ(s.Time, c.time) << c.value;
    // The way back may differ by up to one millisecond, the resolution of the stamp.
    EXPECT_NEAR(TimeStampToDateTime(s), c.value, 1.0 / 86400000) << c.value;
  }
}

}  // namespace
}  // namespace vl
