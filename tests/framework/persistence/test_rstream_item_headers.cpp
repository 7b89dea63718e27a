// Second look at the record container: how a single-item write shares out its progress, and the open item
// header, which other operations on the same container must not cut off from the chain.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "framework/core/errors.h"
#include "framework/persistence/rstream.h"
#include "tests/framework/persistence/rstream_builder.h"

namespace {

using namespace zt::test;
using vl::TXQStream;

// Logs sections as "B<percent>" / "E" and percentages as "P".
class TSectionLog : public vl::TXEmptyProgress {
 public:
  void BeginSection(uint32_t percent) override { log.push_back("B" + std::to_string(percent)); }
  void BeginStep() override { log.push_back("S"); }
  void EndSection() override { log.push_back("E"); }
  void SetPercent(uint32_t) override {
    if (log.empty() || log.back() != "P") log.push_back("P");
  }
  std::vector<std::string> log;
};

class RStreamItemHeaders : public ::testing::Test {
 protected:
  void SetUp() override { vl::ClearError(); }
};

TEST_F(RStreamItemHeaders, WriteSingleItemGivesItsThreeStepsTenEightyAndTenPercent) {
  rtl::TMemoryStream out, item, empty;
  LoadBytes(item, std::string(200000, 'x'));
  auto c = rtl::MakeOwned<TXQStream>();
  ASSERT_TRUE(c->OpenStream(vl::rsCreate | vl::rsRead | vl::rsWrite, &out));
  ASSERT_TRUE(c->AddGroup(u"G", empty));

  auto progress = rtl::MakeOwned<TSectionLog>();
  ASSERT_TRUE(c->WriteSingleItem(u"G", 3, -3, item, false, progress.get()));
  // The item's packing reports inside the middle section only.
  EXPECT_EQ(progress->log, (std::vector<std::string>{"B10", "E", "B80", "P", "E", "B10", "E"}));
  rtl::TMemoryStream back;
  ASSERT_TRUE(c->ReadItem(u"G", 0, false, nullptr, back));
  EXPECT_EQ(back.Size(), 200000);

  // A missing group ends after the first step, its section closed, also when raising.
  for (bool raise : {false, true}) {
    SCOPED_TRACE(raise);
    vl::ClearError();
    progress->log.clear();
    if (raise) {
      EXPECT_THROW(c->WriteSingleItem(u"None", 3, -3, item, true, progress.get()), vl::EXError);
    } else {
      EXPECT_FALSE(c->WriteSingleItem(u"None", 3, -3, item, false, progress.get()));
    }
    EXPECT_EQ(vl::GetErrorCode(), vl::errWrite);
    EXPECT_EQ(progress->log, (std::vector<std::string>{"B10", "E"}));
  }
}

std::string ReadBack(TXQStream& c, const char16_t* group, int header, int entry = 0) {
  rtl::TMemoryStream dest;
  EXPECT_TRUE(c.ReadItem(group, header, false, nullptr, dest, entry)) << "code " << vl::GetErrorCode();
  return StreamBytes(dest);
}

// Reopens the written bytes for reading: the whole chain must be there, ended by its end record.
void ExpectWholeChain(rtl::TMemoryStream& file,
                      const std::vector<std::pair<std::u16string, std::string>>& items) {
  vl::ClearError();
  auto r = rtl::MakeOwned<TXQStream>();
  ASSERT_TRUE(r->OpenStream(vl::rsRead, &file)) << "code " << vl::GetErrorCode();
  EXPECT_EQ(vl::GetErrorCode(), 0);
  EXPECT_TRUE(r->EndFound());
  EXPECT_EQ(r->EndOffset(), static_cast<uint64_t>(file.Size()) - 16);
  for (const auto& [group, bytes] : items) {
    vl::TXRGroupObject* g = r->FindGroup(group);
    ASSERT_NE(g, nullptr);
    std::string all;
    for (int h = 0; h < g->Headers().Count(); ++h)
      for (size_t e = 0; e < g->Headers()[h]->Entries.size(); ++e)
        all += ReadBack(*r, group.c_str(), h, int(e));
    EXPECT_EQ(all, bytes);
  }
}

TEST_F(RStreamItemHeaders, ReadingWhileAnItemHeaderIsOpenDoesNotMoveWhereItEnds) {
  rtl::TMemoryStream file, a;
  LoadBytes(a, std::string(3000, 'a'));
  auto c = rtl::MakeOwned<TXQStream>();
  ASSERT_TRUE(c->OpenStream(vl::rsCreate | vl::rsRead | vl::rsWrite, &file));
  ASSERT_TRUE(c->AddGroupFromString(u"A", u""));
  ASSERT_TRUE(c->WriteSingleItem(u"A", 3, -3, a));
  ASSERT_TRUE(c->AddGroupFromString(u"B", u"data of B"));
  ASSERT_TRUE(c->BeginItems(u"B", 4, false, nullptr, 2));
  ASSERT_TRUE(c->WriteItemFromString(1, u"b0"));
  EXPECT_EQ(ReadBack(*c, u"A", 0), std::string(3000, 'a'));  // leaves the stream inside A's slot
  ASSERT_TRUE(c->WriteItemFromString(-2, u"b1"));
  EXPECT_EQ(ReadBack(*c, u"A", 0), std::string(3000, 'a'));
  ASSERT_TRUE(c->EndItems());
  // The container goes on after the header.
  ASSERT_TRUE(c->AddGroupFromString(u"C", u""));
  ASSERT_TRUE(c->WriteSingleItem(u"C", 3, 5, a));
  EXPECT_EQ(vl::GetErrorCode(), 0);
  c->Close();
  ExpectWholeChain(file, {{u"A", std::string(3000, 'a')}, {u"B", "b0b1"}, {u"C", std::string(3000, 'a')}});
}

TEST_F(RStreamItemHeaders, NoGroupIsWrittenWhileAnItemHeaderIsOpen) {
  rtl::TMemoryStream file, data;
  LoadBytes(data, "group data");
  auto c = rtl::MakeOwned<TXQStream>();
  ASSERT_TRUE(c->OpenStream(vl::rsCreate | vl::rsRead | vl::rsWrite, &file));
  ASSERT_TRUE(c->AddGroupFromString(u"A", u""));
  ASSERT_TRUE(c->BeginItems(u"A", 3, false, nullptr, 1));
  ASSERT_TRUE(c->WriteItemFromString(-1, u"item of A"));
  EXPECT_FALSE(c->AddGroup(u"B", data));
  EXPECT_EQ(vl::GetErrorCode(), vl::errWrite);
  EXPECT_EQ(c->FindGroup(u"B"), nullptr);
  vl::ClearError();
  ASSERT_TRUE(c->EndItems());
  // Once the header is committed, groups are written again.
  ASSERT_TRUE(c->AddGroup(u"B", data));
  ASSERT_TRUE(c->WriteSingleItem(u"B", 3, 1, data));
  c->Close();
  ExpectWholeChain(file, {{u"A", "item of A"}, {u"B", "group data"}});
}

}  // namespace
