// The library's progress bar, drawn in the style of its own skin, with a marquee whose chunk runs along the
// bar: a tenth of the bar long, one chunk further every 200 ms, back at the start after ten moves.
#pragma once

#include <memory>

#include "framework/visual/controlbases.h"
#include "platform/ui/stdctrls/progress.h"
#include "platform/ui/widgets/extctrls.h"

namespace vl {

// The marquee's chunk at a step inside a bar's rectangle: the rectangle shrunk by one pixel on every side, a
// tenth of its length (rounded) long, moved by its length times the step from the left end (from the bottom
// end of a vertical bar), and kept inside the bar.
ui::TRect MarqueeChunkRect(const ui::TRect& bar, bool vertical, int step);
// The step after this one: ten steps run across the bar, then it starts again at 0.
int NextMarqueeStep(int step);
constexpr uint32_t kMarqueeTickMs = 200;

// Paints a progress bar in a style and runs its marquee: a 200 ms timer moves the chunk while the bar is in
// the marquee state, visible and drawn by an enabled style; otherwise the timer stops at its next tick.
// Entering the marquee (PBM_SETMARQUEE) starts it again from the start.
class TXProgressBarStyleHook : public ui::TStyleHook {
 public:
  explicit TXProgressBarStyleHook(ui::TWinControl* control);
  ~TXProgressBarStyleHook() override;

  bool HandleMessage(ui::TMessage& message) override;
  // The bar's frame, then the position or the marquee's chunk, in the hook's style.
  void Paint(ui::TCanvas& canvas) override;
  void PaintWith(const ui::TCustomStyleServices& style, ui::TCanvas& canvas);

  int Step() const { return step_; }
  bool TimerRunning() const;

 protected:
  // The style the bar is drawn in: its skin's for a skinned bar, else the active one.
  ui::TCustomStyleServices* Style() const;

 private:
  ui::TProgressBar* Bar() const;
  void Tick();
  void StartMarquee();

  rtl::Owned<ui::TTimer> timer_;
  int step_ = 0;
  TXControlSkin* controlSkin_ = nullptr;
};

class TXProgressBar : public TXSkinnedWinControl<ui::TProgressBar> {
  RTL_CLASS(TXProgressBar, ui::TProgressBar)
 public:
  explicit TXProgressBar(rtl::TComponent* owner);
  ~TXProgressBar() override;

  // What runs the bar's marquee and paints it.
  TXProgressBarStyleHook* Marquee() const { return marquee_.get(); }
  void Dispatch(ui::TMessage& message) override;

 protected:
  // Through the skin's style while it is enabled; the native bar otherwise.
  bool PaintNative(ui::TCanvas& canvas) override;
  // Shown again in the marquee state: the marquee runs again.
  void VisibleChanged() override;

 private:
  std::unique_ptr<TXProgressBarStyleHook> marquee_;
};

// Registers the class and the hook for the platform's progress bars; Finalize takes the hook back.
void RegisterProgressClasses();
void FinalizeProgressHooks();

}  // namespace vl
