/*
 * Checks the in-memory catalogue: sort order by date, removal of update entries by version,
 * copying between entries and groups, and the group and log operations. AddEntry builds the small
 * collections, and Names reduces them to a list of display names, so that order and membership are
 * checked in one comparison. Tables of cases carry the date and version rules. Each test makes its
 * own collections, so none depends on what another left behind.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/model/tocitems.h"
#include "platform/rtl/datetime.h"

namespace vl::test {
namespace {

using rtl::MakeOwned;

// A date of 0 stands for undated, which is what the default gives.
TXTocItem* AddEntry(TXTocCollection& toc, const String& name, rtl::TDateTime date = 0,
                    const String& group = {}) {
  TXTocItem* e = toc.Add();
  e->SetDisplayName(name);
  e->SetTocDate(date);
  e->SetGroupName(group);
  return e;
}

std::vector<String> Names(const TXTocCollection& toc) {
  std::vector<String> names;
  for (int i = 0; i < toc.Count(); ++i) names.push_back(toc.GetItem(i)->GetDisplayName());
  return names;
}

TEST(TocOrdering, UndatedFirstThenNewestFirst) {
  const rtl::TDateTime may = rtl::EncodeDate(2012, 5, 1), june = rtl::EncodeDate(2012, 6, 1);
  struct Case {
    rtl::TDateTime a, b;
    int sign;
  };
  for (const Case& c : {Case{0, 0, 0}, Case{0, may, -1}, Case{may, 0, 1}, Case{june, may, -1},
                        Case{may, june, 1}, Case{may, may, 0}}) {
    const int r = CompareTocDatesDesc(c.a, c.b);
    // Reduces the result to -1, 0 or 1, so the comparison is free to return any magnitude: for 5
    // this gives 1 - 0 = 1.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
  }

  auto toc = MakeOwned<TXTocCollection>();
  AddEntry(*toc, u"may", may);
  AddEntry(*toc, u"undated", 0);
  AddEntry(*toc, u"june", june);
  toc->Sort();
  EXPECT_EQ(Names(*toc), (std::vector<String>{u"undated", u"june", u"may"}));

  auto groups = MakeOwned<TXTocGroupCollection>();
  // 0.0 rather than 0, as the items of a braced list in a range-for must share one type.
  for (rtl::TDateTime d : {may, june, 0.0}) groups->Add()->SetGroupDate(d);
  groups->Sort();
  EXPECT_EQ(groups->GetItem(0)->GroupDate(), 0);
  EXPECT_EQ(groups->GetItem(1)->GroupDate(), june);
  EXPECT_EQ(groups->GetItem(2)->GroupDate(), may);
}

TEST(TocUpdates, OnlyUpdatesTheRunningProgramHasGo) {
  struct Case {
    const char16_t* name;
    const char16_t* tocData;
    TXVersionNumber running;
    bool removed;
  };
  const Case cases[] = {
      {u"update", u"<version>1.0.0.0</version>", {1, 0, 0, 0}, true},
      {u"update", u"<version>1.0.0.0</version>", {0, 9, 0, 0}, false},
      {u"Update", u"<version>1.0.0.0</version>", {2, 0, 0, 0}, false},  // only the exact name
      {u"update", u"", {2, 0, 0, 0}, false},                            // no version: kept
      {u"update", u"<version></version>", {2, 0, 0, 0}, false},
      {u"update", u"<x/><version>\r\n1.2\r\n</version>", {1, 2, 0, 0}, true},  // trimmed, missing parts 0
      {u"update", u"<version>1.0.0.5</version>", {2, 0, 0, 4}, true},          // first number decides first
      {u"update", u"<version>2.0.0.0</version>", {1, 9, 9, 9}, false},
      {u"update", u"<version>1.2.3.4</version>", {1, 2, 3, 3}, false},
      {u"skin", u"<version>1.0.0.0</version>", {9, 0, 0, 0}, false},
  };
  // The entry sits between two others: the first must survive in its place, and the count falls
  // from 3 to 2 only on a removal.
  for (const Case& c : cases) {
    auto toc = MakeOwned<TXTocCollection>();
    AddEntry(*toc, u"before");
    AddEntry(*toc, c.name)->SetTocData(c.tocData);
    AddEntry(*toc, u"after");
    RemoveOutdatedUpdates(toc.get(), c.running);
    EXPECT_EQ(toc->Count(), c.removed ? 2 : 3)
        << rtl::StringToUtf8(c.name) << " " << rtl::StringToUtf8(c.tocData);
    EXPECT_EQ(toc->GetItem(0)->GetDisplayName(), u"before");
  }
}

TEST(TocModel, AssignmentCopiesEntriesActionsAndGroups) {
  auto toc = MakeOwned<TXTocCollection>();
  TXTocItem* src = AddEntry(*toc, u"skin", 41000.5, u"A");
  src->SetAction(u"get");
  src->SetImageAction(u"look");
  src->SetTocData(u"<version>1.0</version>");
  src->Caption()->SetValue(9, u"Skin");
  src->Rtf()->SetValue(7, u"{\\rtf1 x}");
  src->SetFlag(false);
  src->SetTag(u"t");
  src->Data()->SetDataClass(u"TPngImage");
  src->Data()->DataStream()->WriteBuffer("\x89PNG", 4);
  TXTocActionItem* act = src->Actions()->Add();
  act->SetDisplayName(u"get");
  act->SetHit(xhtDownload);
  act->SetControlType(1);
  act->SetLog(true);
  act->SetDefault(true);
  act->Argument()->SetValue(0, u"<file>a.skn</file>");
  act->Hint()->SetValue(9, u"hint");
  act->ActionData()->SetValue(9, u"data");
  // Flag1 is left alone and must still read true in the copy, so the false values here show that
  // the flags are not lumped together.
  act->SetChecked(false);
  act->SetFlag2(false);

  TXTocItem* copy = toc->Add();
  copy->Assign(src);
  EXPECT_EQ(copy->GetDisplayName(), u"skin");
  EXPECT_EQ(copy->TocDate(), 41000.5);
  EXPECT_EQ(copy->GroupName(), u"A");
  EXPECT_EQ(copy->Action(), u"get");
  EXPECT_EQ(copy->ImageAction(), u"look");
  // The version comes from the copied toc data, as written: 1.0 is not padded to four numbers.
  EXPECT_EQ(copy->UpdateVersion(), u"1.0");
  EXPECT_EQ(copy->Caption()->GetValue(9, false), u"Skin");
  EXPECT_EQ(copy->Rtf()->GetValue(7, false), u"{\\rtf1 x}");
  EXPECT_FALSE(copy->Flag());
  EXPECT_EQ(copy->Tag(), u"t");
  EXPECT_EQ(copy->Data()->DataStream()->Size(), 4);
  ASSERT_EQ(copy->Actions()->Count(), 1);
  TXTocActionItem* a = copy->Actions()->GetItem(0);
  EXPECT_EQ(a->GetDisplayName(), u"get");
  EXPECT_EQ(a->Hit(), xhtDownload);
  EXPECT_EQ(a->ControlType(), 1);
  EXPECT_TRUE(a->Log());
  EXPECT_TRUE(a->Default());
  EXPECT_EQ(a->Argument()->GetValue(0, false), u"<file>a.skn</file>");
  EXPECT_EQ(a->Hint()->GetValue(9, false), u"hint");
  EXPECT_EQ(a->ActionData()->GetValue(9, false), u"data");
  EXPECT_FALSE(a->Checked());
  EXPECT_FALSE(a->Flag2());
  EXPECT_TRUE(a->Flag1());

  auto groups = MakeOwned<TXTocGroupCollection>();
  TXTocGroupItem* g = groups->Add();
  g->Assign(src);  // a group takes an entry's date and caption
  EXPECT_EQ(g->GroupDate(), 41000.5);
  EXPECT_EQ(g->Caption()->GetValue(9, false), u"Skin");
  // New values, so that the entry assigned below can only have them from the group and not from
  // src.
  g->SetGroupDate(42000);
  g->Caption()->SetValue(9, u"Group");
  TXTocItem* fromGroup = AddEntry(*toc, u"g");
  fromGroup->Assign(g);  // an entry takes a group's caption and date, and keeps its name
  EXPECT_EQ(fromGroup->GetDisplayName(), u"g");
  EXPECT_EQ(fromGroup->TocDate(), 42000);
  EXPECT_EQ(fromGroup->Caption()->GetValue(9, false), u"Group");
}

TEST(TocModel, GroupsAndTheActionLog) {
  auto toc = MakeOwned<TXTocCollection>();
  AddEntry(*toc, u"a1", 0, u"A");
  AddEntry(*toc, u"b1", 0, u"B");
  AddEntry(*toc, u"a2", 0, u"A");
  AddEntry(*toc, u"lower", 0, u"a");

  auto target = MakeOwned<TXTocCollection>();
  // Must be gone afterwards: CopyGroup replaces what the target held instead of adding to it.
  AddEntry(*target, u"old");
  toc->CopyGroup(target.get(), u"A");
  EXPECT_EQ(Names(*target), (std::vector<String>{u"a1", u"a2"}));

  toc->DeleteGroup(u"A");  // case-sensitive: "a" stays
  EXPECT_EQ(Names(*toc), (std::vector<String>{u"b1", u"lower"}));

  // After the deletion this is b1, whose name begins the log lines expected below.
  TXTocItem* entry = toc->GetItem(0);
  TXTocActionItem* logged = entry->Actions()->Add();
  logged->SetDisplayName(u"get");
  logged->SetLog(true);
  TXTocActionItem* loggedDefault = entry->Actions()->Add();
  loggedDefault->SetDisplayName(u"web");
  loggedDefault->SetLog(true);
  loggedDefault->SetDefault(true);
  TXTocActionItem* quiet = entry->Actions()->Add();
  quiet->SetDisplayName(u"quiet");

  toc->LogAction(entry, logged);  // logging is off after creation
  EXPECT_EQ(toc->OtherLog()->Count(), 0);
  toc->SetLogEnabled(true);
  toc->LogAction(entry, logged);
  toc->LogAction(entry, loggedDefault);
  toc->LogAction(entry, quiet);
  // One line per logged action: entry name, equals sign, action name. The call made while logging
  // was off left nothing, the default action went to the other log alone, and the quiet one to
  // neither.
  EXPECT_EQ(toc->OtherLog()->Text(), u"b1=get\r\n");
  EXPECT_EQ(toc->DefaultLog()->Text(), u"b1=web\r\n");
}

}  // namespace
}  // namespace vl::test
