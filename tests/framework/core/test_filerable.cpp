// Filerable objects and the older persistent lists: defaults after Clear, what assignment copies, the sorted
// object list's duplicates rules and bisection, copying lists and collections, and the filer's text routines.
#include <gtest/gtest.h>

#include <vector>

#include "framework/core/filerable.h"
#include "platform/rtl/streams.h"

namespace {

using namespace vl;

// A filerable object ordered by its name text; "equal" when the language ids match too.
class TKeyed : public TXFilerableObject {
  // Gives the class its own runtime type, so a copied item reports "TKeyed" through
  // ClassType().Name(), as the copying test expects.
  RTL_CLASS(TKeyed, TXFilerableObject)
 public:
  TKeyed() = default;
  // The result is a raw pointer: the caller owns it until a list takes it in, so a test whose list
  // turns the item down has to keep it in an Owned.
  static TKeyed* Make(const String& name, uint32_t lg = 0) {
    TKeyed* k = rtl::New<TKeyed>();
    k->SetName(name);
    k->SetLgID(lg);
    return k;
  }
};
RTL_DEFINE_CLASS(TKeyed) {}

// CompareText ignores case, so a probe named "D" finds the items named "d". The cast is unchecked;
// a list that sorts with this function may hold only TKeyed items.
int ByName(rtl::TObject* a, rtl::TObject* b) {
  return rtl::CompareText(static_cast<TKeyed*>(a)->Name(), static_cast<TKeyed*>(b)->Name());
}
// Second half of the duplicate test: ByName finds the items with the same key, and this decides
// which of them really are the same. "d" in language 0 and "d" in language 7 share a key but are
// not duplicates.
bool SameLg(rtl::TObject* a, rtl::TObject* b) {
  return static_cast<TKeyed*>(a)->LgID() == static_cast<TKeyed*>(b)->LgID();
}

// Writes each item as name/language, such as "d/7", so that one comparison checks both order and
// identity. It casts without a check, so the list must hold TKeyed items only.
std::vector<String> Names(const rtl::TObjectList& list) {
  std::vector<String> r;
  for (rtl::TObject* o : list.Items())
    r.push_back(static_cast<TKeyed*>(o)->Name() + u"/" + rtl::IntToStr(static_cast<TKeyed*>(o)->LgID()));
  return r;
}

// Builds the list b, d, f, all in language 0, that the expected indexes below are counted from.
// The two functions are set before sorting goes on, so the adds already place items by them. The
// caller owns the list.
xclasses::TXObjectList* SortedList(xclasses::TXDuplicates mode) {
  auto* l = rtl::New<xclasses::TXObjectList>();
  l->SetCompare(&ByName);
  l->SetEquality(&SameLg);
  l->SetDuplicates(mode);
  l->SetSorted(true);
  for (const char16_t* n : {u"b", u"d", u"f"}) l->Add(TKeyed::Make(n));
  return l;
}

// ---- The sorted object list ------------------------------------------------------------------------------

TEST(SortedObjectList, AddFollowsTheDuplicatesMode) {
  struct Case {
    xclasses::TXDuplicates mode;
    const char16_t* name;
    int index;  // -1: raises "Duplicate"
    int count;
    bool inserted;
  };
  // Traced against b, d, f: "c" lands between b and d at index 1 and makes four items. "d" under
  // dupIgnore reports index 1, where the existing one stands, and the count stays 3; under
  // dupAccept the count grows to 4. "g" goes to the end at 3 and "a" to the front at 0.
  const Case cases[] = {
      // clang-format off
      {xclasses::dupIgnore, u"c", 1, 4, true},  {xclasses::dupIgnore, u"d", 1, 3, false},
      {xclasses::dupAccept, u"d", 1, 4, true},  {xclasses::dupRefuse, u"d", -1, 3, false},
      {xclasses::dupRefuse, u"g", 3, 4, true},  {xclasses::dupIgnore, u"a", 0, 4, true},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " " << rtl::StringToUtf8(c.name));
    rtl::Owned<xclasses::TXObjectList> l(SortedList(c.mode));
    // The test holds the item because the list does not take over one that it ignores or refuses.
    // Ownership is given up below only when the item went in; otherwise it would be freed twice or
    // not at all.
    rtl::Owned<TKeyed> item(TKeyed::Make(c.name));
    if (c.index < 0) {
      try {
        l->Add(item.get());
        FAIL() << "no error";
      } catch (const rtl::EListError& e) {
        EXPECT_EQ(e.Message(), u"Duplicate");
      }
    } else {
      EXPECT_EQ(l->Add(item.get()), c.index);
    }
    EXPECT_EQ(l->Count(), c.count);
    // IndexOf looks for the object itself: for an ignored "d" it is negative although an equal "d"
    // is in the list.
    EXPECT_EQ(l->IndexOf(item.get()) >= 0, c.inserted);
    if (c.inserted) (void)item.release();  // the list owns it now
  }
}

TEST(SortedObjectList, FindGivesTheFirstEqualItemWhenDuplicatesAreAccepted) {
  rtl::Owned<xclasses::TXObjectList> l(SortedList(xclasses::dupAccept));
  // With the "d" from SortedList this makes five equal items, at indexes 1 to 5. A bisection may
  // hit any of them, so Find has to move back to the first, index 1.
  for (int i = 0; i < 4; ++i) l->Add(TKeyed::Make(u"d"));
  EXPECT_EQ(Names(*l), (std::vector<String>{u"b/0", u"d/0", u"d/0", u"d/0", u"d/0", u"d/0", u"f/0"}));
  rtl::Owned<TKeyed> probe(TKeyed::Make(u"D"));
  int index = -1;
  EXPECT_TRUE(l->Find(probe.get(), index));
  EXPECT_EQ(index, 1);
  rtl::Owned<TKeyed> missing(TKeyed::Make(u"e"));
  // On a miss the index is still set: one b and five d's come before "e", which gives 6, the place
  // of "f".
  EXPECT_FALSE(l->Find(missing.get(), index));
  EXPECT_EQ(index, 6) << "where it would be inserted";
}

TEST(SortedObjectList, AnItemThatComparesEqualButIsNotEqualGoesAfterIt) {
  rtl::Owned<xclasses::TXObjectList> l(SortedList(xclasses::dupIgnore));
  // ByName reports a tie with the item at index 1, SameLg says they differ, so the new item goes
  // behind the tie to index 2 and keeps equal keys together.
  EXPECT_EQ(l->Add(TKeyed::Make(u"d", 7)), 2) << "same key, other language: not a duplicate";
  EXPECT_EQ(Names(*l), (std::vector<String>{u"b/0", u"d/0", u"d/7", u"f/0"}));
  rtl::Owned<TKeyed> probe(TKeyed::Make(u"d", 7));
  int index = -1;
  // Find has to look past d/0, which has the same key, to reach d/7.
  EXPECT_TRUE(l->Find(probe.get(), index));
  EXPECT_EQ(index, 2);
}

TEST(SortedObjectList, WithoutFunctionsEveryItemIsEqualSoModeIgnoreKeepsOne) {
  xclasses::TXObjectList l;
  // The duplicates mode is left as it starts, and the second add is dropped only because that is
  // dupIgnore.
  l.SetSorted(true);
  // This item is turned down by the list, so the test stays its owner. Add then returns 0, the
  // index of the item that was kept.
  rtl::Owned<TKeyed> second(TKeyed::Make(u"y"));
  EXPECT_EQ(l.Add(TKeyed::Make(u"x")), 0);
  EXPECT_EQ(l.Add(second.get()), 0);
  EXPECT_EQ(l.Count(), 1);
}

TEST(SortedObjectList, SwitchingSortingOnOrdersTheItemsAndUnsortedAddAppends) {
  xclasses::TXObjectList l;
  l.SetCompare(&ByName);
  for (const char16_t* n : {u"c", u"a", u"b"}) {
    // Add gets a statement of its own because the order in which the arguments of one check are
    // evaluated is not fixed, and Count must be read after the item is in.
    const int at = l.Add(TKeyed::Make(n));
    EXPECT_EQ(at, l.Count() - 1);
  }
  // Setting the compare function alone did not order anything; this call sorts the items already
  // in the list.
  l.SetSorted(true);
  EXPECT_EQ(Names(l), (std::vector<String>{u"a/0", u"b/0", u"c/0"}));
}

TEST(SortedObjectList, CopiesArePlacedByTheirContentAndRejectedCopiesAreFreed) {
  xclasses::TXObjectList source;
  source.LgObject()->SetLgID(1031);
  // The source is unsorted, so these stay in the order z, b, m, b.
  for (const char16_t* n : {u"z", u"b", u"m", u"b"}) source.Add(TKeyed::Make(n));
  source.Add(rtl::New<rtl::TMemoryStream>());  // not persistent: not copied

  rtl::Owned<xclasses::TXObjectList> dest(SortedList(xclasses::dupIgnore));
  // CopyFrom adds to what is there. Of the four keyed items both b's meet the "b" already in the
  // list and are dropped, while m and z go in, so three items become five. The list's language
  // comes along too.
  dest->CopyFrom(source);
  EXPECT_EQ(Names(*dest), (std::vector<String>{u"b/0", u"d/0", u"f/0", u"m/0", u"z/0"}));
  EXPECT_EQ(dest->LgObject()->LgID(), 1031u);
  EXPECT_NE(dest->GetItem(0), source.GetItem(1)) << "copies, not the same objects";
  EXPECT_EQ(dest->GetItem(4)->ClassType().Name(), u"TKeyed");

  // The earlier d and f are gone after this, and of the two b's in the source one is kept.
  dest->Assign(&source);  // cleared first
  EXPECT_EQ(Names(*dest), (std::vector<String>{u"b/0", u"m/0", u"z/0"}));
  EXPECT_THROW(dest->Assign(nullptr), rtl::EAssignError);
}

TEST(SortedObjectList, IsEmptyOnlyWhenEveryItemIsAnEmptyFilerableObject) {
  xclasses::TXObjectList l;
  EXPECT_TRUE(l.IsEmpty());
  // A new TKeyed has no texts and language 0, so it counts as empty and does not make the list
  // non-empty.
  l.Add(rtl::New<TKeyed>());
  EXPECT_TRUE(l.IsEmpty());
  l.Add(TKeyed::Make(u"x"));
  EXPECT_FALSE(l.IsEmpty());
  // Takes out "x" and leaves the empty item, so the stream added next is the only thing that can
  // make the list non-empty.
  l.Delete(1);
  l.Add(rtl::New<rtl::TMemoryStream>());
  EXPECT_FALSE(l.IsEmpty());
}

// ---- Filerable objects -----------------------------------------------------------------------------------

TEST(FilerableObject, ClearGivesTheDefaultsAndLanguageObjectsStartInTheDefaultLanguage) {
  rtl::Owned<TXFilerableObject> o(rtl::New<TXFilerableObject>());
  EXPECT_EQ(o->LgID(), 0u);
  EXPECT_TRUE(o->FilerFlag());
  EXPECT_EQ(o->FilerIndex(), -1);
  EXPECT_TRUE(o->IsEmpty());
  o->SetFilerFlag(false);
  o->SetFilerIndex(3);
  o->SetValue(u"v");
  EXPECT_FALSE(o->IsEmpty());
  // Clear brings back the starting values, which are not all zero: the flag is on and the index is
  // -1.
  o->Clear();
  EXPECT_TRUE(o->FilerFlag());
  EXPECT_EQ(o->FilerIndex(), -1);
  EXPECT_TRUE(o->IsEmpty());

  rtl::Owned<TXLgObject> lg(rtl::New<TXLgObject>());
  EXPECT_EQ(lg->LgID(), kDefaultLgID);
  EXPECT_FALSE(lg->IsEmpty());
}

TEST(FilerableObject, AssignCopiesTheValueTooAndMarksTheStateFlags) {
  rtl::Owned<TXFilerableObject> src(rtl::New<TXFilerableObject>());
  src->SetLgID(1031);
  src->SetName(u"n");
  src->SetValue(u"v");
  src->SetFilerFlag(false);
  src->SetFilerIndex(5);

  rtl::Owned<TXFilerableObject> a(rtl::New<TXFilerableObject>());
  // AssignFrom carries the language, name, flag and index but leaves the value out; Assign, tested
  // below, brings the value as well and also changes the state flags.
  a->AssignFrom(src.get());
  EXPECT_EQ(a->LgID(), 1031u);
  EXPECT_EQ(a->Name(), u"n");
  EXPECT_FALSE(a->FilerFlag());
  EXPECT_EQ(a->FilerIndex(), 5);
  EXPECT_EQ(a->GetValue(), u"") << "AssignFrom copies what DoAssign copies";

  rtl::Owned<TXFilerableObject> b(rtl::New<TXFilerableObject>());
  // The fs constants are bit positions, hence the shift. Starting with one bit on shows both
  // effects of Assign: this bit goes off and fsSetByAssign comes on, and the check compares the
  // whole flag word.
  b->SetStateFlags(1u << fsClearedByAssign);
  b->Assign(src.get());
  EXPECT_EQ(b->GetValue(), u"v");
  EXPECT_EQ(b->StateFlags(), 1u << fsSetByAssign);
}

TEST(FilerableObject, AFilerableItemCopiesItsIndexKeyAndLocalizedFields) {
  // The collection creates items of the class it is given and owns them, so a and b are plain
  // pointers that are valid only while c lives.
  rtl::Owned<rtl::TCollection> c(rtl::New<rtl::TCollection>(&TXFilerableItem::StaticClass()));
  auto* a = static_cast<TXFilerableItem*>(c->Add());
  EXPECT_EQ(a->FilerIndex(), -1);
  a->SetFilerIndex(4);
  a->SetKeyText(u"key");
  a->SetLgID(9);
  a->SetName(u"first");
  auto* b = static_cast<TXFilerableItem*>(c->Add());
  b->Assign(a);
  EXPECT_EQ(b->FilerIndex(), 4);
  EXPECT_EQ(b->KeyText(), u"key");
  EXPECT_EQ(b->LgID(), 9u);
  EXPECT_EQ(b->Name(), u"first");

  // Works on the same object as b. It is declared after c and therefore goes away first, before
  // the collection and its items do.
  IPtr<IXFilerable> f = rtl::Supports<IXFilerable>(b);
  ASSERT_TRUE(f);
  f->SetFilerIndex(8);
  EXPECT_EQ(f->GetFilerIndex(), 8);
  EXPECT_EQ(f->GetKeyText(), u"key");
  b->Clear();
  EXPECT_EQ(b->FilerIndex(), -1);
  EXPECT_EQ(b->KeyText(), u"");
}

// A persistent that counts its change announcements.
class TBorders : public TXChangeablePersistent {
  RTL_CLASS(TBorders, TXChangeablePersistent)
 public:
  TBorders() = default;
  int changing = 0, changed = 0;
  int width = 0;
  // Makes DoAssign throw, to show what happens to a bracket that Assign has already opened.
  bool failAssign = false;

 protected:
  void Changing() override { ++changing; }
  void Changed() override { ++changed; }
  // Copies the width only from another TBorders; the base class decides about any source after
  // that.
  bool DoAssign(rtl::TPersistent* source) override {
    if (failAssign) throw rtl::EConvertError(u"no");
    if (auto* s = dynamic_cast<TBorders*>(source)) width = s->width;
    return TXChangeablePersistent::DoAssign(source);
  }
};
RTL_DEFINE_CLASS(TBorders) {}

TEST(ChangeablePersistent, NestedBracketsAnnounceOnceAndAssignIsOneBracket) {
  rtl::Owned<TBorders> o(rtl::New<TBorders>());
  // The depth runs 1, 2, 1, 0. Changing is called on the step from 0 to 1 and Changed on the step
  // back to 0, so the inner pair is silent.
  o->BeginChange();
  o->BeginChange();
  o->EndChange();
  EXPECT_EQ(o->changing, 1);
  EXPECT_EQ(o->changed, 0);
  o->EndChange();
  EXPECT_EQ(o->changed, 1);

  rtl::Owned<TBorders> src(rtl::New<TBorders>());
  src->width = 3;
  // Assign opens and closes a bracket of its own, which takes both counters from 1 to 2.
  o->Assign(src.get());
  EXPECT_EQ(o->width, 3);
  EXPECT_EQ(o->changing, 2);
  EXPECT_EQ(o->changed, 2);

  o->failAssign = true;
  EXPECT_THROW(o->Assign(src.get()), rtl::EConvertError);
  EXPECT_EQ(o->ChangeCount(), 0) << "the bracket closes when the assignment fails";
  EXPECT_EQ(o->changed, 3);
  o->EndChange();  // unbalanced: announced, and the next bracket opens normally
  o->BeginChange();
  // Four openings in all: the nested pair, the good assignment, the failed one and this. The
  // surplus EndChange must not leave the depth below zero, or this BeginChange would not count as
  // an outermost one.
  EXPECT_EQ(o->changing, 4);
}

// ---- Persistent items and collections --------------------------------------------------------------------

TEST(PersistentItems, AssignTakesAnyItemsNameAndSameNameIsCaseSensitive) {
  rtl::Owned<xclasses::TXCollection> c(rtl::New<xclasses::TXCollection>(&TXYCollectionItem::StaticClass()));
  auto* a = static_cast<TXYCollectionItem*>(c->Add());
  EXPECT_TRUE(a->IsEmpty());
  EXPECT_TRUE(a->FilerFlag());
  EXPECT_EQ(a->FilerIndex(), -1);
  a->SetName(u"Alpha");
  a->SetFilerName(u"file-a");
  a->SetLgID(1031);
  a->SetFilerIndex(2);
  a->SetFilerFlag(false);
  EXPECT_EQ(a->GetDisplayName(), u"Alpha") << "the filer name is independent of the display name";

  auto* b = static_cast<TXYCollectionItem*>(c->Add());
  b->Assign(a);
  EXPECT_EQ(b->Name(), u"Alpha");
  EXPECT_EQ(b->FilerName(), u"file-a");
  EXPECT_EQ(b->LgID(), 1031u);
  EXPECT_EQ(b->FilerIndex(), 2);
  EXPECT_FALSE(b->FilerFlag());
  EXPECT_EQ(b->StateFlags(), 1u << fsSetByAssign);
  EXPECT_TRUE(b->SameName(a));

  // A plain persistent item takes only the name of a richer item, and a foreign item's display name.
  rtl::Owned<rtl::TCollection> plain(rtl::New<rtl::TCollection>(&TXPersistentItem::StaticClass()));
  auto* p = static_cast<TXPersistentItem*>(plain->Add());
  // The source also has a language, index and filer name, but a TXPersistentItem keeps just the
  // name.
  p->Assign(a);
  EXPECT_EQ(p->Name(), u"Alpha");
  // Only the case of one letter differs, which is enough for SameName to say no, while IndexOfName
  // on a collection ignores case.
  p->SetName(u"alpha");
  EXPECT_FALSE(p->SameName(a));
  // Has the same name text but is no collection item: SameName answers false, whereas Assign
  // raises an error.
  rtl::Owned<TKeyed> notAnItem(TKeyed::Make(u"Alpha"));
  EXPECT_FALSE(p->SameName(notAnItem.get()));
  EXPECT_THROW(p->Assign(notAnItem.get()), rtl::EAssignError);

  b->Clear();
  EXPECT_TRUE(b->IsEmpty());
  EXPECT_EQ(b->FilerIndex(), -1);
}

TEST(PersistentItems, CollectionsCopyItemByItemAndFindNamesIgnoringCase) {
  rtl::Owned<xclasses::TXCollection> a(rtl::New<xclasses::TXCollection>(&TXYCollectionItem::StaticClass()));
  EXPECT_TRUE(a->IsEmpty());
  EXPECT_EQ(a->LgObject()->LgID(), kDefaultLgID);
  a->LgObject()->SetLgID(1050);
  static_cast<TXYCollectionItem*>(a->Add())->SetName(u"One");
  static_cast<TXYCollectionItem*>(a->Add())->SetName(u"Two");
  EXPECT_FALSE(a->IsEmpty());
  EXPECT_EQ(a->IndexOfName(u"TWO"), 1);
  EXPECT_EQ(a->IndexOfName(u"three"), -1);

  rtl::Owned<xclasses::TXCollection> b(rtl::New<xclasses::TXCollection>(&TXYCollectionItem::StaticClass()));
  static_cast<TXYCollectionItem*>(b->Add())->SetName(u"Old");
  b->Assign(a.get());
  ASSERT_EQ(b->Count(), 2);
  EXPECT_EQ(b->GetItem(0)->GetDisplayName(), u"One");
  EXPECT_EQ(b->LgObject()->LgID(), 1050u);

  // The source grows while it is read, so the copying has to stop at the two items present at the
  // start; following the live count would not end.
  b->AppendFrom(b.get());  // each item once
  EXPECT_EQ(b->Count(), 4);
  b->Assign(b.get());
  EXPECT_EQ(b->Count(), 4) << "assigning a collection to itself keeps it";

  rtl::Owned<xclasses::TXCollection> empties(
      rtl::New<xclasses::TXCollection>(&TXYCollectionItem::StaticClass()));
  // An item without any content leaves the collection empty, though its count is 1.
  empties->Add();
  EXPECT_TRUE(empties->IsEmpty());
  rtl::Owned<xclasses::TXCollection> others(
      rtl::New<xclasses::TXCollection>(&TXPersistentItem::StaticClass()));
  others->Add();
  EXPECT_FALSE(others->IsEmpty()) << "items that are not TXYCollectionItems do not count as empty";
}

// ---- Text routines ---------------------------------------------------------------------------------------

TEST(FilerTexts, FormatTheSizesDurationsAndReorderings) {
  // 500000 / 1024 is 488.28 and 2097152 / 1048576 is 2.00. 900 KB is already shown in megabytes:
  // 921600 / 1048576 is 0.88.
  EXPECT_EQ(FormatByteSize(1024, 500000), u"488.28 KB");
  EXPECT_EQ(FormatByteSize(1, 2097152), u"2.00 MB");
  EXPECT_EQ(FormatByteSize(900, 900 * 1024), u"0.88 MB");

  struct Duration {
    int64_t seconds;
    const char16_t* text;
  };
  // Below an hour the text has minutes and seconds; from an hour on the seconds are dropped, so
  // 3725 = 3600 + 2 * 60 + 5 gives "1 h 2 min". Hours run past 24, but at 90000 seconds, 25 hours,
  // the text falls to zeros.
  for (const Duration& d :
       {Duration{125, u"2 min 5 s"}, Duration{0, u"0 min 0 s"}, Duration{3725, u"1 h 2 min"},
        Duration{86399, u"23 h 59 min"}, Duration{89999, u"24 h 59 min"}, Duration{90000, u"0 h 0 min"}}) {
    EXPECT_EQ(FormatDuration(u"h", u"min", u"s", d.seconds), d.text) << d.seconds;
  }

  EXPECT_EQ(DimensionsText(640, 480), u"640x480");
  struct Order {
    const char16_t* text;
    const char16_t* interleaved;
    const char16_t* split;
  };
  // InterleaveEnds takes characters from the front and the back in turn: a, e, b, d, c.
  // OddEvenSplit puts the first, third and fifth ahead of the second and fourth: ace, then bd.
  for (const Order& o : {Order{u"abcde", u"aebdc", u"acebd"}, Order{u"abcd", u"adbc", u"acbd"},
                         Order{u"a", u"a", u"a"}, Order{u"", u"", u""}}) {
    EXPECT_EQ(InterleaveEnds(o.text), o.interleaved);
    EXPECT_EQ(OddEvenSplit(o.text), o.split);
  }
}

TEST(FilerTexts, TextToBoolReadsLettersThenNumbers) {
  struct Case {
    const char16_t* text;
    bool value;
  };
  // A leading t or f decides, in either case for f, so "f1" is false in spite of its digit. Other
  // texts count as numbers, true when not 0; "x", "yes" and the empty text are not numbers and
  // give false.
  for (const Case& c :
       {Case{u"true", true}, Case{u"t", true}, Case{u"False", false}, Case{u"f1", false}, Case{u"2", true},
        Case{u"0", false}, Case{u"-1", true}, Case{u"x", false}, Case{u"", false}, Case{u"yes", false}}) {
    EXPECT_EQ(TextToBool(c.text), c.value) << rtl::StringToUtf8(c.text);
  }
}

TEST(FilerTexts, ReadStreamTextTakesAnsiBytes) {
  rtl::TMemoryStream s;
  // The byte E9 stands for one character, U+00E9, and would be malformed as UTF-8 here. Only four
  // bytes are written, without the closing zero.
  const char bytes[] = "ab\xE9z";
  s.WriteBuffer(bytes, 4);
  s.SetPosition(0);
  String text = u"unchanged";
  // A count of 0 reads nothing but still replaces the old text with an empty one.
  filer::ReadStreamText(s, 0, text);
  EXPECT_EQ(text, u"");
  filer::ReadStreamText(s, 3, text);
  EXPECT_EQ(text, u"ab\u00E9");
  s.SetPosition(1);
  // A count of -1 reads from the current position to the end, not the whole stream: starting at 1
  // leaves out the "a".
  filer::ReadStreamText(s, -1, text);
  EXPECT_EQ(text, u"b\u00E9z");
  s.SetPosition(2);
  // Two bytes remain after position 2, so asking for five raises an error instead of giving a
  // short text.
  EXPECT_THROW(filer::ReadStreamText(s, 5, text), rtl::EReadError);
}

}  // namespace
