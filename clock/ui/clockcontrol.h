// The clock control and the clock style. The control shows the time of the clock time source either as
// text in a font or, for skins, as picture cells copied to the points of a clock face that the style
// describes; it repaints on every tick of the time source.
#pragma once

#include <array>
#include <cstdint>

#include "framework/core/classes.h"
#include "framework/core/collections.h"
#include "framework/visual/bitmaputils.h"
#include "framework/visual/controlbases.h"
#include "framework/visual/images.h"
#include "platform/rtl/enums.h"

namespace zentick {

using rtl::String;

RTL_ENUM(TXClockMode, uint8_t, clkText, clkAnalog, clkDigital)

class TXPointItem : public vl::TXCollectionItem {
  RTL_CLASS(TXPointItem, vl::TXCollectionItem)
 public:
  explicit TXPointItem(rtl::TCollection* collection) : vl::TXCollectionItem(collection) {}
  int32_t X() const { return x_; }
  void SetX(int32_t value) { x_ = value; }
  int32_t Y() const { return y_; }
  void SetY(int32_t value) { y_ = value; }

 protected:
  bool DoAssign(rtl::TPersistent* source) override;

 private:
  int32_t x_ = 0, y_ = 0;
};

class TXPointCollection : public vl::TXCollection<TXPointItem> {
  RTL_CLASS(TXPointCollection, vl::TXCollection<TXPointItem>)
 public:
  explicit TXPointCollection(rtl::TPersistent* owner) : vl::TXCollection<TXPointItem>(owner) {}
  // Item 0 for an index out of range; a new item when there is none.
  TXPointItem* ItemOrFirst(int index) {
    return static_cast<TXPointItem*>(TXCustomCollection::ItemOrFirst(index));
  }
};

// What a digital face draws at each of the style's points, and the image each takes its cells from.
enum TXDigitalPoint { dpHourTens, dpHourOnes, dpTick, dpMinuteTens, dpMinuteOnes, dpWeekDay, dpDay, dpMonth };
enum TXDigitalImage { diBackground, diDigits, diTick, diWeekDays, diDays, diMonths };

class TXClockStyle : public vl::TXComponent {
  RTL_CLASS(TXClockStyle, vl::TXComponent)
 public:
  explicit TXClockStyle(rtl::TComponent* owner);
  ~TXClockStyle() override;

  TXClockMode ClockMode() const { return clockMode_; }
  void SetClockMode(TXClockMode value) { clockMode_ = value; }
  int32_t Width() const { return width_; }
  void SetWidth(int32_t value) { width_ = value; }
  int32_t Height() const { return height_; }
  void SetHeight(int32_t value) { height_ = value; }
  TXPointCollection* Points() const { return points_.get(); }
  void SetPoints(TXPointCollection* value) { points_->Assign(value); }
  vl::TXImageCollection* Images() const { return images_.get(); }
  void SetImages(vl::TXImageCollection* value) { images_->Assign(value); }

 protected:
  bool DoAssign(rtl::TPersistent* source) override;

 private:
  TXClockMode clockMode_ = clkText;
  int32_t width_ = 0, height_ = 0;
  rtl::Owned<TXPointCollection> points_;
  rtl::Owned<vl::TXImageCollection> images_;
};

// One cell to copy: from which strip, which cell, to which point of the face.
struct TXFaceCell {
  TXDigitalImage image;
  int cell;
  TXDigitalPoint point;
  bool operator==(const TXFaceCell&) const = default;
};
// The cells of a digital face for a time, in drawing order: week day, day, month, the hour's and the
// minute's digits, the tick. DayOfWeek runs from 1 (Monday); Hour12 is 12, 1 .. 11.
std::array<TXFaceCell, 8> DigitalFaceCells(uint16_t dayOfWeek, uint16_t day, uint16_t month, uint16_t hour,
                                           uint16_t hour12, uint16_t minute, bool iso24, bool tick);

// The text face's lines: "HH:MM" or "HH:MM:SS" (always 24 hours), and "DD.MM.YYYY".
String ClockTimeText(uint16_t hour, uint16_t minute, uint16_t second, bool showSeconds);
String ClockDateText(uint16_t day, uint16_t month, uint16_t year);

class TXClock : public vl::TXCustomControl {
  RTL_CLASS(TXClock, vl::TXCustomControl)
 public:
  explicit TXClock(rtl::TComponent* owner);
  ~TXClock() override;
  void BeforeDestruction() override;

  TXClockMode Mode() const { return mode_; }
  void SetMode(TXClockMode value);
  bool ISO24Time() const { return iso24Time_; }
  void SetISO24Time(bool value);
  bool ShowDate() const { return showDate_; }
  void SetShowDate(bool value);
  bool ShowSeconds() const { return showSeconds_; }
  void SetShowSeconds(bool value);
  ui::TColor BgColor() const { return bgColor_; }
  void SetBgColor(ui::TColor value);
  // The text's font is the control's own Font; the setter copies the given one.
  void SetFont(ui::TFont* value);
  // The style is referenced, not owned.
  TXClockStyle* Style() const { return style_; }
  void SetStyle(TXClockStyle* value);

  // The size the control had when it last showed text.
  int TextWidth() const { return textWidth_; }
  int TextHeight() const { return textHeight_; }

 protected:
  void Paint() override;
  ui::LRESULT HitTest(ui::TPoint point) override;
  bool EraseBackground(ui::TCanvas& canvas) override { return true; }
  void Resized() override;
  void Notification(rtl::TComponent* component, rtl::TOperation operation) override;

  virtual void PaintClock();
  virtual void PaintText();
  virtual void PaintAnalog() {}
  virtual void PaintDigital();

 private:
  void TimeChanged(vl::IXNotification* notification);
  void Detach();

  TXClockMode mode_ = clkText;
  bool iso24Time_ = true, showDate_ = false, showSeconds_ = false;
  ui::TColor bgColor_ = ui::clWhite;
  TXClockStyle* style_ = nullptr;
  rtl::Owned<ui::TBitmap> face_;
  rtl::Owned<vl::TXCollectionBitmap> strips_[5];  // digits, tick, week days, days, months
  int textWidth_ = 0, textHeight_ = 0;
  bool attached_ = false;
};

}  // namespace zentick
