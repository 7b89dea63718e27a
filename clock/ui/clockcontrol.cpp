/*
 * Draws the clock as text or as a digital face made of picture cells, and holds the style that
 * describes such a face. SetStyle decodes the style's images once into face_ and strips_, so a
 * later change to those images shows only after SetStyle runs again, while the points are read
 * from the style at each paint. Notifications from the time source only invalidate the control;
 * painting then reads the time from VLClock(). The control's size follows the mode: the style's
 * size for a face, the remembered text size for text.
 */
#include "clock/ui/clockcontrol.h"

#include <cstdlib>

#include "clock/core/clocksource.h"
#include "framework/core/aspects.h"

namespace zentick {

// ---- Points ----------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXPointItem) {
  b.Integer(u"X", &TXPointItem::X, &TXPointItem::SetX);
  b.Integer(u"Y", &TXPointItem::Y, &TXPointItem::SetY);
}

bool TXPointItem::DoAssign(rtl::TPersistent* source) {
  if (auto* other = dynamic_cast<TXPointItem*>(source)) {
    x_ = other->x_;
    y_ = other->y_;
  }
  return vl::TXCollectionItem::DoAssign(source);
}

RTL_DEFINE_CLASS(TXPointCollection) {}

// ---- Style -----------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXClockStyle) {
  b.Enum(u"ClockMode", &TXClockStyle::ClockMode, &TXClockStyle::SetClockMode, EnumInfo(TXClockMode{}));
  b.Integer(u"Width", &TXClockStyle::Width, &TXClockStyle::SetWidth);
  b.Integer(u"Height", &TXClockStyle::Height, &TXClockStyle::SetHeight);
  b.Object(u"Points", &TXClockStyle::Points, &TXClockStyle::SetPoints);
  b.Object(u"Images", &TXClockStyle::Images, &TXClockStyle::SetImages);
}

TXClockStyle::TXClockStyle(rtl::TComponent* owner)
    : vl::TXComponent(owner),
      points_(rtl::MakeOwned<TXPointCollection>(this)),
      images_(rtl::MakeOwned<vl::TXImageCollection>(this)) {}

TXClockStyle::~TXClockStyle() = default;

bool TXClockStyle::DoAssign(rtl::TPersistent* source) {
  if (auto* other = dynamic_cast<TXClockStyle*>(source)) {
    clockMode_ = other->clockMode_;
    width_ = other->width_;
    height_ = other->height_;
    // Emptied first so that the copies take the indexes they have in the source: a face finds its
    // points and images by index.
    points_->Clear();
    points_->AddCopies(other->points_.get());
    images_->Clear();
    images_->AddCopies(other->images_.get());
  }
  return vl::TXComponent::DoAssign(source);
}

// ---- Face cells ------------------------------------------------------------------------------------------

std::array<TXFaceCell, 8> DigitalFaceCells(uint16_t dayOfWeek, uint16_t day, uint16_t month, uint16_t hour,
                                           uint16_t hour12, uint16_t minute, bool iso24, bool tick) {
  // Cells count from 0 but week day, day and month from 1, hence the subtractions. Wednesday 5
  // March, 14:07, gives week day cell 2, day cell 4, month cell 2 and digits 1, 4, 0, 7; with
  // iso24 false the hour digits are 0 and 2.
  const int h = iso24 ? hour : hour12;
  return {{{diWeekDays, dayOfWeek - 1, dpWeekDay},
           {diDays, day - 1, dpDay},
           {diMonths, month - 1, dpMonth},
           {diDigits, h / 10, dpHourTens},
           {diDigits, h % 10, dpHourOnes},
           {diDigits, minute / 10, dpMinuteTens},
           {diDigits, minute % 10, dpMinuteOnes},
           {diTick, tick ? 0 : 1, dpTick}}};
}

// ---- Control ---------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXClock) {
  b.Enum(u"Mode", &TXClock::Mode, &TXClock::SetMode, EnumInfo(TXClockMode{}), clkText);
  b.Boolean(u"ISO24Time", &TXClock::ISO24Time, &TXClock::SetISO24Time, true);
  b.Boolean(u"ShowDate", &TXClock::ShowDate, &TXClock::SetShowDate, false);
  b.Boolean(u"ShowSeconds", &TXClock::ShowSeconds, &TXClock::SetShowSeconds, false);
  b.Integer(u"BgColor", &TXClock::BgColor, &TXClock::SetBgColor, ui::clWhite);
  b.Object(u"Font", &TXClock::Font, &TXClock::SetFont);
  b.Object(u"Style", &TXClock::Style, &TXClock::SetStyle);
}

TXClock::TXClock(rtl::TComponent* owner) : vl::TXCustomControl(owner), face_(rtl::MakeOwned<ui::TBitmap>()) {
  for (auto& strip : strips_) strip = rtl::MakeOwned<vl::TXCollectionBitmap>();
  textWidth_ = Width();
  textHeight_ = Height();
  // In the designer the control stays unattached, and attached_ remains false so that Detach has
  // nothing to undo.
  if (!(ComponentState() & rtl::csDesigning)) {
    vl::TXObservable* source = VLClock().Observable();
    source->Attach(&vl::TXTimeChangedAspect::StaticClass(),
                   vl::TXNotificationMethod::Of<&TXClock::TimeChanged>(this));
    source->Attach(&vl::TXTimeTickAspect::StaticClass(),
                   vl::TXNotificationMethod::Of<&TXClock::TimeChanged>(this));
    attached_ = true;
  }
}

TXClock::~TXClock() { Detach(); }

void TXClock::BeforeDestruction() {
  Detach();
  // Takes back the free notification, so that the style does not keep a reference to a control
  // that is gone.
  SetStyle(nullptr);
  vl::TXCustomControl::BeforeDestruction();
}

void TXClock::Detach() {
  // Clearing the flag while testing it lets both BeforeDestruction and the destructor call this;
  // the second call returns here.
  if (!std::exchange(attached_, false)) return;
  // The time source may have gone first (it is finalised with the program); a later one never knew us.
  if (TXVLClock* source = VLClockIfCreated()) source->Observable()->DetachObserver(this);
}

void TXClock::TimeChanged(vl::IXNotification*) { Invalidate(); }

void TXClock::SetMode(TXClockMode value) {
  // Set before SetBounds, because Resized records a size as the text size while mode_ is clkText.
  // With the old mode still in place, going from text to a face could overwrite the remembered
  // text size with the face's.
  mode_ = value;
  // Without a style a face mode is still stored, but the size stays as it is and PaintDigital
  // returns without drawing.
  if (value != clkText && style_) {
    SetBounds(Left(), Top(), style_->Width(), style_->Height());
  } else if (value == clkText) {
    if (textWidth_ == 0 && textHeight_ == 0) {
      textWidth_ = Width();
      textHeight_ = Height();
    }
    SetBounds(Left(), Top(), textWidth_, textHeight_);
  }
  Invalidate();
}

void TXClock::SetISO24Time(bool value) {
  iso24Time_ = value;
  Invalidate();
}

void TXClock::SetShowDate(bool value) {
  showDate_ = value;
  Invalidate();
}

void TXClock::SetShowSeconds(bool value) {
  showSeconds_ = value;
  Invalidate();
}

void TXClock::SetBgColor(ui::TColor value) {
  bgColor_ = value;
  Invalidate();
}

void TXClock::SetFont(ui::TFont* value) {
  if (value) Font()->Assign(value);
  Invalidate();
}

void TXClock::SetStyle(TXClockStyle* value) {
  // Setting the same style again keeps its notification and goes on to decode its images afresh.
  if (style_ && style_ != value) style_->RemoveFreeNotification(this);
  style_ = value;
  if (!style_) {
    mode_ = clkText;
    SetBounds(Left(), Top(), textWidth_, textHeight_);
  } else {
    style_->FreeNotification(this);
    mode_ = style_->ClockMode();
    SetBounds(Left(), Top(), style_->Width(), style_->Height());
    vl::TXImageCollection* images = style_->Images();
    auto pictureOf = [&](int index, ui::TPicture& picture) {
      vl::ImageObjectToPicture(images->ItemOrFirst(index)->Data())->Convert(picture);
    };
    face_->SetSize(0, 0);
    vl::ImageObjectToBitmap(images->ItemOrFirst(diBackground)->Data())->Convert(*face_);
    // Cells per strip, in the order of TXDigitalImage from diDigits on. The two orders must agree:
    // i = 3 loads image diDigits + 3, which is diDays, and cuts it into 31 cells.
    const int cells[5] = {10, 2, 7, 31, 12};
    for (int i = 0; i < 5; ++i) {
      ui::TPicture strip;
      pictureOf(diDigits + i, strip);
      // Emptied first, so that a picture without a graphic leaves an empty strip and not the
      // previous style's cells.
      strips_[i]->SetSize(0, 0);
      if (ui::TGraphic* g = strip.Graphic()) strips_[i]->LoadFromImage(*g, cells[i]);
    }
  }
  Invalidate();
}

void TXClock::Notification(rtl::TComponent* component, rtl::TOperation operation) {
  vl::TXCustomControl::Notification(component, operation);
  // A style freed while shown: back to text rather than drawing from a freed one.
  if (operation == rtl::TOperation::opRemove && component == style_) {
    // Cleared before SetStyle, which would otherwise call RemoveFreeNotification on the style that
    // is being destroyed.
    style_ = nullptr;
    SetStyle(nullptr);
  }
}

void TXClock::Resized() {
  // Face sizes and sizes with a zero side are not recorded. A 200 by 40 text clock that shows a
  // 300 by 300 face returns to 200 by 40.
  if (mode_ == clkText && Width() != 0 && Height() != 0) {
    textWidth_ = Width();
    textHeight_ = Height();
  }
  vl::TXCustomControl::Resized();
}

// A press on HTCAPTION is handled like one on a title bar, so dragging the clock moves the window.
ui::LRESULT TXClock::HitTest(ui::TPoint) { return MoveParentForm() ? ui::HTCAPTION : ui::HTCLIENT; }

void TXClock::Paint() { PaintClock(); }

void TXClock::PaintClock() {
  switch (mode_) {
    case clkText: PaintText(); break;
    case clkAnalog: PaintAnalog(); break;
    case clkDigital: PaintDigital(); break;
  }
}

namespace {
String TwoDigits(int v) {
  // Keeps the last two digits: 7 gives "07" and 123 gives "23".
  return {static_cast<char16_t>(u'0' + v / 10 % 10), static_cast<char16_t>(u'0' + v % 10)};
}
}  // namespace

String ClockTimeText(uint16_t hour, uint16_t minute, uint16_t second, bool showSeconds) {
  String text = TwoDigits(hour) + u":" + TwoDigits(minute);
  if (showSeconds) text += u":" + TwoDigits(second);
  return text;
}

String ClockDateText(uint16_t day, uint16_t month, uint16_t year) {
  return TwoDigits(day) + u"." + TwoDigits(month) + u"." + rtl::S(std::to_string(year));
}

void TXClock::PaintText() {
  ui::TCanvas* canvas = Canvas();
  canvas->Brush()->SetColor(bgColor_);
  // EraseBackground reports the background as done without painting it, so this fill is what
  // removes the previous text.
  canvas->FillRect(ClientRect());
  canvas->Font()->Assign(Font());
  canvas->Brush()->SetStyle(ui::bsClear);
  const TXVLClock& t = VLClock();
  canvas->TextOut(10, 0, ClockTimeText(t.Hour(), t.Minute(), t.Second(), showSeconds_));
  // A font height can be negative, hence abs: a height of -16 puts the date at y = 16, just below
  // the time.
  if (showDate_) canvas->TextOut(10, std::abs(Font()->Height()), ClockDateText(t.Day(), t.Month(), t.Year()));
  canvas->Brush()->SetStyle(ui::bsSolid);
}

void TXClock::PaintDigital() {
  if (!style_) return;
  ui::TCanvas* canvas = Canvas();
  canvas->Draw(0, 0, *face_);
  const TXVLClock& t = VLClock();
  TXPointCollection* points = style_->Points();
  for (const TXFaceCell& c : DigitalFaceCells(t.DayOfWeek(), t.Day(), t.Month(), t.Hour(), t.Hour12(),
                                              t.Minute(), iso24Time_, t.Tick())) {
    const TXPointItem* at = points->ItemOrFirst(c.point);
    // strips_ has no slot for the background, so image numbers shift down by one: diDigits uses
    // strips_[0] and diMonths strips_[4].
    vl::DrawCollectionBitmapItem(*canvas, at->X(), at->Y(), *strips_[c.image - diDigits], c.cell);
  }
}

}  // namespace zentick
