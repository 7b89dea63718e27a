// The library's labels: the platform's label with a control skin, drawing its caption through its skin's
// style (with an optional glow) while the active style is enabled, with an ellipsis mode and a sizing that
// keeps the width and follows the text's height. The link label looks like a hyperlink (the shared link font,
// underlined while the mouse is over it, the link colour of its style) and opens its link or posts its action
// code when clicked.
#pragma once

#include <cstdint>

#include "framework/visual/controlbases.h"
#include "platform/ui/stdctrls/labels.h"

namespace vl {

// How a caption that does not fit is cut: the platform label's ellipsis positions, member for member.
RTL_ENUM(TXEllipsis, uint8_t, xepNone, xepPathEllipsis, xepEndEllipsis, xepWordEllipsis)

class TXCustomLabel : public TXControlMixin<ui::TCustomLabel> {
  RTL_CLASS(TXCustomLabel, ui::TCustomLabel)
 public:
  explicit TXCustomLabel(rtl::TComponent* owner);

  TXEllipsis Ellipsis() const { return static_cast<TXEllipsis>(EllipsisPosition()); }
  void SetEllipsis(TXEllipsis value) { SetEllipsisPosition(static_cast<ui::TEllipsisPosition>(value)); }
  // Sizes the height to the text and keeps the width (with WordWrap: the text wrapped at that width).
  bool VerticalAutoSize() const { return verticalAutoSize_; }
  void SetVerticalAutoSize(bool value);
  // Whether the caption is drawn through the skin's style (the active style is enabled) rather than by the
  // platform label's own drawing.
  bool DrawsStyled() const { return styled_; }

  void Dispatch(ui::TMessage& message) override;

 protected:
  // Draws (or with DT_CALCRECT measures) the text through the skin's style, in the label-text element of
  // the label's state, the canvas font's colour and GlowSize.
  virtual void DoDrawStyledText(ui::TCanvas& canvas, rtl::StringView text, ui::TRect& rect, uint32_t flags);
  void DrawLabelText(ui::TCanvas& canvas, rtl::StringView text, ui::TRect& rect, uint32_t flags) override;
  // AutoSize takes the text's width and height (a right-aligned label keeps its right edge);
  // VerticalAutoSize only its height.
  void AdjustBounds() override;
  // The style of the label's skin; the system style when the skin names none.
  ui::TCustomStyleServices& SkinStyle() const;

 private:
  // Styled drawing on a transparent label while the active style is enabled, else the platform's, opaque.
  void ChooseDrawing();
  void SkinChanged(IXNotification* notification);

  bool styled_ = false;
  bool verticalAutoSize_ = false;
  TXSubscription skinWatch_;
};

class TXLabel : public TXCustomLabel {
  RTL_CLASS(TXLabel, TXCustomLabel)
 public:
  explicit TXLabel(rtl::TComponent* owner) : TXCustomLabel(owner) {}
};

// The colour a link takes in a style: the shared link font's in the system style; in another, the style's
// colour for disabled combo-box items, unless that is a grey or the same as the focused items' colour, in
// which case the style's highlight colour.
ui::TColor LinkColor(const ui::TCustomStyleServices& style);

// Whether a link is a mail address: it begins with "mailto:", or it has no "scheme://" and reads as an
// address (one "@" with text on both sides, no blanks).
bool IsMailLink(rtl::StringView link);

class TXLinkLabel : public TXCustomLabel {
  RTL_CLASS(TXLinkLabel, TXCustomLabel)
 public:
  explicit TXLinkLabel(rtl::TComponent* owner);

  // Posted to the application engine as an action when clicked without a link; 0 for none.
  int32_t ActionCode() const { return actionCode_; }
  void SetActionCode(int32_t value) { actionCode_ = value; }
  // A mail address or a web address (only http and https ones are opened).
  const String& Link() const { return link_; }
  void SetLink(const String& value) { link_ = value; }

  void Loaded() override;
  void ChangeScale(int m, int d) override;
  void Dispatch(ui::TMessage& message) override;

 protected:
  // Opens the link, or else posts the action code; then OnClick, in every case.
  void Click() override;
  // The link colour first; then the platform's plain text drawing, without style or glow.
  void DoDrawStyledText(ui::TCanvas& canvas, rtl::StringView text, ui::TRect& rect, uint32_t flags) override;

 private:
  // The shared link font, in the link colour of the skin's style.
  void TakeLinkFont();
  void UpdateLinkColor();
  void OpenLink();

  int32_t actionCode_ = 0;
  String link_;
};

void RegisterLabelClasses();

}  // namespace vl
