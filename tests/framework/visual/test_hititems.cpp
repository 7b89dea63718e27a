/*
 * Drives hit items, which pair a kind of hit with a cursor, a command and arguments, and checks
 * what executing one starts and whom it tells. Execute first asks the collection's interception
 * event, then tries the item's own action, and raises the hit event only if neither handled it.
 * Switching an area on runs its hit before reporting the selection. Launches end in a recorder, so
 * a test can compare argument lists, and the recorder has to exist before the first Execute that
 * can launch.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/system.h"
#include "framework/visual/hititems.h"
#include "platform/os/shell.h"

namespace vl {
namespace {

using Launches = std::vector<std::vector<std::string>>;

// Records what would have been started or opened.
struct Recorder {
  Launches launches;
  // The lambda keeps a pointer to this object, so a Recorder must stay where it was built.
  // Declared after launches, the scope is destroyed first and the list outlives it.
  os::ScopedLauncher scope{[this](const os::TLaunch& l) {
    launches.push_back(l.Argv);
    return true;
  }};
};

// An owner for the collections, so that the events' sender can be checked.
struct Owner {
  rtl::Owned<rtl::TComponent> object{rtl::New<rtl::TComponent>(nullptr)};
  rtl::Owned<TXAreaCollection> areas{rtl::New<TXAreaCollection>(object.get())};
};

TEST(HitItems, SettingTheKindSetsTheCursorButAssignmentCopiesTheCursorAsStored) {
  // clang-format off
  const struct { TXHitType hit; int16_t cursor; } table[] = {
      {xhtNone, 0}, {xhtClient, 0}, {xhtCaption, 4}, {xhtSysMenu, 5}, {xhtSize, -8}, {xhtMenu, 0},
      {xhtHScroll, 0}, {xhtVScroll, 0}, {xhtMin, 5}, {xhtMax, 5}, {xhtLeft, -9}, {xhtRight, -9}, {xhtTop, -7},
      {xhtTopLeft, -8}, {xhtTopRight, -6}, {xhtBottom, -7}, {xhtBottomLeft, -6}, {xhtBottomRight, -8},
      {xhtBorder, 0}, {xhtObject, 5}, {xhtClose, 5}, {xhtHelp, 5}, {xhtRoll, 5}, {xhtTray, 5}, {xhtExe, 5},
      {xhtMail, 5}, {xhtWeb, 5}, {xhtDownload, 5}, {xhtCgiDownload, 5}, {xhtKeyDownload, 5}, {xhtCustom, 5},
  };
  // clang-format on
  Owner o;
  TXHitAreaItem* item = o.areas->Add();
  for (const auto& row : table) {
    // One item serves the whole table, so each row must overwrite the cursor left by the row
    // before: xhtMenu has to bring the -8 of xhtSize back to 0.
    item->SetHit(row.hit);
    EXPECT_EQ(item->Cursor(), row.cursor) << rtl::StringToUtf8(EnumInfo(row.hit).NameOf(row.hit));
  }
  item->SetHit(xhtTopRight);
  // Has to follow SetHit, which would overwrite it. 21 differs from the -6 that xhtTopRight gives,
  // so a copy that derived its cursor from the kind again would show -6.
  item->SetCursor(21);
  item->SetName(u"a");
  item->SetCaption(u"c");
  item->SetCommand(u"cmd");
  item->SetArgs(u"args");
  item->SetHint(u"h");
  TXHitAreaItem* copy = o.areas->Add();
  copy->Assign(item);
  EXPECT_EQ(copy->Hit(), xhtTopRight);
  EXPECT_EQ(copy->Cursor(), 21);
  EXPECT_EQ(copy->Name(), u"a");
  EXPECT_EQ(copy->Caption() + copy->Command() + copy->Args() + copy->Hint(), u"ccmdargsh");
}

TEST(HitItems, TheAreaTextReadsFourIntegersAndWritesThemBack) {
  // clang-format off
  const struct { const char16_t* text; ui::TRect rect; } table[] = {
      {u"10,20,110,45", {10, 20, 110, 45}}, {u"5,6", {5, 6, 0, 0}}, {u"a,b,c,d", {0, 0, 0, 0}},
      {u"", {0, 0, 0, 0}}, {u"-3,-4,5,6", {-3, -4, 5, 6}}, {u"1,2,3,4,5", {1, 2, 3, 4}},
      {u" 1,2,x,4", {1, 2, 0, 4}}, {u"$10,0,0,0", {16, 0, 0, 0}}, {u"1,,3", {1, 0, 3, 0}},
  };
  // clang-format on
  Owner o;
  TXHitAreaItem* item = o.areas->Add();
  for (const auto& row : table) {
    // The item still holds the previous row's rectangle here. After 10,20,110,45 the short text
    // 5,6 must give 5,6,0,0, so missing numbers become 0 and don't stay at 110 and 45. An
    // unreadable field counts as 0 in its own place, and $10 is read as hexadecimal, 16.
    item->SetArea(row.text);
    EXPECT_EQ(item->AreaRect(), row.rect) << rtl::StringToUtf8(row.text);
  }
  item->SetAreaRect({1, 2, 3, 4});
  EXPECT_EQ(item->Area(), u"1,2,3,4");
  item->SetAreaRect({-1, 0, 300, 40});
  EXPECT_EQ(item->Area(), u"-1,0,300,40");
}

TEST(HitItems, ExecuteGoesThroughInterceptionOwnActionAndHitEventInThatOrder) {
  Owner o;
  std::vector<std::string> events;
  bool intercept = false;
  // Captures intercept by reference, so the test can switch the interception on and off later
  // without setting the event again. The sender is the collection's owner, not the collection.
  o.areas->OnHandleHit = [&](rtl::TObject* sender, TXHitItem* hit, bool& handled) {
    EXPECT_EQ(sender, o.object.get());
    events.push_back("handle " + rtl::StringToUtf8(hit->Name()));
    handled = intercept;
  };
  o.areas->OnHit = [&](rtl::TObject* sender, TXHitItem* hit) {
    EXPECT_EQ(sender, o.object.get());
    events.push_back("hit " + rtl::StringToUtf8(hit->Name()));
  };
  Recorder shell;
  // clang-format off
  const struct { TXHitType hit; const char16_t* command; const char16_t* args; bool handled; bool launched; } table[] = {
      {xhtWeb, u"", u"https://zentick.example/", true, true},
      {xhtWeb, u"", u"", false, false},             // nothing to open: the owner hears of it
      {xhtMail, u"", u"me@zentick.example", true, true},
      {xhtExe, u"", u"--x", false, false},          // no program
      {xhtCustom, u"menu", u"", false, false},
      {xhtCaption, u"", u"https://zentick.example/", false, false},
  };
  // clang-format on
  for (const auto& row : table) {
    events.clear();
    shell.launches.clear();
    // Rows add items without removing any, so an item's index equals its row: 0 is the web
    // address, 2 the mail address, 4 the custom hit. The checks after the loop count on this.
    TXHitAreaItem* item = o.areas->Add();
    item->SetName(u"n");
    item->SetHit(row.hit);
    item->SetCommand(row.command);
    item->SetArgs(row.args);
    EXPECT_EQ(item->Execute(), row.handled) << rtl::StringToUtf8(EnumInfo(row.hit).NameOf(row.hit));
    const std::vector<std::string> expected =
        row.handled ? std::vector<std::string>{"handle n"} : std::vector<std::string>{"handle n", "hit n"};
    EXPECT_EQ(events, expected);
    EXPECT_EQ(shell.launches.size(), row.launched ? 1u : 0u);
  }
  ASSERT_TRUE(o.areas->GetItem(2)->Execute());
  EXPECT_EQ(shell.launches.at(0).back(), "mailto:me@zentick.example");

  // An interception that handles the hit stops both the item's own action and the hit event.
  intercept = true;
  events.clear();
  shell.launches.clear();
  EXPECT_TRUE(o.areas->GetItem(0)->Execute());
  EXPECT_EQ(events, std::vector<std::string>{"handle n"});
  EXPECT_TRUE(shell.launches.empty());

  // ExecuteOr asks its handler only when nothing handled the hit.
  intercept = false;
  int asked = 0;
  auto handler = [&](TXHitItem* a, TXHitItem* b) {
    EXPECT_EQ(a, b);
    ++asked;
    return true;
  };
  // Item 4 is custom and nothing handles it, so the handler is asked; item 0 opens its address and
  // the handler is passed over, which leaves asked at 1.
  EXPECT_TRUE(o.areas->GetItem(4)->ExecuteOr(handler));
  EXPECT_TRUE(o.areas->GetItem(0)->ExecuteOr(handler));
  EXPECT_EQ(asked, 1);
}

TEST(HitItems, OutsideDataOpensOnlyWebAndMailAddressesAndRunsProgramsOnlyWhenTheUserSaysYes) {
  TXHitItem* item = nullptr;
  auto items = rtl::MakeOwned<TXHitCollection<TXHitItem>>(nullptr);
  item = items->Add();
  Recorder shell;
  for (const char16_t* refused : {u"file:///usr/bin/xterm", u"/usr/bin/xterm", u"javascript:alert(1)",
                                  u"smb://host/share", u"http://x.example/\nrm"}) {
    item->SetHit(xhtWeb);
    item->SetArgs(refused);
    // True means that the hit is dealt with, not that something started; only the launch list
    // tells the two apart.
    EXPECT_TRUE(item->Execute()) << "refused, but the item's to act on";
  }
  EXPECT_TRUE(shell.launches.empty());

  std::vector<std::pair<String, std::vector<String>>> asked;
  bool answer = false;
  ScopedLaunchConfirmation confirm([&](const String& program, const std::vector<String>& args) {
    asked.emplace_back(program, args);
    return answer;
  });
  VLSystem();  // the path macros, as the program has them from its start
  item->SetHit(xhtExe);
  item->SetCommand(u"zt-hit-tool");
  // Splits into three arguments: the quotes hold two words together and are dropped, and the tmp
  // macro becomes the path from VLSystem().Tmp().
  item->SetArgs(u"--open \"two words\" <tmp>");
  EXPECT_TRUE(item->Execute());
  EXPECT_TRUE(shell.launches.empty()) << "no is the answer";
  answer = true;
  EXPECT_TRUE(item->Execute());
  const std::string tmp = rtl::StringToUtf8(VLSystem().Tmp());
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1].first, u"zt-hit-tool");
  EXPECT_EQ(asked[1].second, (std::vector<String>{u"--open", u"two words", VLSystem().Tmp()}));
  EXPECT_EQ(shell.launches, (Launches{{"zt-hit-tool", "--open", "two words", tmp}}));
}

TEST(HitItems, SwitchingAnAreaOnRunsItsHitAndSelectsItOnEveryClick) {
  Owner o;
  std::vector<std::string> events;
  o.areas->OnHit = [&](rtl::TObject*, TXHitItem*) { events.push_back("hit"); };
  o.areas->OnAreaSelected = [&](rtl::TObject* sender, TXHitAreaItem*) {
    EXPECT_EQ(sender, o.object.get());
    events.push_back("selected");
  };
  o.areas->OnAreaDeselected = [&](rtl::TObject*, TXHitAreaItem*) { events.push_back("deselected"); };
  TXHitAreaItem* area = o.areas->Add();
  area->SetHit(xhtCustom);
  EXPECT_EQ(area->StateSlot(), 3);
  // The result tells whether the state changed, while the events follow each request: the second
  // call returns false yet runs the hit and reports the selection again.
  EXPECT_TRUE(area->IncludeState(xsnOn));
  EXPECT_EQ(area->StateSlot(), 4);
  EXPECT_FALSE(area->IncludeState(xsnOn)) << "already on";
  EXPECT_EQ(events, (std::vector<std::string>{"hit", "selected", "hit", "selected"}));

  events.clear();
  // Going hot raises no event, switching off raises one. The slot depends on the combination: 3
  // plain, 4 on, 9 on and hot, 2 hot alone.
  EXPECT_TRUE(area->IncludeState(xsnHot));
  EXPECT_EQ(area->StateSlot(), 9);
  EXPECT_TRUE(area->ExcludeState(xsnOn));
  EXPECT_EQ(area->StateSlot(), 2);
  EXPECT_EQ(events, std::vector<std::string>{"deselected"});
  // States out of range are refused and leave the bits alone; there is one bit per state, so just
  // the hot one remains.
  EXPECT_FALSE(area->IncludeState(8));
  EXPECT_FALSE(area->IncludeState(-1));
  EXPECT_EQ(area->StateBits(), 1 << xsnHot);

  // A copy takes the rectangle and the state.
  area->SetAreaRect({1, 2, 3, 4});
  TXHitAreaItem* copy = o.areas->Add();
  copy->Assign(area);
  EXPECT_EQ(copy->AreaRect(), area->AreaRect());
  EXPECT_EQ(copy->StateSlot(), 2);
  EXPECT_EQ(copy->StateBits(), area->StateBits());
}

}  // namespace
}  // namespace vl
