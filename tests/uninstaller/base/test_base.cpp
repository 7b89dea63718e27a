/*
 * Checks the base classes the uninstaller is built on: assignment and change notification, lists
 * and collections, stored payloads, the window onto a part of a stream, and the splitting and
 * lookup of command-line switches. Small helpers turn memory streams into strings and back, and
 * another writes an object in its text form so that tests can search it, damage it or read it
 * back. Each test makes its own objects, so their order does not matter.
 */
#include "uninstaller/base/base.h"

#include <gtest/gtest.h>

#include <fstream>

#include "framework/persistence/objectfiler.h"
#include "tests/support/temp_dir.h"

namespace xu {
namespace {

// Copies the whole content whatever the current position is, and leaves that position alone.
std::string Bytes(rtl::TMemoryStream& s) {
  return std::string(reinterpret_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
}

// Ends at position 0, so that a reader starts at the first byte. Empty input skips the write and
// leaves an empty stream.
void Fill(rtl::TMemoryStream& s, std::string_view bytes) {
  s.Clear();
  if (!bytes.empty()) s.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  s.SetPosition(0);
}

// ---- Assignment

TEST(UninstallerBase, AssignCopiesTheNameAndAssignContentKeepsIt) {
  TXuObject source;
  source.SetName(u"src");
  source.SetLgID(7);
  source.SetText(u"text");
  source.SetStored(false);
  source.SetIndex(3);
  source.SetFlags(1);

  TXuObject content;
  content.SetName(u"mine");
  content.AssignContent(&source);
  EXPECT_EQ(content.Name(), u"mine");
  EXPECT_EQ(content.LgID(), 7);
  EXPECT_EQ(content.Text(), u"text");
  EXPECT_FALSE(content.Stored());
  EXPECT_EQ(content.Index(), 3);
  // The source's flags are taken over and the assigned mark is added, so a copy can be told from
  // an original.
  EXPECT_EQ(content.Flags(), 1u | kFlagAssigned);

  TXuObject full;
  full.Assign(&source);
  EXPECT_EQ(full.Name(), u"src");
  EXPECT_EQ(full.LgID(), 7);
  // The source is left as it was.
  EXPECT_EQ(source.Flags(), 1u);
}

// Throws from inside the assignment hook, the point where the change bracket is already open.
class RaisingObject : public TXChangeableObject {
  RTL_CLASS(RaisingObject, TXChangeableObject)
 public:
  bool raise = true;

 protected:
  bool DoAssign(rtl::TPersistent* source) override {
    if (raise) throw rtl::Exception(u"no");
    return TXChangeableObject::DoAssign(source);
  }
};
RTL_DEFINE_CLASS(RaisingObject) {}

// Only counts the call and copies nothing, which is enough to show that the reverse assignment was
// reached.
class ReverseSource : public TXuPersistent {
  RTL_CLASS(ReverseSource, TXuPersistent)
 public:
  int reverseCalls = 0;
  void AssignTo(rtl::TPersistent*) override { ++reverseCalls; }
};
RTL_DEFINE_CLASS(ReverseSource) {}

TEST(UninstallerBase, AHookThatRaisesFallsBackToTheReverseAssignmentInsideTheBracket) {
  RaisingObject target;
  int changes = 0;
  target.SetOnChange([&](rtl::TObject*) { ++changes; });
  ReverseSource source;
  target.Assign(&source);
  EXPECT_EQ(source.reverseCalls, 1);
  EXPECT_EQ(target.UpdateCount(), 0);
  // The failed hook and the fallback share one bracket, so the listener hears of a single change.
  EXPECT_EQ(changes, 1);

  // A source that cannot take over raises the platform's assignment error; the bracket still closes.
  TXuObject plain;
  // Neither side can do the copy here, so the error reaches the caller. The second notification
  // shows that the bracket is closed on the way out of an exception as well.
  EXPECT_THROW(target.Assign(&plain), rtl::EAssignError);
  EXPECT_EQ(target.UpdateCount(), 0);
  EXPECT_EQ(changes, 2);
}

// Two begins take the count to 2. The first end lowers it to 1 silently, the second reaches 0 and
// notifies. A surplus end leaves the count at 0 but still notifies, which makes two changes.
TEST(UninstallerBase, ChangeBracketNestsAndNeverGoesBelowZero) {
  TXuChangeablePersistent p;
  int changes = 0;
  p.SetOnChange([&](rtl::TObject* sender) {
    EXPECT_EQ(sender, &p);
    ++changes;
  });
  p.BeginUpdate();
  p.BeginUpdate();
  p.EndUpdate();
  EXPECT_EQ(changes, 0);
  p.EndUpdate();
  EXPECT_EQ(changes, 1);
  p.EndUpdate();
  EXPECT_EQ(p.UpdateCount(), 0);
  EXPECT_EQ(changes, 2);
}

TEST(UninstallerBase, ListsCopyByEachItemsOwnClass) {
  TXuObjectList source;
  EXPECT_TRUE(source.AllEmpty());
  auto* s = rtl::New<TXSizeStreamObject>();
  s->SetWidth(5);
  source.Add(s);
  // The list's own object does not count as content: setting its language leaves the list empty.
  source.ListObj()->SetLgID(3);
  EXPECT_TRUE(source.AllEmpty());  // its payload is empty
  Fill(*s->DataStream(), "x");
  EXPECT_FALSE(source.AllEmpty());

  TXuObjectList copy;
  // An item of another class that must be gone afterwards: the list's contents are replaced,
  // neither appended to nor reused by position.
  copy.Add(rtl::New<TXuObject>());
  copy.AssignList(source);
  ASSERT_EQ(copy.Count(), 1);
  // The copy has to be made from the item's actual class; a plain TXuObject would lose the width
  // and the payload.
  auto* c = dynamic_cast<TXSizeStreamObject*>(copy.GetItem(0));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Width(), 5);
  EXPECT_EQ(Bytes(*c->DataStream()), "x");
  EXPECT_EQ(copy.ListObj()->LgID(), 3);
}

TEST(UninstallerBase, CollectionsFindNamesWithoutRegardToCase) {
  auto owned = rtl::MakeOwned<TXuStringCollection>();
  TXuStringCollection& c = *owned;
  // On an empty collection this adds an item; the repeated call below returns the same one.
  rtl::TCollectionItem* first = c.GetFirstOrAdd();
  EXPECT_EQ(first, c.GetItem(0));
  EXPECT_EQ(c.GetFirstOrAdd(), first);
  c.GetItem(0)->SetName(u"First");
  c.GetItem(0)->Sets(u"one");
  c.GetItem(0)->SetLgID(4);
  EXPECT_EQ(c.IndexOfName(u"FIRST"), 0);
  EXPECT_EQ(c.IndexOfName(u"second"), -1);
  auto ownedCopy = rtl::MakeOwned<TXuStringCollection>();
  TXuStringCollection& copy = *ownedCopy;
  copy.Assign(&c);
  ASSERT_EQ(copy.Count(), 1);
  EXPECT_EQ(copy.GetItem(0)->Name(), u"First");
  EXPECT_EQ(copy.GetItem(0)->s(), u"one");
  EXPECT_EQ(copy.GetItem(0)->LgID(), 4);
  EXPECT_EQ(copy.GetItem(0)->Flags(), kFlagAssigned);
}

// ---- Payloads

// The stored form of an object as the component text form writes it.
std::string TextForm(rtl::TObject* obj) {
  rtl::TMemoryStream doc;
  EXPECT_TRUE(vl::SaveWrappedObject(obj, doc, true));
  return Bytes(doc);
}

// The compressed flag chooses between the two properties, and an object marked as not stored
// writes neither, even with a payload. An empty payload also writes neither.
TEST(UninstallerBase, PayloadIsStoredAsDataOrCDataOnlyWhenThereIsOne) {
  struct Case {
    const char* bytes;
    bool compressed, stored;
    bool data, cdata;
  };
  // clang-format off
  const Case cases[] = {
    {"",        false, true,  false, false},
    {"",        true,  true,  false, false},
    {"payload", false, true,  true,  false},
    {"payload", true,  true,  false, true},
    {"payload", true,  false, false, false},
  };
  // clang-format on
  for (const Case& c : cases) {
    TXuStreamObject obj;
    Fill(*obj.DataStream(), c.bytes);
    obj.SetCompressed(c.compressed);
    obj.SetStored(c.stored);
    std::string text = TextForm(&obj);
    SCOPED_TRACE(text);
    EXPECT_EQ(text.find("Obj.Data = {") != std::string::npos, c.data);
    EXPECT_EQ(text.find("Obj.CData = {") != std::string::npos, c.cdata);
    // With no payload in the text there is nothing to compare after reading.
    if (!c.data && !c.cdata) continue;
    rtl::TMemoryStream doc;
    Fill(doc, text);
    rtl::Owned<rtl::TObject> back(vl::CreateObjectFromStream(doc));
    auto* read = dynamic_cast<TXuStreamObject*>(back.get());
    ASSERT_NE(read, nullptr);
    // Compression concerns the stored form alone: the bytes read back are the plain ones in both
    // cases.
    EXPECT_EQ(Bytes(*read->DataStream()), c.bytes);
  }
}

TEST(UninstallerBase, DamagedCDataFailsTheReadInsteadOfShorteningThePayload) {
  TXuStreamObject obj;
  Fill(*obj.DataStream(), std::string(300, 'a') + std::string(300, 'b'));
  obj.SetCompressed(true);
  std::string text = TextForm(&obj);
  size_t at = text.find("Obj.CData = {");
  ASSERT_NE(at, std::string::npos);
  // Cut the zlib stream short by its last two bytes (part of its checksum).
  size_t close = text.find('}', at);
  // Each byte is written as two hex digits, so the four characters before the closing brace are
  // two bytes.
  text.erase(close - 4, 4);
  rtl::TMemoryStream doc;
  Fill(doc, text);
  // Must stand while the object is read; the damaged payload then yields no object at all.
  vl::TXStrictTextFormScope strict;
  rtl::Owned<rtl::TObject> back(vl::CreateObjectFromStream(doc));
  EXPECT_EQ(back, nullptr);
}

TEST(UninstallerBase, LoadFromFileTakesTheLowerCaseExtensionAndTheFileFacts) {
  zt::test::TempDir dir;
  std::string path = dir.Path() + "/Setup.EXE";
  std::ofstream(path, std::ios::binary) << "12345";
  TXuStreamObject obj;
  obj.SetFileName(u"kept?");
  int changes = 0;
  obj.SetOnChange([&](rtl::TObject*) { ++changes; });
  ASSERT_TRUE(obj.LoadFromFile(rtl::Utf8ToString(path), true));
  // Several fields are set during the load, but the listener is told once.
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(obj.DataClass(), u".exe");
  EXPECT_EQ(obj.Size(), 5);
  EXPECT_GT(obj.TimeStamp(), 40000.0);  // a date of this century
  EXPECT_EQ(obj.Version(), u"");        // no version resource: "0.0.0.0" is cleared
  EXPECT_EQ(obj.FileName(), u"");       // Reset first
  // A failed load does not keep the earlier file's data: the object ends up empty.
  EXPECT_FALSE(obj.LoadFromFile(rtl::Utf8ToString(dir.Path() + "/missing"), true));
  EXPECT_TRUE(obj.IsEmpty());
  EXPECT_EQ(obj.DataClass(), u"");
}

// Claims ten bytes so that a reader has a reason to read, and then throws on the first attempt.
class FailingStream : public rtl::TStream {
 public:
  int64_t Read(void*, int64_t) override { throw rtl::EStreamError(u"read error"); }
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t, rtl::TSeekOrigin) override { return 0; }
  int64_t Size() override { return 10; }
  void SetSize(int64_t) override {}
};

TEST(UninstallerBase, AddStreamDropsTheItemWhenTheStreamFails) {
  auto owned = rtl::MakeOwned<TXuStreamCollection>();
  TXuStreamCollection& c = *owned;
  rtl::TMemoryStream good;
  Fill(good, "abc");
  EXPECT_EQ(c.AddStream(u".png", good, u"first"), 0);
  FailingStream bad;
  // The item for the failed stream is taken out again, so the count stays at 1 and the first item
  // is untouched.
  EXPECT_EQ(c.AddStream(u".png", bad, u"second"), -1);
  ASSERT_EQ(c.Count(), 1);
  EXPECT_EQ(c.GetItem(0)->Name(), u"first");
  EXPECT_EQ(c.GetItem(0)->Data()->DataClass(), u".png");
  EXPECT_EQ(Bytes(*c.GetItem(0)->Data()->DataStream()), "abc");
  EXPECT_NE(dynamic_cast<TXStreamCollectionObject*>(c.ListObj()), nullptr);
}

// ---- Stream window

TEST(UninstallerBase, StreamWindowIsCutAtTheInnerEndAndSeeksFromTheEndBackwards) {
  rtl::TMemoryStream inner;
  Fill(inner, "0123456789AB");
  // The inner stream has 12 bytes, so from offset 10 only 2 of the 5 asked for are left.
  TXuSubStream w(&inner, 10, 5);
  EXPECT_EQ(w.Size(), 2);

  TXuSubStream mid(&inner, 2, 6);  // "234567"
  EXPECT_EQ(mid.Seek(1, rtl::TSeekOrigin::soBeginning), 1);
  EXPECT_EQ(mid.Seek(2, rtl::TSeekOrigin::soCurrent), 3);
  // Counted back from the end, a positive offset gives 6 - 2 = 4. Many other streams expect a
  // negative offset here.
  EXPECT_EQ(mid.Seek(2, rtl::TSeekOrigin::soEnd), 4);
  char buf[8] = {};
  // From position 4 the window has 2 bytes left, although the buffer takes 8 and the inner stream
  // goes on.
  EXPECT_EQ(mid.Read(buf, 8), 2);
  EXPECT_EQ(std::string(buf, 2), "67");
  // A negative size is taken as 0.
  mid.SetSize(-3);
  EXPECT_EQ(mid.Size(), 0);
}

// ---- Command line

TEST(UninstallerBase, CommandLineSplitsAtControlCharactersAndDropsQuotes) {
  // A quoted space does not split, and text right after a closing quote joins the same argument,
  // so "a b"c becomes one argument. An empty pair of quotes gives none, and a run of separators
  // counts as one.
  struct Case {
    std::u16string_view line;
    std::vector<String> args;
  };
  // clang-format off
  const Case cases[] = {
    {u"prog /file:\"/tmp/a b/x.xui\" /admin", {u"prog", u"/file:/tmp/a b/x.xui", u"/admin"}},
    {u"\"\" prog  x", {u"prog", u"x"}},
    {u"prog \t\x01x\x1Fy", {u"prog", u"x", u"y"}},
    {u"\"a b\"c d", {u"a bc", u"d"}},
    {u"", {}},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(SplitParameters(c.line), c.args) << rtl::StringToUtf8(String(c.line));
}

// A switch ending in a colon matches as a prefix and the rest is its value. A missing switch gives
// an empty value.
TEST(UninstallerBase, SwitchesMatchWithoutRegardToCase) {
  TXParameters p;
  p.LoadFromCommandLine(u"prog /FILE:\"/tmp/a b.xui\" /Admin /lg:7");
  EXPECT_EQ(p.SwitchValue(u"/file:"), u"/tmp/a b.xui");
  EXPECT_EQ(p.SwitchValue(u"/lg:"), u"7");
  EXPECT_TRUE(p.HasSwitch(u"/admin"));
  EXPECT_FALSE(p.HasSwitch(u"/adm"));  // without ":" the whole argument must match
  EXPECT_EQ(p.SwitchValue(u"/start:"), u"");
  TXParameters quoted;
  // Added directly, this argument never went through the splitting that drops quotes, so the
  // lookup has to remove them.
  quoted.Add(u"/file:\"/x y\"");  // an argument that kept its quotes
  EXPECT_EQ(quoted.SwitchValue(u"/file:"), u"/x y");
}

TEST(UninstallerBase, DataIndexNumbersAreFoundWithoutRegardToCase) {
  auto owned = rtl::MakeOwned<vl::TXDataIndexCollection>();
  vl::TXDataIndexCollection& index = *owned;
  // Numbering starts at the base: "Other" gets 3 and "Data" gets 4. The result 0 means not found.
  index.SetIdBase(3);
  index.AddItem(u"Other");
  index.AddItem(u"Data");
  EXPECT_EQ(DataIndexNumberByName(index, u"data"), 4);
  EXPECT_EQ(DataIndexNumberByName(index, u"missing"), 0);
}

}  // namespace
}  // namespace xu
