#include "framework/visual/panels.h"

#include "platform/ui/stdctrls/drawtext.h"

namespace vl {

RTL_DEFINE_CLASS(TXCustomPanel) { b.Implements<IXObservable>(); }
RTL_DEFINE_CLASS(TXPanel) {}

ui::TCustomPanel::TPanelColors TXCustomPanel::PaintColors() const {
  TPanelColors colors = ui::TPanel::PaintColors();
  ui::TCustomStyleServices& style = SkinStyle();
  if (!style.Enabled()) return colors;
  const ui::TElementDetails panel = ui::GetElementDetails(ui::tpPanelBackground);
  auto take = [&](ui::TElementColor which, ui::TColor& into) {
    ui::TColor c;
    if (style.GetElementColor(panel, which, c) && c != ui::clNone) into = c;
  };
  take(ui::ecFillColor, colors.Face);
  take(ui::ecEdgeHighLightColor, colors.Highlight);
  take(ui::ecEdgeShadowColor, colors.Shadow);
  return colors;
}

void TXCustomPanel::DrawCaption(ui::TCanvas& canvas, ui::TRect& rect, uint32_t flags) {
  ui::TCustomStyleServices& style = SkinStyle();
  if (!style.Enabled()) {
    ui::DrawText(canvas, Caption(), rect, flags);
    return;
  }
  const ui::TElementDetails panel = ui::GetElementDetails(ui::tpPanelBackground);
  ui::TColor color;
  if (!style.GetElementColor(panel, ui::ecTextColor, color) || color == ui::clNone)
    color = canvas.Font()->Color();
  style.DrawText(canvas, panel, Caption(), rect, flags, {color, 0});
}

void RegisterPanelClasses() {
  rtl::RegisterClasses({&TXCustomPanel::StaticClass(), &TXPanel::StaticClass()});
}

}  // namespace vl
