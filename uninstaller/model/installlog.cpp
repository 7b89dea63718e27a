/*
 * Implements the root object of an install log, its program records and its design, and publishes
 * their properties by name for streaming. The root owns all items in one list, and SortItems
 * spreads references to them over five section lists by each item's Section, then fills the text
 * file items through FindText. Those references are valid only as long as the owned items, so
 * clearing or replacing the items must be paired with clearing the section lists and, after a
 * copy, sorting again. RegisterInstallLogClasses comes first: it makes the classes known by name
 * and resets the shared install state, whose start language FindText reads.
 */
#include "uninstaller/model/installlog.h"

#include "platform/rtl/typinfo.h"

namespace xu {

// One instance for the whole process, created on the first call. The reference stays valid, but
// RegisterInstallLogClasses overwrites the contents.
TXInstallState& InstallState() {
  static TXInstallState state;
  return state;
}

// ---- Type information
// -------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXUIDesignObject) {
  // The strings are the names used in the stored data, so renaming a member is harmless while
  // changing a string or the order alters the format.
  b.Integer(u"TopColor1", &TXUIDesignObject::TopColor1, &TXUIDesignObject::SetTopColor1);
  b.Integer(u"TopColor2", &TXUIDesignObject::TopColor2, &TXUIDesignObject::SetTopColor2);
  b.Integer(u"FontColor", &TXUIDesignObject::FontColor, &TXUIDesignObject::SetFontColor);
  b.Integer(u"ShadowColor", &TXUIDesignObject::ShadowColor, &TXUIDesignObject::SetShadowColor);
  b.Object(u"TopImage", &TXUIDesignObject::TopImage, &TXUIDesignObject::SetTopImage);
}

RTL_DEFINE_CLASS(TXUIAppItem) {
  using C = TXUIAppItem;
  b.Boolean(u"optSaveLog", &C::optSaveLog, &C::SetoptSaveLog);
  b.Boolean(u"optCleanFolders", &C::optCleanFolders, &C::SetoptCleanFolders);
  b.Boolean(u"optRequired", &C::optRequired, &C::SetoptRequired);
  b.Boolean(u"optShowComponentsTitle", &C::optShowComponentsTitle, &C::SetoptShowComponentsTitle);
  b.Integer(u"AppIdx", &C::AppIdx, &C::SetAppIdx);
  b.Integer(u"LogIdx", &C::LogIdx, &C::SetLogIdx);
  b.Text(u"Title", &C::Title, &C::SetTitle);
  b.Text(u"LogTitle", &C::LogTitle, &C::SetLogTitle);
  b.Text(u"Icon", &C::Icon, &C::SetIcon);
  b.Text(u"Version", &C::Version, &C::SetVersion);
  b.Text(u"Mutex", &C::Mutex, &C::SetMutex);
  b.Text(u"MutexTitle", &C::MutexTitle, &C::SetMutexTitle);
  b.Text(u"WndTitle", &C::WndTitle, &C::SetWndTitle);
  b.Text(u"Folder", &C::Folder, &C::SetFolder);
  b.Text(u"LaunchOperation", &C::LaunchOperation, &C::SetLaunchOperation);
  b.Text(u"Launch", &C::Launch, &C::SetLaunch);
  b.Text(u"LaunchParams", &C::LaunchParams, &C::SetLaunchParams);
  b.Text(u"UIExe", &C::UIExe, &C::SetUIExe);
  b.Text(u"UILog", &C::UILog, &C::SetUILog);
  // These three are sub-objects owned by the record, created in its constructor, so they exist
  // before any property is read into them.
  b.Object(u"CleanFolders", &C::CleanFolders, &C::SetCleanFolders);
  b.Object(u"UIInfo", &C::UIInfo, &C::SetUIInfo);
  b.Object(u"TitleExtension", &C::TitleExtension, &C::SetTitleExtension);
}

// These classes publish nothing of their own. They still need the definition, because they are
// registered by class below.
RTL_DEFINE_CLASS(TXUIAppCollection) {}
RTL_DEFINE_CLASS(TXUIObjectList) {}
RTL_DEFINE_CLASS(TXUIItemRefs) {}

RTL_DEFINE_CLASS(TXCustomUI) {
  // The item list is not published here or in TXInstall, so the properties of the root do not
  // include the items; they have to be stored and loaded separately.
  b.Object(u"Design", &TXCustomUI::Design, &TXCustomUI::SetDesign);
  b.Object(u"AppItems", &TXCustomUI::AppItems, &TXCustomUI::SetAppItems);
  b.Boolean(u"optAdminRequired", &TXCustomUI::optAdminRequired, &TXCustomUI::SetoptAdminRequired);
  b.Boolean(u"optSilent", &TXCustomUI::optSilent, &TXCustomUI::SetoptSilent);
  b.Boolean(u"optRestart", &TXCustomUI::optRestart, &TXCustomUI::SetoptRestart);
}

RTL_DEFINE_CLASS(TXUndo) {}

RTL_DEFINE_CLASS(TXInstall) {
  using C = TXInstall;
  // The five section lists are left out, as they can be rebuilt from the items. After loading
  // items, SortItems has to run before the section lists or FindText are of use.
  b.Object(u"LgIDs", &C::LgIDs, &C::SetLgIDs);
  b.Text(u"Title", &C::Title, &C::SetTitle);
  b.Text(u"UpdateTitle", &C::UpdateTitle, &C::SetUpdateTitle);
  b.Text(u"DefaultFolderName", &C::DefaultFolderName, &C::SetDefaultFolderName);
  b.Text(u"DefaultGroupName", &C::DefaultGroupName, &C::SetDefaultGroupName);
  b.Text(u"DefaultFolderExt", &C::DefaultFolderExt, &C::SetDefaultFolderExt);
  b.Text(u"UIExt", &C::UIExt, &C::SetUIExt);
  b.Boolean(u"optShowApps", &C::optShowApps, &C::SetoptShowApps);
  b.Boolean(u"optAppDemo", &C::optAppDemo, &C::SetoptAppDemo);
  b.Boolean(u"optAppUpdate", &C::optAppUpdate, &C::SetoptAppUpdate);
  b.Boolean(u"optAppAddOn", &C::optAppAddOn, &C::SetoptAppAddOn);
  b.Boolean(u"optShowCreateDesktopShortcut", &C::optShowCreateDesktopShortcut,
            &C::SetoptShowCreateDesktopShortcut);
}

// ---- Design
// -----------------------------------------------------------------------------------------------

TXUIDesignObject::TXUIDesignObject() : topImage_(rtl::MakeOwned<TXuImageObject>()) {}
TXUIDesignObject::~TXUIDesignObject() = default;

bool TXUIDesignObject::DoAssign(rtl::TPersistent* source) {
  // A source of another class, or the object itself, skips the copying but still goes on to the
  // inherited DoAssign, whose result is returned.
  if (auto* src = dynamic_cast<TXUIDesignObject*>(source); src && src != this) {
    topColor1_ = src->topColor1_;
    topColor2_ = src->topColor2_;
    fontColor_ = src->fontColor_;
    shadowColor_ = src->shadowColor_;
    topImage_->Assign(src->topImage_.get());
  }
  return TXuPersistent::DoAssign(source);
}

// ---- Program records
// --------------------------------------------------------------------------------------

TXUIAppItem::TXUIAppItem(rtl::TCollection* collection)
    : TXuCollectionItem(collection),
      cleanFolders_(rtl::MakeOwned<rtl::TStringList>()),
      uiInfo_(rtl::MakeOwned<TXuStringCollection>()),
      titleExtension_(rtl::MakeOwned<TXuStringCollection>()) {
  // Runs after the three lists have been created, because Reset dereferences them. It also gives a
  // new record its launch operation.
  TXUIAppItem::Reset();
}
TXUIAppItem::~TXUIAppItem() = default;

void TXUIAppItem::Reset() {
  TXuCollectionItem::Reset();
  // The one text with a default that is not empty: "open" is the standard shell verb for starting
  // a file.
  LaunchOperation_ = u"open";
  cleanFolders_->Clear();
  uiInfo_->Clear();
  titleExtension_->Clear();
}

bool TXUIAppItem::DoAssign(rtl::TPersistent* source) {
  if (auto* src = dynamic_cast<TXUIAppItem*>(source); src && src != this) {
    optSaveLog_ = src->optSaveLog_;
    optCleanFolders_ = src->optCleanFolders_;
    optRequired_ = src->optRequired_;
    optShowComponentsTitle_ = src->optShowComponentsTitle_;
    AppIdx_ = src->AppIdx_;
    LogIdx_ = src->LogIdx_;
    Title_ = src->Title_;
    LogTitle_ = src->LogTitle_;
    Icon_ = src->Icon_;
    Version_ = src->Version_;
    Mutex_ = src->Mutex_;
    MutexTitle_ = src->MutexTitle_;
    WndTitle_ = src->WndTitle_;
    Folder_ = src->Folder_;
    LaunchOperation_ = src->LaunchOperation_;
    Launch_ = src->Launch_;
    LaunchParams_ = src->LaunchParams_;
    UIExe_ = src->UIExe_;
    UILog_ = src->UILog_;
    // Assigns into this record's own lists instead of sharing pointers, so both records can be
    // changed and freed independently.
    cleanFolders_->Assign(src->cleanFolders_.get());
    uiInfo_->Assign(src->uiInfo_.get());
    titleExtension_->Assign(src->titleExtension_.get());
  }
  return TXuCollectionItem::DoAssign(source);
}

// ---- Roots
// ------------------------------------------------------------------------------------------------

TXCustomUI::TXCustomUI()
    : design_(rtl::MakeOwned<TXUIDesignObject>()),
      appItems_(rtl::MakeOwned<TXUIAppCollection>()),
      items_(rtl::MakeOwned<TXUIObjectList>()) {}
TXCustomUI::~TXCustomUI() = default;

// Adds a record when the collection is empty, so calling it can change the log. The unchecked cast
// relies on the collection creating TXUIAppItem records.
TXUIAppItem* TXCustomUI::FirstAppItem() { return static_cast<TXUIAppItem*>(appItems_->GetFirstOrAdd()); }

// Clearing items_ frees the items, so a derived class holding pointers to them has to drop those
// first, as TXInstall does.
void TXCustomUI::Reset() {
  TXuObject::Reset();
  optAdminRequired_ = optSilent_ = optRestart_ = false;
  design_->Reset();
  appItems_->Clear();
  items_->Clear();
}

void TXCustomUI::SetStored(bool value) {
  TXuObject::SetStored(value);
  // The image nested in the design has its own stored flag, which is kept in step with the root
  // here.
  design_->TopImage()->SetStored(value);
}

bool TXCustomUI::DoAssign(rtl::TPersistent* source) {
  if (auto* src = dynamic_cast<TXCustomUI*>(source); src && src != this) {
    optAdminRequired_ = src->optAdminRequired_;
    optSilent_ = src->optSilent_;
    optRestart_ = src->optRestart_;
    design_->Assign(src->design_.get());
    appItems_->Assign(src->appItems_.get());
    // Emptied first so that the old items do not remain in front of the copies. The items are
    // copied, not shared, since each root frees its own list.
    items_->Clear();
    items_->AddCopies(*src->items_);
  }
  return TXuObject::DoAssign(source);
}

TXInstall::TXInstall()
    : lgIDs_(rtl::MakeOwned<TXLgIDStringList>()),
      searchItems_(rtl::MakeOwned<TXUIItemRefs>()),
      upgradeItems_(rtl::MakeOwned<TXUIItemRefs>()),
      textItems_(rtl::MakeOwned<TXUIItemRefs>()),
      componentItems_(rtl::MakeOwned<TXUIItemRefs>()),
      otherItems_(rtl::MakeOwned<TXUIItemRefs>()) {}
// Members of a derived class are destroyed before those of its base, so the section lists are gone
// before the base frees the items they point to.
TXInstall::~TXInstall() = default;

// Drops the references only; the items themselves stay in the root's item list.
void TXInstall::ClearSections() {
  searchItems_->Clear();
  upgradeItems_->Clear();
  textItems_->Clear();
  componentItems_->Clear();
  otherItems_->Clear();
}

void TXInstall::Reset() {
  // The section lists point into Items, which the inherited reset frees.
  ClearSections();
  TXCustomUI::Reset();
  lgIDs_->Clear();
  Title_.clear();
  UpdateTitle_.clear();
  DefaultFolderName_.clear();
  DefaultGroupName_.clear();
  DefaultFolderExt_.clear();
  UIExt_.clear();
  optShowApps_ = optAppDemo_ = optAppUpdate_ = optAppAddOn_ = false;
  // The only option of this class that is on after a reset.
  optShowCreateDesktopShortcut_ = true;
}

bool TXInstall::DoAssign(rtl::TPersistent* source) {
  if (auto* src = dynamic_cast<TXInstall*>(source); src && src != this) {
    lgIDs_->Assign(src->lgIDs_.get());
    Title_ = src->Title_;
    UpdateTitle_ = src->UpdateTitle_;
    DefaultFolderName_ = src->DefaultFolderName_;
    DefaultGroupName_ = src->DefaultGroupName_;
    DefaultFolderExt_ = src->DefaultFolderExt_;
    UIExt_ = src->UIExt_;
    optShowApps_ = src->optShowApps_;
    optAppDemo_ = src->optAppDemo_;
    optAppUpdate_ = src->optAppUpdate_;
    optAppAddOn_ = src->optAppAddOn_;
    optShowCreateDesktopShortcut_ = src->optShowCreateDesktopShortcut_;
  }
  // The copied items replace the ones the section lists point to.
  ClearSections();
  // The section lists of the source are not copied, because they point to the source's items. The
  // base replaces the items, and only then can SortItems build lists that point to the new copies.
  // This also runs when the source is a plain TXCustomUI or the object itself, so the lists are
  // rebuilt in each case.
  bool result = TXCustomUI::DoAssign(source);
  SortItems();
  return result;
}

// Can be called repeatedly, as it starts from empty lists. Items keep their relative order inside
// each section, which matters to FindText because it takes the first match.
void TXInstall::SortItems() {
  ClearSections();
  for (rtl::TObject* obj : Items()->Items()) {
    auto* item = dynamic_cast<TXUICustomItem*>(obj);
    if (!item) continue;
    // An item with Section isReg or isNone, for instance, goes to the other items.
    switch (item->Section()) {
      case isText: textItems_->Add(item); break;
      case isComponent: componentItems_->Add(item); break;
      case isSearch: searchItems_->Add(item); break;
      case isUpgrade: upgradeItems_->Add(item); break;
      default: otherItems_->Add(item); break;
    }
  }
  // A second pass, because a text file item may stand before the text it names, and textItems_ is
  // complete only after the first loop. A name that is not found sets an empty text, replacing any
  // earlier one.
  for (rtl::TObject* obj : otherItems_->Items())
    if (auto* textFile = dynamic_cast<TXUITextFileItem*>(obj))
      textFile->SetText(FindText(textFile->LgID(), textFile->TextName()));
}

// Returns the first acceptable text in list order, not the closest one. With texts of the same
// name under LgID 0 and then 7, a request for 7 gets the one under 0, so a specific text has to
// come before the general one to win.
String TXInstall::FindText(int32_t lgID, StringView textName) const {
  for (rtl::TObject* obj : textItems_->Items()) {
    auto* text = dynamic_cast<TXUITextItem*>(obj);
    if (!text || text->TextName() != textName) continue;
    const int32_t id = text->LgID();
    // LgID 0 on a text fits every request. A request with 0 also accepts the start language: if
    // StartLgID is 9, texts under 0 or 9 match and one under 7 does not. Text files filled by
    // SortItems keep their text when StartLgID changes later, until the next sort.
    if (id == lgID || id == 0 || (lgID == 0 && id == InstallState().StartLgID)) return text->Text();
  }
  // The caller cannot tell a missing text from one that is present but empty.
  return {};
}

void RegisterInstallLogClasses() {
  rtl::RegisterClasses({&TXUIDesignObject::StaticClass(), &TXUIAppItem::StaticClass(),
                        &TXUIAppCollection::StaticClass(), &TXUIObjectList::StaticClass(),
                        &TXUIItemRefs::StaticClass(), &TXCustomUI::StaticClass(), &TXUndo::StaticClass(),
                        &TXInstall::StaticClass()});
  RegisterInstallItemClasses();
  // Starts from default state, so anything set earlier, StartLgID included, is lost. Set the state
  // after registering, and do not register again while a log is in use.
  InstallState() = TXInstallState{};
}

}  // namespace xu
