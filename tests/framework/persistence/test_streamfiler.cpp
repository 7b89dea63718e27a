/*
 * Tests a filer that stores objects and their collections as groups of headers in one container
 * and reads them back. Several tests fill a Tree, let its Filer method bind the objects to a
 * "Style" and a "Streams" group, save, and load into a second Tree. Others open the container
 * directly to check headers and entries, or build one by hand. The object form hooks and the error
 * code are state shared between tests, so the fixture resets them, and whether a test installs the
 * XML hooks decides the form in which its entries are written.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/core/errors.h"
#include "framework/core/streamobjects.h"
#include "framework/persistence/objectfiler.h"
#include "framework/persistence/streamfiler.h"
#include "tests/framework/persistence/fixtures.h"
#include "tests/support/temp_dir.h"

namespace vl::test {
namespace {

using rtl::MakeOwned;
using rtl::Owned;
using rtl::TMemoryStream;

// Binds every data entry one entry past where it was stored: its read fails.
class TBrokenDataGroup : public TXRStreamItemsFilerGroup {
  RTL_CLASS(TBrokenDataGroup, TXRStreamItemsFilerGroup)
 public:
  TBrokenDataGroup() = default;
  void BindItemDataForLoad(rtl::TObject* item) override {
    TXRStreamItemsFilerGroup::BindItemDataForLoad(item);
    // The shift follows the base call so that it is the last change made to the index. For a
    // stream item the payload is entry 3 of entries 0 to 3, so Idx 3 becomes 4 and points past the
    // last entry.
    for (int i = 0; i < DataIndex()->DataIndex()->Count(); ++i) {
      TXDataIndexItem* e = DataIndex()->DataIndex()->GetItem(i);
      e->SetIdx(e->Idx() + 1);
    }
  }
};
RTL_DEFINE_CLASS(TBrokenDataGroup) {}

using StreamItems = TXCollection<TXStreamItem>;

// Builds bytes that depend on both position and seed. The cast keeps the low eight bits, so with
// seed 1 the run is 1, 8, 15 and so on, and byte 37 is 1 + 259 = 260, stored as 4. Two different
// seeds differ at every position, so a payload given to the wrong item shows up.
std::vector<uint8_t> Payload(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 7);
  return v;
}

std::vector<uint8_t> BytesOf(TMemoryStream& s) {
  return std::vector<uint8_t>(s.Memory(), s.Memory() + s.Size());
}

// The tree a test files: a clock style with a collection of points beside it (not one of its properties,
// so only the item headers carry the points), and a holder object with stream items.
struct Tree {
  Owned<TTestClockStyle> style = MakeOwned<TTestClockStyle>();
  Owned<TXCollection<TTestPoint>> points{rtl::New<TXCollection<TTestPoint>>(nullptr)};
  Owned<TTestSub> holder = MakeOwned<TTestSub>();
  Owned<StreamItems> streams{rtl::New<StreamItems>(nullptr)};

  // Gives the two stream items payloads of different size and seed: 5 bytes with seed 0 and 3000
  // bytes with seed 1. One point has only X set and the other only Y, so swapped points are
  // noticed after loading.
  void Fill() {
    style->SetClockMode(clkAnalog);
    style->SetWidth(120);
    points->Add()->SetX(1);
    points->Add()->SetY(2);
    holder->SetValue(77);
    holder->SetCaption(u"streams");
    for (int i = 0; i < 2; ++i) {
      TXStreamItem* item = streams->Add();
      item->Data()->SetFileName(i == 0 ? u"a.png" : u"b.mid");
      std::vector<uint8_t> p = Payload(i == 0 ? 5 : 3000, static_cast<uint8_t>(i));
      item->Data()->DataStream()->WriteBuffer(p.data(), static_cast<int64_t>(p.size()));
    }
  }

  // Binds this tree's objects to a new filer by raw pointer, so the tree must outlive the filer.
  // The same setup serves for saving from the tree and for loading into it. The order of the
  // groups matters to callers that ask by index: Style is group 0 and Streams is group 1. A test
  // can pass another group class for the streams to change how their data is read.
  Owned<TXRStreamFiler> Filer(TClass streamsGroup = &TXRStreamItemsFilerGroup::StaticClass()) {
    auto filer = MakeOwned<TXRStreamFiler>();
    filer->Init(style.get());
    filer->AddNamedGroup<TXRStreamFilerGroup>(style.get(), points.get(), u"Style");
    filer->AddNamedGroup(streamsGroup, holder.get(), streams.get(), u"Streams");
    return filer;
  }
};

class StreamFiler : public ::testing::Test {
 protected:
  // SetUp runs before each test, but the static flag lets the classes be registered only once per
  // process. The error code is cleared because tests compare it with 0 or with a specific code
  // after a call.
  void SetUp() override {
    static bool registered = false;
    if (!registered) {
      rtl::RegisterClasses({&TBrokenDataGroup::StaticClass(), &TXStreamItem::StaticClass()});
      registered = true;
    }
    ClearError();
  }
  // The form hooks outlive a test, so without this reset a test that counts on the text form could
  // run with the XML form installed by an earlier one.
  void TearDown() override {
    ResetObjectFormHooks();
    ClearError();
  }
  String File(const char* name) const { return rtl::Utf8ToString((dir_ / name).string()); }

  static Owned<TXQStream> Open(const String& file) {
    auto c = MakeOwned<TXQStream>();
    EXPECT_TRUE(c->OpenFile(rsRead, file));
    return c;
  }
  // Returns null for an unknown group and for an index at or past the end, so a test can also ask
  // for a header that should not exist. In the groups the filer writes, index 0 is the object's
  // header and the items follow from 1.
  static TXRHeaderObject* Header(TXQStream& c, const char* group, int index) {
    TXRGroupObject* g = c.FindGroup(rtl::S(group));
    if (!g || index >= g->Headers().Count()) return nullptr;
    return g->Headers()[index];
  }
  static std::vector<int32_t> Ids(TXRHeaderObject* h) {
    std::vector<int32_t> ids;
    for (const TXREntry& e : h->Entries) ids.push_back(e.Id);
    return ids;
  }
  // Reads a single entry of a header into memory. The length is passed to the string explicitly,
  // so a binary payload with zero bytes in it is kept whole.
  static std::string Entry(TXQStream& c, const char* group, int header, int entry) {
    TMemoryStream s;
    EXPECT_TRUE(c.ReadItem(rtl::S(group), header, false, nullptr, s, entry));
    return std::string(reinterpret_cast<const char*>(s.Memory()), s.Size());
  }

  zt::test::TempDir tmp_{"zt-streamfiler"};
  // Initialised from tmp_, so it must stay declared after it: members are built in declaration
  // order.
  std::filesystem::path dir_ = tmp_.Path();
};

TEST_F(StreamFiler, ObjectTreeWithCollectionAndPayloadsRoundTripsThroughAFile) {
  InstallXMLObjectFormHooks();
  Tree tree;
  tree.Fill();
  const String file = File("tree.dat");
  ASSERT_TRUE(tree.Filer()->SaveToFile(file));

  {
    // The stored layout.
    Owned<TXQStream> c = Open(file);
    TXRHeaderObject* h = Header(*c, "Style", 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->Body.Kind, hkObject);
    EXPECT_EQ(Ids(h), (std::vector<int32_t>{eidObject, eidDataIndex}));
    EXPECT_EQ(
        Entry(*c, "Style", 0, 0).find("<p name=\"ObjClassName\">TTestClockStyle</p>") != std::string::npos,
        true);
    h = Header(*c, "Style", 2);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->Body.Kind, hkItem);
    EXPECT_EQ(Ids(h), (std::vector<int32_t>{eidName, eidItem, eidDataIndex}));
    EXPECT_EQ(Header(*c, "Style", 3), nullptr);

    h = Header(*c, "Streams", 2);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->Body.Kind, hkStreamItem);
    EXPECT_EQ(Ids(h), (std::vector<int32_t>{eidName, eidItem, eidDataIndex, eidStream}));
    std::string index = Entry(*c, "Streams", 2, 2);
    EXPECT_NE(index.find("<p name=\"ObjClassName\">TXDataIndex</p>"), std::string::npos);
    // The index entry names the payload by its position among the header's entries: eidName is 0,
    // eidItem 1, eidDataIndex 2 and eidStream 3.
    EXPECT_NE(index.find("<p name=\"Idx\">3</p>"), std::string::npos);
    std::string payload = Entry(*c, "Streams", 2, 3);
    std::vector<uint8_t> expected = Payload(3000, 1);
    EXPECT_EQ(payload, std::string(expected.begin(), expected.end()));
  }

  Tree copy;
  copy.points->Add()->SetX(99);  // load mode 0 clears before reading
  Owned<TXRStreamFiler> reader = copy.Filer();
  ASSERT_TRUE(reader->LoadFromFile(file));
  EXPECT_EQ(copy.style->ClockMode(), clkAnalog);
  EXPECT_EQ(copy.style->Width(), 120);
  ASSERT_EQ(copy.points->Count(), 2);
  EXPECT_EQ(copy.points->GetItem(0)->X(), 1);
  EXPECT_EQ(copy.points->GetItem(1)->Y(), 2);
  EXPECT_EQ(copy.holder->Value(), 77);
  EXPECT_EQ(copy.holder->Caption(), u"streams");
  ASSERT_EQ(copy.streams->Count(), 2);
  for (int i = 0; i < 2; ++i) {
    TXStreamItem* item = copy.streams->GetItem(i);
    EXPECT_EQ(item->Data()->FileName(), i == 0 ? u"a.png" : u"b.mid");
    EXPECT_EQ(BytesOf(*item->Data()->DataStream()), Payload(i == 0 ? 5 : 3000, static_cast<uint8_t>(i)));
  }

  // The same through the text form (the uninstaller's configuration).
  ResetObjectFormHooks();
  TMemoryStream s;
  ASSERT_TRUE(tree.Filer()->SaveToStream(s));
  Tree text;
  ASSERT_TRUE(text.Filer()->LoadFromStream(s));
  EXPECT_EQ(text.style->Width(), 120);
  ASSERT_EQ(text.streams->Count(), 2);
  EXPECT_EQ(BytesOf(*text.streams->GetItem(1)->Data()->DataStream()), Payload(3000, 1));
}

TEST_F(StreamFiler, StoreDataDecidesWhetherPayloadsAreEmbedded) {
  // The text form carries binary properties, so an embedded payload shows in the item's document.
  for (bool embed : {false, true}) {
    Tree tree;
    tree.Fill();
    Owned<TXRStreamFiler> filer = tree.Filer();
    // Index 1 is the Streams group, the second one added in Tree::Filer. The cast is unchecked, so
    // the group class used there must derive from TXRStreamFilerGroup.
    auto* group = static_cast<TXRStreamFilerGroup*>(filer->Groups().GetGroup(1));
    // Only the embed round sets the steps, and it does so before the save that uses them; the
    // other round keeps the group's defaults.
    if (embed) group->SetWriteSteps({fstObject, fstObjectData, fstItemsData, fstItemsFlag});
    const String file = File(embed ? "embed.dat" : "plain.dat");
    ASSERT_TRUE(filer->SaveToFile(file));
    Owned<TXQStream> c = Open(file);
    std::string doc = Entry(*c, "Streams", 1, 1);
    EXPECT_EQ(doc.find("Data = {") != std::string::npos, embed) << doc;
    EXPECT_EQ(Ids(Header(*c, "Streams", 1)).back(), eidStream);  // the entry travels either way
    c->Close();

    Tree copy;
    ASSERT_TRUE(copy.Filer()->LoadFromFile(file));
    ASSERT_EQ(copy.streams->Count(), 2);
    EXPECT_EQ(BytesOf(*copy.streams->GetItem(0)->Data()->DataStream()), Payload(5, 0));
  }
}

TEST_F(StreamFiler, SavingIntoAFileAgainKeepsTheLatestObjectAndBothItemSets) {
  InstallXMLObjectFormHooks();
  Tree tree;
  tree.Fill();
  const String file = File("twice.dat");
  ASSERT_TRUE(tree.Filer()->SaveIntoFile(file));  // a missing file is created
  tree.style->SetWidth(250);
  // Replacing the two points by one gives each save its own count, so the total after loading
  // shows what was kept: 2 from the first save and 1 from the second.
  tree.points->Clear();
  tree.points->Add()->SetX(3);
  ASSERT_TRUE(tree.Filer()->SaveIntoFile(file));

  {
    Owned<TXQStream> c = Open(file);
    int groups = 0;
    for (int i = 0; i < c->Groups().Count(); ++i) groups += c->Groups()[i]->Body.Name == "Style";
    EXPECT_EQ(groups, 1);
    TXRGroupObject* g = c->FindGroup(u"Style");
    // The first save wrote an object and two points, headers 0 to 2; the second added an object
    // and one point, headers 3 and 4. A load takes the width from the later object but the points
    // from both sets.
    ASSERT_EQ(g->Headers().Count(), 5);
    EXPECT_EQ(g->Headers()[3]->Body.Kind, hkObject);
  }

  Tree copy;
  ASSERT_TRUE(copy.Filer()->LoadFromFile(file));
  EXPECT_EQ(copy.style->Width(), 250);
  ASSERT_EQ(copy.points->Count(), 3);
  EXPECT_EQ(copy.points->GetItem(0)->X(), 1);
  EXPECT_EQ(copy.points->GetItem(2)->X(), 3);
  EXPECT_EQ(copy.streams->Count(), 4);

  // Appending adds the same way.
  tree.style->SetWidth(300);
  ASSERT_TRUE(tree.Filer()->AppendToFile(file));
  Tree appended;
  ASSERT_TRUE(appended.Filer()->LoadFromFile(file));
  EXPECT_EQ(appended.style->Width(), 300);
  EXPECT_EQ(appended.points->Count(), 4);
}

TEST_F(StreamFiler, AGroupWithoutObjectWritesOneEmptyEntry) {
  InstallXMLObjectFormHooks();
  auto points = MakeOwned<TXCollection<TTestPoint>>(nullptr);
  points->Add()->SetX(4);
  auto filer = MakeOwned<TXRStreamFiler>();
  filer->Init(nullptr);
  filer->AddNamedGroup<TXRStreamFilerGroup>(nullptr, points.get(), u"Points");
  TMemoryStream s;
  ASSERT_TRUE(filer->SaveToStream(s));

  auto c = MakeOwned<TXQStream>();
  ASSERT_TRUE(c->OpenStream(rsRead, &s));
  TXRGroupObject* g = c->FindGroup(u"Points");
  ASSERT_NE(g, nullptr);
  // The object's header is written even without an object, so the item still gets header 1 and the
  // indexes mean the same as in other groups.
  ASSERT_EQ(g->Headers().Count(), 2);
  TXRHeaderObject* h = g->Headers()[0];
  EXPECT_EQ(h->Body.Kind, hkObject);
  ASSERT_EQ(h->Entries.size(), 1u);
  EXPECT_EQ(h->Entries[0], TXREntry{});
  c->Close();

  auto copy = MakeOwned<TXCollection<TTestPoint>>(nullptr);
  auto reader = MakeOwned<TXRStreamFiler>();
  reader->Init(nullptr);
  reader->AddNamedGroup<TXRStreamFilerGroup>(nullptr, copy.get(), u"Points");
  ASSERT_TRUE(reader->LoadFromStream(s));
  ASSERT_EQ(copy->Count(), 1);
  EXPECT_EQ(copy->GetItem(0)->X(), 4);
}

TEST_F(StreamFiler, AGroupStoredWithoutTheObjectsHeaderFailsTheLoad) {
  // Containers as another writer may leave them: the object's group missing altogether (loads nothing), or
  // present without a header of the object's kind (nothing to read the object from).
  enum class Style { Missing, NoHeaders, ItemHeaderOnly };
  for (Style shape : {Style::Missing, Style::NoHeaders, Style::ItemHeaderOnly}) {
    SCOPED_TRACE(static_cast<int>(shape));
    TMemoryStream s;
    {
      auto c = MakeOwned<TXQStream>();
      ASSERT_TRUE(c->OpenStream(rsCreate | rsWrite, &s));
      TMemoryStream none;
      ASSERT_TRUE(c->AddGroup(u"Other", none));
      if (shape != Style::Missing) {
        ASSERT_TRUE(c->AddGroup(u"Style", none));
      }
      if (shape == Style::ItemHeaderOnly) {
        ASSERT_TRUE(c->BeginItems(u"Style", hkItem, false, nullptr, 3));
        ASSERT_TRUE(c->WriteItemFromString(eidName, u""));
        ASSERT_TRUE(c->WriteItemFromString(
            eidItem, u"object TXObjectComponent\r\n  ObjClassName = 'TTestPoint'\r\n  Obj.X = 6\r\nend\r\n"));
        ASSERT_TRUE(c->EndItems());
      }
      c->Close();
    }
    Tree tree;
    tree.style->SetWidth(42);
    ClearError();
    const bool loaded = tree.Filer()->LoadFromStream(s);
    EXPECT_EQ(loaded, shape == Style::Missing);
    // In all three shapes the Streams group is absent too, so a missing group by itself is no
    // error. Only a Style group that exists but holds no hkObject header gives errRead.
    EXPECT_EQ(GetErrorCode(), shape == Style::Missing ? 0 : errRead);
    EXPECT_EQ(tree.style->Width(), 42);
  }
}

TEST_F(StreamFiler, ExpectedHeaderDecidesWhichFilesLoad) {
  InstallXMLObjectFormHooks();
  const TXRStreamHeader language = MakeXRStreamHeader(100, 5000, 300, 0, 0, u"Language");
  const TXRStreamHeader numbersOnly = MakeXRStreamHeader(100, 5000, 300, 0, 0, u"");
  // Each row is written under one header and read under another. An expected header with numbers
  // but an empty name compares the numbers alone: Skin loads with 100, 5000, 300, while 301 in
  // place of 300 is refused although the name is Language.
  struct Case {
    const char* what;
    TXRStreamHeader written, expected;
    bool loads;
  } cases[] = {
      {"empty expectation takes anything", MakeXRStreamHeader(7, 8, 9, 0, 0, u"Other"), TXRStreamHeader{},
       true},
      {"same header", language, language, true},
      {"another name", MakeXRStreamHeader(100, 5000, 300, 0, 0, u"Skin"), language, false},
      {"another kind", MakeXRStreamHeader(101, 5000, 300, 0, 0, u"Language"), language, false},
      {"numbers only, any name", MakeXRStreamHeader(100, 5000, 300, 0, 0, u"Skin"), numbersOnly, true},
      {"numbers only, another version", MakeXRStreamHeader(100, 5000, 301, 0, 0, u"Language"), numbersOnly,
       false},
  };
  for (const Case& c : cases) {
    Tree tree;
    tree.Fill();
    Owned<TXRStreamFiler> writer = tree.Filer();
    writer->SetExpectedHeader(c.written);
    TMemoryStream s;
    ASSERT_TRUE(writer->SaveToStream(s)) << c.what;
    Tree copy;
    Owned<TXRStreamFiler> reader = copy.Filer();
    reader->SetExpectedHeader(c.expected);
    ClearError();
    EXPECT_EQ(reader->LoadFromStream(s), c.loads) << c.what;
    // A refused file leaves the new style at width 0, so the header has to be checked before the
    // object is changed.
    EXPECT_EQ(copy.style->Width(), c.loads ? 120 : 0) << c.what;
    if (!c.loads) {
      EXPECT_TRUE(GetErrorCode() == errChecksum || GetErrorCode() == errHeader) << c.what;
    }
  }
}

TEST_F(StreamFiler, NameListLoadsOnlyTheListedItems) {
  InstallXMLObjectFormHooks();
  auto entries = MakeOwned<TXDataIndexCollection>();
  for (const char16_t* name : {u"a", u"b", u"c", u"d", u"e"}) entries->AddItem(name, name);
  auto filer = MakeOwned<TXRStreamFiler>();
  filer->Init(nullptr);
  filer->AddNamedGroup<TXRStreamFilerGroup>(nullptr, entries.get(), u"Entries");
  TMemoryStream s;
  ASSERT_TRUE(filer->SaveToStream(s));
  // Header 0 belongs to the object, so item i is stored under header i + 1, and item 4 under 5.
  EXPECT_EQ(entries->GetItem(4)->FilerIndex(), 5);  // the header just written

  auto copy = MakeOwned<TXDataIndexCollection>();
  auto reader = MakeOwned<TXRStreamFiler>();
  reader->Init(nullptr);
  TXFilerGroup* g = reader->AddNamedGroup<TXRStreamFilerGroup>(nullptr, copy.get(), u"Entries");
  g->NameList().Add(u"b");
  // The stored name is d, so the match has to ignore case.
  g->NameList().Add(u"D");
  ClearError();
  ASSERT_TRUE(reader->LoadFromStream(s));
  EXPECT_EQ(GetErrorCode(), 0);  // skipped items leave no code behind
  ASSERT_EQ(copy->Count(), 2);
  EXPECT_EQ(copy->GetItem(0)->Name(), u"b");
  // The number is the header in the container, not the place in the collection: b is now item 0
  // but was stored under header 2.
  EXPECT_EQ(copy->GetItem(0)->FilerIndex(), 2);
  EXPECT_EQ(copy->GetItem(1)->Name(), u"d");
}

TEST_F(StreamFiler, AnItemWhoseDataFailsIsNotLeftInTheCollection) {
  InstallXMLObjectFormHooks();
  Tree tree;
  tree.Fill();
  TMemoryStream s;
  ASSERT_TRUE(tree.Filer()->SaveToStream(s));

  Tree copy;
  Owned<TXRStreamFiler> reader = copy.Filer(&TBrokenDataGroup::StaticClass());
  ClearError();
  EXPECT_FALSE(reader->LoadFromStream(s));
  EXPECT_EQ(GetErrorCode(), errRead);
  EXPECT_EQ(copy.streams->Count(), 0);
  EXPECT_EQ(copy.points->Count(), 2);  // the groups before it loaded
  // With true as the third argument the same failure is thrown as EXError instead of being
  // returned as false.
  EXPECT_THROW(reader->LoadFromStream(s, nullptr, true), EXError);

  TMemoryStream junk;
  junk.WriteBuffer("not a container", 15);
  ClearError();
  EXPECT_FALSE(copy.Filer()->LoadFromStream(junk));
  EXPECT_NE(GetErrorCode(), 0);
  EXPECT_FALSE(copy.Filer()->ImportFromStream(junk));
}

TEST_F(StreamFiler, ComponentListItemsTravelInTheTextForm) {
  rtl::TComponentList packs;
  for (int w : {10, 20}) {
    auto* pack = rtl::New<TTestClockPack>(nullptr);
    pack->ClockStyle()->SetWidth(w);
    packs.Add(pack);
  }
  auto filer = MakeOwned<TXRStreamFiler>();
  filer->Init(nullptr);
  filer->AddNamedGroup<TXRStreamFilerGroup>(nullptr, &packs, u"Packs");
  TMemoryStream s;
  ASSERT_TRUE(filer->SaveToStream(s));
  {
    auto c = MakeOwned<TXQStream>();
    ASSERT_TRUE(c->OpenStream(rsRead, &s));
    // Component items use eidComponent where collection items have eidItem; the name and the data
    // index keep their places.
    EXPECT_EQ(Ids(Header(*c, "Packs", 1)), (std::vector<int32_t>{eidName, eidComponent, eidDataIndex}));
  }

  rtl::TComponentList copy;
  auto reader = MakeOwned<TXRStreamFiler>();
  reader->Init(nullptr);
  reader->AddNamedGroup<TXRStreamFilerGroup>(nullptr, &copy, u"Packs");
  ASSERT_TRUE(reader->LoadFromStream(s));
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy.GetItem(0)->ClassName(), u"TTestClockPack");
  EXPECT_EQ(static_cast<TTestClockPack*>(copy.GetItem(1))->ClockStyle()->Width(), 20);
}

TEST_F(StreamFiler, AStrictScopeFailsALoadWhoseTextFormHasUnknownProperties) {
  // An entry as another writer stores it: the wrapper in the text form, with a property we do not know.
  TMemoryStream s;
  {
    auto c = MakeOwned<TXQStream>();
    ASSERT_TRUE(c->OpenStream(rsCreate | rsWrite, &s));
    TMemoryStream none;
    ASSERT_TRUE(c->AddGroup(u"Style", none));
    ASSERT_TRUE(c->BeginItems(u"Style", hkObject, false, nullptr, 2));
    ASSERT_TRUE(c->WriteItemFromString(eidObject,
                                       u"object TXObjectComponent\r\n  ObjClassName = 'TTestClockStyle'\r\n"
                                       u"  Obj.Width = 5\r\n  Obj.Bogus = 1\r\nend\r\n"));
    ASSERT_TRUE(c->EndItems());
    c->Close();
  }
  Tree lenient;
  ASSERT_TRUE(lenient.Filer()->LoadFromStream(s));
  EXPECT_EQ(lenient.style->Width(), 5);

  Tree strict;
  // Strict mode lasts as long as this object, so it must be created after the lenient load and
  // before the strict one.
  TXStrictTextFormScope scope;
  ClearError();
  EXPECT_FALSE(strict.Filer()->LoadFromStream(s));
  EXPECT_EQ(GetErrorCode(), errRead);
}

}  // namespace
}  // namespace vl::test
