// Command frames: the row of result buttons at the bottom of a dialog.
#pragma once

#include "platform/ui/widgets/forms.h"

namespace vl {

class TXCommandFrame : public ui::TFrame {
  RTL_CLASS(TXCommandFrame, ui::TFrame)
 public:
  explicit TXCommandFrame(rtl::TComponent* owner) : ui::TFrame(owner) {}
};

void RegisterCommandFrameClasses();

}  // namespace vl
