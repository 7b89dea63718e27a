// Panels: a painted windowed container with an outer bevel, a border in its colour, an inner bevel and a
// caption. Its content lies inside the border and the bevels.
#pragma once

#include "platform/ui/stdctrls/appearance.h"

namespace ui {

RTL_ENUM(TBevelCut, uint8_t, bvNone, bvLowered, bvRaised, bvSpace)
// What a bevel draws: a box or frame round the area, one line along a side, or nothing (a spacer).
RTL_ENUM(TBevelShape, uint8_t, bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer)

// Draws a frame of the given width inside the rectangle, top and left edges in one colour, bottom and right
// in the other, and shrinks the rectangle by it.
void Frame3D(TCanvas& canvas, TRect& rect, TColor topColor, TColor bottomColor, int width);

class TCustomPanel : public TCustomControl {
  RTL_CLASS(TCustomPanel, TCustomControl)

 public:
  explicit TCustomPanel(rtl::TComponent* owner);
  ~TCustomPanel() override;

  // The caption's place.
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment value);
  TVerticalAlignment VerticalAlignment() const { return verticalAlignment_; }
  void SetVerticalAlignment(TVerticalAlignment value);
  TBevelCut BevelInner() const { return bevelInner_; }
  void SetBevelInner(TBevelCut value);
  TBevelCut BevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(TBevelCut value);
  int BevelWidth() const { return bevelWidth_; }
  void SetBevelWidth(int value);
  // The frame in the panel's colour between the bevels.
  int BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(int value);
  // bsSingle: a sunken edge around everything (bsNone and bsSingle only).
  TFormBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TFormBorderStyle value);
  bool ParentBackground() const { return parentBackground_; }
  void SetParentBackground(bool value) { parentBackground_ = value; }
  bool FullRepaint() const { return fullRepaint_; }
  void SetFullRepaint(bool value) { fullRepaint_ = value; }
  bool ShowCaption() const { return showCaption_; }
  void SetShowCaption(bool value);

 protected:
  // The colours the panel paints with: its face, and the light and dark edges of its bevels.
  struct TPanelColors {
    TColor Face, Highlight, Shadow;
  };
  virtual TPanelColors PaintColors() const { return {Color(), clBtnHighlight, clBtnShadow}; }
  // Draws the caption (font and clear brush set) in the rectangle with the DrawText flags.
  virtual void DrawCaption(TCanvas& canvas, TRect& rect, uint32_t flags);
  void Paint() override;
  // The client area inside the edge, the border and the bevels: where the content goes.
  TRect ContentRect() const;
  void AdjustClientRect(TRect& rect) override;
  void TextChanged() override;

 private:
  // The content area changed: repaint and realign.
  void ContentChanged();

  TAlignment alignment_ = taCenter;
  TVerticalAlignment verticalAlignment_ = taVerticalCenter;
  TBevelCut bevelInner_ = bvNone;
  TBevelCut bevelOuter_ = bvRaised;
  int bevelWidth_ = 1;
  int borderWidth_ = 0;
  TFormBorderStyle borderStyle_ = bsNone;
  bool parentBackground_ = true;
  bool fullRepaint_ = true;
  bool showCaption_ = true;
};

class TPanel : public TCustomPanel {
  RTL_CLASS(TPanel, TCustomPanel)

 public:
  explicit TPanel(rtl::TComponent* owner) : TCustomPanel(owner) {}
};

// A bevel: a lowered or raised box, frame or line along one side; a spacer draws nothing.
RTL_ENUM(TBevelStyle, uint8_t, bsLowered, bsRaised)

class TBevel : public TGraphicControl {
  RTL_CLASS(TBevel, TGraphicControl)

 public:
  explicit TBevel(rtl::TComponent* owner);
  TBevelShape Shape() const { return shape_; }
  void SetShape(TBevelShape value);
  TBevelStyle Style() const { return style_; }
  void SetStyle(TBevelStyle value);

 protected:
  void Paint() override;

 private:
  TBevelShape shape_ = bsBox;
  TBevelStyle style_ = bsLowered;
};

}  // namespace ui
