// Adding to existing containers (append, read-write), the compact copy, and containers in files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "framework/core/errors.h"
#include "framework/persistence/rstream.h"
#include "tests/framework/persistence/rstream_builder.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace zt::test;
using vl::TXQStream;

// TwoGroups supplies a small finished container, which the tests reopen with write access, extend
// through WriteGroupWithItem, close, and check with a separate reader and ReadEntry. New records
// go where the end record was, and the bytes before that point stay as they are. Opening can
// succeed and still leave an error code, for a missing end record or a damaged group, so tests
// clear the code before relying on it again. The file tests repeat the same steps on disk,
// including a container that begins partway into a file.
class RStreamAppend : public ::testing::Test {
 protected:
  void SetUp() override { vl::ClearError(); }
};

// The default entry 0 suits headers written by WriteSingleItem, which hold one item each.
std::string ReadEntry(TXQStream& c, const char16_t* group, int header, int entry = 0) {
  rtl::TMemoryStream dest;
  EXPECT_TRUE(c.ReadItem(group, header, false, nullptr, dest, entry)) << "code " << vl::GetErrorCode();
  return StreamBytes(dest);
}

// Serves new and existing groups alike: adding a group whose name is known writes nothing, so only
// a further header is added to it. An ASSERT failing here leaves just this helper, and the calling
// test runs on.
void WriteGroupWithItem(TXQStream& c, const char16_t* group, const std::string& item) {
  rtl::TMemoryStream data;
  LoadBytes(data, item);
  ASSERT_TRUE(c.AddGroupFromString(group, u""));
  ASSERT_TRUE(c.WriteSingleItem(group, 3, -3, data));
}

// Groups A (id 1) and B (id 2), one item header each.
std::string TwoGroups() {
  rtl::TMemoryStream out;
  auto c = rtl::MakeOwned<TXQStream>();
  c->SetHeader(vl::MakeXRStreamHeader(250, 1, 2, 0, 0, u"Two"));
  EXPECT_TRUE(c->OpenStream(vl::rsCreate | vl::rsWrite, &out));
  WriteGroupWithItem(*c, u"A", "a0");
  WriteGroupWithItem(*c, u"B", "b0");
  c->Close();
  return StreamBytes(out);
}

TEST_F(RStreamAppend, AppendedGroupsGetNewIdsAndAppendedHeadersJoinTheirGroup) {
  // The second round puts 30 foreign bytes behind the end record. Appending must start at the end
  // record found through the chain, not at the end of the stream, or the new records could not be
  // reached.
  for (const std::string& trailer : {std::string(), std::string(30, '\x5A')}) {
    SCOPED_TRACE(trailer.size());
    const std::string before = TwoGroups();
    rtl::TMemoryStream file;
    LoadBytes(file, before + trailer);
    auto c = rtl::MakeOwned<TXQStream>();
    ASSERT_TRUE(c->OpenStreamForAppend(vl::rsOpenOrCreate | vl::rsRead | vl::rsWrite, &file));
    EXPECT_TRUE(c->AppendMode());
    EXPECT_EQ(c->EndOffset(), before.size() - 16);  // the new slot replaces the end record
    WriteGroupWithItem(*c, u"C", "c0");
    WriteGroupWithItem(*c, u"A", "a1");
    // Ids 1 and 2 are taken, so the new group gets 3.
    EXPECT_EQ(c->FindGroup(u"C")->Body.Id, 3u);
    c->Close();
    // Appending may change bytes from the old end record onward and nothing before it.
    EXPECT_EQ(StreamBytes(file).substr(0, before.size() - 16), before.substr(0, before.size() - 16));

    auto r = rtl::MakeOwned<TXQStream>();
    ASSERT_TRUE(r->OpenStream(vl::rsRead, &file));
    EXPECT_EQ(vl::GetErrorCode(), 0);
    ASSERT_EQ(r->Groups().Count(), 3);
    EXPECT_EQ(r->FindGroup(u"C")->Body.Id, 3u);
    EXPECT_EQ(r->FindGroup(u"A")->Headers().Count(), 2);
    EXPECT_EQ(r->FindGroup(u"B")->Headers().Count(), 1);
    EXPECT_EQ(ReadEntry(*r, u"A", 1), "a1");
    EXPECT_EQ(ReadEntry(*r, u"C", 0), "c0");
    EXPECT_EQ(ReadEntry(*r, u"B", 0), "b0");
  }
}

TEST_F(RStreamAppend, AppendingToSpecialStreams) {
  // An empty stream with "open or create" gets a preamble.
  rtl::TMemoryStream empty;
  auto c = rtl::MakeOwned<TXQStream>();
  ASSERT_TRUE(c->OpenStreamForAppend(vl::rsOpenOrCreate | vl::rsWrite, &empty));
  // With nothing to append to, the call behaves like a create, and append mode stays off.
  EXPECT_FALSE(c->AppendMode());
  WriteGroupWithItem(*c, u"A", "a");
  c->Close();
  auto r = rtl::MakeOwned<TXQStream>();
  ASSERT_TRUE(r->OpenStream(vl::rsRead, &empty));
  EXPECT_EQ(ReadEntry(*r, u"A", 0), "a");

  // A chain without its end record is continued where it stops.
  std::string cut = TwoGroups();
  // Removes exactly the 16-byte end record, leaving a chain whose last link points at the end of
  // the data.
  cut.resize(cut.size() - 16);
  rtl::TMemoryStream noEnd;
  LoadBytes(noEnd, cut);
  ASSERT_TRUE(c->OpenStreamForAppend(vl::rsRead | vl::rsWrite, &noEnd));
  // The open returns true and still reports the missing end record. Adding and closing then
  // completes the chain, so the later open reports 0.
  EXPECT_EQ(vl::GetErrorCode(), vl::errContainerNoEnd);
  vl::ClearError();
  WriteGroupWithItem(*c, u"C", "c");
  c->Close();
  ASSERT_TRUE(r->OpenStream(vl::rsRead, &noEnd));
  EXPECT_EQ(vl::GetErrorCode(), 0);
  EXPECT_EQ(r->Groups().Count(), 3);

  // A broken chain is not appended to.
  std::string broken = TwoGroups();
  // Flips one bit in the first link record, between its tag and its next offset, which the reader
  // reports as errChecksum.
  broken[107 + 4] ^= 1;
  rtl::TMemoryStream bad;
  LoadBytes(bad, broken);
  EXPECT_FALSE(c->OpenStreamForAppend(vl::rsRead | vl::rsWrite, &bad));
  EXPECT_EQ(vl::GetErrorCode(), vl::errChecksum);
  EXPECT_FALSE(c->CanWrite());
  // A refused append must leave the stream byte for byte as it was.
  EXPECT_EQ(StreamBytes(bad), broken);
}

// Plain OpenStream with read and write, without create, also continues an existing container.
// Saving again does not replace the earlier header; it adds another.
TEST_F(RStreamAppend, ReadWriteOpenAddsTheLatestHeaderAfterTheEarlierOnes) {
  rtl::TMemoryStream file;
  LoadBytes(file, TwoGroups());
  for (const char* object : {"first save", "second save"}) {
    auto c = rtl::MakeOwned<TXQStream>();
    ASSERT_TRUE(c->OpenStream(vl::rsRead | vl::rsWrite, &file));
    WriteGroupWithItem(*c, u"B", object);
    c->Close();
  }
  auto r = rtl::MakeOwned<TXQStream>();
  ASSERT_TRUE(r->OpenStream(vl::rsRead, &file));
  EXPECT_EQ(vl::GetErrorCode(), 0);
  EXPECT_EQ(r->Groups().Count(), 2);
  vl::TXRGroupObject* b = r->FindGroup(u"B");
  ASSERT_EQ(b->Headers().Count(), 3);
  // B holds "b0", "first save" and "second save" in that order, so the latest state is the header
  // with the highest index.
  EXPECT_EQ(ReadEntry(*r, u"B", 2), "second save");
}

// With nothing to drop, the copy has to match the source exactly, including group data, ids,
// packed and raw items and unfilled entries.
TEST_F(RStreamAppend, CompactCopyOfAWrittenContainerIsIdentical) {
  rtl::TMemoryStream out, blob;
  LoadBytes(blob, std::string(70000, 'b'));
  auto c = rtl::MakeOwned<TXQStream>();
  c->SetHeader(vl::MakeXRStreamHeader(100, 5000, 300, 0, 0, u"Language"));
  ASSERT_TRUE(c->OpenStream(vl::rsCreate | vl::rsWrite | vl::rsRead, &out));
  for (const char16_t* group : {u"Language", u"Streams"}) {
    ASSERT_TRUE(c->AddGroupFromString(group, u"group text"));
    ASSERT_TRUE(c->BeginItems(group, 3, false, nullptr, 3));
    ASSERT_TRUE(c->WriteItemFromString(-3, u"<document/>"));
    ASSERT_TRUE(c->WriteItemFromString(-6, u"<index/>"));
    ASSERT_TRUE(c->WriteItemFromStream(-2, blob));
    ASSERT_TRUE(c->EndItems());
    for (int i = 0; i < 2; ++i) {
      // Four entries are declared and three written, so the copy must also carry over the empty
      // table slot.
      ASSERT_TRUE(c->BeginItems(group, 2, false, nullptr, 4));
      ASSERT_TRUE(c->WriteItemFromString(-1, u"item"));
      ASSERT_TRUE(c->WriteItemFromString(-4, u"<item/>"));
      ASSERT_TRUE(c->WriteItemFromStream(7, blob));
      ASSERT_TRUE(c->EndItems());
    }
  }
  rtl::TMemoryStream copy;
  ASSERT_TRUE(c->CompactTo(copy));
  EXPECT_EQ(vl::GetErrorCode(), 0);
  // The source has not been closed yet, so its end record must already be in place after the last
  // EndItems for the two to match.
  EXPECT_EQ(StreamBytes(copy), StreamBytes(out));
}

// Each case to be dropped is followed by more records, which shows that copying goes on after it.
// Only group 1 survives, with its first and last headers.
TEST_F(RStreamAppend, CompactCopyDropsRemovedDamagedAndUnfilledGroups) {
  const std::vector<RawEntry> kept = {Entry(-3, "kept"), Entry(1, "raw")};
  ContainerBuilder b(7, 8, 9, "Compact");
  b.Group(1, "Keep", "data");
  b.Header(1, 3, kept);
  // The trailing 1 marks the record as removed, here for a header and on the next line for a whole
  // group, whose own header must then go too.
  b.Header(1, 4, {Entry(-1, "removed header")}, 1);
  b.Group(2, "Gone", "", 1);
  b.Header(2, 3, {Entry(-1, "in a removed group")});
  // No record for group 9 follows, so this header stays under a placeholder and is left out of the
  // copy.
  b.Header(9, 3, {Entry(-1, "group 9 never comes")});
  size_t bad = b.Group(3, "Bad", "bad data");
  b.Header(3, 3, {Entry(-1, "in a damaged group")});
  b.Header(1, 4, {Entry(-1, "late header")});
  std::string bytes = b.End();
  Set32(bytes, bad + 8, 1);  // a data CRC that does not match
  // Renews the record's own checksum after the edit, so the record itself reads as valid and just
  // the check of its data fails.
  FixBodyCrc(bytes, bad);

  // Built from the surviving records alone, with their original id, so the comparison also shows
  // that offsets close up over the dropped slots.
  ContainerBuilder expected(7, 8, 9, "Compact");
  expected.Group(1, "Keep", "data");
  expected.Header(1, 3, kept);
  expected.Header(1, 4, {Entry(-1, "late header")});

  rtl::TMemoryStream file, copy;
  LoadBytes(file, bytes);
  auto c = rtl::MakeOwned<TXQStream>();
  ASSERT_TRUE(c->OpenStream(vl::rsRead, &file));
  // One damaged group does not make the open fail; the code reports it while the other groups
  // remain usable.
  EXPECT_EQ(vl::GetErrorCode(), vl::errRead);  // the damaged group
  vl::ClearError();
  ASSERT_TRUE(c->CompactTo(copy));
  EXPECT_EQ(StreamBytes(copy), expected.End());
}

class RStreamFiles : public RStreamAppend {
 protected:
  rtl::String Path(const char* name) { return rtl::S((dir_ / name).string()); }
  std::string Contents(const char* name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The temporary stream is closed at the end of the statement, so the bytes are on disk before a
  // container opens the file.
  void Put(const char* name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  // Must stay declared before dir_, which is initialized from it; members are initialized in
  // declaration order.
  zt::test::TempDir tmp_{"zt-rstream"};
  std::filesystem::path dir_ = tmp_.Path();
};

// Takes one container object through a series of opens on the same path, so each step also relies
// on Close having released the file.
TEST_F(RStreamFiles, OpenModesOnFiles) {
  auto c = rtl::MakeOwned<TXQStream>();
  // Reading a missing file fails; "open or create" creates it.
  EXPECT_FALSE(c->OpenFile(vl::rsRead, Path("new.skn")));
  EXPECT_EQ(vl::GetErrorCode(), vl::errRead);
  EXPECT_FALSE(c->IsOpen());
  vl::ClearError();
  ASSERT_TRUE(c->OpenFile(vl::rsOpenOrCreate | vl::rsWrite, Path("new.skn")));
  WriteGroupWithItem(*c, u"A", "a0");
  c->Close();
  // Read-write adds to it, as does append.
  ASSERT_TRUE(c->OpenFile(vl::rsRead | vl::rsWrite, Path("new.skn")));
  WriteGroupWithItem(*c, u"A", "a1");
  c->Close();
  ASSERT_TRUE(c->OpenFileForAppend(vl::rsOpenOrCreate | vl::rsRead | vl::rsWrite, Path("new.skn")));
  WriteGroupWithItem(*c, u"B", "b0");
  c->Close();
  ASSERT_TRUE(c->OpenFile(vl::rsRead, Path("new.skn")));
  EXPECT_EQ(vl::GetErrorCode(), 0);
  // Both later opens added to the file: "a1" came from read-write as a second header of A, and B
  // came from append.
  EXPECT_EQ(ReadEntry(*c, u"A", 1), "a1");
  EXPECT_EQ(ReadEntry(*c, u"B", 0), "b0");
  EXPECT_FALSE(c->CanWrite());
  c->Close();
  // Create replaces the file.
  ASSERT_TRUE(c->OpenFile(vl::rsCreate | vl::rsWrite, Path("new.skn")));
  c->Close();
  // Just the preamble is left, so the earlier groups are gone.
  EXPECT_EQ(Contents("new.skn").size(), 107u);
  // A damaged file closes the container.
  Put("bad.skn", std::string(200, 'x'));
  EXPECT_FALSE(c->OpenFile(vl::rsRead, Path("bad.skn")));
  EXPECT_EQ(vl::GetErrorCode(), vl::errHeader);
  EXPECT_FALSE(c->IsOpen());
  EXPECT_EQ(c->Stream(), nullptr);
}

TEST_F(RStreamFiles, AContainerFurtherIntoAFile) {
  const std::string prefix = "0123456789";
  Put("embedded.bin", prefix);
  auto c = rtl::MakeOwned<TXQStream>();
  // The last argument is where the container begins. Creating at offset 10 must keep the ten bytes
  // before it, unlike creating at the start of a file.
  ASSERT_TRUE(c->OpenFile(vl::rsCreate | vl::rsWrite, Path("embedded.bin"), false, nullptr, prefix.size()));
  WriteGroupWithItem(*c, u"A", "a0");
  WriteGroupWithItem(*c, u"B", "b0");
  c->Close();
  // Offsets in the file are relative to where the container begins.
  const std::string bytes = Contents("embedded.bin");
  EXPECT_EQ(bytes.substr(0, prefix.size()), prefix);
  rtl::TMemoryStream plain;
  auto w = rtl::MakeOwned<TXQStream>();
  ASSERT_TRUE(w->OpenStream(vl::rsCreate | vl::rsWrite, &plain));
  WriteGroupWithItem(*w, u"A", "a0");
  WriteGroupWithItem(*w, u"B", "b0");
  w->Close();
  // The same groups written at offset 0 give identical bytes, so no stored offset may include the
  // prefix length.
  EXPECT_EQ(bytes.substr(prefix.size()), StreamBytes(plain));

  ASSERT_TRUE(c->OpenFile(vl::rsRead, Path("embedded.bin"), false, nullptr, prefix.size()));
  EXPECT_EQ(vl::GetErrorCode(), 0);
  EXPECT_EQ(ReadEntry(*c, u"B", 0), "b0");
  rtl::TMemoryStream copy;
  ASSERT_TRUE(c->CompactTo(copy));
  // Copying out of the embedded container must add the starting offset when reading but leave it
  // out of what it writes.
  EXPECT_EQ(StreamBytes(copy), StreamBytes(plain));
}

}  // namespace
