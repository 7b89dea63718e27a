// The library's container controls drawn in the style of their own skin: the panel, the group box (a frame,
// a divider after its caption, or nothing, and transparent if asked) and the scroll box (smooth, tracking,
// telling of every change of its client area). Also the etched divider line that other controls draw too.
#pragma once

#include "framework/visual/controlbases.h"
#include "platform/ui/stdctrls/panels.h"
#include "platform/ui/widgets/scrolling.h"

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

// ---- Etched divider
// ----------------------------------------------------------------------------------------

// A level line one pixel high in the shadow colour with one in the highlight colour below it, across the
// rectangle at y = (height - 2) / 2; equal colours draw the first line only.
void DrawEtchedDivider(ui::TCanvas& canvas, const ui::TRect& rect, ui::TColor shadow, ui::TColor highlight);
// The etched divider in the shadow and highlight shades of a base colour.
void DrawDivider(ui::TCanvas& canvas, const ui::TRect& rect, ui::TColor baseColor);
// The divider in a style: the system style etches it in its button shadow and highlight colours, any other
// draws its popup-menu separator centred in the rectangle.
void DrawStyledDivider(const ui::TCustomStyleServices& style, ui::TCanvas& canvas, const ui::TRect& rect);

// ---- Group box
// -----------------------------------------------------------------------------------------------

RTL_ENUM(TXFrameStyle, uint8_t, xfsNone, xfsGroupBox, xfsDivider)

// A container with a caption: a frame around its content, a divider after its caption, or nothing at all.
// A transparent one shows its parent wherever it paints nothing.
class TXCustomGroupBox : public TXSkinnedWinControl<ui::TCustomControl> {
  RTL_CLASS(TXCustomGroupBox, ui::TCustomControl)
 public:
  explicit TXCustomGroupBox(rtl::TComponent* owner);

  bool Transparent() const { return transparent_; }
  // Makes the window anew, so that it is made (or not) transparent.
  void SetTransparent(bool value);
  TXFrameStyle FrameStyle() const { return frameStyle_; }
  // Repaints and places the children in the new content area.
  void SetFrameStyle(TXFrameStyle value);

  void Dispatch(ui::TMessage& message) override;

 protected:
  // Transparent: WS_EX_TRANSPARENT and a window class that repaints whole on resizing.
  void CreateParams(ui::TCreateParams& params) override;
  // The content lies below the caption's line and inside the frame.
  void AdjustClientRect(ui::TRect& rect) override;
  // A transparent box lets its parent's background show (through the active style) instead of its colour.
  bool EraseBackground(ui::TCanvas& canvas) override;
  void Paint() override;
  void TextChanged() override;

 private:
  // The height of "0" in the control's font: the caption line.
  int CaptionLineHeight() const;
  // The caption's rectangle at the top left; a text height high and no wide for an empty caption.
  ui::TRect CaptionRect(ui::TCanvas& canvas) const;
  void PaintPlain(ui::TCanvas& canvas);
  void PaintStyled(ui::TCustomStyleServices& style, ui::TCanvas& canvas);
  // Repaints and realigns: the content area changed.
  void ContentChanged();

  bool transparent_ = false;
  TXFrameStyle frameStyle_ = xfsGroupBox;
};

class TXGroupBox : public TXCustomGroupBox {
  RTL_CLASS(TXGroupBox, TXCustomGroupBox)
 public:
  explicit TXGroupBox(rtl::TComponent* owner) : TXCustomGroupBox(owner) {}
};

// ---- Scroll box
// ----------------------------------------------------------------------------------------------

// The platform's scroll box with smooth, tracking scroll bars; OnScroll tells of every realignment of its
// client area: scrolling, resizing, children coming and going.
class TXScrollBox : public TXSkinnedWinControl<ui::TScrollBox> {
  RTL_CLASS(TXScrollBox, ui::TScrollBox)
 public:
  explicit TXScrollBox(rtl::TComponent* owner);

  ui::TNotifyEvent OnScroll;

 protected:
  void AdjustClientRect(ui::TRect& rect) override;
};

// ---- Style hooks
// ---------------------------------------------------------------------------------------------

// The scroll box's hook: it paints the box's background in its skin's panel colour.
class TXScrollBoxStyleHook : public ui::TStyleHook {
 public:
  explicit TXScrollBoxStyleHook(ui::TWinControl* control);
  TXControlSkin* ControlSkin() const { return controlSkin_; }
  // The scPanel colour of the skin's style; the control's colour when it has no skin.
  ui::TColor BrushColor() const;
  bool HandleMessage(ui::TMessage& message) override;
  void PaintBackground(ui::TCanvas& canvas) override;

 private:
  TXControlSkin* controlSkin_ = nullptr;
};

// Registers the classes and the style hooks of the group box and the scroll box; Finalize takes the hooks
// back.
void RegisterPanelClasses();
void FinalizePanelHooks();

}  // namespace vl
