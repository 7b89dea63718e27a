/*
 * Draws, sizes and colours the library's labels and makes the link label act on a click. A flag
 * taken from the active style, at construction, on a skin notification and on a style-change
 * message, sends the caption either to the platform's drawing or to a virtual styled drawing that
 * asks the label's own skin for its style. The link label overrides that styled step with plain
 * text in a fresh link colour, and takes the shared link font again after loading and rescaling.
 */
#include "framework/visual/labels.h"

#include <cstdio>

#include "framework/core/app.h"
#include "framework/core/aspects.h"
#include "framework/visual/skindata.h"
#include "platform/os/shell.h"
#include "platform/ui/stdctrls/drawtext.h"

namespace vl {

namespace {

constexpr rtl::StringView kMailScheme = u"mailto:";

// The published properties that every label of the library shares (GlowSize aside).
template <class C>
void PublishLabel(rtl::ClassBuilder<C>& b) {
  b.Text(u"Caption", &C::Caption, &C::SetCaption);
  b.Enum(u"Alignment", &C::Alignment, &C::SetAlignment, EnumInfo(ui::taLeftJustify), ui::taLeftJustify);
  b.Boolean(u"AutoSize", &C::AutoSize, &C::SetAutoSize, true);
  b.Enum(u"Ellipsis", &C::Ellipsis, &C::SetEllipsis, EnumInfo(xepNone), xepNone);
  b.Enum(u"Layout", &C::Layout, &C::SetLayout, EnumInfo(ui::tlTop), ui::tlTop);
  b.Boolean(u"WordWrap", &C::WordWrap, &C::SetWordWrap, false);
  b.Boolean(u"ShowAccelChar", &C::ShowAccelChar, &C::SetShowAccelChar, true);
  b.Boolean(u"Transparent", &C::Transparent, &C::SetTransparent, false);
  b.Object(u"FocusControl", &C::FocusControl, &C::SetFocusControl);
  b.Boolean(u"VerticalAutoSize", &C::VerticalAutoSize, &C::SetVerticalAutoSize, false);
}

// Compares the three low bytes and ignores the top one: 0x808080 is a grey, 0x80807F is not.
bool IsGrey(ui::TColor rgb) {
  const uint32_t c = static_cast<uint32_t>(rgb);
  return (c & 0xFF) == ((c >> 8) & 0xFF) && (c & 0xFF) == ((c >> 16) & 0xFF);
}

// The size test comes first so that a link shorter than the scheme is never compared; case does
// not matter, so "MAILTO:a@b" matches.
bool StartsWithMailScheme(rtl::StringView link) {
  return link.size() >= kMailScheme.size() && rtl::SameText(link.substr(0, kMailScheme.size()), kMailScheme);
}

void LogLink(const char* what, const String& link) {
  std::fprintf(stderr, "Link label: %s \"%s\"\n", what, rtl::StringToUtf8(link).c_str());
}

}  // namespace

// ---- TXCustomLabel ---------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXCustomLabel) { b.Implements<IXObservable>(); }

RTL_DEFINE_CLASS(TXLabel) {
  PublishLabel(b);
  // The link label does not publish this one, since its own styled drawing uses no glow.
  b.Integer(u"GlowSize", &TXLabel::GlowSize, &TXLabel::SetGlowSize, 0);
}

TXCustomLabel::TXCustomLabel(rtl::TComponent* owner) : TXControlMixin<ui::TCustomLabel>(owner) {
  skinWatch_ =
      Skin()->Subscribe<TXSkinChangedAspect>(TXNotificationMethod::Of<&TXCustomLabel::SkinChanged>(this));
  // Chosen once by hand, because styled_ starts as false and would stay so until the first skin or
  // style change.
  ChooseDrawing();
}

// Looked up on each call rather than kept, so a skin that changes its style is followed at the
// next drawing. Both a missing style skin and a style skin without a style fall back to the system
// style.
ui::TCustomStyleServices& TXCustomLabel::SkinStyle() const {
  TXStyleSkin* skin = Skin()->StyleSkin();
  return skin && skin->Style() ? *skin->Style() : ui::SystemStyle();
}

// The switch follows the active style, not the skin's style that the drawing then uses. It also
// overwrites Transparent, whatever was set before.
void TXCustomLabel::ChooseDrawing() {
  styled_ = ui::ActiveStyle().Enabled();
  SetTransparent(styled_);
  Invalidate();
}

void TXCustomLabel::SkinChanged(IXNotification*) { ChooseDrawing(); }

void TXCustomLabel::Dispatch(ui::TMessage& m) {
  if (m.Msg == ui::CM_STYLECHANGED) {
    ChooseDrawing();
    return;
  }
  TXControlMixin<ui::TCustomLabel>::Dispatch(m);
}

void TXCustomLabel::SetVerticalAutoSize(bool value) {
  if (value == verticalAutoSize_) return;
  verticalAutoSize_ = value;
  // Switching off leaves the present height unless AutoSize is on, as AdjustBounds then returns
  // early.
  AdjustBounds();
  Invalidate();
}

void TXCustomLabel::DrawLabelText(ui::TCanvas& canvas, rtl::StringView text, ui::TRect& rect,
                                  uint32_t flags) {
  if (styled_)
    DoDrawStyledText(canvas, text, rect, flags);
  else
    ui::TCustomLabel::DrawLabelText(canvas, text, rect, flags);
}

void TXCustomLabel::DoDrawStyledText(ui::TCanvas& canvas, rtl::StringView text, ui::TRect& rect,
                                     uint32_t flags) {
  const ui::TElementDetails details =
      ui::GetElementDetails(Enabled() ? ui::ttlTextLabelNormal : ui::ttlTextLabelDisabled);
  SkinStyle().DrawText(canvas, details, text, rect, flags, {canvas.Font()->Color(), GlowSize()});
}

// The text is measured from the client rectangle, whose width is the wrapping width under
// DT_WORDBREAK; DT_CALCRECT changes the rectangle and draws nothing. VerticalAutoSize wins when
// both sizings are on. Nothing is sized while properties are still being read, since text, font
// and width may not all be there yet.
void TXCustomLabel::AdjustBounds() {
  const rtl::TComponentState state = ComponentState();
  if (state.Contains(rtl::csReading) || state.Contains(rtl::csLoading)) return;
  if (!AutoSize() && !verticalAutoSize_) return;
  ui::TRect rect = ClientRect();
  DoDrawText(rect, ui::DT_CALCRECT | ui::DT_EXPANDTABS | (WordWrap() ? ui::DT_WORDBREAK : 0));
  if (verticalAutoSize_) {
    SetBounds(Left(), Top(), Width(), rect.Bottom);
    return;
  }
  int left = Left();
  // Keeps the right edge: at left 20 and width 100, a text 60 wide moves the label to 20 + 100 -
  // 60 = 60, so it still ends at 120.
  if (Alignment() == ui::taRightJustify) left += Width() - rect.Right;
  SetBounds(left, Top(), rect.Right, rect.Bottom);
}

// ---- TXLinkLabel -----------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXLinkLabel) {
  PublishLabel(b);
  b.Integer(u"ActionCode", &TXLinkLabel::ActionCode, &TXLinkLabel::SetActionCode, 0);
  b.Text(u"Link", &TXLinkLabel::Link, &TXLinkLabel::SetLink);
}

// Both style colours are resolved to RGB before they are compared, because IsGrey reads colour
// bytes and a symbolic colour would mislead it. A disabled colour of 0x808080 therefore gives the
// highlight colour, while 0xFF8000 beside a focused 0xFFFFFF is returned itself.
ui::TColor LinkColor(const ui::TCustomStyleServices& style) {
  if (style.IsSystemStyle()) return SkinFontLink()->Color();
  const ui::TColor disabled = style.GetSystemColor(style.GetStyleFontColor(ui::sfComboBoxItemDisabled));
  const ui::TColor focused = style.GetSystemColor(style.GetStyleFontColor(ui::sfComboBoxItemFocused));
  if (disabled == focused || IsGrey(disabled)) return style.GetSystemColor(ui::clHighlight);
  return disabled;
}

bool IsMailLink(rtl::StringView link) {
  if (StartsWithMailScheme(link)) return true;
  if (link.find(u"://") != rtl::StringView::npos) return false;
  const size_t at = link.find(u'@');
  if (at == rtl::StringView::npos || at == 0 || at + 1 == link.size()) return false;
  if (link.find(u'@', at + 1) != rtl::StringView::npos) return false;
  for (char16_t c : link)
    if (c <= u' ' || c == 0x7F) return false;
  return true;
}

TXLinkLabel::TXLinkLabel(rtl::TComponent* owner) : TXCustomLabel(owner) { TakeLinkFont(); }

// The colour must be set after Assign, which brings the shared font's own colour along.
void TXLinkLabel::TakeLinkFont() {
  Font()->Assign(SkinFontLink());
  UpdateLinkColor();
}

void TXLinkLabel::UpdateLinkColor() { Font()->SetColor(LinkColor(SkinStyle())); }

void TXLinkLabel::Loaded() {
  TXCustomLabel::Loaded();
  TakeLinkFont();
}

void TXLinkLabel::ChangeScale(int m, int d) {
  TXCustomLabel::ChangeScale(m, d);
  TakeLinkFont();
}

void TXLinkLabel::Dispatch(ui::TMessage& m) {
  // The base class goes first; then only the underline is added or removed in a copy of the style
  // set, so bold or italic stay.
  TXCustomLabel::Dispatch(m);
  if (m.Msg == ui::CM_MOUSEENTER)
    Font()->SetStyle(ui::TFontStyles(Font()->Style()).Include(ui::fsUnderline));
  else if (m.Msg == ui::CM_MOUSELEAVE)
    Font()->SetStyle(ui::TFontStyles(Font()->Style()).Exclude(ui::fsUnderline));
}

void TXLinkLabel::DoDrawStyledText(ui::TCanvas& canvas, rtl::StringView text, ui::TRect& rect,
                                   uint32_t flags) {
  // The colour is refreshed before the canvas takes the font; in the other order this drawing
  // would still show the previous colour.
  UpdateLinkColor();
  canvas.Font()->Assign(Font());
  ui::DrawText(canvas, text, rect, flags);
}

void TXLinkLabel::OpenLink() {
  // A mail address goes out as a "mailto:" address; anything else must be an http or https address. The
  // shell's opener takes nothing else, so a link can never open a file or start a program.
  String address = link_;
  if (IsMailLink(link_))
    address = String(kMailScheme) + (StartsWithMailScheme(link_) ? link_.substr(kMailScheme.size()) : link_);
  else if (!os::IsOpenableAddress(link_)) {
    LogLink("only http, https and mail addresses are opened, not", link_);
    return;
  }
  if (!os::OpenAddress(address)) LogLink("could not open", address);
}

// A link takes precedence: with one set, the action code is not posted, even if the link is
// refused or fails to open.
void TXLinkLabel::Click() {
  if (!link_.empty())
    OpenLink();
  else if (actionCode_ != 0)
    AppEngine()->Post(MakeNotification<TXActionAspect>(this, actionCode_, 0).Get());
  TXCustomLabel::Click();
}

void RegisterLabelClasses() {
  rtl::RegisterClasses({&TXCustomLabel::StaticClass(), &TXLabel::StaticClass(), &TXLinkLabel::StaticClass()});
}

}  // namespace vl
