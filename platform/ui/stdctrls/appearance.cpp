#include "platform/ui/stdctrls/appearance.h"

#include <QColor>
#include <QPainter>
#include <QPalette>

#include "platform/ui/widgets/forms.h"

namespace ui {

void ApplyNativeLook(QWidget* native, const TControl& control) {
  if (!native) return;
  native->setFont(control.Font()->ToQFont());
  QPalette palette = native->palette();
  const QColor back = ToQColor(control.Color()), text = ToQColor(control.Font()->Color());
  // Edits paint their field in Base, lists and buttons in Button, the rest in Window; a control without a
  // colour of its own keeps the style's. The disabled group keeps the platform's greyed look.
  const bool ownColour = control.Color() != clNone && control.Color() != clDefault;
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    if (ownColour)
      for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
        palette.setColor(group, role, back);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
      palette.setColor(group, role, text);
  }
  native->setPalette(palette);
}

TCustomForm* ParentFormOf(TControl* control) {
  for (TControl* c = control; c; c = c->Parent())
    if (auto* form = dynamic_cast<TCustomForm*>(c)) return form;
  return nullptr;
}

bool RunPaintHook(QWidget* widget, const TNativePaintHook& hook) {
  QPainter painter(widget);
  TCanvas canvas;
  canvas.Bind(&painter);
  bool painted = true;
  try {
    painted = hook(canvas);
  } catch (...) {
    HandleHandlerException(std::current_exception());
  }
  canvas.Unbind();
  return painted;
}

}  // namespace ui
