#include "platform/ui/stdctrls/nativelook.h"

#include <QPalette>
#include <QWidget>

namespace ui {

namespace {
QColor QColorOf(TColor c) {
  const TColor rgb = ColorToRGB(c);
  return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}
// A disabled control keeps the style's greyed look.
void SetEnabledColor(QPalette& palette, QPalette::ColorRole role, const QColor& color) {
  palette.setColor(QPalette::Active, role, color);
  palette.setColor(QPalette::Inactive, role, color);
}
}  // namespace

void ApplyNativeLook(const TControl& control, QWidget& native) {
  native.setFont(control.Font()->ToQFont());
  QPalette palette = native.palette();
  // Edits paint their field in Base, lists and buttons in Button, the rest in Window: all take the colour.
  if (control.Color() != clNone && control.Color() != clDefault) {
    const QColor back = QColorOf(control.Color());
    for (QPalette::ColorRole role : {QPalette::Base, QPalette::Window, QPalette::Button})
      SetEnabledColor(palette, role, back);
  }
  const QColor text = QColorOf(control.Font()->Color());
  for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
    SetEnabledColor(palette, role, text);
  native.setPalette(palette);
}

}  // namespace ui
