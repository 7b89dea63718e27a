/*
 * Holds a date and time as a TDateTime and shows it in a QDateTimeEdit. Setters store the value or
 * format and call ApplyToNative, which does nothing until a widget exists; CreateWnd calls it
 * again once there is one. Edits by the user arrive in UserChanged, which converts the widget's
 * value back and raises OnChange. The applying_ flag separates the two directions, so that a value
 * set by code is neither reported as an edit nor read back.
 */
#include "platform/ui/stdctrls/datetime.h"

#include <QDateTimeEdit>
#include <QLocale>

#include <cmath>

#include "platform/ui/stdctrls/appearance.h"
#include "platform/ui/widgets/peer.h"

namespace ui {

namespace {
// The platform's calendar starts in 1601.
const QDate kFirstDay(1601, 1, 1);
const QDate kLastDay(9999, 12, 31);

// Kept in UTC, so that a time that a daylight-saving change skips stays as it is.
QDateTime ToQDateTime(rtl::TDateTime dt) {
  // NaN and infinities have no calendar day, so they show as the first day at midnight.
  if (!std::isfinite(dt)) return QDateTime(kFirstDay, QTime(0, 0), Qt::UTC);
  const rtl::SystemTime st = rtl::DateTimeToSystemTime(dt);
  const QDate day(st.year, st.month, st.day);
  // Earlier days also show as the first day at midnight: 31 December 1600 appears as 1 January
  // 1601 00:00, whatever its time was.
  if (!day.isValid() || day < kFirstDay) return QDateTime(kFirstDay, QTime(0, 0), Qt::UTC);
  return QDateTime(day, QTime(st.hour, st.minute, st.second, st.ms), Qt::UTC);
}

rtl::TDateTime FromQDateTime(const QDateTime& q) {
  rtl::SystemTime st;
  st.year = static_cast<uint16_t>(q.date().year());
  st.month = static_cast<uint16_t>(q.date().month());
  st.day = static_cast<uint16_t>(q.date().day());
  st.hour = static_cast<uint16_t>(q.time().hour());
  st.minute = static_cast<uint16_t>(q.time().minute());
  st.second = static_cast<uint16_t>(q.time().second());
  st.ms = static_cast<uint16_t>(q.time().msec());
  return rtl::SystemTimeToDateTime(st);
}

// The platform's picture of a date or time as Qt's display format.
QString QtFormatOf(const rtl::String& format) {
  // Walks the picture in runs of one repeated character, so that "dd/MM/yyy" is read as dd, /, MM,
  // / and yyy and becomes "dd/MM/yyyy". Quoted literals are copied whole, quotes included, because
  // Qt uses the same quoting.
  QString out;
  const size_t n = format.size();
  for (size_t i = 0; i < n;) {
    const char16_t c = format[i];
    if (c == u'\'') {
      const size_t end = format.find(u'\'', i + 1);
      const size_t stop = end == rtl::String::npos ? n : end + 1;
      out += ToQString(rtl::StringView(format).substr(i, stop - i));
      // A literal left open runs to the end of the picture and gets its closing quote here.
      if (end == rtl::String::npos) out += u'\'';
      i = stop;
      continue;
    }
    size_t run = 1;
    while (i + run < n && format[i + run] == c) ++run;
    const rtl::String letters(run, c);
    switch (c) {
      case u'd':
      case u'M':
      case u'h':
      case u'H':
      case u'm':
      case u's': out += ToQString(letters); break;
      // One or two y give the two-digit year, three or more the four-digit one.
      case u'y': out += run <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy"); break;
      // Both t and tt become Qt's AM/PM field.
      case u't': out += QStringLiteral("AP"); break;
      default:
        // Anything else is shown as it is: letters that Qt reads as fields are quoted.
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))
          out += u'\'' + ToQString(letters) + u'\'';
        else
          out += ToQString(letters);
        break;
    }
    i += run;
  }
  return out;
}
}  // namespace

RTL_DEFINE_CLASS(TDateTimePicker) {
  b.Enum(u"Kind", &TDateTimePicker::Kind, &TDateTimePicker::SetKind, EnumInfo(dtkDate), dtkDate);
  b.Float(u"DateTime", &TDateTimePicker::DateTime, &TDateTimePicker::SetDateTime, rtl::FloatType::DateTime);
  b.Text(u"Format", &TDateTimePicker::Format, &TDateTimePicker::SetFormat);
  b.Enum(u"DateFormat", &TDateTimePicker::DateFormat, &TDateTimePicker::SetDateFormat, EnumInfo(dfShort),
         dfShort);
}

TDateTimePicker::TDateTimePicker(rtl::TComponent* owner) : TWinControl(owner), dateTime_(rtl::Now()) {
  SetBounds(0, 0, 186, 21);
  SetTabStop(true);
  SetColor(clWindow);
}

TDateTimePicker::~TDateTimePicker() = default;

void TDateTimePicker::SetKind(TDateTimeKind value) {
  kind_ = value;
  // The calendar popup is chosen in CreateNativeWidget, so the widget is made anew; CreateWnd then
  // puts the value and format back.
  RecreateWnd();
}

void TDateTimePicker::SetDateTime(rtl::TDateTime value) {
  dateTime_ = value;
  ApplyToNative();
}

void TDateTimePicker::SetDate(rtl::TDateTime value) {
  // Before day zero a TDateTime counts its days downwards while the fraction still runs forward
  // from midnight: -2.25 is day -2 at 06:00. The time is therefore taken without its sign and
  // subtracted from a negative day: day -2 and time 0.25 give -2.25, where adding would give
  // -1.75, another day.
  const rtl::TDateTime day = rtl::DateOf(value), time = std::abs(rtl::TimeOf(dateTime_));
  SetDateTime(day < 0 ? day - time : day + time);
}

void TDateTimePicker::SetTime(rtl::TDateTime value) {
  // The same sign rule as in SetDate, with the day kept and the time replaced.
  const rtl::TDateTime day = Date(), time = std::abs(rtl::TimeOf(value));
  SetDateTime(day < 0 ? day - time : day + time);
}

void TDateTimePicker::SetFormat(const rtl::String& value) {
  format_ = value;
  ApplyToNative();
}

void TDateTimePicker::SetDateFormat(TDTDateFormat value) {
  dateFormat_ = value;
  ApplyToNative();
}

void TDateTimePicker::Change() {
  if (OnChange) OnChange(this);
}

QWidget* TDateTimePicker::CreateNativeWidget() {
  auto* edit = new QDateTimeEdit;
  edit->setTimeSpec(Qt::UTC);
  edit->setDateRange(kFirstDay, kLastDay);
  edit->setCalendarPopup(kind_ == dtkDate);
  ApplyNativeLook(edit, *this);
  QObject::connect(edit, &QDateTimeEdit::dateTimeChanged, [this] { UserChanged(); });
  return edit;
}

void TDateTimePicker::CreateWnd() {
  TWinControl::CreateWnd();
  // ApplyToNative reaches the widget through NativeWidget(), so it has to follow the base's
  // creation of the window.
  ApplyToNative();
}

void TDateTimePicker::ApplyToNative() {
  auto* edit = static_cast<QDateTimeEdit*>(NativeWidget());
  if (!edit) return;
  QString format = QtFormatOf(format_);
  // An empty format follows the system locale; DateFormat counts only here and only for dates, as
  // dtkTime takes the short time format.
  if (format.isEmpty()) {
    const QLocale locale = QLocale::system();
    format = kind_ == dtkTime
                 ? locale.timeFormat(QLocale::ShortFormat)
                 : locale.dateFormat(dateFormat_ == dfLong ? QLocale::LongFormat : QLocale::ShortFormat);
  }
  // Setting the value emits dateTimeChanged. Without the flag UserChanged would raise OnChange for
  // a change by code and overwrite dateTime_ with what the widget shows, which for a day before
  // 1601 is not the stored value.
  applying_ = true;
  edit->setDisplayFormat(format);
  edit->setDateTime(ToQDateTime(dateTime_));
  applying_ = false;
}

void TDateTimePicker::UserChanged() {
  if (applying_) return;
  try {
    auto* edit = static_cast<QDateTimeEdit*>(NativeWidget());
    if (!edit) return;
    // The value is stored before Change, so a handler that reads DateTime sees the new one.
    dateTime_ = FromQDateTime(edit->dateTime());
    Change();
  } catch (...) {
    HandleHandlerException(std::current_exception());
  }
}

void TDateTimePicker::FontChanged() {
  if (QWidget* w = NativeWidget()) ApplyNativeLook(w, *this);
}

void TDateTimePicker::ColorChanged() {
  if (QWidget* w = NativeWidget()) ApplyNativeLook(w, *this);
}

}  // namespace ui
