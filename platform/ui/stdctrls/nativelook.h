// The look of a standard control's native Qt widget: the control's font, its colour behind the text and its
// font's colour for the text. Every standard control applies it when its widget is made and when its font or
// colour changes (its own, or its parent's that it follows).
#pragma once

#include "platform/ui/widgets/controls.h"

class QWidget;

namespace ui {

void ApplyNativeLook(const TControl& control, QWidget& native);

}  // namespace ui
