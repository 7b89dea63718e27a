// The library's container controls drawn in the style of their own skin: the panel.
#pragma once

#include "framework/visual/controlbases.h"
#include "platform/ui/stdctrls/panels.h"

namespace vl {

// The platform's panel with its colours and caption from its skin's style while that style is enabled.
class TXCustomPanel : public TXSkinnedWinControl<ui::TPanel> {
  RTL_CLASS(TXCustomPanel, ui::TPanel)
 public:
  explicit TXCustomPanel(rtl::TComponent* owner) : TXSkinnedWinControl<ui::TPanel>(owner) {}

 protected:
  // The style's panel fill and edge colours where it gives them, else the panel's and the platform's.
  TPanelColors PaintColors() const override;
  // Through the style in its panel text colour; plain drawing when the style is off.
  void DrawCaption(ui::TCanvas& canvas, ui::TRect& rect, uint32_t flags) override;
};

class TXPanel : public TXCustomPanel {
  RTL_CLASS(TXPanel, TXCustomPanel)
 public:
  explicit TXPanel(rtl::TComponent* owner) : TXCustomPanel(owner) {}
};

void RegisterPanelClasses();

}  // namespace vl
