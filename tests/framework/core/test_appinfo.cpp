/*
 * Checks the application-info records: their published properties, the reading of version text,
 * copying from record to record, and the record of the running program. A collection creates its
 * records through Add and owns them, so the tests hold plain pointers to items. The running
 * program's record is kept apart from the global collection.
 */
#include "framework/core/appinfo.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/os/process.h"

namespace vl {
namespace {

// Keeps the order of Properties, so a comparison checks the sequence of the fields too.
std::vector<String> PublishedNames(const rtl::ClassInfo& c) {
  std::vector<String> names;
  for (const rtl::PropInfo* p : c.Properties()) names.push_back(p->Name);
  return names;
}

TEST(AppInfo, RecordsPublishTheirFieldsInOrderAndAreRegistered) {
  EXPECT_EQ(PublishedNames(TXAppInfoItem::StaticClass()),
            (std::vector<String>{u"Name", u"GroupID", u"AppID", u"Version", u"Path"}));
  EXPECT_EQ(rtl::GetClass(u"TXAppInfoItem"), &TXAppInfoItem::StaticClass());
  EXPECT_EQ(rtl::GetClass(u"TXAppInfoCollection"), &TXAppInfoCollection::StaticClass());
}

TEST(AppInfo, TheVersionIsFourNumbersReadAsVersionsAreRead) {
  rtl::Owned<TXAppInfoCollection> records = rtl::MakeOwned<TXAppInfoCollection>();
  TXAppInfoItem* item = records->Add();
  // clang-format off
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"1.2",              u"1.2.0.0"},
      {u"3.x.5.6.7",        u"3.0.5.6"},
      {u"",                 u"0.0.0.0"},
      {u"4294967295.0.0.1", u"4294967295.0.0.1"},
  };
  // clang-format on
  for (const auto& [text, version] : cases) {
    // One record takes all the texts in turn, so old numbers have to be overwritten: the empty
    // text gives zeros straight after 3.0.5.6.
    item->SetVersion(text);
    EXPECT_EQ(item->Version(), version) << rtl::StringToUtf8(text);
  }
}

TEST(AppInfo, AssigningARecordCopiesEveryFieldAndTheVersionNumbersExactly) {
  rtl::Owned<TXAppInfoCollection> records = rtl::MakeOwned<TXAppInfoCollection>();
  TXAppInfoItem* source = records->Add();
  source->SetName(u"Zentick");
  source->SetGroupID(7);
  source->SetAppID(5000);
  // Two values lie above the signed 32-bit range and 65536 is just past 16 bits, so a copy through
  // a narrower or signed type would change them.
  source->SetVersionNumber(TXVersionNumber{4000000000u, 65536, 3, 4294967295u});
  source->SetPath(u"/opt/zentick/zentick");
  TXAppInfoItem* copy = records->Add();
  copy->Assign(source);
  EXPECT_EQ(copy->Name(), u"Zentick");
  EXPECT_EQ(copy->GroupID(), 7u);
  EXPECT_EQ(copy->AppID(), 5000u);
  EXPECT_EQ(copy->VersionNumber(), (TXVersionNumber{4000000000u, 65536, 3, 4294967295u}));
  EXPECT_EQ(copy->Path(), u"/opt/zentick/zentick");

  copy->Clear();
  EXPECT_EQ(copy->Name(), u"");
  EXPECT_EQ(copy->AppID(), 0u);
  EXPECT_EQ(copy->VersionNumber(), TXVersionNumber{});
  EXPECT_EQ(copy->Path(), u"");
}

TEST(AppInfo, TheRunningProgramsRecordHoldsItsFileAndCompiledInVersion) {
  FinalizeAppInfo();
  TXAppInfoItem* running = RunningAppInfo();
  ASSERT_NE(running, nullptr);
  EXPECT_EQ(running->Path(), os::ProgramPath());
  EXPECT_EQ(running->Version(), FormatVersion(ParseVersion(os::ProgramVersionText())));
  // Needed beside the comparison above, which would also hold if the program had no version text,
  // since both sides would then be zeros.
  EXPECT_NE(running->Version(), u"0.0.0.0");
  // A repeated call returns the same object, and the record is not counted in the collection.
  EXPECT_EQ(RunningAppInfo(), running);
  EXPECT_EQ(AppInfoCollection()->Count(), 0);
  FinalizeAppInfo();
}

}  // namespace
}  // namespace vl
