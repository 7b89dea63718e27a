// The record container: its byte layout (against containers built byte by byte here), writing and reading
// items, the sign rule of item packing, group merging, and the header checks.
#include <gtest/gtest.h>

#include <string>

#include "framework/core/errors.h"
#include "framework/persistence/rstream.h"
#include "tests/framework/persistence/rstream_builder.h"

namespace {

using namespace zt::test;
using vl::TXQStream;

// Containers are written through TXQStream into a memory stream, or assembled by ContainerBuilder,
// then opened for reading so that groups, headers and entries can be compared with what went in.
// The write path used here is: set the header, open, add a group, begin items with a declared
// count, write them, end items, close. Failures appear both as false results and in the shared
// code behind vl::GetErrorCode, which an open that returns true can also set. The fixture clears
// that code before each test, so a failure provoked by one test does not leak into the next.
class RStreamTest : public ::testing::Test {
 protected:
  void SetUp() override { vl::ClearError(); }
};

// Uses EXPECT because ASSERT macros need a void function. After a failed read it still returns
// whatever reached dest, so the caller's comparison usually fails as well.
std::string ReadEntry(TXQStream& c, const char16_t* group, int header, int entry) {
  rtl::TMemoryStream dest;
  EXPECT_TRUE(c.ReadItem(group, header, false, nullptr, dest, entry)) << "code " << vl::GetErrorCode();
  return StreamBytes(dest);
}

// 7 and 256 share no factor, so the first 256 steps hit each byte value once, zero included (i =
// 37 gives 259, stored as 3). That exposes code which stops at a zero byte or converts the data as
// text.
std::string Binary() {
  std::string s;
  for (int i = 0; i < 300; ++i) s.push_back(static_cast<char>(i * 7));
  return s;
}

// Plain ASCII, so the same text serves as raw bytes for the builder and, through rtl::S, as a
// string for the writer.
const std::string kDoc = "<o name=\"\"><p name=\"ObjClassName\">TXClockPack</p></o>";

// Two groups, one with data; one header with a zlib entry, a raw entry and an entry never written; another
// with an empty zlib entry and a binary raw entry.
std::string HandBuilt() {
  ContainerBuilder b(5000, 5000, 300, "ClockSkin");
  b.Group(1, "Skin");
  // The zero RawEntry is the table slot of an item that was declared but not written. The writer
  // must leave the same zeros when fewer items arrive than BeginItems announced.
  b.Header(1, 3, {Entry(-3, kDoc), Entry(7, "hello"), RawEntry{0, "", 0}});
  b.Group(2, "Texts", "alpha=1");
  b.Header(2, 4, {Entry(-1, ""), Entry(2, Binary())});
  return b.End();
}

// Works in both directions: the reader must understand bytes that the writer did not produce, and
// the writer must then arrive at those same bytes. A layout mistake shared by reader and writer
// would pass a plain round trip but fails here.
TEST_F(RStreamTest, ReaderAcceptsHandBuiltContainerAndWriterReproducesItExactly) {
  const std::string bytes = HandBuilt();
  rtl::TMemoryStream file;
  LoadBytes(file, bytes);
  auto c = rtl::MakeOwned<TXQStream>();
  ASSERT_TRUE(c->OpenStream(vl::rsRead, &file));
  EXPECT_EQ(vl::GetErrorCode(), 0);
  EXPECT_TRUE(c->EndFound());
  // The end record takes the last 16 bytes, and EndOffset points at its start, which is where the
  // next record would go.
  EXPECT_EQ(c->EndOffset(), bytes.size() - 16);
  EXPECT_EQ(c->Header(), vl::MakeXRStreamHeader(5000, 5000, 300, 0, 0, u"ClockSkin"));
  ASSERT_EQ(c->Groups().Count(), 2);
  vl::TXRGroupObject* skin = c->FindGroup(u"Skin");
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(skin->Body.Id, 1u);
  EXPECT_EQ(skin->Body.StoredSize, 0u);
  EXPECT_EQ(skin->Body.DataCrc, 0u);
  EXPECT_EQ(skin->Data().Size(), 0);
  ASSERT_EQ(skin->Headers().Count(), 1);
  EXPECT_EQ(skin->Headers()[0]->Body.Kind, 3u);
  // An unwritten entry reads as all zeros in the table, and reading it below succeeds with empty
  // content instead of failing.
  EXPECT_EQ(skin->Headers()[0]->Entries[2], vl::TXREntry{});
  EXPECT_EQ(ReadEntry(*c, u"Skin", 0, 0), kDoc);
  EXPECT_EQ(ReadEntry(*c, u"Skin", 0, 1), "hello");
  EXPECT_EQ(ReadEntry(*c, u"Skin", 0, 2), "");
  EXPECT_EQ(c->LastEntryCount(), 3);
  vl::TXRGroupObject* texts = c->FindGroup(u"Texts");
  ASSERT_NE(texts, nullptr);
  EXPECT_EQ(StreamBytes(texts->Data()), "alpha=1");
  EXPECT_EQ(ReadEntry(*c, u"Texts", 0, 0), "");
  EXPECT_EQ(ReadEntry(*c, u"Texts", 0, 1), Binary());
  rtl::String text;
  EXPECT_TRUE(c->ReadItemToString(u"Skin", 0, false, nullptr, text, 1));
  EXPECT_EQ(text, u"hello");
  EXPECT_EQ(vl::GetErrorCode(), 0);

  // The writer, given the same content, writes the same bytes.
  rtl::TMemoryStream out;
  auto w = rtl::MakeOwned<TXQStream>();
  // The header has to be set before opening, because creating a container already puts down the
  // preamble that holds it.
  w->SetHeader(vl::MakeXRStreamHeader(5000, 5000, 300, 0, 0, u"ClockSkin"));
  ASSERT_TRUE(w->OpenStream(vl::rsCreate | vl::rsWrite, &out));
  rtl::TMemoryStream empty;
  ASSERT_TRUE(w->AddGroup(u"Skin", empty));
  // Three entries are declared and two are written, which leaves the third slot zero as in
  // HandBuilt.
  ASSERT_TRUE(w->BeginItems(u"Skin", 3, false, nullptr, 3));
  ASSERT_TRUE(w->WriteItemFromString(-3, rtl::S(kDoc)));
  ASSERT_TRUE(w->WriteItemFromString(7, u"hello"));
  ASSERT_TRUE(w->EndItems());
  ASSERT_TRUE(w->AddGroupFromString(u"Texts", u"alpha=1"));
  ASSERT_TRUE(w->BeginItems(u"Texts", 4, false, nullptr, 2));
  // The empty item still has a negative id, so it is stored as a zlib stream of no data, not as
  // zero bytes.
  ASSERT_TRUE(w->WriteItemFromStream(-1, empty));
  rtl::TMemoryStream binary;
  LoadBytes(binary, Binary());
  ASSERT_TRUE(w->WriteItemFromStream(2, binary));
  ASSERT_TRUE(w->EndItems());
  // An existing group name writes nothing and keeps the group.
  ASSERT_TRUE(w->AddGroupFromString(u"Skin", u"other"));
  w->Close();
  EXPECT_EQ(vl::GetErrorCode(), 0);
  EXPECT_EQ(StreamBytes(out), bytes);
}

// Pins absolute positions. The preamble ends at 107, a 16-byte link record leads to the group
// record at 123, which takes 93 bytes; the next link is at 216, the header record at 232 takes 36
// bytes, its single 16-byte table entry is at 268, and the item begins at 284. The group has no
// data, which would otherwise shift everything after it.
TEST_F(RStreamTest, SingleItemSkinHasTheDocumentedOffsets) {
  const std::string doc(5000, 'd');
  rtl::TMemoryStream out, item;
  LoadBytes(item, doc);
  auto w = rtl::MakeOwned<TXQStream>();
  w->SetHeader(vl::MakeXRStreamHeader(5000, 5000, 300, 0, 0, u"ClockSkin"));
  ASSERT_TRUE(w->OpenStream(vl::rsCreate | vl::rsWrite, &out));
  rtl::TMemoryStream empty;
  ASSERT_TRUE(w->AddGroup(u"Skin", empty));
  ASSERT_TRUE(w->WriteSingleItem(u"Skin", 3, -3, item));
  w->Close();
  const std::string bytes = StreamBytes(out);
  // No compression level is set on the writer, so its default has to give the same bytes as the
  // Zlib helper.
  const std::string stored = Zlib(doc);
  ASSERT_EQ(bytes.size(), 284 + stored.size() + 16);
  EXPECT_EQ(bytes.substr(107, 4), "XXNQ");
  // A link record keeps the offset of the next link 8 bytes in: 107 + 8 = 115 holds 216.
  EXPECT_EQ(Get64(bytes, 115), 216u);
  EXPECT_EQ(bytes.substr(123, 4), "XXGQ");
  EXPECT_EQ(bytes.substr(216, 4), "XXNQ");
  // The second link (216 + 8 = 224) points just past the item, at the end record.
  EXPECT_EQ(Get64(bytes, 224), 284u + stored.size());
  EXPECT_EQ(bytes.substr(232, 4), "XXHQ");
  // The id sits 4 bytes into the table entry and is stored with its sign, as the reader needs the
  // sign to choose between unpacking and copying.
  EXPECT_EQ(Get32(bytes, 268 + 4), static_cast<uint32_t>(-3));
  EXPECT_EQ(bytes.substr(284, stored.size()), stored);
  EXPECT_EQ(bytes.substr(bytes.size() - 16), std::string("XXEQ") + std::string(12, '\0'));
}

// The level changes how a negative id is compressed but not whether it is. Even clNone yields a
// zlib stream, and a positive id stays raw at clMax, although 2000 equal characters would shrink
// well.
TEST_F(RStreamTest, ItemsArePackedBySignAlone) {
  struct Case {
    vl::TXCompressionLevel level;
    const char* zlibHeader;
  };
  const std::string plain(2000, 'x');
  // Two-byte zlib stream headers; the second byte reflects the compression level, and clNone and
  // clFastest share one.
  for (Case k : {Case{vl::clNone, "\x78\x01"}, Case{vl::clFastest, "\x78\x01"},
                 Case{vl::clDefault, "\x78\x9C"}, Case{vl::clMax, "\x78\xDA"}}) {
    SCOPED_TRACE(int(k.level));
    rtl::TMemoryStream out;
    auto w = rtl::MakeOwned<TXQStream>();
    w->SetCompressionLevel(k.level);
    ASSERT_TRUE(w->OpenStream(vl::rsCreate | vl::rsWrite | vl::rsRead, &out));
    ASSERT_TRUE(w->AddGroupFromString(u"G", u""));
    ASSERT_TRUE(w->BeginItems(u"G", 2, false, nullptr, 2));
    ASSERT_TRUE(w->WriteItemFromString(-3, rtl::S(plain)));
    ASSERT_TRUE(w->WriteItemFromString(3, rtl::S(plain)));
    ASSERT_TRUE(w->EndItems());
    vl::TXRHeaderObject* h = w->FindGroup(u"G")->Headers()[0];
    std::string bytes = StreamBytes(out);
    EXPECT_EQ(bytes.substr(h->ItemsOffset(), 2), k.zlibHeader);
    // A raw entry's stored size equals its plain size, so the text must appear unchanged right
    // after the first item's packed bytes.
    EXPECT_EQ(h->Entries[1].StoredSize, plain.size());
    EXPECT_EQ(bytes.substr(h->ItemsOffset() + h->Entries[0].StoredSize, plain.size()), plain);

    // Read back through a fresh container: the reader unpacks the negative id only.
    auto r = rtl::MakeOwned<TXQStream>();
    // The writer is still open here; the reader works on the same memory stream with its own group
    // list.
    ASSERT_TRUE(r->OpenStream(vl::rsRead, &out));
    EXPECT_EQ(ReadEntry(*r, u"G", 0, 0), plain);
    EXPECT_EQ(ReadEntry(*r, u"G", 0, 1), plain);
    // The id is matched up to its sign.
    rtl::TMemoryStream dest;
    // Entry 0 was written with id -3, and asking for 3 finds it. Asking for 4 below fails with
    // errRead even though the entry exists.
    EXPECT_TRUE(r->ReadItemChecked(u"G", 3, false, nullptr, dest, 0, 0));
    EXPECT_EQ(StreamBytes(dest), plain);
    rtl::TMemoryStream other;
    EXPECT_FALSE(r->ReadItemChecked(u"G", 4, false, nullptr, other, 0, 0));
    EXPECT_EQ(vl::GetErrorCode(), vl::errRead);
    vl::ClearError();
    // A raw entry read into a buffer checks its CRC; a buffer too small is refused.
    std::string buf(plain.size(), '\0');
    EXPECT_TRUE(r->ReadItemBuffer(r->FindGroup(u"G")->Headers()[0], 1, nullptr, buf.data(), buf.size()));
    EXPECT_EQ(buf, plain);
    // One byte short of the 2000 needed: the call has to fail rather than deliver a truncated
    // item.
    EXPECT_FALSE(r->ReadItemBuffer(r->FindGroup(u"G")->Headers()[0], 1, nullptr, buf.data(), buf.size() - 1));
    vl::ClearError();
  }
}

// Records are tied together by group id, not by their order in the chain. The header for group 5
// waits in a placeholder, which the later group record fills in with its name and data.
TEST_F(RStreamTest, HeadersBeforeTheirGroupAndDuplicateGroupIds) {
  ContainerBuilder b(1, 2, 3, "merge");
  b.Header(5, 3, {Entry(1, "early")});  // group 5 not seen yet: a placeholder
  b.Group(5, "Late", "late data");
  b.Group(1, "A");
  b.Header(1, 3, {Entry(1, "a0")});
  b.Group(1, "B", "ignored");  // a second record of id 1: dropped, its headers join "A"
  b.Header(1, 4, {Entry(1, "a1")});
  const std::string bytes = b.End();
  rtl::TMemoryStream file;
  LoadBytes(file, bytes);
  auto c = rtl::MakeOwned<TXQStream>();
  ASSERT_TRUE(c->OpenStream(vl::rsRead, &file));
  EXPECT_EQ(vl::GetErrorCode(), 0);
  // Four distinct names and ids would be misleading to count: ids 5 and 1 make two groups, and the
  // second record of id 1 adds none.
  ASSERT_EQ(c->Groups().Count(), 2);
  vl::TXRGroupObject* late = c->FindGroup(u"Late");
  ASSERT_NE(late, nullptr);
  EXPECT_FALSE(late->IsPlaceholder());
  EXPECT_EQ(StreamBytes(late->Data()), "late data");
  EXPECT_EQ(ReadEntry(*c, u"Late", 0, 0), "early");
  EXPECT_EQ(c->FindGroup(u"B"), nullptr);
  ASSERT_NE(c->FindGroup(u"A"), nullptr);
  EXPECT_EQ(c->FindGroup(u"A")->Headers().Count(), 2);
  // Headers keep chain order within the merged group: "a0" is index 0 and "a1" is index 1.
  EXPECT_EQ(ReadEntry(*c, u"A", 1, 0), "a1");
  // A new group gets the id after the highest known one, whatever the names.
  EXPECT_EQ(c->Groups().MaxId(), 5u);

  // Group names compare byte-wise.
  EXPECT_EQ(c->FindGroup(u"late"), nullptr);
  rtl::TMemoryStream dest;
  EXPECT_FALSE(c->ReadItem(u"late", 0, false, nullptr, dest));
  EXPECT_EQ(vl::GetErrorCode(), vl::errRead);
}

// A table of 1000 entries takes 16000 bytes ahead of the first item, so item offsets and the link
// to the following record must account for its whole length.
TEST_F(RStreamTest, LargeEntryTables) {
  rtl::TMemoryStream out;
  auto w = rtl::MakeOwned<TXQStream>();
  ASSERT_TRUE(w->OpenStream(vl::rsCreate | vl::rsWrite, &out));
  ASSERT_TRUE(w->AddGroupFromString(u"G", u""));
  ASSERT_TRUE(w->BeginItems(u"G", 2, false, nullptr, 1000));
  // Even i gives a negative id and odd i a positive one, so packed and raw items alternate: 0
  // gives -1, 1 gives 1, 2 gives -3. The extra -1 keeps i = 0 from producing id 0, which has no
  // sign.
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(w->WriteItemFromString(i % 2 ? i : -i - 1, rtl::IntToStr(i)));
  ASSERT_TRUE(w->EndItems());
  rtl::TMemoryStream tail;
  LoadBytes(tail, "tail");
  ASSERT_TRUE(w->WriteSingleItem(u"G", 2, 1, tail));  // a header after the large one
  w->Close();
  auto r = rtl::MakeOwned<TXQStream>();
  ASSERT_TRUE(r->OpenStream(vl::rsRead, &out));
  EXPECT_EQ(vl::GetErrorCode(), 0);
  ASSERT_EQ(r->FindGroup(u"G")->Headers().Count(), 2);
  // The sample takes both ends and the middle of the table, with packed (even) and raw (odd)
  // entries. An item's position depends on the sizes before it, so an early error would show up at
  // 998 and 999.
  for (int i : {0, 1, 27, 28, 29, 998, 999}) EXPECT_EQ(ReadEntry(*r, u"G", 0, i), std::to_string(i));
  EXPECT_EQ(ReadEntry(*r, u"G", 1, 0), "tail");
}

// The reader must step over such slots by their links and go on. One has an unknown tag with 40
// bytes behind it, the other is just four bytes long, too short for a group or header record.
TEST_F(RStreamTest, UnknownRecordKindsAreSkipped) {
  ContainerBuilder b(1, 1, 1, "");
  b.Group(1, "G");
  std::string odd = "XXZQ";
  odd.append(40, '\x11');
  b.Slot(odd);
  b.Slot("tiny");
  b.Header(1, 3, {Entry(-1, "after")});
  rtl::TMemoryStream file;
  LoadBytes(file, b.End());
  auto c = rtl::MakeOwned<TXQStream>();
  ASSERT_TRUE(c->OpenStream(vl::rsRead, &file));
  EXPECT_EQ(vl::GetErrorCode(), 0);
  EXPECT_EQ(ReadEntry(*c, u"G", 0, 0), "after");
}

// A name is cut to 50 characters and stored with one byte per character. Lookups must cut and
// convert the name they are given in the same way, or a long name would not find its own group.
TEST_F(RStreamTest, NamesAreAnsiAndCutToFiftyCharacters) {
  rtl::TMemoryStream out;
  auto w = rtl::MakeOwned<TXQStream>();
  w->SetHeader(vl::MakeXRStreamHeader(1, 2, 3, 0, 0, rtl::String(60, u'h')));
  EXPECT_EQ(w->Header().Name, std::string(50, 'h'));
  ASSERT_TRUE(w->OpenStream(vl::rsCreate | vl::rsWrite | vl::rsRead, &out));
  const rtl::String longName = u"Gr\u00FC\u00DFe" + rtl::String(60, u'n');
  ASSERT_TRUE(w->AddGroupFromString(longName, u"caf\u00E9"));
  vl::TXRGroupObject* g = w->FindGroup(longName);
  ASSERT_NE(g, nullptr);
  // Five characters of "Grüße" plus 45 of the 60 n's make 50. The literal is split because a hex
  // escape takes in all hex digits that follow, so an "e" directly after \xDF would become part of
  // it.
  EXPECT_EQ(g->Body.Name,
            "Gr\xFC\xDF"
            "e" +
                std::string(45, 'n'));
  EXPECT_EQ(StreamBytes(g->Data()), "caf\xE9");
  // The same long name finds the group again instead of writing another.
  ASSERT_TRUE(w->AddGroupFromString(longName, u"x"));
  EXPECT_EQ(w->Groups().Count(), 1);
  ASSERT_TRUE(w->BeginItems(longName, 1, false, nullptr, 1));
  ASSERT_TRUE(w->WriteItemFromString(-1, u"\u00E9t\u00E9"));
  ASSERT_TRUE(w->EndItems());
  // The old content makes sure the read replaces the string instead of appending to it or leaving
  // it alone.
  rtl::String text = u"stale";
  ASSERT_TRUE(w->ReadItemToString(longName, 0, false, nullptr, text));
  EXPECT_EQ(text, u"\u00E9t\u00E9");
}

// Each check sets the error code anew: success resets it to 0 and a mismatch makes it errHeader.
// The errRead planted before the calls proves that neither outcome keeps an older code.
TEST_F(RStreamTest, HeaderChecksOverwriteTheRecord) {
  rtl::TMemoryStream file;
  LoadBytes(file, HandBuilt());
  auto c = rtl::MakeOwned<TXQStream>();
  TXQStream& r = *c;
  // Not open: every check fails.
  EXPECT_FALSE(r.CheckHeaderIDs(5000, 5000, 300));
  EXPECT_EQ(vl::GetErrorCode(), vl::errHeader);
  ASSERT_TRUE(r.OpenStream(vl::rsRead, &file));
  vl::SetError(vl::errRead);
  EXPECT_TRUE(r.CheckHeaderIDs(5000, 5000, 300));
  EXPECT_EQ(vl::GetErrorCode(), 0);
  vl::SetError(vl::errRead);
  EXPECT_FALSE(r.CheckHeaderIDs(5000, 5000, 301));
  EXPECT_EQ(vl::GetErrorCode(), vl::errHeader);
  EXPECT_TRUE(r.CheckHeaderNumbers(5000, 5000, 300, 0, 0));
  EXPECT_FALSE(r.CheckHeaderNumbers(5000, 5000, 300, 1, 0));
  EXPECT_TRUE(r.CheckHeader(vl::MakeXRStreamHeader(5000, 5000, 300, 0, 0, u"ClockSkin")));
  // Names must match in case and in full length; the next line tries a longer name with the same
  // beginning.
  EXPECT_FALSE(r.CheckHeader(vl::MakeXRStreamHeader(5000, 5000, 300, 0, 0, u"clockskin")));
  EXPECT_FALSE(r.CheckHeader(vl::MakeXRStreamHeader(5000, 5000, 300, 0, 0, u"ClockSkin2")));
  // With the last argument true, a mismatch throws instead of just returning false.
  EXPECT_THROW(r.CheckHeaderIDs(1, 1, 1, true), vl::EXError);

  EXPECT_TRUE(vl::IsXRStreamHeaderEmpty(vl::TXRStreamHeader{}));
  // A name alone, or a single nonzero number as on the next line, is enough to make a header count
  // as filled.
  EXPECT_FALSE(vl::IsXRStreamHeaderEmpty(vl::MakeXRStreamHeader(0, 0, 0, 0, 0, u"n")));
  EXPECT_FALSE(vl::IsXRStreamHeaderEmpty(vl::MakeXRStreamHeader(0, 0, 0, 0, 1, u"")));
}

// The handler runs during OpenStream, after the header has been loaded, so it can decide on the
// header's fields.
TEST_F(RStreamTest, OnCheckHeaderSeesTheHeaderAndCanRejectIt) {
  rtl::TMemoryStream file;
  LoadBytes(file, HandBuilt());
  auto c = rtl::MakeOwned<TXQStream>();
  uint32_t seenKind = 0;
  c->SetOnCheckHeader([&](vl::TXRStream* sender, bool& accept) {
    seenKind = sender->Header().Kind;
    accept = sender->Header().AppVersion == 300;
  });
  EXPECT_TRUE(c->OpenStream(vl::rsRead, &file));
  EXPECT_EQ(seenKind, 5000u);
  c->SetOnCheckHeader([](vl::TXRStream*, bool& accept) { accept = false; });
  // Opens the same object again without closing it first. A rejection reports errChecksum, not
  // errHeader, and leaves the container closed with the groups of the first open gone.
  EXPECT_FALSE(c->OpenStream(vl::rsRead, &file));
  EXPECT_EQ(vl::GetErrorCode(), vl::errChecksum);
  EXPECT_FALSE(c->IsOpen());
  EXPECT_EQ(c->Groups().Count(), 0);
}

TEST_F(RStreamTest, ResetKeepsHeaderFieldsButVersion) {
  auto c = rtl::MakeOwned<TXQStream>();
  c->SetHeader(vl::MakeXRStreamHeader(7, 8, 9, 1, 2, u"keep"));
  rtl::TMemoryStream out;
  ASSERT_TRUE(c->OpenStream(vl::rsCreate | vl::rsWrite, &out, false, nullptr, 0));
  EXPECT_TRUE(c->CanWrite());
  EXPECT_FALSE(c->CanRead());
  // Opening for creation writes the 107-byte preamble at once, so the first record would go right
  // behind it.
  EXPECT_EQ(c->EndOffset(), 107u);
  c->Close();
  EXPECT_FALSE(c->IsOpen());
  EXPECT_EQ(c->Stream(), nullptr);
  // Close lets go of the stream but keeps the header, so the object can be opened again with the
  // same fields.
  EXPECT_EQ(c->Header(), vl::MakeXRStreamHeader(7, 8, 9, 1, 2, u"keep"));
  // A preamble without records: nothing links to an end record yet.
  EXPECT_EQ(out.Size(), 107);
  auto r = rtl::MakeOwned<TXQStream>();
  // The open succeeds although the code is errContainerNoEnd: a missing end record is reported but
  // does not prevent reading.
  EXPECT_TRUE(r->OpenStream(vl::rsRead, &out));
  EXPECT_EQ(vl::GetErrorCode(), vl::errContainerNoEnd);
  EXPECT_EQ(r->Header().Reserved2, 2u);
}

}  // namespace
