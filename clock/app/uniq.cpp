/*
 * Runs the program behind the tray icon: its menu, skins, music, settings and reminders. The
 * constructor builds the components, AfterConstruction adds the engine, the reminder lists and the
 * program-wide hooks, and BindClockEngine must join the clock window before the wizard's load
 * events use them. Clock events then turn alarms into windows, first for the user's reminders and
 * then for the skin's. Showing a window can let messages through, so reminders are carried by ID
 * and looked up again, and generation counters reveal a replaced list. Positions in the two
 * reminder menus match the indexes of their lists.
 */
#include "clock/app/uniq.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "catalogue/net/netdata.h"
#include "catalogue/ui/netdialogs.h"
#include "catalogue/ui/netengine.h"
#include "catalogue/ui/tocdialog.h"
#include "clock/app/alarmform.h"
#include "clock/app/defaultskin.h"
#include "clock/app/reminderform.h"
#include "clock/core/zentickini.h"
#include "clock/skin/clockform.h"
#include "clock/ui/clockcontrol.h"
#include "framework/core/app.h"
#include "framework/core/io.h"
#include "framework/core/language.h"
#include "framework/core/registry.h"
#include "framework/core/system.h"
#include "framework/dialogs/about.h"
#include "framework/dialogs/messagebox.h"
#include "framework/visual/appwizard.h"
#include "framework/visual/commandframes.h"
#include "framework/visual/composer.h"
#include "framework/visual/skindata.h"
#include "framework/visual/skins.h"
#include "framework/visual/windowutils.h"
#include "platform/os/files.h"
#include "platform/os/process.h"
#include "platform/rtl/scope.h"
#include "platform/ui/graphics/pictures.h"
#include "platform/ui/media/mediaplayer.h"
#include "platform/ui/stdctrls/filedialogs.h"
#include "platform/ui/widgets/actions.h"
#include "platform/ui/widgets/menus.h"
#include "platform/ui/widgets/trayicon.h"
#include "resources/languages.h"

namespace zentick {

namespace {
// Set in AfterConstruction and cleared in BeforeDestruction; it does not own the module.
TUniQ* gUniQ = nullptr;

// Text ids of the captions taken from the language.
constexpr uint32_t kTxtExit = 0x81008C1F;
constexpr uint32_t kTxtAbout = 0x81008CFE;
constexpr uint32_t kTxtNewReminder = 0x8100EE08;
constexpr uint32_t kTxtRunDisable = 0x81009A08;
constexpr uint32_t kTxtRightsReserved = 0xC100785A;
constexpr uint32_t kTxtCheckForSkins = 0x860031B4;

// The update prompt comes back this many days after the last look, and after No Thanks 20 days later.
constexpr int kUpdatesEveryDays = 90;
// Stored as today less 70, the date falls due when 90 days have been added to it, which is 20 days
// from now.
constexpr int kNoThanksDaysBack = 70;

// The application's action that opens the about box.
constexpr int32_t kActionAbout = -200;

// The maker and the product page named in the about box.
constexpr const char16_t* kMakerName = u"Velmora";
constexpr const char16_t* kCopyrightNotice = u"Copyright \u00A9 2025";
constexpr const char16_t* kProductPage = u"https://www.velmora.example/zentick/";

// Runs a handler from the event loop: nothing may escape into it.
template <class F>
void Guarded(const char* what, F&& f) {
  // The label names the failed job in the log. Whatever the handler did before it threw stays
  // done, and the caller carries on after it.
  try {
    f();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zentick: %s failed: %s\n", what, e.what());
  }
}
}  // namespace

// Null before the module is fully constructed and again once its destruction has begun.
TUniQ* UniQ() { return gUniQ; }

RTL_DEFINE_CLASS(TUniQ) {}

// Puts the components together without loading anything. The engine and the lists do not exist
// yet, so the handlers set here must not run before AfterConstruction has made them.
TUniQ::TUniQ(rtl::TComponent* owner)
    : rtl::TComponent(owner),
      programPath_(os::ProgramPath()),
      trayAvailable_(&ui::TXTrayIcon::TrayAvailable) {
  SetName(u"UniQ");
  AppWiz = rtl::New<vl::TXAppWizard>(this);
  AppWiz->SetAllowReadOnly(false);
  // The wizard drives the start through these events: names and settings file first, then the
  // settings, then the skin and the reminders.
  AppWiz->SetOnTerminate([this](rtl::TObject* s) { AppWizTerminate(s); });
  AppWiz->SetOnInitApp([this](rtl::TObject* s) { AppWizInitApp(s); });
  AppWiz->SetOnLoadIni([this](rtl::TObject* s) { AppWizLoadIni(s); });
  AppWiz->SetOnLoadData([this](rtl::TObject* s) { AppWizLoadData(s); });

  ActionList1 = rtl::New<ui::TActionList>(this);
  actExit = NewAction(u"actExit", &TUniQ::actExitExecute);
  actShowClock = NewAction(u"actShowClock", &TUniQ::actShowClockExecute);
  actHideClock = NewAction(u"actHideClock", &TUniQ::actHideClockExecute);
  // Show and Hide are a pair with one of the two visible, and so are Play and Stop below. The
  // handlers swap them, and other methods read the visibility as state: a visible Stop means that
  // music has been asked for.
  actHideClock->SetVisible(false);
  actPlayMusic = NewAction(u"actPlayMusic", &TUniQ::actPlayMusicExecute);
  actStopMusic = NewAction(u"actStopMusic", &TUniQ::actStopMusicExecute);
  actStopMusic->SetVisible(false);
  actAbout = NewAction(u"actAbout", &TUniQ::actAboutExecute);
  actNewReminder = NewAction(u"actNewReminder", &TUniQ::actNewReminderExecute);
  actDeleteAllReminders = NewAction(u"actDeleteAllReminders", &TUniQ::actDeleteAllRemindersExecute);
  actRunDisable = NewAction(u"actRunDisable", &TUniQ::actRunDisableExecute);
  actRunOpen = NewAction(u"actRunOpen", &TUniQ::actRunOpenExecute);
  actRunTray = NewAction(u"actRunTray", &TUniQ::actRunTrayExecute);
  // The shared group index makes the three startup choices exclude one another.
  for (ui::TAction* a : {actRunDisable, actRunOpen, actRunTray}) {
    a->SetAutoCheck(true);
    a->SetGroupIndex(1);
  }
  // Has no automatic check mark: its handler flips the setting and then sets the mark from it.
  act24Time = NewAction(u"act24Time", &TUniQ::act24TimeExecute);
  actChangeSkin = NewAction(u"actChangeSkin", &TUniQ::actChangeSkinExecute);
  actAutoPlayMusicEnabled = NewAction(u"actAutoPlayMusicEnabled", &TUniQ::actAutoPlayMusicEnabledExecute);
  actAutoPlayMusicDisabled = NewAction(u"actAutoPlayMusicDisabled", &TUniQ::actAutoPlayMusicDisabledExecute);
  // A group number of its own keeps this pair from clearing the startup choice.
  for (ui::TAction* a : {actAutoPlayMusicEnabled, actAutoPlayMusicDisabled}) {
    a->SetAutoCheck(true);
    a->SetGroupIndex(2);
  }
  actDownloadNewSkins = NewAction(u"actDownloadNewSkins", &TUniQ::actDownloadNewSkinsExecute);

  TrayMenu = rtl::New<ui::TPopupMenu>(this);
  TrayMenu->SetName(u"TrayMenu");
  TrayMenu->SetOnPopup([this](rtl::TObject* s) { TrayMenuPopup(s); });
  BuildTrayMenu();

  Tray = rtl::New<ui::TXTrayIcon>(this);
  Tray->SetName(u"Tray");
  Tray->SetPopupMenu(TrayMenu);
  // A click and a double click both end in Show Clock, which can run repeatedly without restarting
  // the music.
  Tray->SetOnClick([this](rtl::TObject* s) { TrayClick(s); });
  Tray->SetOnDblClick([this](rtl::TObject* s) { TrayClick(s); });
  // Without the icon resource the tray and the application keep the icons they have.
  if (rtl::Owned<ui::TIcon> icon = vl::LoadIconResource(u"MAINICON", 32)) {
    Tray->SetIcon(icon.get());
    ui::Application()->SetIcon(icon.get());
  }
  Tray->SetHint(kZentickTitle);
  Tray->SetVisible(true);

  // The gear is made here but started at the end of AppWizLoadData, when there are reminders for
  // its events to find.
  ClockGear = rtl::New<TXClockGear>(this);
  ClockGear->SetName(u"ClockGear");
  ClockGear->SetOnExactMinute([this](rtl::TObject* s, TDateTime dateTime, uint16_t minOfDay) {
    Guarded("the reminders of a minute", [&] { ClockGearExactMinute(s, dateTime, minOfDay); });
  });
  ClockGear->SetOnDay([this](rtl::TObject* s) { Guarded("the new day", [&] { ClockGearDay(s); }); });
  ClockGear->SetOnMinute(
      [this](rtl::TObject* s) { Guarded("the update prompt", [&] { ClockGearMinute(s); }); });

  // The built-in skin waits in memory as a stream, ready for AppWizLoadData when no saved skin can
  // be loaded. Writing leaves the stream at its end, so it has to be rewound before it is read.
  DefaultSkin = rtl::New<vl::TXStreamBox<>>(this);
  DefaultSkin->SetName(u"DefaultSkin");
  std::string_view skin = DefaultSkinPackage();
  DefaultSkin->Data()->SetDataClass(u".skn");
  DefaultSkin->Data()->SetVersion(u"0.0.0.0");
  DefaultSkin->Data()->DataStream()->WriteBuffer(skin.data(), int64_t(skin.size()));
  DefaultSkin->Data()->SetSize(int64_t(skin.size()));

  AboutDlg = rtl::New<vl::TXAboutDialog>(this);
  AboutDlg->SetName(u"AboutDlg");

  OpenSkinDlg = rtl::New<ui::TOpenDialog>(this);
  OpenSkinDlg->SetName(u"OpenSkinDlg");
  OpenSkinDlg->SetFilter(u"Zentick skins (*.skn)|*.skn|All files (*)|*");
  OpenSkinDlg->SetDefaultExt(u"skn");

  NetEngine = rtl::New<vl::TXNetEngine>(this);
  NetEngine->SetName(u"NetEngine");
  TocDlg = rtl::New<vl::TXNetTocDialog>(this);
  TocDlg->SetName(u"TocDlg");
  TocDlg->SetoptShowGroups(true);
  TocDlg->SetoptSaveLog(false);
  TocDlg->SetoptShowEmpty(false);
  // HandleActionNotification starts the catalogue through this member and does nothing while it is
  // empty.
  catalogueRunner_ = [this] { RunCatalogue(); };
}

TUniQ::~TUniQ() = default;

// Creates an action in the shared list and binds it to a member function run under Guarded. The
// lambda keeps the name as a bare pointer, so the name must live as long as the action; the
// callers pass literals.
ui::TAction* TUniQ::NewAction(const char16_t* name, void (TUniQ::*execute)(rtl::TObject*)) {
  auto* action = rtl::New<ui::TAction>(this);
  action->SetName(name);
  action->SetActionList(ActionList1);
  if (execute)
    action->SetOnExecute([this, execute, name](rtl::TObject* sender) {
      Guarded(rtl::StringToUtf8(name).c_str(), [&] { (this->*execute)(sender); });
    });
  return action;
}

void TUniQ::BuildTrayMenu() {
  ui::TMenuItem* root = TrayMenu->Items();
  // An item with an action takes its caption and state from it. Without one it is a submenu or,
  // with the caption "-", a separator.
  auto add = [this](ui::TMenuItem* parent, ui::TAction* action, const char16_t* caption = nullptr) {
    auto* item = rtl::New<ui::TMenuItem>(this);
    if (action) item->SetAction(action);
    if (caption) item->SetCaption(caption);
    parent->Add(item);
    return item;
  };
  add(root, actHideClock);
  add(root, actShowClock);
  add(root, actPlayMusic);
  add(root, actStopMusic);
  add(root, nullptr, u"-");
  add(root, actNewReminder);
  add(root, actDeleteAllReminders);
  EditRemindersMenuItem = add(root, nullptr, u"Edit Reminders");
  SponsoredRemindersMenuItem = add(root, nullptr, u"Sponsored Reminders");
  // Stays hidden until LoadSponsoredReminders has put entries under it.
  SponsoredRemindersMenuItem->SetVisible(false);
  add(root, nullptr, u"-");
  ui::TMenuItem* run = add(root, nullptr, u"Run at Startup Options");
  // The radio mark shows in the menu that these actions are alternatives.
  for (ui::TAction* a : {actRunDisable, actRunOpen, actRunTray}) add(run, a)->SetRadioItem(true);
  ui::TMenuItem* options = add(root, nullptr, u"Options");
  add(options, actChangeSkin);
  add(options, actDownloadNewSkins);
  add(options, nullptr, u"-");
  ui::TMenuItem* autoPlay = add(options, nullptr, u"Auto Play Music");
  for (ui::TAction* a : {actAutoPlayMusicEnabled, actAutoPlayMusicDisabled})
    add(autoPlay, a)->SetRadioItem(true);
  add(options, act24Time);
  add(root, nullptr, u"-");
  add(root, actAbout);
  add(root, nullptr, u"-");
  add(root, actExit);
  // This last separator is remembered because BindClockEngine hands it to the engine.
  LinkMenuItem = add(root, nullptr, u"-");
}

// Finishes what needs a complete object. The lists come before the first update of the menu
// entries, and the language callback is in place before a language is selected at the end.
void TUniQ::AfterConstruction() {
  rtl::TComponent::AfterConstruction();
  gUniQ = this;
  engine_ = rtl::MakeOwned<TXClockPackEngine>();
  reminders_ = rtl::MakeOwned<TReminderList>();
  sponsored_ = rtl::MakeOwned<TReminderList>();
  // Both lists are still empty, so this leaves New Reminder enabled and switches off editing and
  // deleting.
  UpdateReminderEntries();
  vl::AddLanguageChangedProc(vl::TXAnyProcedure::FromMethod<&TUniQ::LanguageChanged>(this));
  actions_ = vl::AppEngine()->Subscribe<vl::TXActionAspect>(
      vl::TXNotificationMethod::Of<&TUniQ::HandleActionNotification>(this));
  // The download dialog's questions, its Open and the choice of a target go through the program's own.
  vl::SetNetMessageBoxProc([](const String& text, int32_t icon, vl::TXNetButtons buttons) {
    // A button set other than the two tested below gets the plain OK frame.
    const rtl::ClassInfo* frame = &vl::TXCmdOK::StaticClass();
    if (buttons == vl::TXNetButtons::YesNo) frame = &vl::TXCmdYesNo::StaticClass();
    if (buttons == vl::TXNetButtons::OpenOpenFolderCancel)
      frame = &vl::TXCmdOpenOpenFolderCancel::StaticClass();
    return vl::MessageBoxProc()(text, String(), icon, 1, *frame);
  });
  // The ending is compared without regard to case, and the name must be longer than it: "a.SKN"
  // counts as a skin, ".skn" alone does not. The result goes back to the download dialog, so a
  // skin that fails to load is reported as not opened.
  vl::SetNetShellOpenProc([this](const String& target, const String&) {
    // A downloaded skin opens in the clock; anything else is opened, never run.
    const bool skin =
        target.size() > 4 && rtl::SameText(rtl::StringView(target).substr(target.size() - 4), u".skn");
    if (skin) return ChangeSkinTo(target);
    return vl::ShellOpen(target);
  });
  // The name passed in is the dialog's suggestion and is replaced only when the user accepts; on
  // Cancel the caller's string is unchanged.
  vl::SetNetSaveDialogProc([](String& fileName) {
    rtl::Owned<ui::TSaveDialog> dialog = rtl::MakeOwned<ui::TSaveDialog>(nullptr);
    dialog->SetFileName(fileName);
    dialog->SetOptions(dialog->Options() | ui::TOpenOptions(ui::ofOverwritePrompt));
    if (!dialog->Execute()) return false;
    fileName = dialog->FileName();
    return true;
  });
  AppWiz->SetLgAppID(5000);
  AppWiz->SetLgAppVer(300);
  std::string_view english = res::EnglishLanguage();
  // The stream comes from rtl::New, so the shared pointer needs the matching deleter. It is
  // rewound after writing so that the language is read from its start.
  std::shared_ptr<rtl::TMemoryStream> lg(rtl::New<rtl::TMemoryStream>(), rtl::FreeDeleter{});
  lg->WriteBuffer(english.data(), int64_t(english.size()));
  lg->SetPosition(0);
  AppWiz->AddLanguage(lg);
  AppWiz->SelectCurrentLanguage();
}

// Undoes AfterConstruction while the object is still whole. The callbacks that hold this module go
// first, so none of them can reach the engine or the lists once these are gone.
void TUniQ::BeforeDestruction() {
  // The callback is built again from the same method and object, since that pair is what
  // identifies the entry to remove.
  vl::RemoveLanguageChangedProc(vl::TXAnyProcedure::FromMethod<&TUniQ::LanguageChanged>(this));
  actions_.Reset();
  vl::SetNetMessageBoxProc(nullptr);
  vl::SetNetShellOpenProc(nullptr);
  vl::SetNetSaveDialogProc(nullptr);
  // The engine goes before the window it draws into and the menu items it added.
  engine_.reset();
  reminders_.reset();
  sponsored_.reset();
  // Leaves the pointer alone if it names another instance.
  if (gUniQ == this) gUniQ = nullptr;
  rtl::TComponent::BeforeDestruction();
}

// Sets the captions afresh for the current language. It can run many times, so it assigns and
// never appends; the captions without a text id stay in English.
void TUniQ::LanguageChanged() {
  // The lines are composed when the about box asks for them, so they follow the language of that
  // moment.
  AboutDlg->Options()->ProductLines = [this](vl::IXComposer* composer) { GetProductInfo(composer); };
  AboutDlg->Options()->ShowUpdates = true;
  const vl::TXLg& lg = vl::CurrentLg();
  actExit->SetCaption(lg.GetText(kTxtExit));
  actShowClock->SetCaption(u"Show Clock");
  actHideClock->SetCaption(u"Hide Clock");
  actPlayMusic->SetCaption(u"Play Music");
  actStopMusic->SetCaption(u"Stop Music");
  actAbout->SetCaption(lg.GetText(kTxtAbout));
  actNewReminder->SetCaption(lg.GetText(kTxtNewReminder));
  actDeleteAllReminders->SetCaption(u"Delete All Reminders");
  actRunDisable->SetCaption(lg.GetText(kTxtRunDisable));
  actRunOpen->SetCaption(u"Show Clock");
  actRunTray->SetCaption(u"Tray Only");
  act24Time->SetCaption(u"24 Hour Clock Display");
  actChangeSkin->SetCaption(u"Change Skin");
  actAutoPlayMusicEnabled->SetCaption(u"Enabled");
  actAutoPlayMusicDisabled->SetCaption(u"Disabled");
  actDownloadNewSkins->SetCaption(u"Download New Skins");
}

// Has to run before the wizard starts, because loading the skin needs a bound engine. The form
// belongs to the caller, which must keep it until this module is gone. The engine reports a skin's
// own reminders through the last argument.
void TUniQ::BindClockEngine(TClockForm* clockForm) {
  clockForm_ = clockForm;
  clockForm->SetTrayMenu(TrayMenu);
  engine_->Bind(clockForm, clockForm->Map, clockForm->Clock, clockForm->MediaPlayer1, LinkMenuItem,
                SponsoredRemindersMenuItem, [this](rtl::TObject* r) { LoadSponsoredReminders(r); });
}

void TUniQ::AppWizInitApp(rtl::TObject*) {
  AppWiz->SetAppID(u"");
  AppWiz->SetAppRelease(u"vl");
  AppWiz->SetRegKey(u"Velmora\\Zentick");
  AppWiz->SetCompress(true);
  // The "<data>" part is a macro; code that touches the file itself expands it first, as
  // AppWizLoadIni does.
  ZentickIni()->SetFileName(u"<data>zentick.ini");
  AppWiz->SetIni(ZentickIni());
}

void TUniQ::AppWizLoadIni(rtl::TObject*) {
  TXZentickIni* ini = ZentickIni();
  // No settings file means a first start: the autorun entry is brought in line with the default
  // setting, and the file is saved so that later starts skip this.
  if (!vl::FileOrFolderExists(vl::ExpandPathMacros(ini->FileName()))) {
    // A failure here must not stop the start. While the file is still missing, the next start
    // tries again.
    try {
      vl::UpdateAutorun(ini->RunAtStartup(), kZentickTitle, programPath_, u"");
      AppWiz->SaveIni();
    } catch (const std::exception&) {
    }
  }
  // The tray setting counts only while running at startup is on, so it is tested second.
  if (!ini->RunAtStartup())
    actRunDisable->SetChecked(true);
  else if (ini->RunAtStartupTray())
    actRunTray->SetChecked(true);
  else
    actRunOpen->SetChecked(true);
  actAutoPlayMusicEnabled->SetChecked(ini->AutoPlayMusic());
  actAutoPlayMusicDisabled->SetChecked(!ini->AutoPlayMusic());
  act24Time->SetChecked(ini->ISO24Time());
  if (clockForm_) clockForm_->Clock->SetISO24Time(ini->ISO24Time());
}

// Loads in a fixed order: the skin, the user's reminders with their menu entries, the first
// showing of the clock, and last the gear, whose events need everything before it.
void TUniQ::AppWizLoadData(rtl::TObject*) {
  // A saved skin that does not load gives way to the built-in one, so the clock is never left bare.
  const String& skinFile = ZentickIni()->SkinFileName();
  // The tests stop at the first failure, so an empty or missing file name never reaches the
  // engine.
  bool loaded = !skinFile.empty() && vl::FileOrFolderExists(skinFile) && engine_->LoadFromFile(skinFile);
  if (!loaded) {
    rtl::TMemoryStream* builtIn = DefaultSkin->Data()->DataStream();
    // The stream stands at its end from being filled, or wherever an earlier load left it.
    builtIn->SetPosition(0);
    if (!engine_->LoadFromStream(*builtIn)) std::fprintf(stderr, "zentick: the built-in skin did not load\n");
  }
  reminders_->Clear();
  // Tells a ShowDueReminders loop that is still running that its IDs belong to the old list.
  ++userGeneration_;
  EditRemindersMenuItem->Clear();
  // If reading fails, the start goes on, and the menu is built from what the list then holds.
  Guarded("loading the reminders", [&] { reminders_->LoadFromFile(RemindersFileName()); });
  for (int i = 0; i < reminders_->Count(); ++i) AddReminderMenuItem(i);
  UpdateReminderEntries();
  // Without a tray the window is the only way in: it shows whatever the start asked for.
  const bool trayOnly = vl::VLParams().IsAutoStart() && ZentickIni()->RunAtStartupTray();
  // The window stays hidden only when three things agree: the program was started automatically,
  // the tray setting is on and a tray exists.
  if (!trayOnly || !trayAvailable_()) actShowClock->Execute();
  // Holds only during Start, where ClockGearDay reads it to tell the day event of the start from
  // later ones. The scope exit resets it even when Start throws.
  gearStarting_ = true;
  auto started = rtl::OnScopeExit([this] { gearStarting_ = false; });
  ClockGear->Start();
}

void TUniQ::AppWizTerminate(rtl::TObject*) { actExit->Execute(); }

void TUniQ::TrayClick(rtl::TObject*) { actShowClock->Execute(); }

// Brings the enabled state of the reminder commands up to date just before the user sees them.
void TUniQ::TrayMenuPopup(rtl::TObject*) { UpdateReminderEntries(); }

void TUniQ::actShowClockExecute(rtl::TObject*) {
  // Read before the window is shown. Alarms and tray clicks also come through here, and without
  // this test they would restart music that the user had stopped while the clock was in view.
  const bool wasVisible = clockForm_ && clockForm_->Visible();
  actHideClock->SetVisible(true);
  actShowClock->SetVisible(false);
  engine_->ShowClock();
  if (ZentickIni()->AutoPlayMusic() && !wasVisible) actPlayMusic->Execute();
}

// Hiding also stops the music, including a tune still waiting for the first paint.
void TUniQ::actHideClockExecute(rtl::TObject*) {
  actShowClock->SetVisible(true);
  actHideClock->SetVisible(false);
  engine_->HideClock();
  actStopMusic->Execute();
}

void TUniQ::actPlayMusicExecute(rtl::TObject*) {
  // The menu pair changes at once, though the tune may start later. A visible Stop therefore means
  // requested, not necessarily sounding.
  actStopMusic->SetVisible(true);
  actPlayMusic->SetVisible(false);
  // The tune starts once the clock has shown its face: loading the synthesiser must not hold up the first
  // paint.
  if (clockForm_ && clockForm_->Visible())
    clockForm_->AfterPainted(TAfterPaint::Music, [this] { engine_->PlayMusic(); });
  else
    engine_->PlayMusic();
}

void TUniQ::actStopMusicExecute(rtl::TObject*) {
  actPlayMusic->SetVisible(true);
  actStopMusic->SetVisible(false);
  // A start still waiting for the paint is cancelled first; otherwise the tune would begin after
  // the user had stopped it.
  if (clockForm_) clockForm_->CancelAfterPainted(TAfterPaint::Music);
  engine_->StopMusic();
}

// Turning startup off keeps the earlier tray choice in the settings. The autorun entry carries no
// tray flag: AppWizLoadData reads that setting itself at the next start.
void TUniQ::SetRunAtStartup(bool run, bool tray) {
  TXZentickIni* ini = ZentickIni();
  ini->SetRunAtStartup(run);
  if (run) ini->SetRunAtStartupTray(tray);
  ini->BeginUpdate();
  auto end = rtl::OnScopeExit([ini] { ini->EndUpdate(); });
  // The program's entry is removed before a new one is written, so repeating a choice replaces it.
  vl::RemoveAutorun(programPath_);
  if (run) vl::SetAutorun(true, kZentickTitle, programPath_, u"");
}

void TUniQ::actRunDisableExecute(rtl::TObject*) { SetRunAtStartup(false, false); }
void TUniQ::actRunOpenExecute(rtl::TObject*) { SetRunAtStartup(true, false); }
void TUniQ::actRunTrayExecute(rtl::TObject*) { SetRunAtStartup(true, true); }

void TUniQ::actAutoPlayMusicEnabledExecute(rtl::TObject*) {
  ZentickIni()->SetAutoPlayMusic(true);
  AppWiz->SaveIni();
}

void TUniQ::actAutoPlayMusicDisabledExecute(rtl::TObject*) {
  ZentickIni()->SetAutoPlayMusic(false);
  AppWiz->SaveIni();
}

// The new value goes to four places: the settings, the check mark, the clock face and the file.
// The reminder editor reads it from the settings when it opens.
void TUniQ::act24TimeExecute(rtl::TObject*) {
  TXZentickIni* ini = ZentickIni();
  ini->SetISO24Time(!ini->ISO24Time());
  act24Time->SetChecked(ini->ISO24Time());
  if (clockForm_) clockForm_->Clock->SetISO24Time(ini->ISO24Time());
  AppWiz->SaveIni();
}

void TUniQ::actExitExecute(rtl::TObject*) {
  // Hiding the clock stops the music too, so both are done before the event loop is told to end.
  // The wizard's terminate event comes this way as well.
  actHideClock->Execute();
  ui::Application()->Terminate();
}

void TUniQ::actAboutExecute(rtl::TObject*) {
  // A clock that stays on top would cover the box.
  rtl::Weak<TClockForm> form(clockForm_);
  if (form) form->SetFormStyle(ui::fsNormal);
  auto restore = rtl::OnScopeExit([&form] {
    if (form) form->SetFormStyle(ui::fsStayOnTop);
  });
  AboutDlg->ShowModal();
}

void TUniQ::actChangeSkinExecute(rtl::TObject*) {
  // The form is asked for its handle only when it already has one; otherwise the dialog opens
  // without a parent.
  const ui::HWND parent = clockForm_ && clockForm_->HandleAllocated() ? clockForm_->Handle() : 0;
  if (!OpenSkinDlg->Execute(parent)) return;
  ChangeSkinTo(OpenSkinDlg->FileName());
}

// Serves both the menu command and the download dialog's Open. The music is stopped before the
// engine replaces the skin, and its state is noted beforehand because stopping changes it.
bool TUniQ::ChangeSkinTo(const String& fileName) {
  const bool played = actStopMusic->Visible();
  actStopMusic->Execute();
  bool loaded = false;
  // An exception leaves loaded false, so a throwing load and a refused one end in the same
  // message.
  Guarded("loading a skin", [&] { loaded = engine_->LoadFromFile(fileName); });
  if (!loaded) {
    vl::MessageBoxProc()(u"Error loading skin " + fileName, String(), vl::kIconWarning, 1,
                         vl::TXCmdOK::StaticClass());
    return false;
  }
  // Saved only after a successful load, so a bad file does not become the skin of the next start.
  ZentickIni()->SetSkinFileName(fileName);
  AppWiz->SaveIni();
  if (played) actPlayMusic->Execute();
  return true;
}

void TUniQ::actDownloadNewSkinsExecute(rtl::TObject*) {
  // Posts a request instead of opening the dialog here. It comes back through
  // HandleActionNotification, so the catalogue has one way in whoever asks.
  vl::AppEngine()->Post(vl::MakeNotification<vl::TXActionAspect>(nullptr, vl::xacCheckForUpdates, 0).Get());
}

// Sets the release and the application ID before asking the servers, as AppWizInitApp left the ID
// empty.
void TUniQ::RunCatalogue() {
  TocDlg->SetoptShowEmpty(false);
  TocDlg->SetEngine(NetEngine);
  AppWiz->SetAppRelease(u"vl");
  AppWiz->SetAppID(u"zentick");
  TocDlg->RunForServers(&vl::DefaultServerList(), u"vl", String());
}

// Asks at most once in a run whether to look for new skins. The countdown lets some minutes pass
// first: from 2, the first two calls return at 1 and 0, and the third goes on at -1.
void TUniQ::ClockGearMinute(rtl::TObject*) {
  if (!updatePrompt_) return;
  if (--updateCountdown_ >= 0) return;
  // Cleared before the box opens, so a minute that passes while it is open cannot bring up a
  // second one.
  updatePrompt_ = false;
  TXZentickIni* ini = ZentickIni();
  const rtl::TDateTime today = std::floor(rtl::Date());
  // With a last look on day 1000, days up to 1089 return here and day 1090 asks.
  if (std::floor(ini->LastUpdatesDate()) + kUpdatesEveryDays > today) return;
  const int32_t answer =
      vl::MessageBoxProc()(vl::CurrentLg().GetText(kTxtCheckForSkins), String(), vl::kIconApplication, 1,
                           vl::TXCmdCheckNowNoThanks::StaticClass());
  if (answer == 1) {
    ini->SetLastUpdatesDate(today);
    actDownloadNewSkins->Execute();
  } else {
    // An answer other than 1 counts as No Thanks. On day 1000 this stores 930, and 930 + 90 makes
    // day 1020 the next to ask.
    ini->SetLastUpdatesDate(today - kNoThanksDaysBack);
  }
  AppWiz->SaveIni();
}

// Notifications without an action aspect, and actions with other codes, are ignored. The guards
// keep a failing dialog from throwing into the engine that delivers them.
void TUniQ::HandleActionNotification(vl::IXNotification* notification) {
  auto* action = vl::AspectOf<vl::TXActionAspect>(notification);
  if (!action) return;
  if (action->Code() == vl::xacCheckForUpdates) {
    if (catalogueRunner_) Guarded("checking for new skins", [&] { catalogueRunner_(); });
  } else if (action->Code() == kActionAbout) {
    Guarded("the about box", [&] { actAboutExecute(nullptr); });
  }
}

void TUniQ::GetProductInfo(vl::IXComposer* composer) {
  const vl::TXLg& lg = vl::CurrentLg();
  const String title = ui::Application() ? ui::Application()->Title() : String(kZentickTitle);
  // Starts the layout anew, since the same composer may be filled again. The height is fitted
  // last, when the rows are in place.
  composer->Restart();
  composer->Add(vl::ComposableLabel(title + u"\u2122", vl::SkinFontBold10()));
  composer->NewLine(vl::ScaleByDpi(20));
  composer->Add(vl::ComposableLabel(lg.GetText(vl::kTxtVersionLabel) + u": " + vl::VLApp().GetVersion(),
                                    vl::SkinFontSmall()));
  composer->NewLine(vl::ScaleByDpi(16));
  composer->Add(vl::ComposableLabel(kCopyrightNotice, vl::SkinFontSmall()));
  composer->NewLine(vl::ScaleByDpi(16));
  composer->Add(
      vl::ComposableLabel(String(kMakerName) + u", " + lg.GetText(kTxtRightsReserved), vl::SkinFontSmall()));
  composer->NewLine(vl::ScaleByDpi(16));
  composer->Add(vl::ComposableLinkLabel(kProductPage, kProductPage));
  composer->NewLine(vl::ScaleByDpi(20));
  composer->NewLine(vl::ScaleByDpi(20));
  composer->FitParentHeight();
}

void TUniQ::LoadSponsoredReminders(rtl::TObject* reminders) {
  // The reminders of a skin no longer shown never fire. The items' positions are the reminders' indexes.
  SponsoredRemindersMenuItem->Clear();
  sponsored_->Clear();
  // Stops a ShowDueReminders loop that still holds IDs of the previous skin's reminders.
  ++sponsoredGeneration_;
  // A null or an object of another type leaves the list empty and the submenu hidden, which is how
  // a skin without reminders clears those of the last one.
  if (auto* box = dynamic_cast<vl::TXStreamBox<>*>(reminders)) {
    rtl::TMemoryStream* data = box->Data()->DataStream();
    data->SetPosition(0);
    Guarded("reading the sponsored reminders", [&] { sponsored_->LoadFromRecordStream(*data); });
    // The saved dates go into the items first, because the schedule on the next line is built from
    // those items.
    ReadSponsoredDates();
    sponsored_->RebuildDaySchedule();
    ShowDueReminders();
    for (int i = 0; i < sponsored_->Count(); ++i) {
      auto* item = rtl::New<ui::TMenuItem>(nullptr);
      item->SetCaption(sponsored_->Item(i)->GetCaption());
      item->SetOnClick(
          [this](rtl::TObject* s) { Guarded("a sponsored reminder", [&] { SponsoredReminderClick(s); }); });
      SponsoredRemindersMenuItem->Add(item);
    }
  }
  SponsoredRemindersMenuItem->SetVisible(SponsoredRemindersMenuItem->Count() > 0);
}

// Restores which of the skin's reminders have already fired; each value is named after the
// reminder's ID. If the key is missing or cannot be opened, the items stay as they were loaded.
void TUniQ::ReadSponsoredDates() {
  vl::TXRegistry registry;
  try {
    if (!registry.OpenKeyReadOnly(SponsoredKey())) return;
  } catch (const std::exception&) {
    return;
  }
  for (int i = 0; i < sponsored_->Count(); ++i) {
    TReminderItem* item = sponsored_->Item(i);
    const String name = rtl::IntToStr(item->ID());
    try {
      if (!registry.ValueExists(name)) continue;
      item->SetStartedDate(registry.ReadDate(name));
      // Comes after the date has been read, so a value that throws leaves the reminder unfired.
      item->SetFired(true);
    } catch (const std::exception&) {
      // A value of another kind: the reminder counts as never fired.
    }
  }
}

String TUniQ::RemindersFileName() const { return vl::ExpandPathMacros(u"<data>clockrem.dat"); }

// Built from the folder of the skin file, not from its name. Reading and marking must use this
// same key, or a reminder marked as fired would not be recognised at the next load.
String TUniQ::SponsoredKey() const {
  return AppWiz->RegKey() + u"\\" + os::ExtractFilePath(engine_ ? engine_->SkinFileName() : String());
}

std::vector<TAlarmFrm*> TUniQ::AlarmWindows() const {
  // The user closes these windows at will, so the module keeps weak references and passes on those
  // still alive.
  std::vector<TAlarmFrm*> out;
  for (const rtl::Weak<TAlarmFrm>& w : alarmWindows_)
    if (w) out.push_back(w.Get());
  return out;
}

void TUniQ::ShowAlarmWindow(const String& caption, const String& note, bool playMusic, int index) {
  // Drops the references to closed windows, which would otherwise pile up over a long run.
  std::erase_if(alarmWindows_, [](const rtl::Weak<TAlarmFrm>& w) { return !w; });
  auto* window = rtl::New<TAlarmFrm>(ui::Application());
  alarmWindows_.emplace_back(window);
  window->SetCaption(caption);
  window->ShowNote(note);
  const int clockLeft = clockForm_ ? clockForm_->Left() : 0;
  const int clockTop = clockForm_ ? clockForm_->Top() : 0;
  const int clockHeight = clockForm_ ? clockForm_->Height() : 0;
  const int width = window->Width(), height = window->Height();
  const int screenWidth = ui::Screen()->Width(), screenHeight = ui::Screen()->Height();
  // Windows shown together are stepped by 16 pixels. With the clock at left 100, top 50 and 200
  // high, index 1 gives left 116 and top 282.
  int left = clockLeft + 16 * index;
  int top = clockTop + clockHeight + 16 + 16 * index;
  // A window that would pass the right or bottom edge goes to the middle instead, still stepped:
  // 300 by 200 on a 1920 by 1080 screen gives 810 and 440 for index 0.
  if (left + width > screenWidth || top + height > screenHeight) {
    left = (screenWidth - width) / 2 + 16 * index;
    top = (screenHeight - height) / 2 + 16 * index;
  }
  // Makes the form keep the bounds set next instead of choosing its own place when shown.
  window->SetPosition(ui::poDesigned);
  window->SetBounds(left, top, width, height);
  window->Show();
  // Covers both a requested tune and one already sounding, so several alarms in a row start the
  // music once.
  const bool playing =
      actStopMusic->Visible() || (clockForm_ && clockForm_->MediaPlayer1->Mode() == ui::mpPlaying);
  if (playMusic && !playing) actPlayMusic->Execute();
}

// Returns IDs instead of item pointers, which could dangle by the time the reminders are shown.
// The walk goes forward from the position found, so it relies on alarms of the same minute
// standing together, with the first of them found.
std::vector<uint16_t> TUniQ::AlarmsAt(TReminderList* list, uint16_t minOfDay) {
  std::vector<uint16_t> ids;
  TAlarmList* alarms = list->AlarmList();
  int i = 0;
  if (!alarms->FindMinute(minOfDay, i)) return ids;
  for (; i < alarms->Count() && alarms->Alarm(i)->MinOfDay == minOfDay; ++i)
    ids.push_back(alarms->Alarm(i)->Item->ID());
  return ids;
}

// Keeps one entry per reminder and adds each occurrence once, so the number of occurrences is the
// missed count. The sponsored flag is part of the key because the two lists may use the same IDs.
void TUniQ::Miss(bool sponsored, uint16_t id, TOccurrence occurrence) {
  auto it = std::find_if(missed_.begin(), missed_.end(),
                         [&](const TMissedReminder& m) { return m.sponsored == sponsored && m.id == id; });
  if (it == missed_.end()) it = missed_.insert(missed_.end(), TMissedReminder{sponsored, id, {}});
  if (std::find(it->occurrences.begin(), it->occurrences.end(), occurrence) == it->occurrences.end())
    it->occurrences.push_back(occurrence);
}

void TUniQ::ClockGearExactMinute(rtl::TObject*, TDateTime dateTime, uint16_t minOfDay) {
  const TXVLClock& clock = VLClock();
  // An occurrence is a count of minutes: day 45000 at 08:30 gives 45000 * 1440 + 510 = 64800510.
  // Times on different days can thus be compared as plain numbers.
  const TOccurrence now = static_cast<TOccurrence>(std::floor(clock.Current())) * 1440 + clock.MinuteOfDay();
  const TOccurrence at = static_cast<TOccurrence>(std::floor(dateTime)) * 1440 + minOfDay;
  const std::vector<uint16_t> user = AlarmsAt(reminders_.get(), minOfDay);
  const std::vector<uint16_t> sponsored = AlarmsAt(sponsored_.get(), minOfDay);
  if (at != now) {
    // A minute that a catch-up replays: kept until the current minute comes, at the end of the catch-up.
    for (uint16_t id : user) Miss(false, id, at);
    for (uint16_t id : sponsored) Miss(true, id, at);
    return;
  }
  // Merges the missed reminders with those due now, so that each one gets a single window. An
  // hourly reminder missed at 9:00 and 10:00 and due at 11:00 becomes one firing with 11:00 as its
  // latest time and 2 missed.
  std::vector<TFiring> firings;
  for (bool fromSkin : {false, true}) {
    const size_t first = firings.size();
    for (const TMissedReminder& m : missed_)
      if (m.sponsored == fromSkin)
        firings.push_back({fromSkin, m.id, *std::max_element(m.occurrences.begin(), m.occurrences.end()),
                           static_cast<int>(m.occurrences.size())});
    for (uint16_t id : fromSkin ? sponsored : user) {
      // The search starts at this list's own firings, so an equal ID from the other list is not
      // taken for a match.
      auto it = std::find_if(firings.begin() + static_cast<ptrdiff_t>(first), firings.end(),
                             [&](const TFiring& f) { return f.id == id; });
      if (it == firings.end())
        firings.push_back({fromSkin, id, now, 0});
      else
        it->latest = now;
    }
  }
  // Emptied before anything is shown, because messages run during Fire and a minute handled then
  // must not fire these again.
  missed_.clear();
  Fire(firings, now);
}

// Shows the firings of the user's list, then those of the skin's. The window step starts from 0
// again for the second list.
void TUniQ::Fire(const std::vector<TFiring>& firings, TOccurrence now) {
  const TDateTime today = std::floor(VLClock().Current());
  for (bool fromSkin : {false, true}) {
    TReminderList* list = fromSkin ? sponsored_.get() : reminders_.get();
    int shown = 0;
    for (const TFiring& f : firings) {
      if (f.sponsored != fromSkin || list->IndexOfID(f.id) < 0) continue;
      // The clock comes up before the first window, and only if there is a reminder left to show.
      if (shown == 0) actShowClock->Execute();
      // Showing the clock lets messages through: the reminder is looked up again.
      const int index = list->IndexOfID(f.id);
      if (index < 0) continue;
      TReminderItem* item = list->Item(index);
      // The texts and the music switch are taken, and the reminder marked as fired, before the
      // window opens; after that the item may no longer exist.
      const String caption = OccurrenceCaption(item, f.latest, now, f.missed);
      const String note = item->Note();
      const bool music = item->PlayMusic();
      item->SetFired(true);
      item->SetStartedDate(today);
      // A skin's reminder is recorded one at a time in the registry, while the user's are saved
      // together in their file after the loop.
      if (fromSkin) list->MarkFiredInRegistry(f.id, SponsoredKey());
      ShowAlarmWindow(caption, note, music, shown++);
    }
    if (!fromSkin && shown > 0) SaveReminders();
  }
}

String TUniQ::OccurrenceCaption(TReminderItem* item, TOccurrence occurrence, TOccurrence now, int missed) {
  String text = item->GetOccurrenceText();
  if (occurrence != now) {
    // The latest occurrence may be of an earlier hour or day than the clock's.
    int year = 0, month = 0, day = 0;
    rtl::DecodeDate(static_cast<TDateTime>(occurrence / 1440), year, month, day);
    // A repeating reminder takes the date of its latest occurrence; a one-time reminder already
    // holds its own.
    if (item->RepeatKind() != rrOnce) {
      item->SetYear(static_cast<uint16_t>(year));
      item->SetMonth(static_cast<uint16_t>(month));
      item->SetDay(static_cast<uint16_t>(day));
    }
    // The remainder is the minute of the day: 510 / 60 gives hour 8.
    if (item->RepeatKind() == rrHourly) item->SetHour(static_cast<uint16_t>(occurrence % 1440 / 60));
    // The text comes from a copy turned into a one-time reminder, so the original keeps its repeat
    // kind.
    rtl::Owned<TReminderItem> at = rtl::MakeOwned<TReminderItem>();
    at->SetRecord(item->Record());
    at->SetRepeatKind(rrOnce);
    text = at->GetOccurrenceText();
  }
  if (missed > 0) text += u" (missed: " + rtl::IntToStr(missed) + u")";
  return text;
}

void TUniQ::ClockGearDay(rtl::TObject*) {
  // Rebuilding comes first, since it is what fills the due lists that are then shown or emptied.
  reminders_->RebuildDaySchedule();
  sponsored_->RebuildDaySchedule();
  const TXVLClock& clock = VLClock();
  // At midnight nothing of the new day has passed yet. A new day that a tick announces at another time is a
  // catch-up, which replays every minute of the new day up to now and fires their reminders anyway. Only the
  // start shows the due lists; otherwise they are emptied unshown, so that nothing of them shows later again.
  const bool midnight = clock.Hour() == 0 && clock.Minute() == 0;
  // A start at exactly 00:00 takes this branch as well, in spite of the starting flag.
  if (midnight || !gearStarting_) {
    reminders_->DueList()->Clear();
    sponsored_->DueList()->Clear();
    return;
  }
  ShowDueReminders();
}

void TUniQ::ShowDueReminders() {
  const TDateTime today = std::floor(VLClock().Current());
  // Taken as IDs and emptied first: messages go through between the windows, and a reminder may go or its
  // list be replaced meanwhile.
  auto take = [](TReminderList* list) {
    std::vector<uint16_t> ids;
    rtl::TStringList* due = list->DueList();
    for (int i = 0; i < due->Count(); ++i)
      ids.push_back(static_cast<TReminderItem*>(due->GetObject(i))->ID());
    due->Clear();
    return ids;
  };
  // Counts across both lists, so the windows keep stepping and the skin's do not cover the user's.
  int n = 0;
  for (bool fromSkin : {false, true}) {
    TReminderList* list = fromSkin ? sponsored_.get() : reminders_.get();
    uint32_t& generation = fromSkin ? sponsoredGeneration_ : userGeneration_;
    // A copy of the counter at the start: if the counter has moved on, the list was cleared or
    // replaced while messages ran, and the remaining IDs mean nothing in the new one.
    const uint32_t started = generation;
    const std::vector<uint16_t> ids = take(list);
    for (uint16_t id : ids) {
      if (generation != started) break;
      if (n == 0) {
        actShowClock->Execute();
        // Music for a skin's reminder starts here only when no user reminder has been shown before
        // it and none has been asked for yet.
        if (fromSkin && !actStopMusic->Visible()) actPlayMusic->Execute();
      }
      const int index = list->IndexOfID(id);
      if (index < 0) continue;
      TReminderItem* item = list->Item(index);
      const String caption = item->GetOccurrenceText();
      const String note = item->Note();
      const bool music = item->PlayMusic();
      item->SetFired(true);
      item->SetStartedDate(today);
      if (fromSkin) list->MarkFiredInRegistry(id, SponsoredKey());
      ShowAlarmWindow(caption, note, music, n);
      // Lets each window paint before the next opens. Because of this call the index and the
      // generation are checked anew on every turn.
      if (ui::Application()) ui::Application()->ProcessMessages();
      ++n;
    }
    // Skipped if the list was replaced meanwhile, since the changes made here belonged to the old
    // one.
    if (!fromSkin && !ids.empty() && generation == started) SaveReminders();
  }
}

// Shows a skin's reminder on request, without music and without marking it as fired, so its
// scheduled showing is unaffected.
void TUniQ::SponsoredReminderClick(rtl::TObject* sender) {
  auto* menuItem = dynamic_cast<ui::TMenuItem*>(sender);
  const int index = menuItem ? SponsoredRemindersMenuItem->IndexOf(menuItem) : -1;
  if (index < 0 || index >= sponsored_->Count()) return;
  // Both texts are copied before the clock is shown, as a skin change during that step would
  // replace the list.
  const String caption = sponsored_->Item(index)->GetScheduleText();
  const String note = sponsored_->GetNote(index);
  actShowClock->Execute();
  ShowAlarmWindow(caption, note, false, 0);
}

// Appends the entry, so it must be called in list order, for a reminder at the end of those
// already in the menu; EditReminderClick turns the position back into the index.
void TUniQ::AddReminderMenuItem(int index) {
  auto* item = rtl::New<ui::TMenuItem>(nullptr);
  item->SetCaption(reminders_->Item(index)->GetCaption());
  item->SetOnClick([this](rtl::TObject* s) { Guarded("editing a reminder", [&] { EditReminderClick(s); }); });
  EditRemindersMenuItem->Add(item);
}

namespace {
// What the editor's reminder gives a new or changed one: always a one-time reminder.
TReminderData EditedData(TReminderItem* item) {
  TReminderData d;
  // The kind and the two flags are set to the same values that SaveToItem writes.
  d.RepeatKind = rrOnce;
  d.Title = item->Title();
  d.Note = item->Note();
  d.Year = item->Year();
  d.Month = item->Month();
  d.Day = item->Day();
  d.DayOfWeek = item->DayOfWeek();
  d.Hour = item->Hour();
  d.Minute = item->Minute();
  d.FlagA = 0;
  d.FlagB = 1;
  d.PlayMusic = item->PlayMusic();
  return d;
}
}  // namespace

// Runs a modal dialog with the reminder commands switched off, so a second editor or a deletion
// cannot start from the tray menu. The count goes back down on leaving, even after an exception,
// and the entries are then refreshed.
template <class F>
auto TUniQ::RunModal(F&& run) {
  ++modal_;
  UpdateReminderEntries();
  auto done = rtl::OnScopeExit([this] {
    --modal_;
    UpdateReminderEntries();
  });
  return run();
}

void TUniQ::UpdateReminderEntries() {
  const bool free = modal_ == 0;
  // The list may not exist yet, because the tray menu can ask before AfterConstruction has made
  // it.
  const bool any = reminders_ && reminders_->Count() > 0;
  actNewReminder->SetEnabled(free);
  actDeleteAllReminders->SetEnabled(free && any);
  EditRemindersMenuItem->SetEnabled(free && any);
}

void TUniQ::PrepareReminderDialog(TReminderDialog* dialog) {
  vl::TXFormOptions* options = dialog->Options();
  // Places the editor 20 pixels to the right of the clock, level with its top.
  options->Left = clockForm_ ? clockForm_->Left() + clockForm_->Width() + 20 : 0;
  options->Top = clockForm_ ? clockForm_->Top() : 0;
  options->Position = ui::poDefaultSizeOnly;
  // Needs 300 pixels of room each way. A clock at left 1500 and 200 wide gives 1720, and 2020 does
  // not fit a 1920 screen, so the editor is centred.
  if (ui::Screen()->Width() < options->Left + 300 || ui::Screen()->Height() < options->Top + 300)
    options->Position = ui::poScreenCenter;
  dialog->TypedOptions()->Hours24 = ZentickIni()->ISO24Time();
}

void TUniQ::actNewReminderExecute(rtl::TObject*) {
  // The entry is disabled while a dialog is open, but the action can also be run from code.
  if (modal_ > 0) return;
  rtl::Owned<TReminderDialog> dialog(rtl::New<TReminderDialog>(this));
  reminderDialog_ = dialog.get();
  PrepareReminderDialog(dialog.get());
  if (RunModal([&] { return dialog->ShowModal(); }) != ui::mrOk) return;
  reminders_->AddReminder(EditedData(dialog->Data()));
  // The new reminder is taken to be the last in the list, which is where its menu entry goes too.
  const int last = reminders_->Count() - 1;
  AddReminderMenuItem(last);
  reminders_->SetBoolean(last, rfEnabled, true);
  SaveReminders();
  UpdateReminderEntries();
}

void TUniQ::EditReminderClick(rtl::TObject* sender) {
  if (modal_ > 0) return;
  auto* menuItem = dynamic_cast<ui::TMenuItem*>(sender);
  const int index = menuItem ? EditRemindersMenuItem->IndexOf(menuItem) : -1;
  if (index < 0 || index >= reminders_->Count()) return;
  // Remembered in place of the index, which may point to another reminder once the editor closes.
  const uint16_t id = reminders_->GetID(index);
  rtl::Owned<TReminderDialog> dialog(rtl::New<TReminderDialog>(this));
  reminderDialog_ = dialog.get();
  PrepareReminderDialog(dialog.get());
  dialog->TypedOptions()->CanDelete = true;
  // The dialog gets a copy, so the stored reminder changes only after OK. The note is set by a
  // call of its own, apart from the record.
  dialog->Data()->SetRecord(reminders_->Item(index)->Record());
  dialog->Data()->SetNote(reminders_->Item(index)->Note());
  const ui::TModalResult result = RunModal([&] { return dialog->ShowModal(); });
  // The reminder is looked up again: while the editor was open it may have moved or gone.
  const int at = reminders_->IndexOfID(id);
  if (at < 0 || at >= EditRemindersMenuItem->Count()) return;
  if (result == ui::mrOk) {
    reminders_->ModifyReminder(id, EditedData(dialog->Data()));
    EditRemindersMenuItem->Items(at)->SetCaption(reminders_->Item(at)->GetCaption());
    reminders_->SetBoolean(at, rfEnabled, true);
    SaveReminders();
  } else if (result == kReminderDeleteResult) {
    // The reminder and its menu entry go together; dropping just one would shift the positions
    // that later clicks rely on.
    reminders_->Delete(at);
    rtl::Free(EditRemindersMenuItem->Items(at));
    SaveReminders();
    UpdateReminderEntries();
  }
}

void TUniQ::actDeleteAllRemindersExecute(rtl::TObject*) {
  if (modal_ > 0) return;
  const int32_t answer = RunModal([&] {
    // No is the default answer, and anything other than Yes leaves the reminders alone.
    return vl::MessageBoxProc()(u"Are you sure you want to delete all reminders?", String(),
                                vl::kIconQuestion, ui::mrNo, vl::TXCmdYesNo::StaticClass());
  });
  if (answer != ui::mrYes) return;
  EditRemindersMenuItem->Clear();
  reminders_->Clear();
  // Ends a ShowDueReminders loop in progress and keeps it from saving, which would write the file
  // again after it is deleted below.
  ++userGeneration_;
  UpdateReminderEntries();
  const String file = RemindersFileName();
  if (!vl::DeleteFileForced(file))
    vl::MessageBoxProc()(u"The reminders file \"" + file + u"\" could not be deleted.", String(),
                         vl::kIconWarning, ui::mrOk, vl::TXCmdOK::StaticClass());
}

// Reports a failed save to the user instead of throwing, so the callers still finish their work,
// such as refreshing the menu entries.
void TUniQ::SaveReminders() {
  const String file = RemindersFileName();
  try {
    reminders_->SaveToFile(file);
  } catch (const std::exception& e) {
    // The reminders stay as they are in memory; the file keeps its last saved content.
    vl::MessageBoxProc()(u"The reminders could not be saved.\n" + rtl::Utf8ToString(e.what()), String(),
                         vl::kIconWarning, ui::mrOk, vl::TXCmdOK::StaticClass());
  }
}

}  // namespace zentick
