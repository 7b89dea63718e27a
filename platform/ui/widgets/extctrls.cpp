/*
 * Delivers periodic ticks through a window the timer owns. Setters store their value and go
 * through UpdateTimer, which arms or disarms the system timer; WM_TIMER then returns through
 * WndProc to Timer and the handler. Once ReleaseWindow has zeroed window_, setters still store
 * values but arm nothing.
 */
#include "platform/ui/widgets/extctrls.h"

#include <utility>

namespace ui {

namespace {
constexpr uintptr_t kTimerId = 1;
}

RTL_DEFINE_CLASS(TTimer) {
  b.Boolean(u"Enabled", &TTimer::Enabled, &TTimer::SetEnabled, true);
  b.Integer(u"Interval", &TTimer::Interval, &TTimer::SetInterval, 1000);
  b.Event(u"OnTimer", &TTimer::OnTimer, &TTimer::SetOnTimer);
}

TTimer::TTimer(rtl::TComponent* owner) : rtl::TComponent(owner) {
  window_ = AllocateHWnd([this](TMessage& m) { WndProc(m); });
}

TTimer::~TTimer() { ReleaseWindow(); }

void TTimer::BeforeDestruction() {
  // No tick may reach a timer that is going.
  ReleaseWindow();
  rtl::TComponent::BeforeDestruction();
}

void TTimer::ReleaseWindow() {
  // Zeroed before the window goes, so the destructor's call after BeforeDestruction finds 0 and
  // does nothing.
  if (HWND h = std::exchange(window_, 0)) DeallocateHWnd(h);
}

void TTimer::SetEnabled(bool value) {
  if (value == enabled_) return;
  enabled_ = value;
  UpdateTimer();
}

void TTimer::SetInterval(uint32_t value) {
  if (value == interval_) return;
  interval_ = value;
  UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent value) {
  // Handlers are not compared, so assigning the same one again also restarts the count.
  onTimer_ = std::move(value);
  UpdateTimer();
}

void TTimer::UpdateTimer() {
  if (!window_) return;
  KillTimer(window_, kTimerId);
  // SetTimer returns 0 on failure; the setter's new value stays stored when this throws.
  if (interval_ != 0 && enabled_ && onTimer_ && !SetTimer(window_, kTimerId, interval_))
    throw rtl::EOutOfResources(u"Not enough timers available");
}

void TTimer::Timer() {
  if (onTimer_) onTimer_(this);
}

void TTimer::WndProc(TMessage& m) {
  if (m.Msg == WM_TIMER && m.WParam == kTimerId)
    Timer();  // may free the timer: nothing of it is touched after
  else
    m.Result = DefWindowProc(window_, m.Msg, m.WParam, m.LParam);
}

}  // namespace ui
