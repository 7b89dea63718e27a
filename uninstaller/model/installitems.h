// The install log's items: the 35 classes of logged action (7 shared bases, 28 concrete kinds) and every
// enumeration the log uses. The reader creates items by class name and fills their published properties, so
// class names, property names, types and order are the file format. Every published property is stored
// unconditionally, except LgID, whose default 0 is not written.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/os/registry.h"
#include "platform/rtl/enums.h"
#include "uninstaller/base/base.h"

namespace xu {

// clang-format off
RTL_ENUM(TXUISection, uint8_t, isNone, isText, isComponent, isSearch, isUpgrade, isFolder, isFile, isGroup,
         isIcon, isIni, isReg, isRegFile, isStart, isTemp)
RTL_ENUM(TXUIErrorOptions, uint8_t, eoIgnore, eoShow, eoAbort)
RTL_ENUM(TXUIFileOptions, uint8_t, optfNone, optfFailIfExists, optfConfirmOverwrite, optfIfNewer,
         optfConfirmIfOlder, optfRename)
RTL_ENUM(TXUIXIniOptions, uint8_t, optxNone, optxFailIfExists)
RTL_ENUM(TXUIRegOptions, uint8_t, optrNone, optrFailIfExists)
RTL_ENUM(TXUIRegValues, uint8_t, optrBoolean, optrString, optrFloat, optrInteger, optrDate, optrTime,
         optrDateTime)
RTL_ENUM(TXUISearchOptions, uint8_t, optfOld, optfReinstall)
RTL_ENUM(TXUISearchCheckOptions, uint8_t, optcVersion, optcBuild)
RTL_ENUM(TXUIMessageOptions, uint8_t, optmSend, optmSendTimeout, optmPost)
RTL_ENUM(TXUISysParametersOptions, uint8_t, optsNone, optsUpdateIniFile, optsSendChange)
RTL_ENUM(TXUISysProfileType, uint8_t, optProfileSection, optProfileString, optPrivateProfileSection,
         optPrivateProfileString)
RTL_ENUM(TXUICondition, uint8_t, cdAlways, cdDemo, cdReinstall, cdNotReinstall, cdOld, cdNotOld, cdCardMode,
         cdNotCardMode, cdAllUsers, cdSingleUser)
// clang-format on
// A set of TXUICondition: bit n for ordinal n, 16 bits as stored.
using TXUIConditions = uint16_t;
// Ordinals run from 0 (cdAlways) to 9 (cdSingleUser), so cdReinstall, ordinal 2, gives 4 and
// cdSingleUser gives 512. A set is built by OR-ing these values. Ordinal 16 would shift out of the
// 16 stored bits and the cast would turn it into 0, so the enumeration can grow to sixteen
// conditions at the most.
inline constexpr TXUIConditions ConditionBit(TXUICondition c) { return static_cast<TXUIConditions>(1u << c); }
const rtl::SetTypeInfo& ConditionsType();

// Rewrites one path field: the install macro chain.
using TXUIMacroExpander = std::function<String(const String&)>;

// A published field: a getter, a setter and the member.
#define XU_FIELD(Type, Prop, Init)                \
 public:                                          \
  Type Prop() const { return Prop##_; }           \
  void Set##Prop(Type value) { Prop##_ = value; } \
                                                  \
 protected:                                       \
  Type Prop##_ = Init;

// Leaves the class in public access. A class that omits it inherits the Perform of its base, which
// for a class directly under TXUICustomItem means succeeding without doing anything.
#define XU_PERFORM \
 public:           \
  bool Perform(rtl::Owned<TXUICustomItem>* undo) override;

// Leaves the class in protected access, which is why the classes below write a public label before
// their overrides. The constructor takes no arguments so that an item can be created from its
// class name alone. Each class declares its own DoAssign, and a field added to a class has to be
// copied there as well, since a base cannot see it.
#define XU_ITEM_CLASS(Cls, Base) \
  RTL_CLASS(Cls, Base)           \
 public:                         \
  Cls();                         \
                                 \
 protected:                      \
  bool DoAssign(rtl::TPersistent* source) override;

// Common part of every logged action. Section, not the C++ class, decides which list
// TXInstall::SortItems puts an item in, and TXInstall::FindText uses the LgID inherited from
// further up to match texts to a language.
class TXUICustomItem : public TXuObject {
  XU_ITEM_CLASS(TXUICustomItem, TXuObject)
 public:
  // The install macros in the item's path fields; the uninstaller never calls it (its log holds expanded
  // paths).
  virtual void ExpandMacros(const TXUIMacroExpander& expand) {}
  // Carries the action out; true on success, and when SaveUndo is set an item that undoes it in *undo. The
  // base clears the error object and succeeds.
  virtual bool Perform(rtl::Owned<TXUICustomItem>* undo);
  // The text shown in progress reports.
  virtual String Describe() const { return {}; }
  // Takes LgID, which is inherited, together with four of the fields below. LogIdx, ErrorOptions
  // and SaveUndo are not among the parameters, so a caller that needs other values than the
  // defaults sets them separately.
  void SetAttributes(TXUISection section, int32_t lgID, uint8_t component, bool isUndo,
                     TXUIConditions condition);

  // The defaults describe an item built in code: section isNone, which SortItems files under the
  // other items, errors ignored and no undo item requested. Condition starts as 1, the bit of
  // cdAlways, and not as 0, which would be a set with no condition in it.
  XU_FIELD(uint8_t, LogIdx, 0)
  XU_FIELD(TXUIErrorOptions, ErrorOptions, eoIgnore)
  XU_FIELD(TXUISection, Section, isNone)
  XU_FIELD(uint8_t, Component, 0)
  XU_FIELD(bool, IsUndo, false)
  XU_FIELD(bool, SaveUndo, false)
  XU_FIELD(TXUIConditions, Condition, ConditionBit(cdAlways))
  XU_FIELD(String, UpgFromVer, {})
  XU_FIELD(String, UpgToVer, {})
};

// ---- Texts and components

class TXUITextItem : public TXUICustomItem {
  // Looked up by TextName and LgID together, so several items may share a name and differ in
  // language. FindText sees it only while its Section is isText.
  XU_ITEM_CLASS(TXUITextItem, TXUICustomItem)
  // Text is the object's own Text, published here.
  XU_FIELD(String, TextName, {})
};

// Has no Perform of its own, so performing it just succeeds. It reaches the component list through
// Section isComponent, not through its class. AppIdx and Idx are bytes and hold 0 to 255.
class TXUIComponentItem : public TXUICustomItem {
  XU_ITEM_CLASS(TXUIComponentItem, TXUICustomItem)
  XU_FIELD(String, Title, {})
  XU_FIELD(String, Description, {})
  XU_FIELD(bool, Required, false)
  XU_FIELD(uint8_t, AppIdx, 0)
  XU_FIELD(uint8_t, Idx, 0)
  // Not published.
  XU_FIELD(int32_t, ComponentValue, 0)
};

// ---- Folders and files

class TXUIFolderItem : public TXUICustomItem {
  XU_ITEM_CLASS(TXUIFolderItem, TXUICustomItem)
  XU_PERFORM
 public:
  // Only the most derived override is called, so each one is responsible for the inherited path
  // fields as well as those its own class adds.
  void ExpandMacros(const TXUIMacroExpander& expand) override;
  String Describe() const override { return FolderName_; }
  XU_FIELD(String, FolderName, {})
};

// Derives from the folder item to reuse FolderName, its expansion and its description. A
// dynamic_cast to TXUIFolderItem therefore also matches this class, and code that tells the two
// apart has to test for this one first. Perform must be overridden here, or the inherited folder
// action would run instead.
class TXUIDelFolderItem : public TXUIFolderItem {
  XU_ITEM_CLASS(TXUIDelFolderItem, TXUIFolderItem)
  XU_PERFORM
};

// Base of the actions that centre on one file. Describe reports FileName alone, so a second path
// added by a derived class does not show up in progress reports.
class TXUICustomFileItem : public TXUICustomItem {
  XU_ITEM_CLASS(TXUICustomFileItem, TXUICustomItem)
 public:
  void ExpandMacros(const TXUIMacroExpander& expand) override;
  String Describe() const override { return FileName_; }
  XU_FIELD(String, FileName, {})
};

class TXUIFileItem : public TXUICustomFileItem {
  XU_ITEM_CLASS(TXUIFileItem, TXUICustomFileItem)
  XU_PERFORM
 public:
  ~TXUIFileItem() override;
  // The file's bytes with Version and TimeStamp; the bytes travel in the item's data entry "Data".
  TXuStreamObject* Data() const { return data_.get(); }
  // Assigns into the stream object the item already owns instead of replacing the pointer. The
  // caller keeps ownership of value, and a pointer obtained earlier from Data() stays valid.
  void SetData(TXuStreamObject* value) { data_->Assign(value); }
  void SetStored(bool value) override;
  XU_FIELD(TXUIFileOptions, Options, optfNone)
  // The number of the data entry the bytes were read from (0: none). Not published.
  XU_FIELD(uint16_t, DataEntry, 0)

 private:
  // Owned by the item and freed with it, so the pointer returned by Data() must not outlive the
  // item.
  rtl::Owned<TXuStreamObject> data_;
};

// Needs TXInstall::SortItems to run before Perform, because that is where the text is looked up.
// SortItems fills only items that landed among the other items, so one whose Section is isText or
// isSearch, for example, gets no text. Changing TextName or LgID afterwards has no effect on the
// text until the items are sorted again.
class TXUITextFileItem : public TXUICustomFileItem {
  XU_ITEM_CLASS(TXUITextFileItem, TXUICustomFileItem)
  XU_PERFORM
  // The text to write is the object's own Text (not published), filled by SortItems.
  XU_FIELD(String, TextName, {})
  XU_FIELD(TXUIFileOptions, Options, optfNone)
};

class TXUICopyFileItem : public TXUICustomFileItem {
  XU_ITEM_CLASS(TXUICopyFileItem, TXUICustomFileItem)
  XU_PERFORM
 public:
  // Has two paths to cover: the inherited FileName and SourceName.
  void ExpandMacros(const TXUIMacroExpander& expand) override;
  XU_FIELD(String, SourceName, {})
  XU_FIELD(TXUIFileOptions, Options, optfNone)
};

class TXUIDelFileItem : public TXUICustomFileItem {
  XU_ITEM_CLASS(TXUIDelFileItem, TXUICustomFileItem)
  XU_PERFORM
};

// Base of the actions on a group of files, chosen by folder and filter. It leaves Describe empty,
// and the three derived classes each supply their own. Subfolders are left out unless
// IncludeSubFolders is set.
class TXUICustomFilesItem : public TXUICustomItem {
  XU_ITEM_CLASS(TXUICustomFilesItem, TXUICustomItem)
 public:
  void ExpandMacros(const TXUIMacroExpander& expand) override;
  XU_FIELD(bool, IncludeSubFolders, false)
  XU_FIELD(String, FolderName, {})
  XU_FIELD(String, Filter, {})
};

class TXUICopyFilesItem : public TXUICustomFilesItem {
  XU_ITEM_CLASS(TXUICopyFilesItem, TXUICustomFilesItem)
  XU_PERFORM
 public:
  void ExpandMacros(const TXUIMacroExpander& expand) override;
  // Joins the two parts without a separator, so FolderName has to end in a backslash to read as a
  // path: "C:\App\" and "*.tmp" give "C:\App\*.tmp", while "C:\App" would give "C:\App*.tmp".
  String Describe() const override { return FolderName_ + Filter_; }
  XU_FIELD(String, SourceFolder, {})
  XU_FIELD(TXUIFileOptions, Options, optfNone)
};

class TXUIDelFilesItem : public TXUICustomFilesItem {
  XU_ITEM_CLASS(TXUIDelFilesItem, TXUICustomFilesItem)
  XU_PERFORM
 public:
  String Describe() const override { return FolderName_ + Filter_; }
};

// Carries a second path in SourceName, while the inherited Describe still reports FileName.
class TXUIRenameFileItem : public TXUICustomFileItem {
  XU_ITEM_CLASS(TXUIRenameFileItem, TXUICustomFileItem)
  XU_PERFORM
 public:
  void ExpandMacros(const TXUIMacroExpander& expand) override;
  XU_FIELD(String, SourceName, {})
  XU_FIELD(TXUIFileOptions, Options, optfNone)
};

// Works with one folder and two filters, so there is no second folder to name. ExpandMacros is not
// overridden, which means SourceFilter is never expanded, unlike the SourceFolder of
// TXUICopyFilesItem.
class TXUIRenameFilesItem : public TXUICustomFilesItem {
  XU_ITEM_CLASS(TXUIRenameFilesItem, TXUICustomFilesItem)
  XU_PERFORM
 public:
  String Describe() const override { return FolderName_ + Filter_; }
  XU_FIELD(String, SourceFilter, {})
  XU_FIELD(TXUIFileOptions, Options, optfNone)
};

// ---- Program groups and shell links

class TXUICustomGroupItem : public TXUICustomItem {
  XU_ITEM_CLASS(TXUICustomGroupItem, TXUICustomItem)
  // A shell special-folder id.
  XU_FIELD(int32_t, FolderID, 0)
};

class TXUIGroupItem : public TXUICustomGroupItem {
  XU_ITEM_CLASS(TXUIGroupItem, TXUICustomGroupItem)
  XU_PERFORM
 public:
  void ExpandMacros(const TXUIMacroExpander& expand) override;
  String Describe() const override { return GroupName_; }
  XU_FIELD(String, GroupName, {})
};

// Is a TXUIGroupItem by inheritance, so a cast to that class matches deletions too; test for this
// class first.
class TXUIDelGroupItem : public TXUIGroupItem {
  XU_ITEM_CLASS(TXUIDelGroupItem, TXUIGroupItem)
  XU_PERFORM
};

class TXUIIconItem : public TXUICustomGroupItem {
  XU_ITEM_CLASS(TXUIIconItem, TXUICustomGroupItem)
  XU_PERFORM
 public:
  void ExpandMacros(const TXUIMacroExpander& expand) override;
  String Describe() const override { return LinkName_; }
  XU_FIELD(int32_t, IconIndex, 0)
  XU_FIELD(bool, IsDesktop, false)
  XU_FIELD(String, LinkName, {})
  XU_FIELD(String, Description, {})
  XU_FIELD(String, FileName, {})
  XU_FIELD(String, Parameters, {})
  XU_FIELD(String, WorkingFolder, {})
};

// Derives from the group base and not from TXUIIconItem, so here a cast to TXUIIconItem does not
// match a deletion. That differs from the folder and group pairs above.
class TXUIDelIconItem : public TXUICustomGroupItem {
  XU_ITEM_CLASS(TXUIDelIconItem, TXUICustomGroupItem)
  XU_PERFORM
 public:
  void ExpandMacros(const TXUIMacroExpander& expand) override;
  String Describe() const override { return LinkName_; }
  XU_FIELD(String, LinkName, {})
};

// ---- Object settings files

class TXUICustomXIniItem : public TXUICustomItem {
  // Addresses one value by file, object name, object class and value name. Describe shows only the
  // file, so items for different values in the same file look alike in progress reports.
  XU_ITEM_CLASS(TXUICustomXIniItem, TXUICustomItem)
 public:
  void ExpandMacros(const TXUIMacroExpander& expand) override;
  String Describe() const override { return FileName_; }
  XU_FIELD(String, FileName, {})
  XU_FIELD(String, ObjectName, {})
  XU_FIELD(String, ObjectClass, {})
  XU_FIELD(String, ValueName, {})
};

class TXUIXIniItem : public TXUICustomXIniItem {
  XU_ITEM_CLASS(TXUIXIniItem, TXUICustomXIniItem)
  XU_PERFORM
 public:
  void ExpandMacros(const TXUIMacroExpander& expand) override;
  XU_FIELD(String, Value, {})
  XU_FIELD(TXUIXIniOptions, Options, optxNone)
};

class TXUIDelXIniItem : public TXUICustomXIniItem {
  XU_ITEM_CLASS(TXUIDelXIniItem, TXUICustomXIniItem)
  XU_PERFORM
};

// ---- Registry

class TXUICustomRegItem : public TXUICustomItem {
  // RootID starts at 0, which is none of the predefined root keys, so it has to be set before the
  // item can name a key. Describe leaves the root out: the same KeyName under two roots gives the
  // same text.
  XU_ITEM_CLASS(TXUICustomRegItem, TXUICustomItem)
 public:
  void ExpandMacros(const TXUIMacroExpander& expand) override;
  String Describe() const override { return KeyName_; }
  // A predefined root key's handle value.
  XU_FIELD(os::HKEY, RootID, 0)
  XU_FIELD(TXUIRegOptions, Options, optrNone)
  XU_FIELD(String, KeyName, {})
};

class TXUIRegKeyItem : public TXUICustomRegItem {
  XU_ITEM_CLASS(TXUIRegKeyItem, TXUICustomRegItem)
  XU_PERFORM
};

class TXUIDelRegKeyItem : public TXUICustomRegItem {
  XU_ITEM_CLASS(TXUIDelRegKeyItem, TXUICustomRegItem)
  XU_PERFORM
};

class TXUICustomRegValItem : public TXUICustomRegItem {
  XU_ITEM_CLASS(TXUICustomRegValItem, TXUICustomRegItem)
 public:
  void ExpandMacros(const TXUIMacroExpander& expand) override;
  XU_FIELD(String, ValueName, {})
};

// Value is held as text whatever the type, and ValueType tells the types apart. Its default is
// optrBoolean, ordinal 0, so an item meant to hold a string has to set optrString explicitly.
class TXUIRegValItem : public TXUICustomRegValItem {
  XU_ITEM_CLASS(TXUIRegValItem, TXUICustomRegValItem)
  XU_PERFORM
 public:
  void ExpandMacros(const TXUIMacroExpander& expand) override;
  XU_FIELD(String, Value, {})
  XU_FIELD(TXUIRegValues, ValueType, optrBoolean)
};

class TXUIDelRegValItem : public TXUICustomRegValItem {
  XU_ITEM_CLASS(TXUIDelRegValItem, TXUICustomRegValItem)
  XU_PERFORM
};

// ---- Programs and system

class TXUIExecuteItem : public TXUICustomFileItem {
  // The program is the inherited FileName, which is also all that Describe reports; Parameters and
  // WorkingFolder stay out of the progress text.
  XU_ITEM_CLASS(TXUIExecuteItem, TXUICustomFileItem)
  XU_PERFORM
 public:
  void ExpandMacros(const TXUIMacroExpander& expand) override;
  XU_FIELD(String, Parameters, {})
  XU_FIELD(String, WorkingFolder, {})
  XU_FIELD(bool, RunMinimized, false)
};

// Has no paths to expand and no Describe override, so its progress text is empty.
class TXUISysParametersItem : public TXUICustomItem {
  XU_ITEM_CLASS(TXUISysParametersItem, TXUICustomItem)
  XU_PERFORM
  XU_FIELD(TXUISysParametersOptions, Options, optsNone)
  XU_FIELD(uint32_t, Action, 0)
  XU_FIELD(uint32_t, uiParam, 0)
};

// In the Windows profile functions only the private kinds take a file name, so FileName matters
// for the two optPrivate types. The progress text is empty, as Describe is not overridden.
class TXUISysProfilesItem : public TXUICustomItem {
  XU_ITEM_CLASS(TXUISysProfilesItem, TXUICustomItem)
  XU_PERFORM
 public:
  void ExpandMacros(const TXUIMacroExpander& expand) override;
  XU_FIELD(TXUISysProfileType, ProfileType, optProfileString)
  XU_FIELD(String, SectionName, {})
  XU_FIELD(String, KeyName, {})
  XU_FIELD(String, Value, {})
  XU_FIELD(String, FileName, {})
};

// Options defaults to optmPost, ordinal 2, so a new item differs from one whose fields are all
// zero. Timeout has a meaning only for optmSendTimeout, since a plain send or post takes none.
// wParam and lParam are 32 bits wide and cannot carry a 64-bit pointer.
class TXUIMessageItem : public TXUICustomItem {
  XU_ITEM_CLASS(TXUIMessageItem, TXUICustomItem)
  XU_PERFORM
  XU_FIELD(String, WndClass, {})
  XU_FIELD(String, WndTitle, {})
  XU_FIELD(String, MsgName, {})
  XU_FIELD(uint32_t, WndMsg, 0)
  XU_FIELD(uint32_t, Timeout, 0)
  XU_FIELD(int32_t, wParam, 0)
  XU_FIELD(int32_t, lParam, 0)
  XU_FIELD(TXUIMessageOptions, Options, optmPost)
  XU_FIELD(bool, Broadcast, false)
};

// ---- Version searches

class TXUICustomSearchVersionItem : public TXUICustomItem {
  // Neither this class nor its descendants override Perform, so performing a search item succeeds
  // without searching. The fields only describe the search, for the code that reads them.
  XU_ITEM_CLASS(TXUICustomSearchVersionItem, TXUICustomItem)
 public:
  void ExpandMacros(const TXUIMacroExpander& expand) override;
  XU_FIELD(String, FileName, {})
  XU_FIELD(String, FromVersion, {})
  XU_FIELD(String, ToVersion, {})
  XU_FIELD(TXUISearchOptions, Find, optfOld)
  XU_FIELD(TXUISearchCheckOptions, Options, optcVersion)
};

// Adds no fields. It exists as a class of its own because the class name in the log is what tells
// a folder search from a registry search.
class TXUIFolderSearchVersionItem : public TXUICustomSearchVersionItem {
  XU_ITEM_CLASS(TXUIFolderSearchVersionItem, TXUICustomSearchVersionItem)
};

// Unlike the registry actions, RootID starts at a usable root, HKEY_CURRENT_USER. The inherited
// FileName remains available beside the key.
class TXUIRegSearchVersionItem : public TXUICustomSearchVersionItem {
  XU_ITEM_CLASS(TXUIRegSearchVersionItem, TXUICustomSearchVersionItem)
 public:
  void ExpandMacros(const TXUIMacroExpander& expand) override;
  XU_FIELD(os::HKEY, RootID, os::HKEY_CURRENT_USER)
  XU_FIELD(String, KeyName, {})
  XU_FIELD(String, ValueName, {})
};

#undef XU_ITEM_CLASS
#undef XU_PERFORM
#undef XU_FIELD

// The 35 item classes, bases first, in the order of the model's table.
const std::vector<TClass>& InstallItemClasses();

// Has to run before a log is read, because items are created by class name.
// RegisterInstallLogClasses calls it, so code that uses that function needs no separate call.
void RegisterInstallItemClasses();

}  // namespace xu
