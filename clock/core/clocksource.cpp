/*
 * Drives the clock from a window timer. Each tick re-reads the local time, compares its minute and
 * date with those of the last announced change, and sends the resulting notices through one
 * observable. The gear attaches one handler per assigned event and forwards the notices to it
 * while it is active. Both sides meet in a single clock object that is made on first use, and a
 * gear being destroyed asks for that object without creating it.
 */
#include "clock/core/clocksource.h"

#include <cmath>
#include <utility>

#include "framework/core/app.h"
#include "framework/core/notifications.h"
#include "framework/core/shutdown.h"

namespace zentick {

namespace {

// Shared by SetTimer, KillTimer and the test in TimerMessage, which must agree on it.
constexpr uintptr_t kTimerId = 1;

// Null before the first VLClock call and again from the start of FinalizeVLClock.
TXVLClock* g_clock = nullptr;

// Resets a flag when the scope ends, also when a handler raised.
class FlagScope {
 public:
  // Keeps a reference, so the flag must outlive the scope.
  explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~FlagScope() { flag_ = false; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
};

}  // namespace

// ---- Time source ------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXVLClock) {}

void TXVLClock::Init() {
  vl::TXInitializableObject::Init();
  vl::TXAppEngine* engine = vl::GetAppEngine();
  appEngine_ = engine;
  observable_ = rtl::MakeOwned<vl::TXObservable>(static_cast<vl::IXEngine*>(engine));
  ReadTimeZone();
  // The first reading becomes the starting point. With previous_ still 0, the first tick would see
  // another date and announce a day change with all its minutes.
  previous_ = current_;
  lastMinute_ = MinuteOfDay();
  // The callback captures this, so Shutdown has to give the window back before the object is gone.
  window_ = ui::AllocateHWnd([this](ui::TMessage& message) { TimerMessage(message); });
  ui::SetTimer(window_, kTimerId, kClockInterval);
  if (appEngine_)
    appEngine_->Attach(&vl::TXSystemTimeChangedAspect::StaticClass(),
                       vl::TXNotificationMethod::Of<&TXVLClock::SystemTimeChanged>(this));
}

void TXVLClock::BeforeDestruction() {
  vl::TXInitializableObject::BeforeDestruction();
  Shutdown();
}

TXVLClock::~TXVLClock() { Shutdown(); }

// Runs from BeforeDestruction and again from the destructor, so each step tests or clears its own
// member and the second run finds nothing to do. The engine notice and the timer, which both lead
// to TimerTick, are stopped before the observable goes.
void TXVLClock::Shutdown() {
  if (appEngine_) {
    appEngine_->DetachMethod(vl::TXNotificationMethod::Of<&TXVLClock::SystemTimeChanged>(this));
    appEngine_ = nullptr;
  }
  if (window_) {
    ui::KillTimer(window_, kTimerId);
    ui::DeallocateHWnd(std::exchange(window_, 0));
  }
  observable_.reset();
}

void TXVLClock::ReadTimeZone() {
  // The loop's time-change watch re-reads the zone before it reports a change, and the time source converts
  // with the zone in force, so there is nothing to keep here but the time itself.
  UpdateTime();
}

// Splits the local time into fields first and then builds current_ from those same fields, so
// Current() and the single getters agree down to the millisecond.
TDateTime TXVLClock::UpdateTime() {
  rtl::TimeSource& source = rtl::CurrentTimeSource();
  utc_ = source.UtcNow();
  const TDateTime local = source.Now();
  int y, mo, d, h, mi, s, ms;
  rtl::DecodeDate(local, y, mo, d);
  rtl::DecodeTime(local, h, mi, s, ms);
  year_ = static_cast<uint16_t>(y);
  month_ = static_cast<uint16_t>(mo);
  day_ = static_cast<uint16_t>(d);
  hour_ = static_cast<uint16_t>(h);
  // Hour 0 gives 12, 12 stays 12 and 13 gives 1.
  hour12_ = static_cast<uint16_t>(h == 0 ? 12 : (h > 12 ? h - 12 : h));
  minute_ = static_cast<uint16_t>(mi);
  second_ = static_cast<uint16_t>(s);
  msec_ = static_cast<uint16_t>(ms);
  const TDateTime date = rtl::EncodeDate(y, mo, d);
  // Sunday is 1 in the library: (1 + 5) % 7 + 1 = 7. Monday is 2: (2 + 5) % 7 + 1 = 1.
  dayOfWeek_ = static_cast<uint16_t>((rtl::DayOfWeek(date) + 5) % 7 + 1);  // Sunday-based to Monday-based
  current_ = date + rtl::EncodeTime(h, mi, s, ms);
  return current_;
}

void TXVLClock::Announce(vl::IPtr<vl::IXNotification> notification) {
  // After Shutdown the observable is gone and notices are dropped.
  if (observable_) observable_->Notify(notification.Get());
}

void TXVLClock::ExactMinute(TDateTime dateTime, int minuteOfDay) {
  Announce(
      vl::MakeNotification<vl::TXTimeExactMinuteAspect>(this, dateTime, static_cast<uint16_t>(minuteOfDay)));
}

void TXVLClock::TimerTick() {
  if (catchingUp_) return;
  UpdateTime();
  tick_ = !tick_;
  // Local copies from here on: a handler may pump messages, and a nested tick or SystemTimeChanged
  // then changes the members while this tick is still sending.
  const bool tick = tick_;
  const int m = hour_ * 60 + minute_;
  const TDateTime before = previous_;
  const TDateTime now = current_;
  // The whole part of a TDateTime is the day, the fraction the time of day.
  const bool sameDate = std::floor(before) == std::floor(now);
  // The same minute of another day (a suspend of whole days, a date set by hand) is a change too: without it
  // the day would pass unannounced.
  if (m != lastMinute_ || !sameDate) {
    // Kept because lastMinute_ is overwritten before the loops that count from the old value.
    const int last = lastMinute_;
    const bool fullHour = minute_ == 0;
    // The new state is in place before anyone hears of the change, so a handler that raises does not make
    // every later tick replay the same minutes.
    lastMinute_ = static_cast<uint16_t>(m);
    previous_ = now;
    {
      // Covers the catch-up notices only. The hour, minute and tick notices below go out after the
      // flag is cleared, so a nested tick can run in full during them.
      FlagScope guard(catchingUp_);
      Announce(vl::MakeNotification<vl::TXTimeChangedAspect>(this));
      if (sameDate) {
        // Signed: a clock set back within the day sends no exact minute.
        for (int i = 1; i <= m - last; ++i) ExactMinute(before + i * kOneMinute, last + i);
      } else {
        // Another date, forwards or backwards: the rest of the old day, the day, the new day up to now.
        for (int k = last + 1; k <= 1439; ++k) ExactMinute(before + (k - last) * kOneMinute, k);
        // From 23:58 to 00:01 the next day the order is minute 1439, the day, then minutes 0 and
        // 1. A jump over several days still sends one day notice, and no minutes for the days
        // between.
        Announce(vl::MakeNotification<vl::TXTimeDayAspect>(this));
        // These times start at midnight and fall on whole minutes, while those counted from before
        // keep its seconds: 10:00:20 is followed by 10:01:20.
        const TDateTime today = std::floor(now);
        for (int k = 0; k <= m; ++k) ExactMinute(today + k * kOneMinute, k);
      }
    }
    // Depends on the minute the clock landed on, not on the hours the catch-up crossed.
    if (fullHour) Announce(vl::MakeNotification<vl::TXTimeHourAspect>(this));
    Announce(vl::MakeNotification<vl::TXTimeMinuteAspect>(this));
  }
  Announce(vl::MakeNotification<vl::TXTimeTickAspect>(this, static_cast<uint8_t>(tick)));
}

// The time is read here even when TimerTick returns at once because a catch-up is running.
void TXVLClock::SystemTimeChanged(vl::IXNotification*) {
  ReadTimeZone();
  TimerTick();
}

void TXVLClock::TimerMessage(ui::TMessage& message) {
  if (message.Msg == ui::WM_TIMER && message.WParam == kTimerId)
    TimerTick();
  else
    message.Result = ui::DefWindowProc(window_, message.Msg, message.WParam, message.LParam);
}

TXVLClock& VLClock() {
  if (!g_clock) g_clock = TXVLClock::NewInstance();
  return *g_clock;
}

void InitializeVLClock() { VLClock(); }

void FinalizeVLClock() {
  // The pointer is cleared before the object is freed, so VLClockIfCreated gives null while the
  // destructor runs.
  if (TXVLClock* c = std::exchange(g_clock, nullptr)) rtl::Free(c);
}

void FinalizeClock() {
  // The clock detaches from the application engine as it goes, so it has to go before the
  // framework.
  FinalizeVLClock();
  vl::FinalizeFramework();
}

TXVLClock* VLClockIfCreated() { return g_clock; }

// ---- Clock gear -------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXClockGear) {
  // Registered with the setters, not the bare fields, because the setter is what attaches the
  // handler.
  b.Event(u"OnExactMinute", &TXClockGear::OnExactMinute, &TXClockGear::SetOnExactMinute);
  b.Event(u"OnMinute", &TXClockGear::OnMinute, &TXClockGear::SetOnMinute);
  b.Event(u"OnHour", &TXClockGear::OnHour, &TXClockGear::SetOnHour);
  b.Event(u"OnDay", &TXClockGear::OnDay, &TXClockGear::SetOnDay);
  b.Event(u"OnChanged", &TXClockGear::OnChanged, &TXClockGear::SetOnChanged);
  b.Event(u"OnTick", &TXClockGear::OnTick, &TXClockGear::SetOnTick);
}

TXClockGear::TXClockGear(rtl::TComponent* owner) : rtl::TComponent(owner) {}

TXClockGear::~TXClockGear() { Unlink(); }

void TXClockGear::BeforeDestruction() {
  Unlink();
  rtl::TComponent::BeforeDestruction();
}

void TXClockGear::Unlink() {
  // Acts once, though both BeforeDestruction and the destructor call it. From then on Link refuses
  // too, so an event set late cannot attach a dying gear.
  if (std::exchange(unlinked_, true)) return;
  if (TXVLClock* clock = VLClockIfCreated())
    if (vl::TXObservable* o = clock->Observable()) o->DetachObserver(this);
}

void TXClockGear::Link(bool wasAssigned, bool assigned, rtl::TClass aspect,
                       const vl::TXNotificationMethod& handler) {
  // Replacing one assigned event by another needs no new attachment, since the handler reads the
  // field when it is called.
  if (wasAssigned == assigned || unlinked_) return;
  vl::TXObservable* o = VLClock().Observable();
  if (!o) return;
  if (assigned)
    o->Attach(aspect, handler);
  else
    o->Detach(aspect, handler);
}

void TXClockGear::SetOnExactMinute(TXDateTimeEvent value) {
  // Read before the move below overwrites the field; Link acts only on the difference between the
  // two states.
  const bool was = static_cast<bool>(onExactMinute_);
  onExactMinute_ = std::move(value);
  Link(was, static_cast<bool>(onExactMinute_), &vl::TXTimeExactMinuteAspect::StaticClass(),
       vl::TXNotificationMethod::Of<&TXClockGear::DoExactMinute>(this));
}

void TXClockGear::SetOnMinute(TNotifyEvent value) {
  const bool was = static_cast<bool>(onMinute_);
  onMinute_ = std::move(value);
  Link(was, static_cast<bool>(onMinute_), &vl::TXTimeMinuteAspect::StaticClass(),
       vl::TXNotificationMethod::Of<&TXClockGear::DoMinute>(this));
}

void TXClockGear::SetOnHour(TNotifyEvent value) {
  const bool was = static_cast<bool>(onHour_);
  onHour_ = std::move(value);
  Link(was, static_cast<bool>(onHour_), &vl::TXTimeHourAspect::StaticClass(),
       vl::TXNotificationMethod::Of<&TXClockGear::DoHour>(this));
}

void TXClockGear::SetOnDay(TNotifyEvent value) {
  const bool was = static_cast<bool>(onDay_);
  onDay_ = std::move(value);
  Link(was, static_cast<bool>(onDay_), &vl::TXTimeDayAspect::StaticClass(),
       vl::TXNotificationMethod::Of<&TXClockGear::DoDay>(this));
}

void TXClockGear::SetOnChanged(TNotifyEvent value) {
  const bool was = static_cast<bool>(onChanged_);
  onChanged_ = std::move(value);
  Link(was, static_cast<bool>(onChanged_), &vl::TXTimeChangedAspect::StaticClass(),
       vl::TXNotificationMethod::Of<&TXClockGear::DoChanged>(this));
}

void TXClockGear::SetOnTick(TXTickEvent value) {
  const bool was = static_cast<bool>(onTick_);
  onTick_ = std::move(value);
  Link(was, static_cast<bool>(onTick_), &vl::TXTimeTickAspect::StaticClass(),
       vl::TXNotificationMethod::Of<&TXClockGear::DoTick>(this));
}

// Each handler calls a copy of its event: the event may be replaced while it runs.
void TXClockGear::DoExactMinute(vl::IXNotification* n) {
  auto* a = vl::AspectOf<vl::TXTimeExactMinuteAspect>(n);
  if (!active_ || !a) return;
  if (TXDateTimeEvent e = onExactMinute_) e(this, a->DateTime(), a->Minute());
}

void TXClockGear::DoMinute(vl::IXNotification*) {
  if (!active_) return;
  if (TNotifyEvent e = onMinute_) e(this);
}

void TXClockGear::DoHour(vl::IXNotification*) {
  if (!active_) return;
  if (TNotifyEvent e = onHour_) e(this);
}

void TXClockGear::DoDay(vl::IXNotification*) {
  if (!active_) return;
  if (TNotifyEvent e = onDay_) e(this);
}

void TXClockGear::DoChanged(vl::IXNotification*) {
  if (!active_) return;
  if (TNotifyEvent e = onChanged_) e(this);
}

void TXClockGear::DoTick(vl::IXNotification* n) {
  auto* a = vl::AspectOf<vl::TXTimeTickAspect>(n);
  if (!active_ || !a) return;
  if (TXTickEvent e = onTick_) e(this, a->Tick() != 0);
}

void TXClockGear::Start() {
  // Set before the first event, so that notices arriving while one of these handlers pumps
  // messages already get through.
  active_ = true;
  TXVLClock& clock = VLClock();
  if (TNotifyEvent e = onDay_) e(this);
  // Uses the clock's last reading; nothing is refreshed here.
  if (TXDateTimeEvent e = onExactMinute_) e(this, clock.Current(), clock.MinuteOfDay());
  if (TNotifyEvent e = onMinute_) e(this);
  if (TNotifyEvent e = onChanged_) e(this);
  if (TXTickEvent e = onTick_) e(this, clock.Tick());
}

}  // namespace zentick
