// Labels: painted text on the parent, sized to their caption (AutoSize), with an "&" accelerator that
// focuses their FocusControl. Descendants change the drawing through DoDrawText and the sizing through
// AdjustBounds.
#pragma once

#include "platform/ui/stdctrls/appearance.h"

namespace ui {

RTL_ENUM(TTextLayout, uint8_t, tlTop, tlCenter, tlBottom)
RTL_ENUM(TEllipsisPosition, uint8_t, epNone, epPathEllipsis, epEndEllipsis, epWordEllipsis)

class TCustomLabel : public TGraphicControl {
  RTL_CLASS(TCustomLabel, TGraphicControl)

 public:
  explicit TCustomLabel(rtl::TComponent* owner);
  ~TCustomLabel() override;

  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment value);
  // The label takes the size of its caption (keeping its right edge when right-aligned).
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool value);
  TTextLayout Layout() const { return layout_; }
  void SetLayout(TTextLayout value);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool value);
  bool ShowAccelChar() const { return showAccelChar_; }
  void SetShowAccelChar(bool value);
  // A transparent label leaves its background unpainted.
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool value);
  // The control that the accelerator focuses; null for none (forgotten when it goes).
  TWinControl* FocusControl() const { return focusControl_.Get(); }
  void SetFocusControl(TWinControl* value) { focusControl_ = value; }
  // How a caption too long for a label that does not size itself is cut.
  TEllipsisPosition EllipsisPosition() const { return ellipsisPosition_; }
  void SetEllipsisPosition(TEllipsisPosition value);
  int GlowSize() const { return glowSize_; }
  void SetGlowSize(int value);

  void Dispatch(TMessage& message) override;
  void Loaded() override;

 protected:
  void Paint() override;
  // The text the label shows.
  virtual rtl::String GetLabelText() const { return Caption(); }
  // Draws (or with DT_CALCRECT measures) the caption in the rectangle on the label's canvas.
  virtual void DoDrawText(TRect& rect, uint32_t flags);
  // The last step of DoDrawText: the text as shown (accelerator and ellipsis flags settled) in the canvas,
  // whose font is the label's. Disabled text is embossed.
  virtual void DrawLabelText(TCanvas& canvas, rtl::StringView text, TRect& rect, uint32_t flags);
  // Sizes the label to its caption when AutoSize is set.
  virtual void AdjustBounds();
  void TextChanged() override;
  void FontChanged() override;

 private:
  TAlignment alignment_ = taLeftJustify;
  bool autoSize_ = true;
  TTextLayout layout_ = tlTop;
  bool wordWrap_ = false;
  bool showAccelChar_ = true;
  bool transparent_ = false;
  rtl::Weak<TWinControl> focusControl_;
  TEllipsisPosition ellipsisPosition_ = epNone;
  int glowSize_ = 0;
};

class TLabel : public TCustomLabel {
  RTL_CLASS(TLabel, TCustomLabel)

 public:
  explicit TLabel(rtl::TComponent* owner) : TCustomLabel(owner) {}
};

}  // namespace ui
