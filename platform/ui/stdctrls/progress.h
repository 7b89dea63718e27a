// The progress bar on Qt's: a position between Min and Max, or a running marquee for work of unknown length.
#pragma once

#include "platform/ui/stdctrls/appearance.h"

class QProgressBar;

namespace ui {

RTL_ENUM(TProgressBarStyle, uint8_t, pbstNormal, pbstMarquee)

// Sent to the bar when its marquee starts (wParam 1) or stops (wParam 0); lParam is the interval in
// milliseconds between the marquee's moves.
constexpr UINT PBM_SETMARQUEE = 0x0400 + 10;
constexpr int kMarqueeInterval = 100;

class TProgressBar : public TWinControl {
  RTL_CLASS(TProgressBar, TWinControl)

 public:
  explicit TProgressBar(rtl::TComponent* owner);
  ~TProgressBar() override;

  int Min() const { return min_; }
  void SetMin(int value);
  int Max() const { return max_; }
  void SetMax(int value);
  // Kept within Min and Max.
  int Position() const { return position_; }
  void SetPosition(int value);
  int Step() const { return step_; }
  void SetStep(int value) { step_ = value; }
  // Moves by Step; past Max it starts over from Min.
  void StepIt();
  // Moves by delta, stopping at Min and Max.
  void StepBy(int delta) { SetPosition(position_ + delta); }
  TProgressBarStyle Style() const { return style_; }
  // Entering or leaving the marquee sends PBM_SETMARQUEE.
  void SetStyle(TProgressBarStyle value);
  bool Smooth() const { return smooth_; }
  void SetSmooth(bool value) { smooth_ = value; }

 protected:
  QWidget* CreateNativeWidget() override;
  // Paints the native bar instead of the platform's look; false leaves it to the platform.
  virtual bool PaintNative(TCanvas& canvas) { return false; }
  void FontChanged() override;
  void ColorChanged() override;

 private:
  void Apply(QProgressBar* bar) const;

  int min_ = 0;
  int max_ = 100;
  int position_ = 0;
  int step_ = 10;
  TProgressBarStyle style_ = pbstNormal;
  bool smooth_ = false;
};

}  // namespace ui
