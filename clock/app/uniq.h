// The clock program's main data module: the tray icon and its menu, the actions behind every menu command,
// the application wizard that takes the program through its start, the clock gear, the built-in skin and the
// skin engine that shows it, and the user's and the skin's reminders.
#pragma once

#include <functional>

#include "clock/core/clocksource.h"
#include "clock/core/reminders.h"
#include "clock/skin/engine.h"
#include "framework/core/engine.h"
#include "framework/core/streamobjects.h"
#include "platform/rtl/objects.h"

namespace ui {
class TAction;
class TOpenDialog;
class TActionList;
class TMenuItem;
class TPopupMenu;
class TXTrayIcon;
}  // namespace ui

namespace vl {
class TXAboutDialog;
class TXNetEngine;
class TXNetTocDialog;
class TXAppWizard;
struct IXComposer;
}  // namespace vl

namespace zentick {

class TClockForm;

// The program's title; also the name of its single-instance lock and of its autostart entry.
inline constexpr const char16_t* kZentickTitle = u"Velmora Zentick";

class TUniQ : public rtl::TComponent {
  RTL_CLASS(TUniQ, rtl::TComponent)
 public:
  explicit TUniQ(rtl::TComponent* owner);
  ~TUniQ() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;

  // ---- Components (owned as components of the module) ----
  vl::TXAppWizard* AppWiz = nullptr;
  ui::TXTrayIcon* Tray = nullptr;
  ui::TPopupMenu* TrayMenu = nullptr;
  ui::TActionList* ActionList1 = nullptr;
  TXClockGear* ClockGear = nullptr;
  vl::TXStreamBox<>* DefaultSkin = nullptr;
  vl::TXAboutDialog* AboutDlg = nullptr;
  ui::TOpenDialog* OpenSkinDlg = nullptr;
  vl::TXNetTocDialog* TocDlg = nullptr;
  vl::TXNetEngine* NetEngine = nullptr;

  ui::TAction* actExit = nullptr;
  ui::TAction* actShowClock = nullptr;
  ui::TAction* actHideClock = nullptr;
  ui::TAction* actPlayMusic = nullptr;
  ui::TAction* actStopMusic = nullptr;
  ui::TAction* actAbout = nullptr;
  ui::TAction* actNewReminder = nullptr;
  ui::TAction* actDeleteAllReminders = nullptr;
  ui::TAction* actRunDisable = nullptr;
  ui::TAction* actRunOpen = nullptr;
  ui::TAction* actRunTray = nullptr;
  ui::TAction* act24Time = nullptr;
  ui::TAction* actChangeSkin = nullptr;
  ui::TAction* actAutoPlayMusicEnabled = nullptr;
  ui::TAction* actAutoPlayMusicDisabled = nullptr;
  ui::TAction* actDownloadNewSkins = nullptr;

  ui::TMenuItem* EditRemindersMenuItem = nullptr;
  ui::TMenuItem* SponsoredRemindersMenuItem = nullptr;
  ui::TMenuItem* LinkMenuItem = nullptr;

  TXClockPackEngine* Engine() const { return engine_.get(); }
  TReminderList* Reminders() const { return reminders_.get(); }
  TReminderList* SponsoredReminders() const { return sponsored_.get(); }
  TClockForm* ClockForm() const { return clockForm_; }

  void BindClockEngine(TClockForm* clockForm);
  void LanguageChanged();

  // ---- Handlers ----
  void AppWizInitApp(rtl::TObject* sender);
  void AppWizLoadIni(rtl::TObject* sender);
  void AppWizLoadData(rtl::TObject* sender);
  void AppWizTerminate(rtl::TObject* sender);
  void TrayClick(rtl::TObject* sender);
  void TrayMenuPopup(rtl::TObject* sender);
  void actShowClockExecute(rtl::TObject* sender);
  void actHideClockExecute(rtl::TObject* sender);
  void actPlayMusicExecute(rtl::TObject* sender);
  void actStopMusicExecute(rtl::TObject* sender);
  void actRunDisableExecute(rtl::TObject* sender);
  void actRunOpenExecute(rtl::TObject* sender);
  void actRunTrayExecute(rtl::TObject* sender);
  void actAutoPlayMusicEnabledExecute(rtl::TObject* sender);
  void actAutoPlayMusicDisabledExecute(rtl::TObject* sender);
  void act24TimeExecute(rtl::TObject* sender);
  void actExitExecute(rtl::TObject* sender);
  // Another skin from a file; the music goes on only when it played before and the skin loaded.
  void actChangeSkinExecute(rtl::TObject* sender);
  // Asks the application for the skin catalogue (action -210).
  void actDownloadNewSkinsExecute(rtl::TObject* sender);
  // Once a run, a few minutes after the start: offers to look for new skins when the last look is old.
  void ClockGearMinute(rtl::TObject* sender);
  // Loads the skin as Change Skin does: false, with a message, when it does not load.
  bool ChangeSkinTo(const String& fileName);
  // The about box, with the clock window out of the stay-on-top layer while it is open.
  void actAboutExecute(rtl::TObject* sender);
  // The application's actions: -210 checks for new skins, -200 opens the about box.
  void HandleActionNotification(vl::IXNotification* notification);
  // The about box's product lines.
  void GetProductInfo(vl::IXComposer* composer);
  // The skin's sponsored reminders, read from its reminders stream box.
  void LoadSponsoredReminders(rtl::TObject* reminders);

  // The program path written into the autostart entry (the running program unless a test sets another).
  const String& ProgramPath() const { return programPath_; }
  void SetProgramPath(const String& value) { programPath_ = value; }
  // Whether the desktop has a tray (asked of the tray icon unless a test answers).
  void SetTrayProbe(std::function<bool()> probe) { trayAvailable_ = std::move(probe); }
  // What checking for new skins runs: the skin catalogue unless a test puts something else in its place.
  void SetCatalogueRunner(std::function<void()> runner) { catalogueRunner_ = std::move(runner); }

 private:
  ui::TAction* NewAction(const char16_t* name, void (TUniQ::*execute)(rtl::TObject*));
  void BuildTrayMenu();
  void SetRunAtStartup(bool run, bool tray);
  void RunCatalogue();

  rtl::Owned<TXClockPackEngine> engine_;
  rtl::Owned<TReminderList> reminders_;
  rtl::Owned<TReminderList> sponsored_;
  TClockForm* clockForm_ = nullptr;
  String programPath_;
  std::function<bool()> trayAvailable_;
  std::function<void()> catalogueRunner_;
  vl::TXSubscription actions_;
  bool updatePrompt_ = true;
  int updateCountdown_ = 5;
};

// The module the main block made; null before and after.
TUniQ* UniQ();

}  // namespace zentick
