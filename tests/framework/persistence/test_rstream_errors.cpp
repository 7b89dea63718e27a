// The container's error paths: every code it stores, which code wins, and damaged or hostile input (every
// truncation and every single-bit flip of a valid container).
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "framework/core/errors.h"
#include "framework/persistence/rstream.h"
#include "platform/rtl/filestreams.h"
#include "tests/framework/persistence/rstream_builder.h"

namespace {

using namespace zt::test;
using vl::TXQStream;

// The error code is state outside the containers, and a code already stored is not replaced by a
// later one. Without the reset, a code left by one test would hide the code the next test expects.
class RStreamErrors : public ::testing::Test {
 protected:
  void SetUp() override { vl::ClearError(); }
};

// Builds a text of 150 scattered numbers ("0,919,838,..."), at most four characters each. It
// packs, but not down to a few bytes, so the packed item still has a middle that
// DamagedItemsFailOnReading can change. The largest product, 149 * 7919 = 1179931, fits an int.
std::string Document() {
  std::string s;
  for (int i = 0; i < 150; ++i) s += std::to_string(i * 7919 % 1000) + ",";
  return s;
}
const std::string kDoc = Document();

// Offsets into the intact bytes, so that a damage function can hit a chosen field. group and
// header are where those records start, link2 is the link after the group's slot, and end is where
// the header's slot stops and the end record begins.
struct Base {
  std::string bytes;
  size_t group, link2, header, end;
};

// The container has one group with one item header of two entries: entry 0 (-3) is stored packed,
// entry 1 (4) raw. SlotEnds gains an element with each record, so [0] and [1] are read straight
// after the record they belong to.
Base MakeBase() {
  ContainerBuilder b(10, 20, 30, "Base");
  Base r;
  r.group = b.Group(1, "G", "group data");
  r.link2 = b.SlotEnds()[0];
  r.header = b.Header(1, 3, {Entry(-3, kDoc), Entry(4, "raw")});
  r.end = b.SlotEnds()[1];
  r.bytes = b.End();
  return r;
}

// The checksum at 4 covers the 75 bytes from 8 to 82. Damage to a field in that range must be
// followed by this call, or the open stops at the checksum with 41 and the field's own check is
// not reached.
void FixPreambleCrc(std::string& s) { Set32(s, 4, Crc32(s, 8, 75)); }
// A link is 16 bytes: tag, checksum at +4 and the 8-byte next offset at +8. The checksum covers
// just the offset, so it has to be recomputed after the offset is changed.
void FixLinkCrc(std::string& s, size_t link) { Set32(s, link + 4, Crc32(s, link + 8, 8)); }

// One way to damage the bytes and what opening must then report. opens and code are separate
// because a container can open and still store a code, as with damaged group data (44) or a
// missing end record (47).
struct OpenCase {
  const char* name;
  std::function<void(std::string&, const Base&)> damage;
  bool opens;
  int32_t code;
  int headers;  // item headers read (-1: not checked)
};

// Each case damages its own copy of the base, opens it, and compares result, code and how much of
// the chain was kept. The fixed 107 in the cases is the first link, right behind the preamble;
// other positions come from Base.
TEST_F(RStreamErrors, OpeningDamagedContainers) {
  const Base base = MakeBase();
  const OpenCase cases[] = {
      {"intact", [](std::string&, const Base&) {}, true, 0, 1},
      {"preamble checksum", [](std::string& s, const Base&) { s[4] ^= 1; }, false, 41, -1},
      {"preamble tag", [](std::string& s, const Base&) { s[3] = 'Z'; }, false, 41, -1},
      {"version 2",
       [](std::string& s, const Base&) {
         // With the checksum made right again, the version itself is what gets refused, giving 42.
         // Without the second step the result would be 41, as in the two cases above.
         Set32(s, 8, 2);
         FixPreambleCrc(s);
       },
       false, 42, -1},
      {"header name longer than 50",
       [](std::string& s, const Base&) {
         // Byte 32 holds the length of the name, and 50 is the largest length accepted, so 51 is
         // the first one refused.
         s[32] = 51;
         FixPreambleCrc(s);
       },
       false, 42, -1},
      {"shorter than a preamble", [](std::string& s, const Base&) { s.resize(80); }, false, 42, -1},
      {"empty", [](std::string& s, const Base&) { s.clear(); }, false, 42, -1},
      {"not a container", [](std::string& s, const Base&) { s.assign(400, 'a'); }, false, 42, -1},
      {"link checksum", [](std::string& s, const Base&) { s[107 + 4] ^= 0x10; }, false, 41, -1},
      {"link tag", [](std::string& s, const Base&) { s[107 + 2] = 'Z'; }, false, 41, -1},
      {"group body checksum", [](std::string& s, const Base& b) { s[b.group + 17] ^= 1; }, false, 41, -1},
      {"header body checksum", [](std::string& s, const Base& b) { s[b.header + 16] ^= 1; }, false, 41, -1},
      {"entry table checksum", [](std::string& s, const Base& b) { s[b.header + 36 + 5] ^= 1; }, false, 41,
       -1},
      {"group name longer than 50",
       [](std::string& s, const Base& b) {
         // The same limit as in the preamble, but here in a group record, where the length is at
         // +16. A bad length inside the chain counts as damage and gives 41, not 42.
         s[b.group + 16] = 51;
         FixBodyCrc(s, b.group);
       },
       false, 41, -1},
      {"link backwards",
       [](std::string& s, const Base& b) {
         // Offset 100 lies before the first link at 107. Next offsets have to grow along the
         // chain; a reader that followed this one would leave the chain or walk in circles.
         Set64(s, b.link2 + 8, 100);
         FixLinkCrc(s, b.link2);
       },
       false, 41, -1},
      {"link to its own slot",
       [](std::string& s, const Base& b) {
         // An offset equal to the link's own position would make a reader come back to the same
         // link without end.
         Set64(s, b.link2 + 8, b.link2);
         FixLinkCrc(s, b.link2);
       },
       false, 41, -1},
      {"link to its own record",
       [](std::string& s, const Base& b) {
         // The record starts 16 bytes after its link, so this offset describes a slot with no room
         // for any record.
         Set64(s, b.link2 + 8, b.link2 + 16);
         FixLinkCrc(s, b.link2);
       },
       false, 41, -1},
      {"link past the stream",
       [](std::string& s, const Base& b) {
         Set64(s, b.link2 + 8, s.size() + 1);
         FixLinkCrc(s, b.link2);
       },
       false, 41, -1},
      {"link into its own record",
       [](std::string& s, const Base& b) {
         // The offset moves forward and stays within the stream, but it lands 50 bytes into the
         // group record, whose data only begins at +93. Checking the direction alone would let it
         // through.
         Set64(s, 107 + 8, b.group + 50);
         FixLinkCrc(s, 107);
       },
       false, 41, -1},
      {"group data larger than its slot",
       [](std::string& s, const Base& b) {
         // The size at +85 claims 2^40 bytes. It must be compared with the slot before anything is
         // allocated or read, and the recomputed body checksum makes sure that this comparison is
         // what fails.
         Set64(s, b.group + 85, uint64_t{1} << 40);
         FixBodyCrc(s, b.group);
       },
       false, 41, -1},
      {"entry sizes that overflow",
       [](std::string& s, const Base& b) {
         // The table starts at +36 with 16 bytes per entry and the stored size at +8 of each. The
         // sizes 2^64 - 1 and 2 add up to 1 in 64 bits, so a plain sum would seem to fit the slot.
         // The table checksum is part of the body, so it is set first and the body checksum after
         // it.
         size_t table = b.header + 36;
         Set64(s, table + 8, ~uint64_t{0});
         Set64(s, table + 16 + 8, 2);
         Set32(s, b.header + 8, Crc32(s, table, 32));
         FixBodyCrc(s, b.header);
       },
       false, 41, -1},
      {"entry count larger than the slot",
       [](std::string& s, const Base& b) {
         // The two count bytes become 65535, which would need a table of 65535 * 16 = 1048560
         // bytes, far more than the slot has.
         s[b.header + 26] = '\xFF';
         s[b.header + 27] = '\xFF';
         FixBodyCrc(s, b.header);
       },
       false, 41, -1},
      {"group data checksum",
       [](std::string& s, const Base& b) {
         // The checksum of the data is itself a field of the body. Once the body checksum is
         // recomputed the record is sound and only the data disagrees, so the container opens with
         // 44 and the header behind the group is still found.
         Set32(s, b.group + 8, 12345);
         FixBodyCrc(s, b.group);
       },
       true, 44, 1},
      {"group data not zlib", [](std::string& s, const Base& b) { s[b.group + 93] = '\x01'; }, true, 44, 1},
      {"no end record", [](std::string& s, const Base& b) { s.resize(b.end); }, true, 47, 1},
      {"next offset 0", [](std::string& s, const Base& b) { Set64(s, b.link2 + 8, 0); }, true, 47, 0},
      {"cut inside a link", [](std::string& s, const Base& b) { s.resize(b.link2 + 8); }, false, 46, 0},
      {"cut inside the end record", [](std::string& s, const Base& b) { s.resize(b.end + 8); }, false, 46, 1},
  };
  for (const OpenCase& k : cases) {
    SCOPED_TRACE(k.name);
    std::string bytes = base.bytes;
    k.damage(bytes, base);
    rtl::TMemoryStream file;
    LoadBytes(file, bytes);
    vl::ClearError();
    auto c = rtl::MakeOwned<TXQStream>();
    // Opened for writing too, so that the CanWrite check further down shows the effect of the
    // failed chain and not of a missing flag.
    bool opened = c->OpenStream(vl::rsRead | vl::rsWrite, &file);
    EXPECT_EQ(opened, k.opens);
    EXPECT_EQ(vl::GetErrorCode(), k.code);
    // A group whose data does not unpack to its checksum is kept, marked damaged.
    if (k.code == vl::errRead) {
      EXPECT_FALSE(c->FindGroup(u"G")->Valid());
    }
    // Records before the point of failure stay usable even when the open returned false: a cut
    // inside the end record gives 46 but keeps the header, and its raw entry 1 must still read
    // back.
    if (k.headers >= 0) {
      vl::TXRGroupObject* g = c->FindGroup(u"G");
      ASSERT_NE(g, nullptr);
      EXPECT_EQ(g->Headers().Count(), k.headers);
      if (k.headers > 0) {
        rtl::TMemoryStream dest;
        EXPECT_TRUE(c->ReadItem(u"G", 0, false, nullptr, dest, 1));
        EXPECT_EQ(StreamBytes(dest), "raw");
      }
    }
    // A container whose chain failed part-way is never written to.
    if (!opened) {
      EXPECT_FALSE(c->CanWrite());
      rtl::TMemoryStream data;
      EXPECT_FALSE(c->WriteGroup(9, u"X", data, nullptr));
      EXPECT_FALSE(c->BeginItemHeader(1, 3, 1, nullptr));
      EXPECT_EQ(StreamBytes(file), bytes);
    }
  }
}

// Damages one stored entry at a time. Opening still succeeds because item bytes are not checked
// until they are read. A raw entry fails its checksum (41), a packed one fails to unpack (44).
TEST_F(RStreamErrors, DamagedItemsFailOnReading) {
  const Base base = MakeBase();
  struct Case {
    const char* name;
    int entry;
    size_t at;  // byte to change, relative to the first item
    int32_t code;
  } cases[] = {
      {"raw item checksum", 1, 0, 41},
      {"zlib data", 0, 40, 44},
      {"zlib trailer", 0, 0, 44},
  };
  for (Case k : cases) {
    SCOPED_TRACE(k.name);
    std::string bytes = base.bytes;
    size_t items = base.header + 36 + 32;
    // The stored size of entry 0 is read from the table because it depends on how well zlib packed
    // the text. It must exceed 41 so that byte 40 is inside the packed item and is not its last
    // byte.
    size_t stored0 = static_cast<size_t>(Get64(bytes, base.header + 36 + 8));
    ASSERT_GT(stored0, 41u);
    // Entry 1 begins where entry 0 stops, at items + stored0. For entry 0, at = 40 means that
    // byte, while at = 0 stands for the last byte, which belongs to the checksum zlib puts at the
    // end of its data.
    size_t at = k.entry == 1 ? items + stored0 + k.at : (k.at ? items + k.at : items + stored0 - 1);
    bytes[at] ^= 0x40;
    rtl::TMemoryStream file;
    LoadBytes(file, bytes);
    vl::ClearError();
    auto c = rtl::MakeOwned<TXQStream>();
    ASSERT_TRUE(c->OpenStream(vl::rsRead, &file));
    rtl::TMemoryStream dest;
    EXPECT_FALSE(c->ReadItem(u"G", 0, false, nullptr, dest, k.entry));
    EXPECT_EQ(vl::GetErrorCode(), k.code);
    EXPECT_EQ(c->LastEntryCount(), 0);
    // The other entry is unharmed.
    vl::ClearError();
    rtl::TMemoryStream other;
    EXPECT_TRUE(c->ReadItem(u"G", 0, false, nullptr, other, 1 - k.entry));
  }
}

TEST_F(RStreamErrors, DecompressionIsCapped) {
  rtl::TMemoryStream file, item;
  LoadBytes(item, std::string(100000, 'z'));
  auto w = rtl::MakeOwned<TXQStream>();
  ASSERT_TRUE(w->OpenStream(vl::rsCreate | vl::rsWrite, &file));
  ASSERT_TRUE(w->AddGroup(u"G", item));  // group data too
  ASSERT_TRUE(w->WriteSingleItem(u"G", 3, -3, item));
  w->Close();

  // The limit outlives the container objects, so it has to go back to 0 before the test ends. The
  // checks up to there are EXPECT and not ASSERT, since an early return would leave the limit set
  // for later tests.
  vl::SetDecompressionLimit(50000);
  auto c = rtl::MakeOwned<TXQStream>();
  EXPECT_TRUE(c->OpenStream(vl::rsRead, &file));
  EXPECT_EQ(vl::GetErrorCode(), vl::errRead);  // the group's data
  EXPECT_FALSE(c->FindGroup(u"G")->Valid());
  vl::ClearError();
  rtl::TMemoryStream dest;
  EXPECT_FALSE(c->ReadItem(u"G", 0, false, nullptr, dest));
  EXPECT_EQ(vl::GetErrorCode(), vl::errRead);
  // Some output may already be in dest when the limit is hit, but it must not go beyond the limit.
  EXPECT_LE(dest.Size(), 50000);
  vl::SetDecompressionLimit(0);
  vl::ClearError();
  rtl::TMemoryStream again;
  EXPECT_TRUE(c->ReadItem(u"G", 0, false, nullptr, again));
  EXPECT_EQ(again.Size(), 100000);
}

TEST_F(RStreamErrors, TheFirstCodeWinsAndRaiseThrowsIt) {
  std::string bytes = MakeBase().bytes;
  bytes[4] ^= 1;
  rtl::TMemoryStream file;
  LoadBytes(file, bytes);
  auto c = rtl::MakeOwned<TXQStream>();
  // The code is set before a call that fails with a checksum error. The call still returns false,
  // but the earlier code stays.
  vl::SetError(vl::errWrite);
  EXPECT_FALSE(c->OpenStream(vl::rsRead, &file));
  EXPECT_EQ(vl::GetErrorCode(), vl::errWrite);
  vl::ClearError();
  try {
    c->OpenStream(vl::rsRead, &file, true);
    ADD_FAILURE() << "no exception";
  } catch (const vl::EXError& e) {
    EXPECT_EQ(e.Code(), vl::errChecksum);
  }
  // A successful routine leaves an earlier code alone, also across the packing helpers that clear it.
  rtl::TMemoryStream good;
  LoadBytes(good, MakeBase().bytes);
  vl::SetError(vl::errWrite);
  EXPECT_TRUE(c->OpenStream(vl::rsRead, &good));
  rtl::TMemoryStream dest;
  EXPECT_TRUE(c->ReadItem(u"G", 0, false, nullptr, dest));
  EXPECT_EQ(vl::GetErrorCode(), vl::errWrite);
}

// A stream that refuses to grow past a limit.
class FullStream : public rtl::TMemoryStream {
 public:
  // The limit is on the position a write would end at, and a refused write stores nothing. With
  // limit 200 and position 190, 10 bytes go in and 16 return 0. Overwriting bytes below the limit
  // still works on a full stream.
  explicit FullStream(int64_t limit) : limit_(limit) {}
  int64_t Write(const void* buffer, int64_t count) override {
    if (Position() + count > limit_) return 0;
    return rtl::TMemoryStream::Write(buffer, count);
  }

 private:
  int64_t limit_;
};

TEST_F(RStreamErrors, ReadingAndWritingRefusals) {
  struct Case {
    const char* name;
    std::function<bool(TXQStream&)> call;
    int32_t code;
  };
  rtl::TMemoryStream data, dest;
  LoadBytes(data, "payload");
  const Case cases[] = {
      {"open without a stream", [&](TXQStream& c) { return c.OpenStream(vl::rsRead, nullptr); }, 44},
      {"add a group read-only",
       [&](TXQStream& c) {
         // Reopens the stream the container already has, this time without rsWrite. The check is
         // an EXPECT because the lambda returns a value, and ASSERT needs a function returning
         // void.
         rtl::TStream* file = c.Stream();
         EXPECT_TRUE(c.OpenStream(vl::rsRead, file));
         return c.AddGroup(u"X", data);
       },
       45},
      {"items of a missing group", [&](TXQStream& c) { return c.BeginItems(u"Nope", 3); }, 45},
      {"an item outside a header", [&](TXQStream& c) { return c.WriteItemFromStream(-1, data); }, 45},
      {"an item past the count",
       [&](TXQStream& c) {
         // The header is opened for one entry, so the first write uses up the count and the second
         // is the one too many.
         return c.BeginItems(u"G", 3, false, nullptr, 1) && c.WriteItemFromStream(-1, data) &&
                c.WriteItemFromString(-2, u"more");
       },
       45},
      {"ending no header", [&](TXQStream& c) { return c.EndItems(); }, 45},
      {"missing group", [&](TXQStream& c) { return c.ReadItem(u"Nope", 0, false, nullptr, dest); }, 44},
      {"header index", [&](TXQStream& c) { return c.ReadItem(u"G", 1, false, nullptr, dest); }, 44},
      {"entry index", [&](TXQStream& c) { return c.ReadItem(u"G", 0, false, nullptr, dest, 2); }, 44},
      {"negative entry index", [&](TXQStream& c) { return c.ReadItem(u"G", 0, false, nullptr, dest, -1); },
       44},
      {"checked id", [&](TXQStream& c) { return c.ReadItemChecked(u"G", 2, false, nullptr, dest); }, 44},
      {"checked entry", [&](TXQStream& c) { return c.ReadItemChecked(u"G", 1, false, nullptr, dest, 5); },
       44},
      {"compact into a full stream",
       [&](TXQStream& c) {
         // The preamble ends at 107, and a link of 16 plus the 93 bytes before a group's data make
         // 216, so 200 bytes cannot hold even the first group.
         FullStream full(200);
         return c.CompactTo(full);
       },
       45},
      {"compact a closed container",
       [&](TXQStream& c) {
         c.Close();
         rtl::TMemoryStream out;
         return c.CompactTo(out);
       },
       44},
      {"read a closed container",
       [&](TXQStream& c) {
         c.Close();
         return c.ReadItem(u"G", 0, false, nullptr, dest);
       },
       44},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Each case starts from a new container with group G, one header and one entry, because some
    // calls close or reopen it. The indexes in the cases are chosen to miss exactly that content.
    rtl::TMemoryStream file;
    auto c = rtl::MakeOwned<TXQStream>();
    ASSERT_TRUE(c->OpenStream(vl::rsCreate | vl::rsRead | vl::rsWrite, &file));
    ASSERT_TRUE(c->AddGroupFromString(u"G", u""));
    ASSERT_TRUE(c->BeginItems(u"G", 3, false, nullptr, 1));
    ASSERT_TRUE(c->WriteItemFromString(-1, u"x"));
    ASSERT_TRUE(c->EndItems());
    vl::ClearError();
    EXPECT_FALSE(k.call(*c));
    EXPECT_EQ(vl::GetErrorCode(), k.code);
  }
}

TEST_F(RStreamErrors, AFailedWriteLeavesEveryLinkedRecordReadable) {
  // Find how long the container is up to the end of its first group.
  rtl::TMemoryStream probe, item;
  std::string noise(3000, '\0');
  uint32_t x = 1;
  // A simple generator whose 32-bit product wraps around; the top byte is kept. From x = 1 the
  // first state is 1015568748, giving byte 60. Noise hardly packs, so the item stays near 3000
  // bytes and cannot slip into the small room left.
  for (char& ch : noise) ch = static_cast<char>((x = x * 1664525u + 1013904223u) >> 24);
  LoadBytes(item, noise);
  auto p = rtl::MakeOwned<TXQStream>();
  ASSERT_TRUE(p->OpenStream(vl::rsCreate | vl::rsWrite, &probe));
  ASSERT_TRUE(p->AddGroupFromString(u"First", u"one"));
  const int64_t firstEnd = probe.Size();

  // The room decides where writing stops: 10 bytes are fewer than a link needs, and even 200 are
  // far too few for the item. Wherever it stops, the first group must survive.
  for (int64_t room : {firstEnd + 10, firstEnd + 100, firstEnd + 200}) {
    SCOPED_TRACE(room);
    FullStream file(room);
    auto c = rtl::MakeOwned<TXQStream>();
    ASSERT_TRUE(c->OpenStream(vl::rsCreate | vl::rsWrite, &file));
    ASSERT_TRUE(c->AddGroupFromString(u"First", u"one"));
    vl::ClearError();
    bool ok = c->AddGroupFromString(u"Second", u"two") && c->WriteSingleItem(u"Second", 1, -1, item);
    EXPECT_FALSE(ok);
    EXPECT_EQ(vl::GetErrorCode(), vl::errWrite);
    c->Close();
    rtl::TMemoryStream copy;
    LoadBytes(copy, StreamBytes(file));
    vl::ClearError();
    auto r = rtl::MakeOwned<TXQStream>();
    EXPECT_TRUE(r->OpenStream(vl::rsRead, &copy));
    // Code 0, and not 47, means that the chain also still has its end record.
    EXPECT_EQ(vl::GetErrorCode(), 0);
    ASSERT_NE(r->FindGroup(u"First"), nullptr);
    EXPECT_EQ(StreamBytes(r->FindGroup(u"First")->Data()), "one");
  }
}

// Every prefix and every single-bit flip of a valid container ends in a known code; a cut never loses a
// completely linked slot before it.
TEST_F(RStreamErrors, EveryTruncationAndBitFlipEndsInAKnownCode) {
  ContainerBuilder b(5000, 5000, 300, "Fuzz");
  b.Group(1, "A", "some group data");
  b.Header(1, 3, {Entry(-3, std::string(200, 'd')), Entry(-6, "index"), Entry(-2, "stream")});
  b.Header(1, 4, {Entry(-1, "name"), Entry(-4, "item"), Entry(0, "")});
  b.Group(2, "B");
  b.Header(2, 2, {Entry(5, "raw bytes")});
  const std::string bytes = b.End();
  const std::vector<size_t> slotEnds = b.SlotEnds();
  // The codes that opening or reading may leave. The write code 45 is not among them, since the
  // input is opened just for reading; CompactTo is checked separately below.
  const std::set<int32_t> known = {0, 41, 42, 44, 46, 47};

  // Opens the input, reads each entry that was found and tries a compacted copy. The error is
  // cleared before each step so that the code seen belongs to that step. Headers are counted even
  // if the open failed, since what was linked before the damage is kept.
  auto exercise = [&](const std::string& input, int* headersOut) {
    rtl::TMemoryStream file;
    LoadBytes(file, input);
    vl::ClearError();
    auto c = rtl::MakeOwned<TXQStream>();
    bool opened = c->OpenStream(vl::rsRead, &file);
    int32_t code = vl::GetErrorCode();
    EXPECT_TRUE(known.count(code)) << code;
    if (!opened) {
      EXPECT_NE(code, 0);
    }
    if (code == 0 || code == 47) {
      EXPECT_TRUE(opened);
    }
    int headers = 0;
    for (int g = 0; g < c->Groups().Count(); ++g) {
      vl::TXRGroupObject* group = c->Groups()[g];
      for (int h = 0; h < group->Headers().Count(); ++h, ++headers) {
        for (size_t e = 0; e < group->Headers()[h]->Entries.size(); ++e) {
          vl::ClearError();
          rtl::TStringStream dest;
          if (!c->ReadItemData(group->Headers()[h], static_cast<int>(e), nullptr, dest)) {
            EXPECT_TRUE(vl::GetErrorCode() == 41 || vl::GetErrorCode() == 44) << vl::GetErrorCode();
          }
        }
      }
    }
    if (c->CanRead()) {
      // Only a stream too short for the whole preamble cannot be copied.
      vl::ClearError();
      rtl::TMemoryStream compact;
      if (!c->CompactTo(compact)) {
        EXPECT_LT(input.size(), 107u);
        EXPECT_EQ(vl::GetErrorCode(), vl::errWrite);
      }
    }
    if (headersOut) *headersOut = headers;
  };

  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    SCOPED_TRACE(cut);
    int headers = 0;
    exercise(bytes.substr(0, cut), &headers);
    // Slots that end at or before the cut are all there (the slot list ends with three item headers).
    int complete = 0;
    // Slots 0 and 3 are the groups A and B, so only 1, 2 and 4 add a header. A cut exactly at a
    // slot's end counts that slot as complete.
    for (size_t i = 0; i < slotEnds.size(); ++i)
      if (slotEnds[i] <= cut && (i == 1 || i == 2 || i == 4)) ++complete;
    EXPECT_EQ(headers, complete);
  }
  for (size_t bit = 0; bit < bytes.size() * 8; ++bit) {
    SCOPED_TRACE(bit);
    std::string flipped = bytes;
    // Bit 13, for example, is byte 1 with mask 1 << 5 = 32. No header count is asked for here,
    // because a flip can break the chain at any point.
    flipped[bit / 8] ^= static_cast<char>(1 << (bit % 8));
    exercise(flipped, nullptr);
  }
}

}  // namespace
