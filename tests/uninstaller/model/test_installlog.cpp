/*
 * Checks the classes of the install log model in memory, without a file. ItemTable states what is
 * expected of each item class, and three tests walk it, creating objects by class name and
 * handling their properties through run-time type information, so a newly published property is
 * picked up without new code. The tests after that build items and roots by hand to check copying,
 * resetting, text lookup and the sorting of items into sections. Error code and start language are
 * shared state that outlives a test.
 */
#include "uninstaller/model/installlog.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "platform/rtl/format.h"
#include "platform/rtl/typinfo.h"
#include "uninstaller/base/errors.h"

namespace xu {
namespace {

using Owned = rtl::Owned<rtl::TObject>;

// Booleans are enumerations here and come back as True or False. Sets and integers take the
// default branch and come back as decimal numbers, so a Condition of just cdAlways reads 1.
String PropText(const rtl::TObject* obj, const rtl::PropInfo& p) {
  switch (p.Kind) {
    case rtl::TypeKind::String: return rtl::GetStrProp(obj, p);
    case rtl::TypeKind::Enumeration: return rtl::GetEnumProp(obj, p);
    case rtl::TypeKind::Float: return rtl::FloatToStr(rtl::GetFloatProp(obj, p));
    case rtl::TypeKind::Class: return {};
    default: return rtl::IntToStr(rtl::GetOrdProp(obj, p));
  }
}

// Every published value that is not an object, by name.
std::map<String, String> Values(const rtl::TObject* obj) {
  // Comparing two of these maps says nothing about nested objects such as a file's Data; those
  // need checks of their own.
  std::map<String, String> v;
  for (const rtl::PropInfo* p : obj->ClassType().Properties())
    if (p->Kind != rtl::TypeKind::Class) v[p->Name] = PropText(obj, *p);
  return v;
}

// Gives every published value a value of its own that is not its default.
void FillDistinct(rtl::TObject* obj) {
  int n = 1;
  for (const rtl::PropInfo* p : obj->ClassType().Properties()) {
    ++n;
    switch (p->Kind) {
      case rtl::TypeKind::String: rtl::SetStrProp(obj, *p, u"<install>/" + p->Name); break;
      case rtl::TypeKind::Enumeration:
        rtl::SetOrdProp(obj, *p, static_cast<int64_t>(p->EnumType->Names.size()) - 1);
        break;
      case rtl::TypeKind::Set: rtl::SetOrdProp(obj, *p, 0b1010); break;
      case rtl::TypeKind::Integer: rtl::SetOrdProp(obj, *p, 100 + n); break;
      default: break;
    }
  }
}

// ---- The 35 item classes

// clang-format off
struct ItemRow {
  const char16_t* cls;
  std::map<String, String> defaults;  // beyond LgID 0, LogIdx 0, eoIgnore and [cdAlways]
  // The exact set of properties that ExpandMacros changes; one change too many fails just like a
  // missing one.
  std::set<String> expanded;
  String describe;  // property names joined by "+"
};
const std::vector<ItemRow>& ItemTable() {
  // The cast gives the signed form in which RootID reads back: 0x80000001 prints as -2147483647.
  static const String kHKCU = rtl::IntToStr(static_cast<int32_t>(os::HKEY_CURRENT_USER));
  static const std::vector<ItemRow> rows = {
    {u"TXUITextItem", {{u"Section", u"isText"}}, {}, u""},
    {u"TXUIComponentItem", {{u"Section", u"isComponent"}, {u"Required", u"False"}}, {}, u""},
    {u"TXUIFolderItem", {{u"Section", u"isNone"}}, {u"FolderName"}, u"FolderName"},
    {u"TXUIDelFolderItem", {}, {u"FolderName"}, u"FolderName"},
    {u"TXUICustomFileItem", {}, {u"FileName"}, u"FileName"},
    {u"TXUIFileItem", {{u"Options", u"optfNone"}}, {u"FileName"}, u"FileName"},
    {u"TXUITextFileItem", {{u"Options", u"optfNone"}}, {u"FileName"}, u"FileName"},
    {u"TXUICopyFileItem", {{u"Options", u"optfNone"}}, {u"FileName", u"SourceName"}, u"FileName"},
    {u"TXUIDelFileItem", {}, {u"FileName"}, u"FileName"},
    {u"TXUICustomFilesItem", {{u"IncludeSubFolders", u"False"}}, {u"FolderName"}, u""},
    {u"TXUICopyFilesItem", {{u"Options", u"optfNone"}}, {u"FolderName", u"SourceFolder"}, u"FolderName+Filter"},
    {u"TXUIDelFilesItem", {}, {u"FolderName"}, u"FolderName+Filter"},
    {u"TXUIRenameFileItem", {{u"Options", u"optfNone"}}, {u"FileName", u"SourceName"}, u"FileName"},
    {u"TXUIRenameFilesItem", {{u"Options", u"optfNone"}}, {u"FolderName"}, u"FolderName+Filter"},
    {u"TXUICustomGroupItem", {{u"FolderID", u"0"}}, {}, u""},
    {u"TXUIGroupItem", {{u"FolderID", u"2"}}, {u"GroupName"}, u"GroupName"},
    {u"TXUIDelGroupItem", {{u"FolderID", u"2"}}, {u"GroupName"}, u"GroupName"},
    {u"TXUIIconItem", {{u"FolderID", u"2"}, {u"IconIndex", u"0"}, {u"IsDesktop", u"False"}},
     {u"LinkName", u"FileName", u"Parameters", u"WorkingFolder"}, u"LinkName"},
    {u"TXUIDelIconItem", {{u"FolderID", u"2"}}, {u"LinkName"}, u"LinkName"},
    {u"TXUICustomXIniItem", {}, {u"FileName", u"ValueName"}, u"FileName"},
    {u"TXUIXIniItem", {{u"Options", u"optxNone"}}, {u"FileName", u"ValueName", u"Value"}, u"FileName"},
    {u"TXUIDelXIniItem", {}, {u"FileName", u"ValueName"}, u"FileName"},
    {u"TXUICustomRegItem", {{u"Options", u"optrNone"}}, {u"KeyName"}, u"KeyName"},
    {u"TXUIRegKeyItem", {{u"RootID", kHKCU}, {u"Options", u"optrNone"}}, {u"KeyName"}, u"KeyName"},
    {u"TXUIDelRegKeyItem", {{u"RootID", kHKCU}, {u"Options", u"optrNone"}}, {u"KeyName"}, u"KeyName"},
    {u"TXUICustomRegValItem", {}, {u"KeyName", u"ValueName"}, u"KeyName"},
    {u"TXUIRegValItem", {{u"RootID", kHKCU}, {u"Options", u"optrNone"}, {u"ValueType", u"optrBoolean"}},
     {u"KeyName", u"ValueName", u"Value"}, u"KeyName"},
    {u"TXUIDelRegValItem", {{u"RootID", kHKCU}}, {u"KeyName", u"ValueName"}, u"KeyName"},
    {u"TXUIExecuteItem", {{u"RunMinimized", u"False"}}, {u"FileName", u"Parameters", u"WorkingFolder"}, u"FileName"},
    {u"TXUISysParametersItem", {{u"Options", u"optsNone"}, {u"Action", u"0"}, {u"uiParam", u"0"}}, {}, u""},
    {u"TXUISysProfilesItem", {{u"ProfileType", u"optProfileString"}},
     {u"SectionName", u"KeyName", u"Value", u"FileName"}, u""},
    {u"TXUIMessageItem", {{u"WndMsg", u"0"}, {u"Timeout", u"0"}, {u"wParam", u"0"}, {u"lParam", u"0"},
                          {u"Options", u"optmPost"}, {u"Broadcast", u"False"}}, {}, u""},
    {u"TXUICustomSearchVersionItem", {}, {u"FileName"}, u""},
    {u"TXUIFolderSearchVersionItem", {{u"Section", u"isSearch"}, {u"Find", u"optfOld"}, {u"Options", u"optcVersion"}},
     {u"FileName"}, u""},
    {u"TXUIRegSearchVersionItem", {{u"Section", u"isSearch"}, {u"Find", u"optfOld"}, {u"Options", u"optcVersion"},
                                   {u"RootID", kHKCU}}, {u"FileName", u"KeyName", u"ValueName"}, u""},
  };
  return rows;
}
// clang-format on

TEST(InstallLogModel, EveryItemClassIsRegisteredWithItsDefaults) {
  // Equal sizes, together with the search for each row below, mean that the list and the table
  // hold the same classes. A new item class therefore needs a row and a new count here.
  ASSERT_EQ(ItemTable().size(), 35u);
  ASSERT_EQ(InstallItemClasses().size(), 35u);
  for (const ItemRow& row : ItemTable()) {
    SCOPED_TRACE(rtl::StringToUtf8(row.cls));
    TClass cls = rtl::GetClass(row.cls);
    ASSERT_NE(cls, nullptr);
    EXPECT_NE(std::find(InstallItemClasses().begin(), InstallItemClasses().end(), cls),
              InstallItemClasses().end());
    Owned obj(rtl::CreateInstance(cls));
    ASSERT_NE(dynamic_cast<TXUICustomItem*>(obj.get()), nullptr);
    std::map<String, String> v = Values(obj.get());
    EXPECT_EQ(v[u"LgID"], u"0");
    EXPECT_EQ(v[u"LogIdx"], u"0");
    EXPECT_EQ(v[u"ErrorOptions"], u"eoIgnore");
    EXPECT_EQ(v[u"Condition"], u"1");  // [cdAlways]
    EXPECT_EQ(v[u"IsUndo"], u"False");
    // A property that the class does not publish reads as an empty string from the map, so it
    // fails the comparison under its name.
    for (const auto& [name, value] : row.defaults) EXPECT_EQ(v[name], value) << rtl::StringToUtf8(name);
    // Rows without a Section are expected to start in isNone, and that includes
    // TXUICustomSearchVersionItem. Its two descendants name isSearch in their rows.
    if (!row.defaults.count(u"Section")) {
      EXPECT_EQ(v[u"Section"], cls->InheritsFrom(&TXUICustomSearchVersionItem::StaticClass()) &&
                                       cls != &TXUICustomSearchVersionItem::StaticClass()
                                   ? u"isSearch"
                                   : u"isNone");
    }
  }
  EXPECT_NE(rtl::GetClass(u"TXUICustomItem"), nullptr);
  EXPECT_NE(rtl::GetClass(u"TXUndo"), nullptr);
  EXPECT_NE(rtl::GetClass(u"TXInstall"), nullptr);
}

// FillDistinct moves the source away from its defaults, so a published field that Assign forgets
// shows up as a difference between the maps. The comparison with a new object makes sure that the
// filling had an effect.
TEST(InstallLogModel, AssignCopiesEveryFieldOfTheBaseAndTheClass) {
  for (const ItemRow& row : ItemTable()) {
    SCOPED_TRACE(rtl::StringToUtf8(row.cls));
    TClass cls = rtl::GetClass(row.cls);
    Owned source(rtl::CreateInstance(cls));
    FillDistinct(source.get());
    auto* src = static_cast<TXUICustomItem*>(source.get());
    src->SetText(u"text");
    Owned target(rtl::CreateInstance(cls));
    auto* dst = static_cast<TXUICustomItem*>(target.get());
    dst->Assign(src);
    EXPECT_EQ(Values(dst), Values(src));
    EXPECT_NE(Values(dst), Values(Owned(rtl::CreateInstance(cls)).get()));
    EXPECT_EQ(dst->Text(), u"text");
    EXPECT_TRUE(dst->Flags() & kFlagAssigned);
  }
  // The payload sits in a nested object that Values skips, so its bytes and version are checked by
  // hand.
  TXUIFileItem file;
  file.Data()->DataStream()->WriteBuffer("abc", 3);
  file.Data()->SetVersion(u"1.2");
  TXUIFileItem copy;
  copy.Assign(&file);
  EXPECT_EQ(copy.Data()->DataStream()->Size(), 3);
  EXPECT_EQ(copy.Data()->Version(), u"1.2");
  TXUIComponentItem component;
  component.SetComponentValue(42);
  TXUIComponentItem componentCopy;
  componentCopy.Assign(&component);
  EXPECT_EQ(componentCopy.ComponentValue(), 42);
}

TEST(InstallLogModel, ExpandMacrosRewritesThePathFieldsAndDescribeNamesTheItem) {
  for (const ItemRow& row : ItemTable()) {
    SCOPED_TRACE(rtl::StringToUtf8(row.cls));
    Owned obj(rtl::CreateInstance(rtl::GetClass(row.cls)));
    FillDistinct(obj.get());
    auto* item = static_cast<TXUICustomItem*>(obj.get());
    std::map<String, String> before = Values(item);
    // Stands in for the macro expander by replacing everything ahead of the first slash, so the
    // value of FileName becomes /opt/FileName. A string without a slash would make substr throw,
    // which the values from FillDistinct avoid.
    item->ExpandMacros([](const String& s) { return u"/opt" + s.substr(s.find(u'/')); });
    std::set<String> changed;
    for (const auto& [name, value] : Values(item))
      if (value != before[name]) changed.insert(name);
    EXPECT_EQ(changed, row.expanded);

    String expected;
    // Splits at the plus signs and joins the current values. In FolderName+Filter the plus is at
    // 10, so the second name starts at 11. Values is read after ExpandMacros, so the folder
    // appears as /opt/FolderName, while Filter keeps its unexpanded value.
    for (size_t start = 0; !row.describe.empty() && start <= row.describe.size();) {
      size_t plus = row.describe.find(u'+', start);
      String name = row.describe.substr(start, plus == String::npos ? String::npos : plus - start);
      expected += Values(item)[name];
      if (plus == String::npos) break;
      start = plus + 1;
    }
    EXPECT_EQ(item->Describe(), expected);
  }
}

TEST(InstallLogModel, SetAttributesAndPerformOfTheBase) {
  TXUIDelFileItem item;
  item.SetAttributes(isFile, 7, 3, true, ConditionBit(cdDemo) | ConditionBit(cdOld));
  EXPECT_EQ(item.Section(), isFile);
  EXPECT_EQ(item.LgID(), 7);
  EXPECT_EQ(item.Component(), 3);
  EXPECT_TRUE(item.IsUndo());
  EXPECT_EQ(item.Condition(), (1u << cdDemo) | (1u << cdOld));
  // An error is set first, so the check after Perform can tell a cleared code from one that was
  // never set. The base item succeeds and hands back no undo item.
  XError().SetError(xeRead);
  rtl::Owned<TXUICustomItem> undo;
  TXUICustomItem base;
  EXPECT_TRUE(base.Perform(&undo));
  EXPECT_EQ(XError().GetCode(), xeNone);
  EXPECT_EQ(undo, nullptr);
}

// ---- Roots

TEST(InstallLogModel, FirstProgramRecordIsMadeWhenThereIsNone) {
  TXUndo root;
  TXUIAppItem* first = root.FirstAppItem();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(root.AppItems()->Count(), 1);
  EXPECT_EQ(first->LaunchOperation(), u"open");
  EXPECT_EQ(first->Title(), u"");
  EXPECT_EQ(first->CleanFolders()->Count(), 0);
  // Asking again returns the same record, so pointers and settings made through the first call
  // stay valid.
  EXPECT_EQ(root.FirstAppItem(), first);
  first->SetLaunchOperation(u"edit");
  first->CleanFolders()->Add(u"/x");
  first->Reset();
  EXPECT_EQ(first->LaunchOperation(), u"open");
  EXPECT_EQ(first->CleanFolders()->Count(), 0);
}

TEST(InstallLogModel, RootAssignAndResetCoverTheDesignRecordsAndItems) {
  TXUndo source;
  source.SetLgID(5);
  source.SetoptSilent(true);
  source.Design()->SetTopColor2(0x123456);
  source.Design()->TopImage()->DataStream()->WriteBuffer("pic", 3);
  source.FirstAppItem()->SetTitle(u"Zentick");
  source.FirstAppItem()->UIInfo()->Add();
  auto* folder = rtl::New<TXUIFolderItem>();
  folder->SetFolderName(u"/opt/z");
  source.Items()->Add(folder);

  TXUndo copy;
  copy.Items()->Add(rtl::New<TXUIDelFileItem>());
  copy.Assign(&source);
  EXPECT_EQ(copy.LgID(), 5);
  EXPECT_TRUE(copy.optSilent());
  EXPECT_EQ(copy.Design()->TopColor2(), 0x123456);
  EXPECT_EQ(copy.Design()->TopImage()->DataStream()->Size(), 3);
  EXPECT_EQ(copy.FirstAppItem()->Title(), u"Zentick");
  EXPECT_EQ(copy.FirstAppItem()->UIInfo()->Count(), 1);
  ASSERT_EQ(copy.Items()->Count(), 1);
  // A different object with equal contents: Assign clones the items, so the two roots do not share
  // them.
  ASSERT_NE(copy.Items()->GetItem(0), folder);
  EXPECT_EQ(static_cast<TXUIFolderItem*>(copy.Items()->GetItem(0))->FolderName(), u"/opt/z");

  copy.Reset();
  EXPECT_FALSE(copy.optSilent());
  EXPECT_EQ(copy.Design()->TopImage()->DataStream()->Size(), 0);
  // Asked through AppItems, since FirstAppItem would add a record to the empty list.
  EXPECT_EQ(copy.AppItems()->Count(), 0);
  EXPECT_EQ(copy.Items()->Count(), 0);
}

TXUITextItem* AddText(TXCustomUI& root, int32_t lgID, const String& name, const String& text) {
  auto* item = rtl::New<TXUITextItem>();
  item->SetLgID(lgID);
  item->SetTextName(name);
  item->SetText(text);
  root.Items()->Add(item);
  return item;
}

TEST(InstallLogModel, FindTextTakesTheAskedLanguageThenZeroThenTheStartLanguage) {
  TXInstall install;
  AddText(install, 7, u"Readme", u"german");
  AddText(install, 9, u"Licence", u"english licence");
  AddText(install, 0, u"Licence", u"neutral licence");
  AddText(install, 9, u"Notes", u"english notes");
  // Has to come after the last item is added, because no Assign does the sorting here.
  install.SortItems();
  EXPECT_EQ(install.TextItems().Count(), 4);
  // clang-format off
  struct Case { int32_t lg; const char16_t* name; const char16_t* text; };
  // Relies on a start language of 9 on entry, as the request for Notes in language 0 expects the
  // text of 9. The start language is no general fallback: asked for 5, Notes gives nothing. For 9
  // and Licence both stored texts fit, and the one added first wins.
  const Case cases[] = {
    {7, u"Readme", u"german"},
    {7, u"readme", u""},                    // names compare exactly
    {7, u"Licence", u"neutral licence"},    // language 0 stands for every language
    {0, u"Notes", u"english notes"},        // asked 0: the start language
    {5, u"Notes", u""},
    {9, u"Licence", u"english licence"},    // the first match in list order
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(install.FindText(c.lg, c.name), c.text) << c.lg;
  // Moving the start language turns the answers for 0 around: the german Readme is found and the
  // english Notes is not. These checks are EXPECT and not ASSERT, so a failure still reaches the
  // line that puts 9 back for later tests.
  InstallState().StartLgID = 7;
  EXPECT_EQ(install.FindText(0, u"Readme"), u"german");
  EXPECT_EQ(install.FindText(0, u"Notes"), u"");
  InstallState().StartLgID = 9;
}

TEST(InstallLogModel, AssigningIntoAnInstallSortsItsSectionsAndFillsTextFiles) {
  TXUndo plain;
  AddText(plain, 0, u"Readme", u"hello");
  auto* textFile = rtl::New<TXUITextFileItem>();
  textFile->SetTextName(u"Readme");
  plain.Items()->Add(textFile);
  auto* search = rtl::New<TXUIFolderSearchVersionItem>();
  plain.Items()->Add(search);
  auto* component = rtl::New<TXUIComponentItem>();
  plain.Items()->Add(component);
  auto* upgrade = rtl::New<TXUIDelFileItem>();
  // The class starts in isNone, so only this call makes it an upgrade item; the search and
  // component items are sorted by their default sections.
  upgrade->SetSection(isUpgrade);
  plain.Items()->Add(upgrade);

  TXInstall install;
  install.SetTitle(u"mine");
  // The default is true, as the Reset at the end shows, so a false after Assign means that the
  // field was left alone.
  install.SetoptShowCreateDesktopShortcut(false);
  install.Assign(&plain);
  EXPECT_EQ(install.Title(), u"mine");  // a plain root leaves the installer's own fields
  EXPECT_FALSE(install.optShowCreateDesktopShortcut());
  EXPECT_EQ(install.TextItems().Count(), 1);
  EXPECT_EQ(install.SearchItems().Count(), 1);
  EXPECT_EQ(install.ComponentItems().Count(), 1);
  EXPECT_EQ(install.UpgradeItems().Count(), 1);
  ASSERT_EQ(install.OtherItems().Count(), 1);
  // The text file item was given no text; the assignment filled it from the text item with the
  // same TextName.
  EXPECT_EQ(install.OtherItems().GetItem(0)->Text(), u"hello");
  // Section lists refer to the objects in Items and hold no copies. The text file was added
  // second, hence index 1.
  EXPECT_EQ(install.OtherItems().GetItem(0), install.Items()->GetItem(1));

  TXInstall copy;
  copy.Assign(&install);
  EXPECT_EQ(copy.Title(), u"mine");
  EXPECT_EQ(copy.TextItems().Count(), 1);
  // The copy's lists point at its own clones and not at the items of the source.
  EXPECT_EQ(copy.TextItems().GetItem(0), copy.Items()->GetItem(0));
  copy.Reset();
  EXPECT_TRUE(copy.optShowCreateDesktopShortcut());
  EXPECT_EQ(copy.Title(), u"");
  EXPECT_EQ(copy.OtherItems().Count(), 0);
}

}  // namespace
}  // namespace xu
