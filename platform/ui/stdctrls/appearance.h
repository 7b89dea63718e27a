// What the standard controls share: the alignments of their text, the native widget taking the control's
// font and colours, a native widget whose painting the control may take over, and the parent form.
#pragma once

#include <QWidget>

#include <exception>
#include <functional>
#include <utility>

#include "platform/ui/widgets/controls.h"
#include "platform/ui/widgets/peer.h"

namespace ui {

class TCustomForm;

RTL_ENUM(TAlignment, uint8_t, taLeftJustify, taRightJustify, taCenter)
RTL_ENUM(TVerticalAlignment, uint8_t, taAlignTop, taAlignBottom, taVerticalCenter)

// The native widget shows the control's font and colours: Color() behind it (window, base and button
// roles), the font's colour for its text.
void ApplyNativeLook(QWidget* native, const TControl& control);

// The form the control lies on; null for none.
TCustomForm* ParentFormOf(TControl* control);

// Runs a handler of a native widget's signal: what it raises goes to the application's handler.
template <class F>
void RunGuarded(F&& f) {
  try {
    f();
  } catch (...) {
    HandleHandlerException(std::current_exception());
  }
}

// Paints a widget through a hook on a canvas over it; false when the hook leaves the painting to the widget.
using TNativePaintHook = std::function<bool(TCanvas& canvas)>;
bool RunPaintHook(QWidget* widget, const TNativePaintHook& hook);

// A native widget whose control may paint it instead (skinned controls draw through their skin).
template <class Base>
class THookedWidget : public Base {
 public:
  // Repaints when the mouse comes and goes, so a hook can draw the hot look.
  template <class... A>
  explicit THookedWidget(A&&... args) : Base(std::forward<A>(args)...) {
    this->setAttribute(Qt::WA_Hover);
  }
  TNativePaintHook PaintHook;

 protected:
  void paintEvent(QPaintEvent* e) override {
    if (!PaintHook || !RunPaintHook(this, PaintHook)) Base::paintEvent(e);
  }
};

}  // namespace ui
