// The clock program's main data module: the tray icon and its menu, the actions behind every menu command,
// the application wizard that takes the program through its start, the clock gear, the built-in skin and the
// skin engine that shows it, and the user's and the skin's reminders.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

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
class TAlarmFrm;
class TReminderDialog;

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
  // The skin's sponsored reminders, read from its reminders stream box; the dates on which they fired are
  // read back from the registry, so one that fired today does not fire again.
  void LoadSponsoredReminders(rtl::TObject* reminders);

  // ---- Reminders ----
  // Opens an alarm window below the clock (the index-th of a group, cascaded), centred when it would leave
  // the screen; starts the music when asked and none plays.
  void ShowAlarmWindow(const String& caption, const String& note, bool playMusic, int index);
  // Fires the reminders of a minute. The minutes a catch-up replays (after a sleep or a jump of the time)
  // are gathered and shown with the current minute's: one window per reminder, its latest occurrence, the
  // number of missed occurrences in its caption.
  void ClockGearExactMinute(rtl::TObject* sender, TDateTime dateTime, uint16_t minOfDay);
  // A new day: both day schedules are rebuilt. The reminders of the day that passed show at the start; at
  // midnight none have, and after a catch-up the replayed minutes fired them.
  void ClockGearDay(rtl::TObject* sender);
  // The reminders of today whose time passed without firing: user ones first, then sponsored ones.
  void ShowDueReminders();
  void SponsoredReminderClick(rtl::TObject* sender);
  void AddReminderMenuItem(int index);
  void actNewReminderExecute(rtl::TObject* sender);
  // Edits the reminder of the clicked item; the editor's Delete (result 5) removes it.
  void EditReminderClick(rtl::TObject* sender);
  void actDeleteAllRemindersExecute(rtl::TObject* sender);

  // The alarm windows still open, oldest first.
  std::vector<TAlarmFrm*> AlarmWindows() const;
  // The reminder editor while it runs; null otherwise.
  TReminderDialog* ReminderDialog() const { return reminderDialog_.Get(); }
  // The user's reminders file.
  String RemindersFileName() const;
  // Where the dates of the sponsored reminders go: the registry key of the program + the folder of the skin
  // shown (empty for the built-in skin).
  String SponsoredKey() const;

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

  // An occurrence of a reminder: the day number times 1440 plus the minute of the day.
  using TOccurrence = int64_t;
  struct TMissedReminder {
    bool sponsored = false;
    uint16_t id = 0;
    std::vector<TOccurrence> occurrences;
  };
  struct TFiring {
    bool sponsored = false;
    uint16_t id = 0;
    TOccurrence latest = 0;
    int missed = 0;
  };
  void Miss(bool sponsored, uint16_t id, TOccurrence occurrence);
  // The reminders of the list with an alarm at the minute, as their IDs in index order.
  static std::vector<uint16_t> AlarmsAt(TReminderList* list, uint16_t minOfDay);
  // Shows one alarm window per firing; the user file is saved once when any user reminder fired.
  void Fire(const std::vector<TFiring>& firings, TOccurrence now);
  String OccurrenceCaption(TReminderItem* item, TOccurrence occurrence, TOccurrence now, int missed);
  // Saves the user's reminders; a failure is told to the user, the reminders stay as they are in memory.
  void SaveReminders();
  // Places the editor beside the clock and sets its hour mode.
  void PrepareReminderDialog(TReminderDialog* dialog);
  // Runs a modal reminder dialog or question with the reminder entries disabled.
  template <class F>
  auto RunModal(F&& run);
  // The tray's reminder entries: disabled while a modal reminder dialog or question is open, and editing and
  // deleting while there are no reminders.
  void UpdateReminderEntries();
  void ReadSponsoredDates();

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
  std::vector<rtl::Weak<TAlarmFrm>> alarmWindows_;
  std::vector<TMissedReminder> missed_;
  rtl::Weak<TReminderDialog> reminderDialog_;
  int modal_ = 0;
  bool gearStarting_ = false;  // the gear's start fires its first events
  // Change when a list is replaced or emptied: a loop that lets messages through stops then.
  uint32_t userGeneration_ = 0;
  uint32_t sponsoredGeneration_ = 0;
};

// The module the main block made; null before and after.
TUniQ* UniQ();

}  // namespace zentick
