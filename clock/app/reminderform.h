// The reminder editor: a form with the note, the hour and minute (0-23, or 1-12 with AM/PM), the date and
// the music switch, run by a dialog that hands it the 12/24-hour choice and a reminder to edit.
#pragma once

#include "clock/core/reminders.h"
#include "framework/dialogs/formdialogs.h"
#include "framework/visual/visualforms.h"
#include "platform/ui/stdctrls/buttons.h"
#include "platform/ui/stdctrls/combos.h"
#include "platform/ui/stdctrls/datetime.h"
#include "platform/ui/stdctrls/edits.h"
#include "platform/ui/stdctrls/labels.h"
#include "platform/ui/stdctrls/panels.h"
#include "platform/ui/stdctrls/richedit.h"
#include "platform/ui/stdctrls/updown.h"

namespace zentick {

class TReminderDialogOptions : public vl::TXDialogData {
  RTL_CLASS(TReminderDialogOptions, vl::TXDialogData)
 public:
  explicit TReminderDialogOptions(rtl::TComponent* owner) : vl::TXDialogData(owner) {}
  // Hours 0-23; otherwise 1-12 with AM/PM.
  bool Hours24 = true;
  // Offers the Delete button (editing a reminder that exists); the run then ends with
  // kReminderDeleteResult.
  bool CanDelete = false;
};

// The editor's result when the user deleted the reminder.
constexpr int kReminderDeleteResult = 5;

class TReminderFrm : public vl::TXCustomForm,
                     public virtual vl::IXOptionsReceiver,
                     public virtual vl::IXDataExchanger {
  RTL_CLASS(TReminderFrm, vl::TXCustomForm)
 public:
  explicit TReminderFrm(rtl::TComponent* owner);

  ui::TXRichEdit* RE = nullptr;
  ui::TLabel* Label2 = nullptr;
  ui::TEdit* EditHour = nullptr;
  ui::TUpDown* UpDownHour = nullptr;
  ui::TLabel* Label1 = nullptr;
  ui::TEdit* EditMin = nullptr;
  ui::TUpDown* UpDownMin = nullptr;
  ui::TComboBox* EditAM = nullptr;
  ui::TLabel* Label3 = nullptr;
  ui::TDateTimePicker* RemDate = nullptr;
  ui::TCheckBox* PlayMusicChk = nullptr;
  ui::TButton* OKBtn = nullptr;
  ui::TButton* CancelBtn = nullptr;
  ui::TButton* DeleteBtn = nullptr;
  ui::TBevel* Bevel1 = nullptr;

  bool Hours24() const { return hours24_; }

  // The 12/24-hour choice (a TReminderDialogOptions); the date becomes today.
  void SetOptions(TReminderDialogOptions* options);
  // The reminder into the controls; an hour or minute out of range shows clamped.
  void LoadFromItem(TReminderItem* item);
  // The controls into the reminder as a one-time reminder; an hour or minute out of range is clamped (OK
  // refuses them before it gets here).
  void SaveToItem(TReminderItem* item);
  // The hour (0-23) and minute the edits hold; false when either is not a number in its range.
  bool GetTime(int& hour, int& minute) const;

  void PutOptions(rtl::TObject* options) override {
    SetOptions(dynamic_cast<TReminderDialogOptions*>(options));
  }
  void PutData(rtl::TObject* data) override {
    if (auto* item = dynamic_cast<TReminderItem*>(data)) LoadFromItem(item);
  }
  void GetData(rtl::TObject* data) override {
    if (auto* item = dynamic_cast<TReminderItem*>(data)) SaveToItem(item);
  }

  // OK with an hour or minute out of range tells the user and keeps the editor open.
  bool CloseQuery() override;

 private:
  // The hour of the day for the hour the edit shows, by the AM/PM choice in 12-hour mode.
  int DayHour(int shown) const;

  bool hours24_ = true;
};

// Runs the editor over its own reminder: Data() before the run is what the editor shows, after an accepted
// run what the user set; Cancel leaves it untouched.
class TReminderDialog : public vl::TXTypedDialog<TReminderDialogOptions, TReminderItem> {
  RTL_CLASS(TReminderDialog, vl::TXDialog)
 public:
  explicit TReminderDialog(rtl::TComponent* owner);
  ~TReminderDialog() override;
};

// The time a stored reminder shows in the editor: hour (0-23) and minute clamped into range.
void ClampReminderTime(int& hour, int& minute);

void RegisterReminderFormClasses();

}  // namespace zentick
