// The install log's root: the look of the wizard, the program records and the items in the order the
// installer performed them. TXUndo is the root the uninstaller reads into; TXInstall is the installer's
// script root, with section lists that sort its items.
#pragma once

#include <bitset>
#include <cstdint>

#include "framework/persistence/xmldoc.h"
#include "platform/rtl/objects.h"
#include "uninstaller/base/base.h"
#include "uninstaller/base/images.h"
#include "uninstaller/base/language.h"
#include "uninstaller/model/installitems.h"

namespace xu {

// Process-wide state of the install actions, set to these start values when the classes are registered.
struct TXInstallState {
  bool Admin = false;
  String LogPath;
  int32_t Start = 0;
  // The language "/lg:" chose, 9 without it.
  int32_t StartLgID = 9;
  // The install macros "<install>", "<group>", "<old>" and "<ui>".
  String InstallFolder;
  String GroupFolder;
  String OldFolder;
  String UIFolder;
  // Whether the link items marked for the desktop make their links; nothing in the uninstaller sets it.
  bool DesktopShortcut = false;
  // The installer's conditions and selected components; stored, never consulted here.
  TXUIConditions Conditions = 0;
  std::bitset<256> Components = 1;
};
TXInstallState& InstallState();

class TXUIDesignObject : public TXuPersistent {
  RTL_CLASS(TXUIDesignObject, TXuPersistent)
 public:
  TXUIDesignObject();
  ~TXUIDesignObject() override;

  int32_t TopColor1() const { return topColor1_; }
  void SetTopColor1(int32_t value) { topColor1_ = value; }
  int32_t TopColor2() const { return topColor2_; }
  void SetTopColor2(int32_t value) { topColor2_ = value; }
  int32_t FontColor() const { return fontColor_; }
  void SetFontColor(int32_t value) { fontColor_ = value; }
  int32_t ShadowColor() const { return shadowColor_; }
  void SetShadowColor(int32_t value) { shadowColor_ = value; }
  // The wizard's top picture; its bytes travel in the log's data entry "TopImage".
  TXuImageObject* TopImage() const { return topImage_.get(); }
  void SetTopImage(TXSizeStreamObject* value) { topImage_->Assign(value); }

  void Reset() override { topImage_->Reset(); }

 protected:
  bool DoAssign(rtl::TPersistent* source) override;

 private:
  int32_t topColor1_ = 0;
  int32_t topColor2_ = 0;
  int32_t fontColor_ = 0;
  int32_t shadowColor_ = 0;
  rtl::Owned<TXuImageObject> topImage_;
};

// One program record.
class TXUIAppItem : public TXuCollectionItem {
  RTL_CLASS(TXUIAppItem, TXuCollectionItem)
 public:
  explicit TXUIAppItem(rtl::TCollection* collection);
  ~TXUIAppItem() override;

  // Inherited reset, LaunchOperation "open", the three lists cleared.
  void Reset() override;

#define XU_APP_FIELD(Type, Prop, Init)            \
 public:                                          \
  Type Prop() const { return Prop##_; }           \
  void Set##Prop(Type value) { Prop##_ = value; } \
                                                  \
 private:                                         \
  Type Prop##_ = Init;

  XU_APP_FIELD(bool, optSaveLog, false)
  XU_APP_FIELD(bool, optCleanFolders, false)
  XU_APP_FIELD(bool, optRequired, false)
  XU_APP_FIELD(bool, optShowComponentsTitle, false)
  XU_APP_FIELD(uint8_t, AppIdx, 0)
  XU_APP_FIELD(uint8_t, LogIdx, 0)
  XU_APP_FIELD(String, Title, {})
  XU_APP_FIELD(String, LogTitle, {})
  XU_APP_FIELD(String, Icon, {})
  XU_APP_FIELD(String, Version, {})
  // Mutex and WndTitle hold one name a line.
  XU_APP_FIELD(String, Mutex, {})
  XU_APP_FIELD(String, MutexTitle, {})
  XU_APP_FIELD(String, WndTitle, {})
  XU_APP_FIELD(String, Folder, {})
  XU_APP_FIELD(String, LaunchOperation, u"open")
  XU_APP_FIELD(String, Launch, {})
  XU_APP_FIELD(String, LaunchParams, {})
  XU_APP_FIELD(String, UIExe, {})
  XU_APP_FIELD(String, UILog, {})
#undef XU_APP_FIELD

 public:
  rtl::TStringList* CleanFolders() const { return cleanFolders_.get(); }
  // Copies the lines.
  void SetCleanFolders(rtl::TStrings* value) { cleanFolders_->Assign(value); }
  TXuStringCollection* UIInfo() const { return uiInfo_.get(); }
  void SetUIInfo(TXuStringCollection* value) { uiInfo_->Assign(value); }
  TXuStringCollection* TitleExtension() const { return titleExtension_.get(); }
  void SetTitleExtension(TXuStringCollection* value) { titleExtension_->Assign(value); }

 protected:
  bool DoAssign(rtl::TPersistent* source) override;

 private:
  rtl::Owned<rtl::TStringList> cleanFolders_;
  rtl::Owned<TXuStringCollection> uiInfo_;
  rtl::Owned<TXuStringCollection> titleExtension_;
};

class TXUIAppCollection : public TXuCollection {
  RTL_CLASS(TXUIAppCollection, TXuCollection)
 public:
  explicit TXUIAppCollection(rtl::TPersistent* owner = nullptr)
      : TXuCollection(owner, &TXUIAppItem::StaticClass()) {}
  TXUIAppItem* GetItem(int index) const { return static_cast<TXUIAppItem*>(TXuCollection::GetItem(index)); }
};

// The owning list of a root's items; readers may only put TXUICustomItem descendants into it.
class TXUIObjectList : public TXuObjectList, public vl::ListItemClassProvider {
  RTL_CLASS(TXUIObjectList, TXuObjectList)
 public:
  TXUIObjectList() : TXuObjectList(true) {}
  TXUICustomItem* GetItem(int index) const {
    return static_cast<TXUICustomItem*>(TXuObjectList::GetItem(index));
  }
  TClass ListItemClass() const override { return &TXUICustomItem::StaticClass(); }
};

class TXCustomUI : public TXuObject {
  RTL_CLASS(TXCustomUI, TXuObject)
 public:
  TXCustomUI();
  ~TXCustomUI() override;

  TXUIDesignObject* Design() const { return design_.get(); }
  void SetDesign(TXUIDesignObject* value) { design_->Assign(value); }
  TXUIAppCollection* AppItems() const { return appItems_.get(); }
  void SetAppItems(TXUIAppCollection* value) { appItems_->Assign(value); }
  bool optAdminRequired() const { return optAdminRequired_; }
  void SetoptAdminRequired(bool value) { optAdminRequired_ = value; }
  bool optSilent() const { return optSilent_; }
  void SetoptSilent(bool value) { optSilent_ = value; }
  bool optRestart() const { return optRestart_; }
  void SetoptRestart(bool value) { optRestart_ = value; }
  // The items in the order the installer performed them; not published (the filer group stores them).
  TXUIObjectList* Items() const { return items_.get(); }

  // The first program record; an empty collection first gets one with its defaults, so this never fails.
  TXUIAppItem* FirstAppItem();

  // Clears the three options, resets Design, clears AppItems and Items.
  void Reset() override;
  // Also the top picture's: its bytes travel beside the object, not in it.
  void SetStored(bool value) override;

 protected:
  // From a TXCustomUI: the options, Design, AppItems and copies of the items; then LgID.
  bool DoAssign(rtl::TPersistent* source) override;

 private:
  rtl::Owned<TXUIDesignObject> design_;
  rtl::Owned<TXUIAppCollection> appItems_;
  rtl::Owned<TXUIObjectList> items_;
  bool optAdminRequired_ = false;
  bool optSilent_ = false;
  bool optRestart_ = false;
};

class TXUndo : public TXCustomUI {
  RTL_CLASS(TXUndo, TXCustomUI)
 public:
  TXUndo() = default;
};

// A list of items another list owns.
class TXUIItemRefs : public rtl::TObjectList {
  RTL_CLASS(TXUIItemRefs, rtl::TObjectList)
 public:
  TXUIItemRefs() : rtl::TObjectList(false) {}
  TXUICustomItem* GetItem(int index) const {
    return static_cast<TXUICustomItem*>(TObjectList::GetItem(index));
  }
};

class TXInstall : public TXCustomUI {
  RTL_CLASS(TXInstall, TXCustomUI)
 public:
  TXInstall();
  ~TXInstall() override;

  // The languages the installer offers.
  TXLgIDStringList* LgIDs() const { return lgIDs_.get(); }
  void SetLgIDs(rtl::TStrings* value) { lgIDs_->Assign(value); }

#define XU_INSTALL_FIELD(Type, Prop, Init)        \
 public:                                          \
  Type Prop() const { return Prop##_; }           \
  void Set##Prop(Type value) { Prop##_ = value; } \
                                                  \
 private:                                         \
  Type Prop##_ = Init;

  XU_INSTALL_FIELD(String, Title, {})
  XU_INSTALL_FIELD(String, UpdateTitle, {})
  XU_INSTALL_FIELD(String, DefaultFolderName, {})
  XU_INSTALL_FIELD(String, DefaultGroupName, {})
  XU_INSTALL_FIELD(String, DefaultFolderExt, {})
  XU_INSTALL_FIELD(String, UIExt, {})
  XU_INSTALL_FIELD(bool, optShowApps, false)
  XU_INSTALL_FIELD(bool, optAppDemo, false)
  XU_INSTALL_FIELD(bool, optAppUpdate, false)
  XU_INSTALL_FIELD(bool, optAppAddOn, false)
  XU_INSTALL_FIELD(bool, optShowCreateDesktopShortcut, true)
#undef XU_INSTALL_FIELD

 public:
  const TXUIItemRefs& SearchItems() const { return *searchItems_; }
  const TXUIItemRefs& UpgradeItems() const { return *upgradeItems_; }
  const TXUIItemRefs& TextItems() const { return *textItems_; }
  const TXUIItemRefs& ComponentItems() const { return *componentItems_; }
  const TXUIItemRefs& OtherItems() const { return *otherItems_; }

  void Reset() override;
  // Fills the five section lists from Items by Section, then gives every text file item of OtherItems its
  // text.
  void SortItems();
  // The Text of the first text item of that name (exact) whose language is the asked one, 0, or (asked 0)
  // the start language; empty when there is none.
  String FindText(int32_t lgID, StringView textName) const;

 protected:
  // From a TXInstall its own fields, then the TXCustomUI assignment, then SortItems.
  bool DoAssign(rtl::TPersistent* source) override;

 private:
  void ClearSections();

  rtl::Owned<TXLgIDStringList> lgIDs_;
  rtl::Owned<TXUIItemRefs> searchItems_;
  rtl::Owned<TXUIItemRefs> upgradeItems_;
  rtl::Owned<TXUIItemRefs> textItems_;
  rtl::Owned<TXUIItemRefs> componentItems_;
  rtl::Owned<TXUIItemRefs> otherItems_;
};

// TXInstall, TXUndo, TXUICustomItem and the 35 item classes (with the classes they publish), and the install
// state's start values.
void RegisterInstallLogClasses();

}  // namespace xu
