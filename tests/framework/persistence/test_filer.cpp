// Filers: the load modes, the entry points over text, byte strings, streams and files, which error code each
// leaves, the group hooks in their order, the step sets, and that every entry point ends its progress range.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "framework/core/errors.h"
#include "framework/persistence/filer.h"
#include "platform/rtl/filestreams.h"
#include "tests/framework/persistence/filer_fixtures.h"
#include "tests/support/fifo.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace vl;
using namespace vl::test;
namespace fs = std::filesystem;

using Names = std::vector<String>;

// The error code, the filer log and the knobs are shared between tests, so they are put back
// before a test runs. A test may therefore set a knob or leave an error code without tidying up.
class FilerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearError();
    FilerLog().clear();
    ResetFilerKnobs();
  }
  // Also resets afterwards, because an ASSERT can leave a test early with a failure knob still
  // switched on.
  void TearDown() override { ResetFilerKnobs(); }

  static std::vector<std::string> Log() { return FilerLog(); }
};

// A folder of its own, removed afterwards.
class TempDir : zt::test::TempDir {
 public:
  TempDir() : zt::test::TempDir("zt-filer") {}
  String File(const std::string& name) const { return RtlPath(name); }
  // Directory order is unspecified, so callers compare the names only when one entry is expected
  // and otherwise check the number of entries.
  std::vector<std::string> Entries() const {
    std::vector<std::string> r;
    for (auto& e : fs::directory_iterator(Path())) r.push_back(e.path().filename().string());
    return r;
  }
};

// A file that cannot be opened reads as an empty string, so compare with non-empty content to
// prove that the file exists.
std::string ReadFileBytes(const String& name) {
  std::ifstream in(rtl::StringToUtf8(name), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The temporary stream closes at the end of the statement, which puts the bytes in the file before
// the next line runs. Existing content is truncated.
void WriteFileBytes(const String& name, const std::string& bytes) {
  std::ofstream(rtl::StringToUtf8(name), std::ios::binary) << bytes;
}

// The log is emptied last, so that what Init recorded does not show up in a test's expected log.
// The filer only borrows obj, which has to stay alive while the filer is used.
template <class F>
rtl::Owned<F> NewFiler(rtl::TObject* obj, TXLoadMode loadMode = lmClear) {
  auto filer = rtl::MakeOwned<F>();
  filer->Init(obj);
  filer->SetLoadMode(loadMode);
  FilerLog().clear();
  return filer;
}

// A complete byte form: the leading byte 0x01, the group line and two items. Input without that
// first byte serves elsewhere as the damaged case.
const RawByteString kStored = "\x01[Main]\na\nb\n";

// ---- Load modes ------------------------------------------------------------------------------------------

TEST_F(FilerTest, LoadModesOfABinaryFormThroughEveryByModeEntryPoint) {
  struct Case {
    TXLoadMode mode;
    bool ok;
    Names names;
    int32_t code;
  } cases[] = {
      {lmClear, true, {u"a", u"b"}, 0},
      {lmOver, true, {u"old", u"a", u"b"}, 0},
      {lmImport, true, {u"old", u"+a", u"+b"}, 0},
      {static_cast<TXLoadMode>(3), false, {u"old"}, errRead},
      {static_cast<TXLoadMode>(255), false, {u"old"}, errRead},
  };
  using Load = std::function<bool(TXFiler&)>;
  // Three ways into the same operation, run against the five modes above, which makes 15
  // combinations with identical expectations for the names.
  std::pair<const char*, Load> entries[] = {
      {"raw string", [](TXFiler& f) { return f.LoadRawStringByMode(kStored); }},
      {"string", [](TXFiler& f) { return f.LoadStringByMode(rtl::AnsiToString(kStored)); }},
      {"stream",
       [](TXFiler& f) {
         rtl::TStringStream s(kStored);
         return f.LoadStreamByMode(s);
       }},
  };
  for (auto& [entry, load] : entries) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(entry) + " mode " + std::to_string(c.mode));
      // A new collection per combination, holding one known item. Whether "old" is still there
      // tells clearing from adding, and the "+" prefix tells importing from loading.
      auto items = NewNameCollection();
      AddNames(*items, {u"old"});
      auto filer = NewFiler<TByteFiler>(items.get(), c.mode);
      // A code left from earlier: the invalid mode replaces it, a success of the string forms clears it.
      SetError(errChecksum);
      EXPECT_EQ(load(*filer), c.ok);
      EXPECT_EQ(NamesOf(*items), c.names);
      // After a successful stream load the code is not compared, since the seeded one need not
      // have been cleared. A refused mode is checked for the three entry points alike.
      if (!c.ok || std::string(entry) != "stream") {
        EXPECT_EQ(GetErrorCode(), c.ok ? 0 : c.code);
      }
      ClearError();
    }
  }
}

TEST_F(FilerTest, ModeClearClearsEveryGroupBeforeTheFormReads) {
  auto first = NewNameCollection();
  auto second = NewNameCollection();
  AddNames(*first, {u"x", u"y"});
  AddNames(*second, {u"z"});
  auto filer = NewFiler<TByteFiler>(first.get());
  filer->AddNamedGroup<TByteGroup>(nullptr, second.get(), u"Other");
  ASSERT_TRUE(filer->LoadRawStringByMode(kStored));
  // DoClearData runs first (it still sees the items), then the collection is emptied, then the form reads.
  EXPECT_EQ(Log(), (std::vector<std::string>{"clear:Main:2", "clear:Other:1", "load"}));
  EXPECT_EQ(NamesOf(*first), (Names{u"a", u"b"}));
  EXPECT_TRUE(NamesOf(*second).empty());
}

TEST_F(FilerTest, TextFormModesGoStraightToTheStringOperations) {
  const String text = u"[Main]\nc\nd\n";
  struct Case {
    TXLoadMode mode;
    bool ok;
    Names names;
  } cases[] = {
      {lmClear, true, {u"c", u"d"}},
      {lmOver, true, {u"old", u"c", u"d"}},
      {lmImport, false, {u"old"}},  // the line form has no import
      {static_cast<TXLoadMode>(7), false, {u"old"}},
  };
  // The seeded code must be gone in either case: replaced by 0 after a success and by errRead
  // after a refusal. A refused mode also has to leave "old" in place, so the mode is judged before
  // anything is cleared.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    auto items = NewNameCollection();
    AddNames(*items, {u"old"});
    auto filer = NewFiler<TLineFiler>(items.get(), c.mode);
    SetError(errChecksum);
    EXPECT_EQ(filer->LoadStringByMode(text), c.ok);
    EXPECT_EQ(NamesOf(*items), c.names);
    EXPECT_EQ(GetErrorCode(), c.ok ? 0 : errRead);
  }
  // A text form without a byte-string load: the raw forms fail whatever the mode.
  auto items = NewNameCollection();
  // lmOver is a mode the text form accepts, so the failures below come from the missing
  // byte-string load and not from the mode.
  auto filer = NewFiler<TLineFiler>(items.get(), lmOver);
  EXPECT_FALSE(filer->LoadRawStringByMode("[Main]\na\n"));
  EXPECT_EQ(GetErrorCode(), errRead);
  EXPECT_FALSE(filer->LoadFromRawString("[Main]\na\n"));
  EXPECT_FALSE(filer->ImportFromRawString("[Main]\na\n"));
  EXPECT_EQ(items->Count(), 0);
}

// ---- Steps, groups and hooks
// -------------------------------------------------------------------------------

TEST_F(FilerTest, StepSetsHaveTheirDefaultsAndDecideWhetherTheObjectIsWritten) {
  auto group = rtl::MakeOwned<TXFilerGroup>();
  // The defaults as plain numbers, so renumbering a step constant or changing a default shows up
  // here.
  EXPECT_EQ(group->ReadSteps(), (TXFilerSteps{1, 2, 3, 4}));
  EXPECT_EQ(group->WriteSteps(), (TXFilerSteps{1, 3, 5}));
  EXPECT_EQ(group->NameList().Count(), 0);

  TXFilerSteps steps{fstObject, fstItemsData};
  EXPECT_TRUE(steps.Has(1) && steps.Has(4));
  // 40 lies far above the step numbers in use; asking for it has to answer no and must not wrap
  // round onto a step that is in the set.
  EXPECT_FALSE(steps.Has(2) || steps.Has(0) || steps.Has(40));
  steps.Exclude(fstObject);
  steps.Include(fstItemsFlag);
  // Starting from steps 1 and 4, taking out fstObject (1) and adding fstItemsFlag (5) leaves 4 and
  // 5.
  EXPECT_EQ(steps, (TXFilerSteps{4, 5}));

  auto items = NewNameCollection();
  AddNames(*items, {u"a"});
  auto filer = NewFiler<TLineFiler>(items.get());
  String text;
  ASSERT_TRUE(filer->SaveToString(text));
  EXPECT_EQ(text, u"[Main]\na\n");
  // Without fstObject the [Main] line is no longer written, while the items still come through.
  filer->Groups().GetGroup(0)->SetWriteSteps({fstObjectFlag, fstItemsFlag});
  ASSERT_TRUE(filer->SaveToString(text));
  EXPECT_EQ(text, u"a\n");
}

TEST_F(FilerTest, TextFilerSavesGroupsInOrderWithTheirHooks) {
  auto main = NewNameCollection();
  auto second = NewNameCollection();
  AddNames(*main, {u"a", u"b"});
  AddNames(*second, {u"c"});
  auto filer = NewFiler<TLineFiler>(main.get());
  filer->AddNamedGroup<TLineGroup>(nullptr, second.get(), u"Second");
  // A group without a sub-object files only its object.
  filer->AddNamedGroup<TLineGroup>(nullptr, nullptr, u"Alone");
  String text;
  ASSERT_TRUE(filer->SaveToString(text));
  EXPECT_EQ(text, u"[Main]\na\nb\n[Second]\nc\n[Alone]\n");
  // Within a group the order is hook, object, items, and one group is finished before the next
  // begins. Alone has no sub-object and so logs no item.
  EXPECT_EQ(Log(), (std::vector<std::string>{"beforeSaveGroup:Main", "object:Main", "item:a", "item:b",
                                             "beforeSaveGroup:Second", "object:Second", "item:c",
                                             "beforeSaveGroup:Alone", "object:Alone"}));

  // A hook that refuses must stop the save before the caller's string is touched, hence the marker
  // text. The seeded code shows that a string save replaces an earlier error.
  Knobs().failBeforeGroup = true;
  text = u"kept";
  SetError(errChecksum);
  EXPECT_FALSE(filer->SaveToString(text));
  EXPECT_EQ(text, u"kept");
  EXPECT_EQ(GetErrorCode(), errWrite);
  // With the last argument true the same failure arrives as an exception instead of a false
  // result.
  EXPECT_THROW(filer->SaveToString(text, nullptr, true), EXError);
}

TEST_F(FilerTest, TextFilerItemsOnlyFromACollection) {
  // Object lists are not filed item by item by the text group.
  auto list = rtl::MakeOwned<rtl::TObjectList>(true);
  list->Add(rtl::New<TXFilerableObject>());
  auto filer = rtl::MakeOwned<TLineFiler>();
  // With a null object Init adds no Main group, which is why [List] stands alone in the expected
  // text.
  filer->Init(nullptr);
  filer->AddNamedGroup<TLineGroup>(nullptr, list.get(), u"List");
  String text;
  // The list holds an object, yet the save succeeds and writes the group line only; items that
  // cannot be filed this way are not an error.
  ASSERT_TRUE(filer->SaveToString(text));
  EXPECT_EQ(text, u"[List]\n");
}

TEST_F(FilerTest, NameListFiltersLoadedItemsWithoutRegardToCase) {
  auto items = NewNameCollection();
  auto filer = NewFiler<TLineFiler>(items.get());
  TXFilerGroup* group = filer->Groups().GetGroup(0);
  // An empty name list filters nothing, so any name counts as listed until the first one is added.
  EXPECT_TRUE(group->NameListed(u"anything"));
  group->NameList().Add(u"b");
  group->NameList().Add(u"D");
  ASSERT_TRUE(filer->LoadStringByMode(u"[Main]\na\nb\nc\nd\ne\n"));
  // The filter entry "D" lets the item "d" through, and the item keeps the spelling of the text.
  // Skipped items do not make the load fail.
  EXPECT_EQ(NamesOf(*items), (Names{u"b", u"d"}));
  EXPECT_EQ(GetErrorCode(), 0);
}

TEST_F(FilerTest, ClearDataEmptiesCollectionsAndListsAndFreesOnlyOwnedObjects) {
  auto owning = rtl::MakeOwned<rtl::TObjectList>(true);
  owning->Add(rtl::New<TXFilerableObject>());
  owning->Add(rtl::New<TXFilerableObject>());
  auto borrowing = rtl::MakeOwned<rtl::TObjectList>(false);
  // Owned by the test and merely listed in borrowing. If clearing freed it, the SetName call at
  // the end would touch freed memory.
  auto kept = rtl::MakeOwned<TXFilerableObject>();
  borrowing->Add(kept.get());
  auto collection = NewNameCollection();
  AddNames(*collection, {u"a"});

  auto filer = rtl::MakeOwned<TByteFiler>();
  filer->Init(nullptr);
  filer->AddNamedGroup<TByteGroup>(nullptr, owning.get(), u"Owning");
  filer->AddNamedGroup<TByteGroup>(nullptr, borrowing.get(), u"Borrowing");
  filer->AddNamedGroup<TByteGroup>(nullptr, collection.get(), u"Collection");
  filer->AddNamedGroup<TByteGroup>(nullptr, nullptr, u"None");
  FilerLog().clear();
  filer->ClearData();
  EXPECT_EQ(owning->Count(), 0);
  EXPECT_EQ(borrowing->Count(), 0);
  EXPECT_EQ(collection->Count(), 0);
  // The counts are taken before emptying, and a group without a sub-object still gets its hook,
  // with 0.
  EXPECT_EQ(Log(), (std::vector<std::string>{"clear:Owning:2", "clear:Borrowing:1", "clear:Collection:1",
                                             "clear:None:0"}));
  kept->SetName(u"still alive");  // the borrowed object was not freed (the sanitizer would tell)
}

TEST_F(FilerTest, AnItemRefusedAfterLoadingIsTakenOutAgain) {
  auto items = NewNameCollection();
  auto filer = NewFiler<TLineFiler>(items.get());
  // The load as a whole succeeds although one item is refused: "bad" is dropped and the items
  // after it are still read.
  ASSERT_TRUE(filer->LoadStringByMode(u"[Main]\na\nbad\nc\n"));
  EXPECT_EQ(NamesOf(*items), (Names{u"a", u"c"}));
}

TEST_F(FilerTest, DiscardItemFreesWhatItTakesOut) {
  auto group = rtl::MakeOwned<TXFilerGroup>();
  auto owning = rtl::MakeOwned<rtl::TObjectList>(true);
  auto* a = rtl::New<TXFilerableObject>();
  owning->Add(a);
  group->SetSubObj(owning.get());
  // The list owns the object, so taking it out must free it exactly once; a is dangling from here
  // on.
  group->DiscardItem(a);
  EXPECT_EQ(owning->Count(), 0);

  // A list that does not own its objects: the loaded object had no other owner, so it is freed as well
  // (the leak check of the sanitizer build tells otherwise).
  auto borrowing = rtl::MakeOwned<rtl::TObjectList>(false);
  borrowing->Add(rtl::New<TXFilerableObject>());
  group->SetSubObj(borrowing.get());
  group->DiscardItem(borrowing->GetItem(0));
  EXPECT_EQ(borrowing->Count(), 0);

  auto stranger = rtl::MakeOwned<TXFilerableObject>();
  borrowing->Add(rtl::New<TXFilerableObject>());
  group->DiscardItem(stranger.get());  // not in the list: left alone
  group->DiscardItem(nullptr);
  EXPECT_EQ(borrowing->Count(), 1);
  // The list does not own the object, so it has to be freed by hand, and before Clear, which would
  // drop the last pointer to it.
  rtl::Free(borrowing->GetItem(0));
  borrowing->Clear();

  auto collection = NewNameCollection();
  AddNames(*collection, {u"a", u"b"});
  group->SetSubObj(collection.get());
  group->DiscardItem(collection->GetItem(0));
  EXPECT_EQ(NamesOf(*collection), (Names{u"b"}));
}

TEST_F(FilerTest, GroupListCreatesGroupsOfTheGivenClassInOrder) {
  auto items = NewNameCollection();
  auto object = rtl::MakeOwned<TXFilerableObject>();
  auto filer = rtl::MakeOwned<TLineFiler>();
  // Mode and parameters are free values for the form. Setting the first and the last parameter
  // shows that the array is kept over its whole length.
  filer->Init(nullptr, 3, TXFilerParams{7, 0, 0, 0, 0, 0, 0, 1});
  EXPECT_EQ(filer->InitMode(), 3u);
  EXPECT_EQ(filer->Params()[0], 7u);
  EXPECT_EQ(filer->Params()[7], 1u);

  // Here the class is picked at run time through a class reference, in contrast to the
  // AddNamedGroup template of the filer used in the other tests.
  TXFilerGroup* g1 = filer->Groups().AddNamedGroup(&TLineGroup::StaticClass(), filer.get(), object.get(),
                                                   items.get(), u"One");
  TXFilerGroup* g2 = filer->Groups().AddGroup(&TXFilerGroup::StaticClass(), filer.get(), nullptr, nullptr);
  ASSERT_EQ(filer->Groups().Count(), 2);
  EXPECT_EQ(g1->ClassType().Name(), u"TLineGroup");
  EXPECT_EQ(g1->Filer(), filer.get());
  EXPECT_EQ(g1->Obj(), object.get());
  EXPECT_EQ(g1->SubCollection(), items.get());
  // A sub-object is visible through the accessor that fits its type; the other one answers null.
  EXPECT_EQ(g1->SubList(), nullptr);
  EXPECT_EQ(g2->Name(), u"");
  EXPECT_EQ(filer->Groups().FindGroup(u"One"), g1);
  // Group names are matched with regard to case, unlike the entries of a group's name list.
  EXPECT_EQ(filer->Groups().FindGroup(u"one"), nullptr);

  // A class that is not a group is refused with an exception, and the list must still hold the two
  // earlier groups afterwards.
  EXPECT_THROW(filer->Groups().AddGroup(&TXFilerableObject::StaticClass(), filer.get(), nullptr, nullptr),
               rtl::EInvalidOperation);
  EXPECT_EQ(filer->Groups().Count(), 2);

  // Init starts the group list again (the line filer then adds its one group); the groups never owned
  // their objects.
  AddNames(*items, {u"a"});
  filer->Init(object.get());
  ASSERT_EQ(filer->Groups().Count(), 1);
  EXPECT_EQ(filer->Groups().GetGroup(0)->Name(), u"Main");
  EXPECT_EQ(filer->Obj(), object.get());
  EXPECT_EQ(items->Count(), 1);
}

// ---- Strings, byte strings and streams
// -----------------------------------------------------------------------

TEST_F(FilerTest, TextFormRoundTripsThroughStringStreamAndUtf8WithoutByteOrderMark) {
  auto items = NewNameCollection();
  AddNames(*items, {u"Grüße", u"€ 5", u"日本"});
  auto filer = NewFiler<TLineFiler>(items.get());

  String text;
  ASSERT_TRUE(filer->SaveToString(text));
  EXPECT_EQ(text, u"[Main]\nGrüße\n€ 5\n日本\n");

  rtl::TStringStream stream;
  ASSERT_TRUE(filer->SaveToStream(stream));
  EXPECT_EQ(stream.DataString(), rtl::StringToUtf8(text));  // UTF-8, no byte order mark
  EXPECT_NE(stream.DataString().substr(0, 3), "\xEF\xBB\xBF");

  // A byte save of a text form succeeds but yields nothing, and it does replace the old content.
  // The loads in the opposite direction fail instead.
  RawByteString bytes = "unchanged";
  ASSERT_TRUE(filer->SaveToRawString(bytes));
  EXPECT_EQ(bytes, "");  // the line groups give no bytes

  auto back = NewNameCollection();
  auto reader = NewFiler<TLineFiler>(back.get());
  ASSERT_TRUE(reader->LoadStringByMode(text));
  EXPECT_EQ(NamesOf(*back), NamesOf(*items));
  // Saving left the position at the end, so the stream is rewound before reading.
  stream.SetPosition(0);
  ASSERT_TRUE(reader->LoadStreamByMode(stream));
  // back already held these names from the string load. They are not doubled because the reader
  // works in the default mode lmClear, which empties the collection first.
  EXPECT_EQ(NamesOf(*back), NamesOf(*items));
}

TEST_F(FilerTest, BinaryFormRoundTripsThroughByteStringsButNotThroughText) {
  auto items = NewNameCollection();
  AddNames(*items, {u"café", u"x"});
  auto filer = NewFiler<TByteFiler>(items.get());

  RawByteString bytes;
  ASSERT_TRUE(filer->SaveToRawString(bytes));
  // One byte per character: é is the single byte E9 here, where UTF-8 would need two.
  EXPECT_EQ(bytes, "\x01[Main]\ncaf\xE9\nx\n");
  auto back = NewNameCollection();
  auto reader = NewFiler<TByteFiler>(back.get());
  ASSERT_TRUE(reader->LoadFromRawString(bytes));
  EXPECT_EQ(NamesOf(*back), NamesOf(*items));

  // A byte above 0x7F would not come back through LoadFromString: refused rather than altered.
  String text = u"kept";
  EXPECT_FALSE(filer->SaveToString(text));
  EXPECT_EQ(text, u"kept");
  EXPECT_EQ(GetErrorCode(), errWrite);

  // Pure ASCII travels as text both ways. The plain loads and imports add to what is there.
  items->Delete(0);
  ASSERT_TRUE(filer->SaveToString(text));
  EXPECT_EQ(GetErrorCode(), 0);
  EXPECT_EQ(text, u"\x01[Main]\nx\n");
  back->Clear();
  // LoadFromString does not look at the load mode, so nothing is cleared by it; the explicit Clear
  // above is what makes the result a single item.
  ASSERT_TRUE(reader->LoadFromString(text));
  EXPECT_EQ(NamesOf(*back), (Names{u"x"}));
  ASSERT_TRUE(reader->ImportFromString(text));
  EXPECT_EQ(NamesOf(*back), (Names{u"x", u"+x"}));
  ASSERT_TRUE(reader->ImportFromRawString(bytes));
  // bytes was saved before the deletion and still has both names, so this import adds "+café" and
  // "+x" to the two items already there.
  EXPECT_EQ(NamesOf(*back), (Names{u"x", u"+x", u"+café", u"+x"}));
}

TEST_F(FilerTest, TheBaseFilerHasNoForm) {
  auto filer = rtl::MakeOwned<TXFiler>();
  filer->Init(nullptr);
  rtl::TStringStream stream("x");
  RawByteString bytes;
  String text;
  struct Case {
    const char* name;
    std::function<bool()> call;
    int32_t code;
  } cases[] = {
      {"LoadFromStream", [&] { return filer->LoadFromStream(stream); }, errRead},
      {"ImportFromStream", [&] { return filer->ImportFromStream(stream); }, errRead},
      {"LoadFromString", [&] { return filer->LoadFromString(u"x"); }, errRead},
      {"LoadRawStringByMode", [&] { return filer->LoadRawStringByMode("x"); }, errRead},
      {"SaveToStream", [&] { return filer->SaveToStream(stream); }, errWrite},
      {"SaveToRawString", [&] { return filer->SaveToRawString(bytes); }, errWrite},
      {"SaveIntoFile", [&] { return filer->SaveIntoFile(u"/nonexistent/x"); }, errWrite},
      {"AppendToFile", [&] { return filer->AppendToFile(u"/nonexistent/x"); }, errWrite},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared per call, because a code left by the previous one could otherwise pass for the
    // result of this one.
    ClearError();
    EXPECT_FALSE(c.call());
    EXPECT_EQ(GetErrorCode(), c.code);
  }
}

// ---- Error codes
// ---------------------------------------------------------------------------------------------

TEST_F(FilerTest, StringEntryPointsOverwriteTheCodeAndFileEntryPointsKeepTheFirst) {
  TempDir dir;
  const String missing = dir.File("missing.bin");
  const String damaged = dir.File("damaged.bin");
  // The content lacks the leading 0x01 of the byte form, so the form itself reports errHeader.
  WriteFileBytes(damaged, "no header");
  auto items = NewNameCollection();
  auto filer = NewFiler<TByteFiler>(items.get());
  RawByteString bytes;

  // Each call runs twice, once with no stored code and once with errChecksum stored. Where
  // afterSeed is errChecksum the entry point keeps the first error; where it equals alone the
  // entry point overwrites it.
  struct Case {
    const char* name;
    std::function<bool()> call;
    int32_t afterSeed;  // the code left when 41 was stored before the call
    int32_t alone;      // the code left when none was stored
  } cases[] = {
      // The form stores 42 for the damaged bytes; the string forms replace it, the file forms keep it.
      {"LoadFromRawString damaged", [&] { return filer->LoadFromRawString("no header"); }, errRead, errRead},
      {"LoadRawStringByMode damaged", [&] { return filer->LoadRawStringByMode("no header"); }, errRead,
       errRead},
      {"LoadFromFile damaged", [&] { return filer->LoadFromFile(damaged); }, errChecksum, errHeader},
      {"LoadFromFile missing", [&] { return filer->LoadFromFile(missing); }, errChecksum, errRead},
      {"SaveToFile into a missing folder", [&] { return filer->SaveToFile(dir.File("no/such/x.bin")); },
       errChecksum, errWrite},
      {"LoadObjectFromFile missing",
       [&] { return LoadObjectFromFile(&TByteFiler::StaticClass(), items.get(), 0, {}, missing); },
       errChecksum, errFileNotFound},
      {"LoadObjectFromRawString damaged",
       [&] { return LoadObjectFromRawString(&TByteFiler::StaticClass(), items.get(), 0, {}, "no header"); },
       errRead, errRead},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The clean run comes first and the seeded one second. Both repeat the same failing call, so
    // the call must not depend on what its first run left behind.
    ClearError();
    EXPECT_FALSE(c.call());
    EXPECT_EQ(GetErrorCode(), c.alone);
    SetError(errChecksum);
    EXPECT_FALSE(c.call());
    EXPECT_EQ(GetErrorCode(), c.afterSeed);
  }
}

TEST_F(FilerTest, RaiseThrowsTheStoredCode) {
  auto items = NewNameCollection();
  // A mode outside the known ones makes the load fail although kStored itself is valid.
  auto filer = NewFiler<TByteFiler>(items.get(), static_cast<TXLoadMode>(5));
  try {
    filer->LoadRawStringByMode(kStored, nullptr, true);
    FAIL() << "no exception";
  } catch (const EXError& e) {
    EXPECT_EQ(e.Code(), errRead);
  }
  // Seeds a code that a missing file would not produce, so the exception shows which of the two
  // errors was taken.
  SetError(errChecksum);
  try {
    filer->LoadFromFile(u"/nonexistent/file.bin", nullptr, true);
    FAIL() << "no exception";
  } catch (const EXError& e) {
    EXPECT_EQ(e.Code(), errChecksum);  // first wins, also when raising
  }
}

TEST_F(FilerTest, AnExceptionInsideAFormBecomesAFailure) {
  auto items = NewNameCollection();
  auto filer = NewFiler<TByteFiler>(items.get());
  // The form throws while raising was not asked for, so the entry point has to catch it and turn
  // it into false with errRead.
  Knobs().throwOnLoad = true;
  EXPECT_FALSE(filer->LoadRawStringByMode(kStored));
  EXPECT_EQ(GetErrorCode(), errRead);
  rtl::TStringStream stream(kStored);
  // Without this the errRead of the first load would satisfy the check on the stream load.
  ClearError();
  EXPECT_FALSE(filer->LoadStreamByMode(stream));
  EXPECT_EQ(GetErrorCode(), errRead);
}

// ---- Files
// ---------------------------------------------------------------------------------------------------

TEST_F(FilerTest, SaveToFileReplacesTheFileAndLoadFromFileReadsIt) {
  TempDir dir;
  const String name = dir.File("names.txt");
  // Longer than the new content, so leftovers would show if the file were overwritten in place
  // without being cut.
  WriteFileBytes(name, "an older and much longer content that must not survive");
  auto items = NewNameCollection();
  AddNames(*items, {u"Grüße", u"b"});
  auto filer = NewFiler<TLineFiler>(items.get());
  ASSERT_TRUE(filer->SaveToFile(name));
  EXPECT_EQ(ReadFileBytes(name), rtl::StringToUtf8(u"[Main]\nGrüße\nb\n"));
  // The folder holds nothing but the target, so no helper file is left after a successful save.
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"names.txt"}));

  auto back = NewNameCollection();
  auto reader = NewFiler<TLineFiler>(back.get());
  ASSERT_TRUE(reader->LoadFromFile(name));
  EXPECT_EQ(NamesOf(*back), NamesOf(*items));
}

TEST_F(FilerTest, LoadingFromAnythingButARegularFileFailsAtOnce) {
  TempDir dir;
  const String fifo = dir.File("names.txt");
  ASSERT_TRUE(zt::test::MakeFifo(rtl::StringToUtf8(fifo)));
  auto items = NewNameCollection();
  auto reader = NewFiler<TLineFiler>(items.get());
  // Opening a FIFO for reading normally waits for a writer, and /dev/zero has no end, so a loader
  // that did not check the kind of file first would hang on either.
  for (const String& name : {fifo, String(u"/dev/zero")}) {
    ClearError();
    // Starts as true, so the check below fails if the callback was not run at all.
    bool loaded = true;
    EXPECT_TRUE(zt::test::ReturnsWithoutWaitingOnFifo(rtl::StringToUtf8(fifo),
                                                      [&] { loaded = reader->LoadFromFile(name); }));
    EXPECT_FALSE(loaded);
    EXPECT_EQ(GetErrorCode(), errRead);
  }
}

TEST_F(FilerTest, AFailedSaveKeepsTheOldFileAndLeavesNoTemporaryFile) {
  TempDir dir;
  const String name = dir.File("names.bin");
  WriteFileBytes(name, "old");
  auto items = NewNameCollection();
  AddNames(*items, {u"a", u"b", u"c"});
  auto filer = NewFiler<TByteFiler>(items.get());
  // Makes the form fail during the save; the target must keep its bytes, and the folder must hold
  // no second file.
  Knobs().failSave = true;
  EXPECT_FALSE(filer->SaveToFile(name));
  EXPECT_EQ(GetErrorCode(), errWrite);
  EXPECT_EQ(ReadFileBytes(name), "old");
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"names.bin"}));

  // A temporary name already taken by someone else is left alone; another one is used.
  Knobs().failSave = false;
  // Occupies the name formed from the target plus .~tmp before the save starts, to force the
  // choice of another one.
  WriteFileBytes(name + u".~tmp", "someone else's");
  ClearError();
  ASSERT_TRUE(filer->SaveToFile(name));
  EXPECT_EQ(ReadFileBytes(name), "\x01[Main]\na\nb\nc\n");
  EXPECT_EQ(ReadFileBytes(name + u".~tmp"), "someone else's");
  // The target and the foreign file; the temporary file of this save is gone.
  EXPECT_EQ(dir.Entries().size(), 2u);
}

TEST_F(FilerTest, OneCallLoadsRunTheFilerOnceAndFreeIt) {
  TempDir dir;
  const String name = dir.File("names.bin");
  WriteFileBytes(name, kStored);
  // The expected life of the filer: init with mode 4 and first parameter 9, the hook before
  // loading, clearing with the one old item still counted, the load, the hook after it, and the
  // release.
  const std::vector<std::string> success{"init:4:9", "beforeLoad", "clear:Main:1",
                                         "load",     "afterLoad",  "freed"};
  const TXFilerParams params{9};
  struct Case {
    const char* name;
    std::function<bool(rtl::TObject*)> call;
  } cases[] = {
      {"raw string",
       [&](rtl::TObject* o) {
         return LoadObjectFromRawString(&TByteFiler::StaticClass(), o, 4, params, kStored);
       }},
      {"stream",
       [&](rtl::TObject* o) {
         rtl::TStringStream s(kStored);
         return LoadObjectFromStream(&TByteFiler::StaticClass(), o, 4, params, s);
       }},
      {"file",
       [&](rtl::TObject* o) { return LoadObjectFromFile(&TByteFiler::StaticClass(), o, 4, params, name); }},
  };
  // Clearing the log and the error code per case lets the three sources be compared with one and
  // the same expected log.
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto items = NewNameCollection();
    AddNames(*items, {u"old"});
    FilerLog().clear();
    ClearError();
    ASSERT_TRUE(c.call(items.get()));
    EXPECT_EQ(Log(), success);
    EXPECT_EQ(NamesOf(*items), (Names{u"a", u"b"}));
    EXPECT_EQ(GetErrorCode(), 0);
  }
}

TEST_F(FilerTest, OneCallLoadFailures) {
  auto items = NewNameCollection();
  // Empties the log and the error code first, so the expectations after a call describe that call
  // alone.
  auto load = [&](const RawByteString& bytes) {
    FilerLog().clear();
    ClearError();
    return LoadObjectFromRawString(&TByteFiler::StaticClass(), items.get(), 0, {}, bytes);
  };
  // The load fails: AfterLoad is not called, the filer is freed.
  EXPECT_FALSE(load("damaged"));
  // Clearing comes before reading, so by the time the form finds the bytes damaged the old data is
  // already gone.
  EXPECT_EQ(Log(), (std::vector<std::string>{"init:0:0", "beforeLoad", "clear:Main:0", "load", "freed"}));
  EXPECT_EQ(GetErrorCode(), errRead);

  Knobs().failBeforeLoad = true;
  EXPECT_FALSE(load(kStored));
  // A refusal before the load stops ahead of clearing, so neither a clear nor a load entry
  // appears.
  EXPECT_EQ(Log(), (std::vector<std::string>{"init:0:0", "beforeLoad", "freed"}));
  EXPECT_EQ(GetErrorCode(), errRead);
  Knobs().failBeforeLoad = false;

  // Here the form itself has read its data; the refusal afterwards alone turns the result into a
  // failure.
  Knobs().failAfterLoad = true;
  EXPECT_FALSE(load(kStored));
  EXPECT_EQ(GetErrorCode(), errRead);
  Knobs().failAfterLoad = false;

  // Not a filer class.
  ClearError();
  // A group class and a null class are both turned down with false and errRead rather than with an
  // exception.
  EXPECT_FALSE(LoadObjectFromRawString(&TXFilerGroup::StaticClass(), items.get(), 0, {}, kStored));
  EXPECT_FALSE(LoadObjectFromRawString(nullptr, items.get(), 0, {}, kStored));
  EXPECT_EQ(GetErrorCode(), errRead);

  // A missing file: 31 with the file name as message, and no filer is made.
  FilerLog().clear();
  ClearError();
  // The same path is compared with the error message below, so the message has to carry the name
  // unchanged.
  const String missing = u"/nonexistent/folder/skin.skn";
  EXPECT_FALSE(LoadObjectFromFile(&TByteFiler::StaticClass(), items.get(), 0, {}, missing));
  EXPECT_EQ(GetErrorCode(), errFileNotFound);
  EXPECT_EQ(GetErrorMessage(), missing);
  EXPECT_TRUE(Log().empty());
  EXPECT_THROW(LoadObjectFromFile(&TByteFiler::StaticClass(), items.get(), 0, {}, missing, nullptr, true),
               EXError);
}

// ---- Progress
// ------------------------------------------------------------------------------------------------

TEST_F(FilerTest, EveryEntryPointEndsItsRangeOnceWhateverTheOutcome) {
  TempDir dir;
  const String file = dir.File("p.bin");
  WriteFileBytes(file, kStored);
  auto items = NewNameCollection();
  AddNames(*items, {u"a"});
  auto bytesFiler = NewFiler<TByteFiler>(items.get());
  auto textFiler = NewFiler<TLineFiler>(items.get());
  auto base = rtl::MakeOwned<TXFiler>();
  String text;
  RawByteString bytes;
  using Call = std::function<bool(IXProgress*)>;
  // Mixes calls that succeed with calls that fail early or late, because a progress range is
  // easiest to leave open on a path that returns before the work is done.
  std::pair<const char*, Call> calls[] = {
      {"LoadFromString", [&](IXProgress* p) { return bytesFiler->LoadFromString(u"\x01[Main]\n", p); }},
      {"LoadFromRawString bad", [&](IXProgress* p) { return bytesFiler->LoadFromRawString("bad", p); }},
      {"ImportFromString", [&](IXProgress* p) { return bytesFiler->ImportFromString(u"\x01", p); }},
      {"LoadStringByMode", [&](IXProgress* p) { return bytesFiler->LoadStringByMode(u"\x01", p); }},
      {"LoadRawStringByMode", [&](IXProgress* p) { return bytesFiler->LoadRawStringByMode(kStored, p); }},
      {"LoadFromFile", [&](IXProgress* p) { return bytesFiler->LoadFromFile(file, p); }},
      {"LoadFromFile missing", [&](IXProgress* p) { return bytesFiler->LoadFromFile(file + u"x", p); }},
      {"SaveToString", [&](IXProgress* p) { return bytesFiler->SaveToString(text, p); }},
      {"SaveToRawString", [&](IXProgress* p) { return bytesFiler->SaveToRawString(bytes, p); }},
      {"SaveToFile", [&](IXProgress* p) { return bytesFiler->SaveToFile(file, p); }},
      {"SaveToFile bad folder", [&](IXProgress* p) { return bytesFiler->SaveToFile(dir.File("x/y"), p); }},
      {"text SaveToString", [&](IXProgress* p) { return textFiler->SaveToString(text, p); }},
      {"text SaveToRawString", [&](IXProgress* p) { return textFiler->SaveToRawString(bytes, p); }},
      {"text SaveToStream",
       [&](IXProgress* p) {
         rtl::TStringStream s;
         return textFiler->SaveToStream(s, p);
       }},
      {"text LoadFromStream",
       [&](IXProgress* p) {
         rtl::TStringStream s("[Main]\n");
         return textFiler->LoadFromStream(s, p);
       }},
      {"text LoadStringByMode bad mode",
       [&](IXProgress* p) {
         // The filer is shared with other entries of this table, so the invalid mode is set for
         // this call only and the result is kept until the mode is back.
         textFiler->SetLoadMode(static_cast<TXLoadMode>(9));
         bool ok = textFiler->LoadStringByMode(u"", p);
         textFiler->SetLoadMode(lmClear);
         return ok;
       }},
      {"base SaveIntoFile", [&](IXProgress* p) { return base->SaveIntoFile(file, p); }},
      {"base AppendToFile", [&](IXProgress* p) { return base->AppendToFile(file, p); }},
      {"base LoadFromStream",
       [&](IXProgress* p) {
         rtl::TStringStream s;
         return base->LoadFromStream(s, p);
       }},
      {"one-call raw string",
       [&](IXProgress* p) {
         return LoadObjectFromRawString(&TByteFiler::StaticClass(), items.get(), 0, {}, kStored, p);
       }},
      {"one-call missing file",
       [&](IXProgress* p) {
         return LoadObjectFromFile(&TByteFiler::StaticClass(), items.get(), 0, {}, file + u"x", p);
       }},
  };
  auto progress = rtl::MakeOwned<TRecordingProgress>();
  for (auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    progress->Restart();
    // The result is deliberately not looked at; only the balance of the progress ranges counts
    // here.
    call(progress.get());
    // The recorder stands at -1 when no range is open. A higher depth would mean a range left
    // open, a lower minimum one that was ended too often.
    EXPECT_EQ(progress->Depth(), -1);
    EXPECT_EQ(progress->MinDepth(), -1);
  }
}

TEST_F(FilerTest, TextFilerGivesOneStepPerGroupAndEachGroupOnePerItemPlusOne) {
  auto main = NewNameCollection();
  auto second = NewNameCollection();
  AddNames(*main, {u"a", u"b"});
  AddNames(*second, {u"c"});
  auto filer = NewFiler<TLineFiler>(main.get());
  filer->AddNamedGroup<TLineGroup>(nullptr, second.get(), u"Second");
  auto progress = rtl::MakeOwned<TRecordingProgress>();
  String text;
  ASSERT_TRUE(filer->SaveToString(text, progress.get()));
  // The filer opens a range of 2 for its groups; inside it the first group uses 2 items + 1 = 3
  // and the second 1 + 1 = 2.
  EXPECT_EQ(progress->Maxima(), (std::vector<uint32_t>{2, 3, 2}));
  // Two group steps, three steps in the first group, two in the second.
  EXPECT_EQ(progress->Opened(), 2 + 3 + 2);
  EXPECT_EQ(progress->Depth(), -1);
}

}  // namespace
