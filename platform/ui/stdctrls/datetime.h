// The date and time picker of the class library over Qt's date-time edit: a date with a calendar to drop
// down (dtkDate) or a time of day (dtkTime). The value lives in the control as a TDateTime.
#pragma once

#include "platform/rtl/datetime.h"
#include "platform/rtl/objects.h"
#include "platform/ui/widgets/controls.h"

namespace ui {

RTL_ENUM(TDateTimeKind, uint8_t, dtkDate, dtkTime)
RTL_ENUM(TDTDateFormat, uint8_t, dfShort, dfLong)

class TDateTimePicker : public TWinControl {
  RTL_CLASS(TDateTimePicker, TWinControl)

 public:
  explicit TDateTimePicker(rtl::TComponent* owner);
  ~TDateTimePicker() override;

  TDateTimeKind Kind() const { return kind_; }
  void SetKind(TDateTimeKind value);
  // The whole value; Date is its day and Time its time of day, each set without changing the other.
  rtl::TDateTime DateTime() const { return dateTime_; }
  void SetDateTime(rtl::TDateTime value);
  rtl::TDateTime Date() const { return rtl::DateOf(dateTime_); }
  void SetDate(rtl::TDateTime value);
  rtl::TDateTime Time() const { return rtl::TimeOf(dateTime_); }
  void SetTime(rtl::TDateTime value);
  // The platform's picture of the shown value (d dd ddd dddd M MM MMM MMMM yy yyyy h hh H HH m mm s ss t tt
  // and 'literals'); empty: the locale's short or long date, or its time.
  const rtl::String& Format() const { return format_; }
  void SetFormat(const rtl::String& value);
  TDTDateFormat DateFormat() const { return dateFormat_; }
  void SetDateFormat(TDTDateFormat value);

  // The user changed the value.
  TNotifyEvent OnChange;

 protected:
  virtual void Change();
  LRESULT DialogCode() const override { return DLGC_WANTARROWS | DLGC_WANTCHARS; }
  QWidget* CreateNativeWidget() override;
  void CreateWnd() override;
  void FontChanged() override;
  void ColorChanged() override;

 private:
  void ApplyToNative();
  void UserChanged();

  TDateTimeKind kind_ = dtkDate;
  rtl::TDateTime dateTime_;
  rtl::String format_;
  TDTDateFormat dateFormat_ = dfShort;
  bool applying_ = false;
};

}  // namespace ui
