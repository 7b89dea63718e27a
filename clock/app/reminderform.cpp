/*
 * Builds the form that edits a single reminder and the dialog that runs it. SetOptions has to come
 * before LoadFromItem: it chooses 12 or 24 hours, which decides how the hour is shown, and it puts
 * in today's date, which the reminder's own date may then replace. On OK, CloseQuery tests the
 * time fields through GetTime, and SaveToItem turns the controls back into a reminder. The dialog
 * holds a reminder of its own, so the caller copies data in before the run and out after it.
 */
#include "clock/app/reminderform.h"

#include <algorithm>

#include "clock/app/alarmform.h"
#include "clock/core/clocksource.h"
#include "framework/dialogs/messagebox.h"
#include "framework/visual/commandframes.h"
#include "platform/rtl/datetime.h"

namespace zentick {

namespace {

template <class T>
T* Make(rtl::TComponent* owner, ui::TWinControl* parent, const String& name, int left, int top, int width,
        int height) {
  T* c = rtl::New<T>(owner);
  c->SetName(name);
  c->SetParent(parent);
  c->SetBounds(left, top, width, height);
  return c;
}

// A whole decimal number in [low, high]; blanks round it are allowed.
bool ParseField(const String& text, int low, int high, int& out) {
  // Both ends move inwards past blanks, so " 7 " reads as 7, while a blank inside the number is
  // refused as a non-digit.
  size_t i = 0, end = text.size();
  while (i < end && text[i] == u' ') ++i;
  while (end > i && text[end - 1] == u' ') --end;
  // Four digits at most keep the sum below far from overflowing; "0007" gives 7 and "00007" is
  // refused.
  if (i == end || end - i > 4) return false;
  int value = 0;
  for (; i < end; ++i) {
    if (text[i] < u'0' || text[i] > u'9') return false;
    value = value * 10 + (text[i] - u'0');
  }
  if (value < low || value > high) return false;
  // Written on success alone, so a caller's starting value survives a refused text.
  out = value;
  return true;
}

// A number for SaveToItem: 0 when not a number.
int FieldValue(const String& text) {
  // The wide range lets "75" through as 75, which SaveToItem then clamps; an empty or signed text
  // gives 0.
  int value = 0;
  return ParseField(text, 0, 9999, value) ? value : 0;
}

String Decimal(int v) { return rtl::Utf8ToString(std::to_string(v)); }

// Prefers the clock's own day to the system's, and asks for the clock without creating one.
rtl::TDateTime Today() {
  if (TXVLClock* clock = VLClockIfCreated()) return rtl::DateOf(clock->Current());
  return rtl::Date();
}

}  // namespace

// Each part is limited by itself and nothing is carried over: 25:75 becomes 23:59, not a later
// time.
void ClampReminderTime(int& hour, int& minute) {
  hour = std::clamp(hour, 0, 23);
  minute = std::clamp(minute, 0, 59);
}

// ---- Editor form
// -------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TReminderDialogOptions) {}

RTL_DEFINE_CLASS(TReminderFrm) {
  b.Implements<vl::IXOptionsReceiver>();
  b.Implements<vl::IXDataExchanger>();
}

TReminderFrm::TReminderFrm(rtl::TComponent* owner) : vl::TXCustomForm(owner) {
  SetName(u"ReminderFrm");
  SetBorderStyle(ui::bsDialog);
  SetClientSize(274, 252);
  Bevel1 = rtl::New<ui::TBevel>(this);
  Bevel1->SetName(u"Bevel1");
  Bevel1->SetParent(this);
  Bevel1->SetBounds(8, 8, 258, 208);
  Bevel1->SetShape(ui::bsFrame);
  RE = Make<ui::TXRichEdit>(this, this, u"RE", 16, 18, 241, 110);
  RE->Font()->SetName(u"Tahoma");
  RE->Font()->SetSize(8);

  Label2 = Make<ui::TLabel>(this, this, u"Label2", 16, 136, 40, 13);
  Label2->SetCaption(u"Hour");
  EditHour = Make<ui::TEdit>(this, this, u"EditHour", 16, 152, 48, 21);
  EditHour->SetMaxLength(2);
  EditHour->SetText(u"0");
  UpDownHour = Make<ui::TUpDown>(this, this, u"UpDownHour", 64, 152, 16, 21);
  UpDownHour->SetMin(0);
  UpDownHour->SetMax(23);
  UpDownHour->SetAssociate(EditHour);

  Label1 = Make<ui::TLabel>(this, this, u"Label1", 72, 136, 40, 13);
  Label1->SetCaption(u"Min.");
  EditMin = Make<ui::TEdit>(this, this, u"EditMin", 72, 152, 48, 21);
  EditMin->SetMaxLength(2);
  EditMin->SetText(u"0");
  UpDownMin = Make<ui::TUpDown>(this, this, u"UpDownMin", 120, 152, 16, 21);
  UpDownMin->SetMin(0);
  UpDownMin->SetMax(59);
  UpDownMin->SetAssociate(EditMin);

  // The order matters: DayHour and LoadFromItem take index 0 for AM and 1 for PM.
  EditAM = Make<ui::TComboBox>(this, this, u"EditAM", 128, 152, 52, 21);
  EditAM->SetStyle(ui::csDropDownList);
  EditAM->Items()->Add(u"AM");
  EditAM->Items()->Add(u"PM");
  EditAM->SetItemIndex(0);

  Label3 = Make<ui::TLabel>(this, this, u"Label3", 16, 178, 40, 13);
  Label3->SetCaption(u"Date");
  RemDate = Make<ui::TDateTimePicker>(this, this, u"RemDate", 16, 192, 120, 21);
  RemDate->SetKind(ui::dtkDate);
  PlayMusicChk = Make<ui::TCheckBox>(this, this, u"PlayMusicChk", 150, 194, 100, 17);
  PlayMusicChk->SetCaption(u"Play Music");

  DeleteBtn = Make<ui::TButton>(this, this, u"DeleteBtn", 8, 223, 75, 23);
  DeleteBtn->SetCaption(u"Delete");
  // CloseQuery tests the time for OK alone, so a reminder can be deleted even while the time
  // fields hold nonsense.
  DeleteBtn->SetModalResult(kReminderDeleteResult);
  DeleteBtn->SetVisible(false);
  OKBtn = Make<ui::TButton>(this, this, u"OKBtn", 110, 223, 75, 23);
  OKBtn->SetCaption(u"OK");
  OKBtn->SetDefault(true);
  OKBtn->SetModalResult(ui::mrOk);
  CancelBtn = Make<ui::TButton>(this, this, u"CancelBtn", 191, 223, 75, 23);
  CancelBtn->SetCaption(u"Cancel");
  CancelBtn->SetCancel(true);
  CancelBtn->SetModalResult(ui::mrCancel);
}

// Null options, which PutOptions passes on for an object of another type, give 24-hour mode
// without Delete.
void TReminderFrm::SetOptions(TReminderDialogOptions* options) {
  SetCaption(u"Set Reminder");
  hours24_ = options ? options->Hours24 : true;
  UpDownHour->SetMin(hours24_ ? 0 : 1);
  UpDownHour->SetMax(hours24_ ? 23 : 12);
  EditAM->SetVisible(!hours24_);
  DeleteBtn->SetVisible(options && options->CanDelete);
  RemDate->SetDate(Today());
}

void TReminderFrm::LoadFromItem(TReminderItem* item) {
  PlayMusicChk->SetChecked(item->PlayMusic());
  LoadNote(RE, item->Note());
  rtl::TDateTime date;
  // A date that cannot exist, such as month 0, leaves the day that SetOptions put in.
  if (rtl::TryEncodeDate(item->Year(), item->Month(), item->Day(), date)) RemDate->SetDate(date);
  // A reminder from an old file may hold any numbers here.
  int hour = item->Hour(), minute = item->Minute();
  // The clamp works on local copies; the reminder keeps its numbers until SaveToItem.
  ClampReminderTime(hour, minute);
  int shown = hour;
  if (!hours24_) {
    EditAM->SetItemIndex(hour < 12 ? 0 : 1);
    // Hour 0 shows as 12 AM, 12 as 12 PM and 13 as 1 PM.
    shown = hour % 12 == 0 ? 12 : hour % 12;
  }
  // The position keeps the arrows in step; the text is what GetTime and SaveToItem read back.
  UpDownHour->SetPosition(shown);
  EditHour->SetText(Decimal(shown));
  UpDownMin->SetPosition(minute);
  EditMin->SetText(Decimal(minute));
}

// In 12-hour mode 12 AM gives 0, 12 PM stays 12 and 1 PM gives 13. A number outside 1 to 12 is not
// refused here, so callers check it before or clamp it after.
int TReminderFrm::DayHour(int shown) const {
  if (hours24_) return shown;
  const bool pm = EditAM->ItemIndex() == 1;
  if (pm && shown < 12) return shown + 12;
  if (!pm && shown == 12) return 0;
  return shown;
}

// Both fields are parsed before either result is written, so a false return leaves the caller's
// values alone.
bool TReminderFrm::GetTime(int& hour, int& minute) const {
  int h = 0, m = 0;
  if (!ParseField(EditHour->Text(), hours24_ ? 0 : 1, hours24_ ? 23 : 12, h)) return false;
  if (!ParseField(EditMin->Text(), 0, 59, m)) return false;
  hour = DayHour(h);
  minute = m;
  return true;
}

void TReminderFrm::SaveToItem(TReminderItem* item) {
  const String note = SaveNote(RE);
  // The first line of the note serves as the title, cut to the longest title allowed; an empty
  // note gives an empty title.
  String title = RE->Lines()->Count() > 0 ? RE->Lines()->Get(0) : String();
  if (title.size() > kReminderTextMax) title.resize(kReminderTextMax);

  // The AM/PM step comes before the clamp, since the clamp's range is that of the 24-hour day: 11
  // PM becomes 23 and stays.
  int hour = DayHour(FieldValue(EditHour->Text()));
  int minute = FieldValue(EditMin->Text());
  ClampReminderTime(hour, minute);

  int year = 0, month = 0, day = 0;
  rtl::DecodeDate(RemDate->Date(), year, month, day);
  // Counted from Monday here; one-time reminders never read it.
  const int dayOfWeek = (rtl::DayOfWeek(RemDate->Date()) + 5) % 7 + 1;

  item->SetNote(note);
  item->SetTitle(title);
  item->SetYear(static_cast<uint16_t>(year));
  item->SetMonth(static_cast<uint16_t>(month));
  item->SetDay(static_cast<uint16_t>(day));
  // By the sum above, a run-time day number of 2 gives 1, and 1 gives 7.
  item->SetDayOfWeek(static_cast<uint16_t>(dayOfWeek));
  item->SetHour(static_cast<uint16_t>(hour));
  item->SetMinute(static_cast<uint16_t>(minute));
  item->SetFlagA(0);
  item->SetFlagB(1);
  item->SetEnabled(true);
  item->SetRepeatKind(rrOnce);
  item->SetPlayMusic(PlayMusicChk->Checked());
}

// Cancel and Delete skip the time test and go straight to the base class.
bool TReminderFrm::CloseQuery() {
  int hour = 0, minute = 0;
  if (ModalResult() == ui::mrOk && !GetTime(hour, minute)) {
    const String text = hours24_ ? String(u"Enter an hour from 0 to 23 and a minute from 0 to 59.")
                                 : String(u"Enter an hour from 1 to 12 and a minute from 0 to 59.");
    vl::MessageBoxProc()(text, Caption(), vl::kIconWarning, ui::mrOk, vl::TXCmdOK::StaticClass());
    return false;
  }
  return vl::TXCustomForm::CloseQuery();
}

// ---- Dialog
// ------------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TReminderDialog) {}

// The options get the dialog as owner, but the reminder is made without one, so the destructor has
// to free it.
TReminderDialog::TReminderDialog(rtl::TComponent* owner) : TXTypedDialog(owner) {
  SetTypedOptions(rtl::New<TReminderDialogOptions>(this));
  SetData(rtl::New<TReminderItem>());
  SetFormClass(&TReminderFrm::StaticClass());
}

TReminderDialog::~TReminderDialog() { rtl::Free(Data()); }

void RegisterReminderFormClasses() {
  rtl::RegisterClasses({&TReminderDialogOptions::StaticClass(), &TReminderFrm::StaticClass(),
                        &TReminderDialog::StaticClass()});
}

}  // namespace zentick
