// Non-visual components of the class library that work through the message loop.
#pragma once

#include <cstdint>

#include "platform/rtl/objects.h"
#include "platform/ui/widgets/controls.h"

namespace ui {

// Runs OnTimer every Interval milliseconds on the thread that made it, while Enabled, Interval is not 0 and
// OnTimer is assigned. Changing any of the three restarts the count; freeing the timer stops it.
class TTimer : public rtl::TComponent {
  RTL_CLASS(TTimer, rtl::TComponent)

 public:
  explicit TTimer(rtl::TComponent* owner);
  ~TTimer() override;
  void BeforeDestruction() override;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  uint32_t Interval() const { return interval_; }
  void SetInterval(uint32_t value);
  const TNotifyEvent& OnTimer() const { return onTimer_; }
  void SetOnTimer(TNotifyEvent value);

 protected:
  // Runs OnTimer; descendants that act on the tick themselves override it.
  virtual void Timer();

 private:
  void UpdateTimer();
  void WndProc(TMessage& message);
  void ReleaseWindow();

  HWND window_ = 0;
  bool enabled_ = true;
  uint32_t interval_ = 1000;
  TNotifyEvent onTimer_;
};

}  // namespace ui
