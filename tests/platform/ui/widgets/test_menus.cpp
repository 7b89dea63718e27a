/*
 * Builds small menus with NewItem, changes them through actions and items, and reads the result
 * back from the Qt menu with Texts. Clicks take two routes: trigger() on an item's QAction only
 * queues the click until RunUntilIdle, while Click() and Execute() have taken effect when they
 * return. The last test covers the tray icon on a platform without a tray. Lists, menus, actions
 * and icons are held by rtl::Owned, whereas items are raw pointers that must not be used once
 * freed.
 */
#include <gtest/gtest.h>
#include <QAction>
#include <QMenu>

#include <string>
#include <vector>

#include "platform/ui/loop.h"
#include "platform/ui/widgets/actions.h"
#include "platform/ui/widgets/menus.h"
#include "platform/ui/widgets/trayicon.h"

namespace {

using namespace ui;

// The item is created without an owner and handed to the parent by Add. A caption of "-" makes it
// a separator.
TMenuItem* NewItem(TMenuItem* parent, const rtl::String& caption) {
  auto* item = TMenuItem::NewInstance(nullptr);
  item->SetCaption(caption);
  parent->Add(item);
  return item;
}

// Gives one string per Qt action, in menu order: "-" for a separator, otherwise the text, with
// "(hidden)" in front when the action is invisible. A hidden "Open" reads "(hidden)Open".
std::vector<std::string> Texts(QMenu* menu) {
  std::vector<std::string> out;
  for (QAction* a : menu->actions())
    out.push_back(a->isSeparator() ? "-" : (a->isVisible() ? "" : "(hidden)") + a->text().toStdString());
  return out;
}

TEST(Actions, AGroupOfAutoCheckActionsKeepsExactlyOneCheckedAndItsMenuItemsFollow) {
  auto list = rtl::MakeOwned<TActionList>(nullptr);
  auto menu = rtl::MakeOwned<TPopupMenu>(nullptr);
  std::vector<rtl::Owned<TAction>> actions;
  std::vector<std::string> ran;
  for (const char* name : {"Disabled", "Show Clock", "Tray Only"}) {
    auto a = rtl::MakeOwned<TAction>(nullptr);
    a->SetActionList(list.get());
    a->SetCaption(rtl::S(name));
    a->SetAutoCheck(true);
    a->SetGroupIndex(1);
    // name is captured as a pointer, which stays valid after the loop because it points to a
    // string literal.
    a->SetOnExecute([&ran, name](rtl::TObject*) { ran.push_back(name); });
    // The caption is left empty, so the names expected from Texts below can only have come from
    // the action.
    NewItem(menu->Items(), u"")->SetAction(a.get());
    actions.push_back(std::move(a));
  }
  // Starts the group with its first action checked, so the click on the third has something to
  // uncheck.
  actions[0]->SetChecked(true);
  TMenuItem* items = menu->Items();
  EXPECT_EQ(Texts(menu->QtMenu()), (std::vector<std::string>{"Disabled", "Show Clock", "Tray Only"}));

  // A click on the third item, as the user makes it: through Qt's action, run from the loop.
  items->Items(2)->QtAction()->trigger();
  EXPECT_TRUE(ran.empty()) << "the click waits for the menu to close";
  RunUntilIdle();
  EXPECT_EQ(ran, std::vector<std::string>{"Tray Only"});
  EXPECT_FALSE(actions[0]->Checked());
  EXPECT_TRUE(actions[2]->Checked());
  EXPECT_TRUE(items->Items(2)->Checked());
  EXPECT_FALSE(items->Items(0)->QtAction()->isChecked());
  EXPECT_TRUE(items->Items(2)->QtAction()->isChecked());
  // Clicking the checked one of a group keeps it checked (a group never ends up empty).
  actions[2]->Execute();
  // This second run also added to ran, which now holds "Tray Only" twice. The size of 2 expected
  // below therefore means that neither attempt on the disabled action got through.
  EXPECT_TRUE(actions[2]->Checked());

  // The item shows the action's caption and state as they change; a disabled action does not run.
  actions[1]->SetCaption(u"Open");
  actions[1]->SetVisible(false);
  actions[1]->SetEnabled(false);
  EXPECT_EQ(Texts(menu->QtMenu())[1], "(hidden)Open");
  EXPECT_FALSE(items->Items(1)->QtAction()->isEnabled());
  EXPECT_FALSE(actions[1]->Execute());
  items->Items(1)->Click();
  EXPECT_EQ(ran.size(), 2u);

  // An action that goes leaves its items behind, unlinked.
  actions[0].reset();
  EXPECT_EQ(items->Items(0)->Action(), nullptr);
  items->Items(0)->Click();
  // Three actions joined the list and one was destroyed, so destruction also takes an action out
  // of its list.
  EXPECT_EQ(list->ActionCount(), 2);
}

TEST(Menus, ItemsAddedAndRemovedAtRunTimeShowInTheQtMenuInOrder) {
  auto menu = rtl::MakeOwned<TPopupMenu>(nullptr);
  TMenuItem* root = menu->Items();
  NewItem(root, u"Show Clock");
  TMenuItem* sub = NewItem(root, u"Edit Reminders");
  NewItem(root, u"Exit");
  TMenuItem* links = NewItem(root, u"-");
  // Fetched once and read again after later changes, so added and freed items must show up in this
  // same QMenu.
  QMenu* q = menu->QtMenu();
  EXPECT_EQ(Texts(q), (std::vector<std::string>{"Show Clock", "Edit Reminders", "Exit", "-"}));
  EXPECT_EQ(links->MenuIndex(), 3);

  // The skin's links after the separator, then a second skin's in their place (removed from the last back).
  for (const char* name : {"Home", "Skins"}) NewItem(root, rtl::S(name));
  // Four items plus two. The loop below frees index 5, then 4, and stops at a count of 4 with the
  // separator last. It ends only because freeing an item also takes it out of its parent.
  EXPECT_EQ(Texts(q).size(), 6u);
  while (root->Count() > links->MenuIndex() + 1) rtl::Free(root->Items(root->Count() - 1));
  NewItem(root, u"Forum");
  EXPECT_EQ(Texts(q), (std::vector<std::string>{"Show Clock", "Edit Reminders", "Exit", "-", "Forum"}));

  // A submenu appears when its first item comes and goes with its last.
  TMenuItem* r1 = NewItem(sub, u"Dentist");
  // An ASSERT, because the next line dereferences the submenu.
  ASSERT_NE(sub->QtAction()->menu(), nullptr);
  EXPECT_EQ(Texts(sub->QtAction()->menu()), std::vector<std::string>{"Dentist"});
  sub->Clear();
  EXPECT_EQ(sub->QtAction()->menu(), nullptr);
  (void)r1;

  // An item cannot be put in twice or under itself.
  TMenuItem* exit = root->Items(2);
  EXPECT_THROW(sub->Add(exit), rtl::EInvalidOperation);
  // Taken out of root first, so that the next Add can fail only for putting the item under itself.
  // With no parent left, sub then has to be freed by hand.
  root->Remove(sub);
  EXPECT_THROW(sub->Add(sub), rtl::EInvalidOperation);
  rtl::Free(sub);
  // Five items less the removed one: the refused Add left "Exit" where it was.
  EXPECT_EQ(root->Count(), 4);
}

TEST(Menus, AnItemFreedByItsOwnClickIsNotTouchedAfterwardsAndAnItemFreedBeforeItsClickRunsDropsIt) {
  auto menu = rtl::MakeOwned<TPopupMenu>(nullptr);
  int clicks = 0;
  TMenuItem* self = NewItem(menu->Items(), u"Remove me");
  std::string said;
  self->SetOnClick([&, words = std::string("freed by its own click")](rtl::TObject* sender) {
    ++clicks;
    rtl::Free(sender);
    said = words;  // the handler's own state outlives the item it was stored in
  });
  TMenuItem* other = NewItem(menu->Items(), u"Gone first");
  other->SetOnClick([&](rtl::TObject*) { ++clicks; });
  // The result is dropped; the call is there so that the Qt menu exists before its actions are
  // triggered.
  menu->QtMenu();
  self->QtAction()->trigger();
  other->QtAction()->trigger();
  // Its click is already queued behind the first one, so the loop finds the item gone and the
  // count stays at 1.
  rtl::Free(other);
  RunUntilIdle();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(said, "freed by its own click");
  EXPECT_EQ(menu->Items()->Count(), 0);
}

TEST(Menus, RadioItemsOfAGroupAndAutoCheckItemsWithoutActions) {
  auto menu = rtl::MakeOwned<TPopupMenu>(nullptr);
  TMenuItem* a = NewItem(menu->Items(), u"Enabled");
  TMenuItem* b = NewItem(menu->Items(), u"Disabled");
  TMenuItem* toggle = NewItem(menu->Items(), u"24 Hour");
  // Two items sharing a radio group, where clicking the checked one leaves it checked. toggle gets
  // neither flag nor group, so each click flips it.
  for (TMenuItem* r : {a, b}) {
    r->SetRadioItem(true);
    r->SetGroupIndex(2);
    r->SetAutoCheck(true);
  }
  toggle->SetAutoCheck(true);
  a->SetChecked(true);
  b->Click();
  EXPECT_FALSE(a->Checked());
  EXPECT_TRUE(b->Checked());
  b->Click();
  EXPECT_TRUE(b->Checked());
  toggle->Click();
  EXPECT_TRUE(toggle->Checked());
  toggle->Click();
  EXPECT_FALSE(toggle->Checked());
}

TEST(Menus, OnPopupRunsBeforeTheMenuShowsSoItCanEnableItems) {
  auto menu = rtl::MakeOwned<TPopupMenu>(nullptr);
  TMenuItem* edit = NewItem(menu->Items(), u"Edit Reminders");
  edit->SetEnabled(false);
  menu->SetOnPopup([&](rtl::TObject*) { edit->SetEnabled(true); });
  // Popup returns while the menu is still open, so the item can be checked here and the menu
  // hidden by hand afterwards.
  menu->Popup(10, 10);
  EXPECT_TRUE(edit->QtAction()->isEnabled());
  menu->QtMenu()->hide();
}

TEST(TrayIcon, WithoutATrayTheIconSaysSoOnceAndLetsGoOfAFreedMenu) {
  ASSERT_FALSE(TXTrayIcon::TrayAvailable()) << "the offscreen platform has no tray";
  auto tray = rtl::MakeOwned<TXTrayIcon>(nullptr);
  auto menu = rtl::MakeOwned<TPopupMenu>(nullptr);
  tray->SetPopupMenu(menu.get());
  // The capture spans both icons, so a notice printed once per icon would show up as two lines.
  testing::internal::CaptureStderr();
  tray->SetVisible(true);
  tray->SetHint(u"Velmora Zentick");
  auto second = rtl::MakeOwned<TXTrayIcon>(nullptr);
  second->SetVisible(true);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("No system tray"), std::string::npos);
  // The first newline is also the last character, so there is exactly one line. An empty log would
  // pass this comparison too, which is why the text is looked for first.
  EXPECT_EQ(log.find('\n'), log.size() - 1) << log;
  EXPECT_TRUE(tray->Visible());
  // Visible() keeps what was asked for, while Shown() tells whether an icon is really in a tray.
  EXPECT_FALSE(tray->Shown());
  menu.reset();
  EXPECT_EQ(tray->PopupMenu(), nullptr);
}

}  // namespace
