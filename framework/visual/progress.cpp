/*
 * Draws a progress bar in a style, either filled up to its position or with a marquee chunk that
 * runs through ten steps. The hook does the drawing and owns the timer: PBM_SETMARQUEE starts it,
 * each tick advances step_ and invalidates the bar, and the next paint turns step_ into a
 * rectangle. Plain platform bars get the hook through registration, while TXProgressBar holds one
 * of its own and calls it from Dispatch and PaintNative.
 */
#include "framework/visual/progress.h"

#include <algorithm>

namespace vl {

ui::TRect MarqueeChunkRect(const ui::TRect& bar, bool vertical, int step) {
  const ui::TRect inner{bar.Left + 1, bar.Top + 1, bar.Right - 1, bar.Bottom - 1};
  const int length = std::max(0, vertical ? inner.Height() : inner.Width());
  // A tenth of the length, rounded. A bar of (0, 0, 102, 12) has 100 inside, so the chunk is 10
  // and step 3 covers (31, 1, 41, 11). A vertical bar counts its steps from the bottom.
  const int chunk = (length + 5) / 10;
  const ui::TRect r =
      vertical
          ? ui::TRect{inner.Left, inner.Bottom - chunk * (step + 1), inner.Right, inner.Bottom - chunk * step}
          : ui::TRect{inner.Left + chunk * step, inner.Top, inner.Left + chunk * (step + 1), inner.Bottom};
  // The last step's chunk may reach past the end: it stops at the frame.
  return ui::IntersectRect(r, inner);
}

int NextMarqueeStep(int step) { return (step + 1) % 10; }

// ---- TXProgressBarStyleHook ------------------------------------------------------------------------------

TXProgressBarStyleHook::TXProgressBarStyleHook(ui::TWinControl* control)
    : ui::TStyleHook(control), timer_(rtl::MakeOwned<ui::TTimer>(nullptr)) {
  // The cast works even when TXProgressBar makes this hook in its own constructor, as its base
  // classes are complete by then.
  if (auto* bar = dynamic_cast<TXProgressBar*>(control)) controlSkin_ = bar->Skin();
  timer_->SetEnabled(false);
  timer_->SetInterval(kMarqueeTickMs);
  timer_->SetOnTimer([this](rtl::TObject*) { Tick(); });
  ui::TProgressBar* bar = Bar();
  // A bar already in marquee style starts moving without waiting for PBM_SETMARQUEE.
  timer_->SetEnabled(bar && bar->Style() == ui::pbstMarquee);
}

TXProgressBarStyleHook::~TXProgressBarStyleHook() = default;

ui::TProgressBar* TXProgressBarStyleHook::Bar() const { return dynamic_cast<ui::TProgressBar*>(Control()); }

// Without a skin the active style applies; a skin that has no style gives the system style, not
// the active one.
ui::TCustomStyleServices* TXProgressBarStyleHook::Style() const {
  if (!controlSkin_) return &ui::ActiveStyle();
  TXStyleSkin* skin = controlSkin_->StyleSkin();
  return skin && skin->Style() ? skin->Style() : &ui::SystemStyle();
}

bool TXProgressBarStyleHook::TimerRunning() const { return timer_->Enabled(); }

void TXProgressBarStyleHook::StartMarquee() {
  step_ = 0;
  // Off and on again: the first move comes a whole tick from now.
  timer_->SetEnabled(false);
  timer_->SetEnabled(true);
}

void TXProgressBarStyleHook::Tick() {
  ui::TProgressBar* bar = Bar();
  ui::TCustomStyleServices* style = Style();
  // The timer switches itself off once there is nothing to animate; VisibleChanged starts it again
  // for a bar that was hidden.
  if (!bar || !style || !style->Enabled() || bar->Style() != ui::pbstMarquee || !bar->Visible()) {
    timer_->SetEnabled(false);
    return;
  }
  step_ = NextMarqueeStep(step_);
  bar->Invalidate();
}

bool TXProgressBarStyleHook::HandleMessage(ui::TMessage& m) {
  switch (m.Msg) {
    case ui::PBM_SETMARQUEE:
      // Leaving the marquee stops the timer at its next tick; the platform still hears of it.
      if (m.WParam) StartMarquee();
      return false;
    case ui::WM_PAINT:
      if (ui::TCustomStyleServices* style = Style(); style && style->Enabled()) {
        Paint(*reinterpret_cast<ui::TCanvas*>(m.WParam));
        return true;
      }
      return false;
    default: return false;
  }
}

void TXProgressBarStyleHook::Paint(ui::TCanvas& canvas) {
  if (ui::TCustomStyleServices* style = Style()) PaintWith(*style, canvas);
}

void TXProgressBarStyleHook::PaintWith(const ui::TCustomStyleServices& style, ui::TCanvas& canvas) {
  ui::TProgressBar* bar = Bar();
  if (!bar) return;
  const ui::TRect rect = bar->ClientRect();
  style.DrawElement(canvas, ui::GetElementDetails(ui::tpBar), rect);
  ui::TRect chunk;
  if (bar->Style() == ui::pbstMarquee) {
    chunk = MarqueeChunkRect(rect, false, step_);
  } else {
    const ui::TRect inner{rect.Left + 1, rect.Top + 1, rect.Right - 1, rect.Bottom - 1};
    const int span = bar->Max() - bar->Min();
    // MulDiv multiplies in 64 bits, so large ranges don't overflow; an empty range fills nothing.
    // With 100 inside, position 50 of 0 to 200 fills 25.
    const int filled = span > 0 ? ui::MulDiv(inner.Width(), bar->Position() - bar->Min(), span) : 0;
    chunk = {inner.Left, inner.Top, inner.Left + filled, inner.Bottom};
  }
  if (!chunk.IsEmpty()) style.DrawElement(canvas, ui::GetElementDetails(ui::tpChunk), chunk);
}

// ---- TXProgressBar ---------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXProgressBar) { b.Implements<IXObservable>(); }

TXProgressBar::TXProgressBar(rtl::TComponent* owner)
    : TXSkinnedWinControl<ui::TProgressBar>(owner),
      marquee_(std::make_unique<TXProgressBarStyleHook>(this)) {}

TXProgressBar::~TXProgressBar() = default;

void TXProgressBar::Dispatch(ui::TMessage& m) {
  // The hook only starts its timer here; the message still goes on to the platform below.
  if (m.Msg == ui::PBM_SETMARQUEE) marquee_->HandleMessage(m);
  TXSkinnedWinControl<ui::TProgressBar>::Dispatch(m);
}

bool TXProgressBar::PaintNative(ui::TCanvas& canvas) {
  ui::TCustomStyleServices& style = SkinStyle();
  // False leaves the painting to the platform.
  if (!style.Enabled()) return false;
  marquee_->PaintWith(style, canvas);
  return true;
}

void TXProgressBar::VisibleChanged() {
  TXSkinnedWinControl<ui::TProgressBar>::VisibleChanged();
  // If the timer never stopped while the bar was hidden, the marquee keeps its step instead of
  // starting over.
  if (Visible() && Style() == ui::pbstMarquee && !marquee_->TimerRunning())
    Perform(ui::PBM_SETMARQUEE, 1, ui::kMarqueeInterval);
}

void RegisterProgressClasses() {
  rtl::RegisterClasses({&TXProgressBar::StaticClass()});
  // Registered under the platform bar's class name; TXProgressBar makes its own hook in its
  // constructor.
  ui::RegisterStyleHook(ui::TProgressBar::StaticClass().Name(),
                        [](ui::TWinControl* c) { return std::make_unique<TXProgressBarStyleHook>(c); });
}

void FinalizeProgressHooks() { ui::UnregisterStyleHook(ui::TProgressBar::StaticClass().Name()); }

}  // namespace vl
