/*
 * Keeps a range and a position in the control and copies them to Qt's progress bar. The setters
 * for these first restore Min <= Position <= Max, then call Apply, which does nothing without a
 * bar; CreateNativeWidget calls it too, so values set before the bar exists still reach it. In
 * marquee style the bar gets an empty range while the control goes on keeping its position.
 */
#include "platform/ui/stdctrls/progress.h"

#include <QProgressBar>

#include <algorithm>

namespace ui {

RTL_DEFINE_CLASS(TProgressBar) {
  b.Integer(u"Min", &TProgressBar::Min, &TProgressBar::SetMin, 0);
  b.Integer(u"Max", &TProgressBar::Max, &TProgressBar::SetMax, 100);
  b.Integer(u"Position", &TProgressBar::Position, &TProgressBar::SetPosition, 0);
  b.Integer(u"Step", &TProgressBar::Step, &TProgressBar::SetStep, 10);
  b.Enum(u"Style", &TProgressBar::Style, &TProgressBar::SetStyle, EnumInfo(pbstNormal), pbstNormal);
  b.Boolean(u"Smooth", &TProgressBar::Smooth, &TProgressBar::SetSmooth, false);
}

TProgressBar::TProgressBar(rtl::TComponent* owner) : TWinControl(owner) { SetBounds(0, 0, 150, 17); }
TProgressBar::~TProgressBar() = default;

QWidget* TProgressBar::CreateNativeWidget() {
  auto* bar = new THookedWidget<QProgressBar>();
  // The hook holds the control weakly, so a bar that outlives its control just answers false.
  bar->PaintHook = [self = rtl::Weak<TProgressBar>(this)](TCanvas& canvas) {
    TProgressBar* c = self.Get();
    return c && c->PaintNative(canvas);
  };
  bar->setTextVisible(false);
  bar->setFocusPolicy(Qt::NoFocus);
  ApplyNativeLook(bar, *this);
  Apply(bar);
  return bar;
}

void TProgressBar::Apply(QProgressBar* bar) const {
  if (!bar) return;
  // Qt runs its busy indicator over an empty range.
  if (style_ == pbstMarquee) {
    bar->setRange(0, 0);
    return;
  }
  // Range before value: Qt ignores a value outside the bar's current range.
  bar->setRange(min_, max_);
  bar->setValue(position_);
}

void TProgressBar::SetMin(int value) {
  min_ = value;
  // Max follows a higher Min, as std::clamp needs ordered bounds: Min 150 on 0 to 100 makes all
  // three 150.
  max_ = std::max(max_, min_);
  position_ = std::clamp(position_, min_, max_);
  Apply(static_cast<QProgressBar*>(NativeWidget()));
}

void TProgressBar::SetMax(int value) {
  max_ = value;
  min_ = std::min(min_, max_);
  position_ = std::clamp(position_, min_, max_);
  Apply(static_cast<QProgressBar*>(NativeWidget()));
}

void TProgressBar::SetPosition(int value) {
  position_ = std::clamp(value, min_, max_);
  Apply(static_cast<QProgressBar*>(NativeWidget()));
}

void TProgressBar::StepIt() {
  int next = position_ + step_;
  const int span = max_ - min_;
  // Landing exactly on Max stays there; beyond it the excess wraps. On 0 to 100, 95 + 10 gives 5,
  // and 5 - 10 gives 100 - 105 % 100 = 95.
  if (span > 0 && next > max_) next = min_ + (next - min_) % span;
  if (span > 0 && next < min_) next = max_ - (max_ - next) % span;
  SetPosition(next);
}

void TProgressBar::SetStyle(TProgressBarStyle value) {
  if (value == style_) return;
  style_ = value;
  Apply(static_cast<QProgressBar*>(NativeWidget()));
  Perform(PBM_SETMARQUEE, style_ == pbstMarquee ? 1 : 0, kMarqueeInterval);
}

void TProgressBar::FontChanged() {
  TWinControl::FontChanged();
  ApplyNativeLook(NativeWidget(), *this);
}

void TProgressBar::ColorChanged() {
  TWinControl::ColorChanged();
  ApplyNativeLook(NativeWidget(), *this);
}

}  // namespace ui
