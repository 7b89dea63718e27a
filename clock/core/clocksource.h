// The clock program's time source and the clock gear.
//
// TXVLClock ticks once a second on the user-interface thread, keeps the local date and time broken into
// fields, and tells its observable about every tick, every change of the minute and, with a catch-up, every
// minute that passed since the last change (time aspects of the notification engine). TXClockGear turns
// those notifications into plain events once it has been started.
//
// Local time and UTC come from the run-time library's time source (rtl::SetTimeSource), and the tick from a
// loop timer, so tests move the clock by replacing both.
#pragma once

#include <cstdint>
#include <functional>

#include "framework/core/aspects.h"
#include "framework/core/classes.h"
#include "framework/core/engine.h"
#include "framework/core/locale.h"
#include "platform/rtl/datetime.h"
#include "platform/ui/loop.h"

namespace zentick {

using rtl::String;
using rtl::TDateTime;

// One minute as a fraction of a day.
constexpr TDateTime kOneMinute = 1.0 / 1440.0;
constexpr uint32_t kClockInterval = 1000;  // ms between ticks

class TXVLClock : public vl::TXInitializableObject {
  RTL_CLASS(TXVLClock, vl::TXInitializableObject)
 public:
  TXVLClock() = default;
  ~TXVLClock() override;

  // Refreshes the time-zone information, then the time (UpdateTime).
  virtual void ReadTimeZone();
  // Reads UTC and local time from the time source, stores the local calendar fields and returns the local
  // date-time composed from them.
  virtual TDateTime UpdateTime();

  // The timer's handler; also run at once when the system time changed. A tick that arrives while the
  // notifications of a minute change are still running (a handler pumped messages) does nothing: the next
  // tick catches up from where the running one ends.
  void TimerTick();
  // The application engine's notice of a changed system time or time zone.
  void SystemTimeChanged(vl::IXNotification* notification);

  vl::TXObservable* Observable() const { return observable_.get(); }
  TDateTime Current() const { return current_; }  // local
  TDateTime Utc() const { return utc_; }
  TDateTime Previous() const { return previous_; }  // local time of the last tick on which the minute changed
  uint16_t Year() const { return year_; }
  uint16_t Month() const { return month_; }
  uint16_t Day() const { return day_; }
  uint16_t DayOfWeek() const { return dayOfWeek_; }  // 1 = Monday .. 7 = Sunday
  uint16_t Hour() const { return hour_; }
  uint16_t Hour12() const { return hour12_; }  // 12, 1 .. 11
  uint16_t Minute() const { return minute_; }
  uint16_t Second() const { return second_; }
  uint16_t MSec() const { return msec_; }
  uint16_t MinuteOfDay() const { return static_cast<uint16_t>(hour_ * 60 + minute_); }
  uint16_t LastMinuteOfDay() const { return lastMinute_; }
  bool Tick() const { return tick_; }
  ui::HWND TimerWindow() const { return window_; }

 protected:
  void Init() override;
  void BeforeDestruction() override;

 private:
  void TimerMessage(ui::TMessage& message);
  void Announce(vl::IPtr<vl::IXNotification> notification);
  void ExactMinute(TDateTime dateTime, int minuteOfDay);
  void Shutdown();

  ui::HWND window_ = 0;  // the timer's window
  rtl::Owned<vl::TXObservable> observable_;
  vl::TXObservable* appEngine_ = nullptr;  // the application engine, told of system time changes
  TDateTime previous_ = 0;
  TDateTime current_ = 0;
  TDateTime utc_ = 0;
  uint16_t year_ = 0, month_ = 0, day_ = 0, dayOfWeek_ = 0;
  uint16_t hour_ = 0, hour12_ = 0, minute_ = 0, second_ = 0, msec_ = 0;
  uint16_t lastMinute_ = 0;
  bool tick_ = false;
  bool catchingUp_ = false;  // the notifications of a minute change are running
};

// The process-wide time source: created on first use (or by InitializeVLClock), freed by FinalizeVLClock.
// Finalise it before the application objects, whose engine it watches.
TXVLClock& VLClock();
void InitializeVLClock();
void FinalizeVLClock();
// The clock program's shut-down: the time source, then the framework in its order (vl::FinalizeFramework).
void FinalizeClock();
// The time source when it exists, else null; never creates it.
TXVLClock* VLClockIfCreated();

using TXDateTimeEvent = std::function<void(rtl::TObject* sender, TDateTime dateTime, uint16_t minOfDay)>;
using TXTickEvent = std::function<void(rtl::TObject* sender, bool tick)>;
using vl::TNotifyEvent;

// Turns the time source's notifications into events. Setting an event attaches the gear to its aspect at
// once, but nothing fires before Start.
class TXClockGear : public rtl::TComponent {
  RTL_CLASS(TXClockGear, rtl::TComponent)
 public:
  explicit TXClockGear(rtl::TComponent* owner);
  ~TXClockGear() override;

  const TXDateTimeEvent& OnExactMinute() const { return onExactMinute_; }
  void SetOnExactMinute(TXDateTimeEvent value);
  const TNotifyEvent& OnMinute() const { return onMinute_; }
  void SetOnMinute(TNotifyEvent value);
  const TNotifyEvent& OnHour() const { return onHour_; }
  void SetOnHour(TNotifyEvent value);
  const TNotifyEvent& OnDay() const { return onDay_; }
  void SetOnDay(TNotifyEvent value);
  const TNotifyEvent& OnChanged() const { return onChanged_; }
  void SetOnChanged(TNotifyEvent value);
  const TXTickEvent& OnTick() const { return onTick_; }
  void SetOnTick(TXTickEvent value);

  bool Active() const { return active_; }
  // Activates the gear and fires OnDay, OnExactMinute (the time source's current time and minute of the
  // day), OnMinute, OnChanged and OnTick, each when assigned. There is no stop.
  void Start();

  void BeforeDestruction() override;

 private:
  void DoExactMinute(vl::IXNotification* n);
  void DoMinute(vl::IXNotification* n);
  void DoHour(vl::IXNotification* n);
  void DoDay(vl::IXNotification* n);
  void DoChanged(vl::IXNotification* n);
  void DoTick(vl::IXNotification* n);
  // Attaches or detaches one handler as its event became assigned or empty.
  void Link(bool wasAssigned, bool assigned, rtl::TClass aspect, const vl::TXNotificationMethod& handler);
  void Unlink();

  TXDateTimeEvent onExactMinute_;
  TNotifyEvent onMinute_, onHour_, onDay_, onChanged_;
  TXTickEvent onTick_;
  bool active_ = false;
  bool unlinked_ = false;
};

}  // namespace zentick
