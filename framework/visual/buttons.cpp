/*
 * Paints push buttons and check boxes through a style services object, by two routes that end in
 * the same two drawing functions. A control asked to paint itself gathers its state into a
 * TXButtonLook in PaintNative; a style hook does the same in Paint when a painting message arrives
 * with the canvas in its wParam. PaintPushButton or PaintCheckBox then draws face, caption and
 * focus rectangle from that look alone. The canvas must already hold the control's font, because
 * captions are drawn and measured with it. Without a usable style both routes return false and
 * draw nothing.
 */
#include "framework/visual/buttons.h"

#include "framework/core/aspects.h"
#include "platform/ui/stdctrls/drawtext.h"

namespace vl {

namespace {

constexpr int kCaptionGap = 4;

// The colour comes from the style for the same element state as the face, so a disabled button
// gets its disabled text colour. A style without one falls back to the canvas font's colour. The
// rectangle is passed on by reference, so callers hand in a copy of their own.
void DrawCaption(ui::TCustomStyleServices& style, ui::TCanvas& canvas, const ui::TElementDetails& details,
                 rtl::StringView caption, ui::TRect& rect, uint32_t flags) {
  ui::TColor color;
  if (!style.GetElementColor(details, ui::ecTextColor, color)) color = canvas.Font()->Color();
  style.DrawText(canvas, details, caption, rect, flags, {color, 0});
}

}  // namespace

void PaintPushButton(ui::TCustomStyleServices& style, ui::TCanvas& canvas, const ui::TRect& rect,
                     rtl::StringView caption, const TXButtonLook& look) {
  const ui::TElementDetails details =
      ui::GetElementDetails(ui::PushButtonDetail(look.Enabled, look.Hot, look.Pressed, look.Defaulted));
  style.DrawElement(canvas, details, rect);
  ui::TRect text = rect;
  // A pressed caption moves one pixel right and down. The focus rectangle below is built from rect
  // and stays where it is.
  if (look.Pressed) text = {text.Left + 1, text.Top + 1, text.Right + 1, text.Bottom + 1};
  DrawCaption(style, canvas, details, caption, text, ui::DT_CENTER | ui::DT_VCENTER | ui::DT_SINGLELINE);
  // Inset by 3 on each side: on a 75 x 23 button the focus rectangle is 69 x 17.
  if (look.Focused && look.Enabled)
    ui::DrawFocusRect(canvas, ui::TRect{rect.Left + 3, rect.Top + 3, rect.Right - 3, rect.Bottom - 3});
}

void PaintCheckBox(ui::TCustomStyleServices& style, ui::TCanvas& canvas, const ui::TRect& rect,
                   rtl::StringView caption, const TXButtonLook& look) {
  const ui::TElementDetails details =
      ui::GetElementDetails(ui::CheckBoxDetail(look.CheckState, look.Enabled, look.Hot, look.Pressed));
  const ui::TSize box = style.GetElementSize(details);
  // The box is centred vertically; right of the caption when the control puts its caption first.
  const int top = rect.Top + (rect.Height() - box.cy) / 2;
  // With a 13 x 13 box in a 100 x 20 rectangle at (0, 0), top is 7 / 2 = 3 and left is 87 with the
  // box on the right, otherwise 0.
  const int left = look.BoxOnRight ? rect.Right - box.cx : rect.Left;
  style.DrawElement(canvas, details, ui::TRect{left, top, left + box.cx, top + box.cy});
  // With no text to measure, the focus rectangle goes round the box, one pixel outside it.
  if (caption.empty()) {
    if (look.Focused && look.Enabled)
      ui::DrawFocusRect(canvas, ui::TRect{left - 1, top - 1, left + box.cx + 1, top + box.cy + 1});
    return;
  }
  ui::TRect text = look.BoxOnRight
                       ? ui::TRect{rect.Left, rect.Top, left - kCaptionGap, rect.Bottom}
                       : ui::TRect{left + box.cx + kCaptionGap, rect.Top, rect.Right, rect.Bottom};
  // The caption is aligned towards the box, so the gap between them stays 4 pixels on either side.
  const uint32_t flags = ui::DT_VCENTER | ui::DT_SINGLELINE | (look.BoxOnRight ? ui::DT_RIGHT : ui::DT_LEFT);
  DrawCaption(style, canvas, details, caption, text, flags);
  if (look.Focused && look.Enabled) {
    // DT_CALCRECT overwrites the rectangle it is given, so a copy is measured and text keeps the
    // space available.
    ui::TRect measured = text;
    ui::DrawText(canvas, caption, measured, flags | ui::DT_CALCRECT);
    // A caption wider than its space is cut to it, which keeps the focus rectangle from running
    // over the box. Example: text from 17 to 100, 20 high, with a caption of 40 x 13 gives x = 17
    // and y = 3, and a focus rectangle from (16, 2) to (58, 17).
    const int w = std::min(measured.Width(), text.Width());
    const int h = measured.Height();
    const int x = look.BoxOnRight ? text.Right - w : text.Left;
    const int y = text.Top + (text.Height() - h) / 2;
    ui::DrawFocusRect(canvas, ui::TRect{x - 1, y - 1, x + w + 1, y + h + 1});
  }
}

// ---- TXButton --------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXButton) { b.Implements<IXObservable>(); }

// The temporary holds the notification until the whole statement ends, so it outlives the Notify
// call.
void TXButton::DoExit() {
  ui::TButton::DoExit();
  Skin()->Notify(MakeNotification<TXFocusChangedAspect>(this).Get());
}

bool TXButton::PaintNative(ui::TCanvas& canvas) {
  ui::TCustomStyleServices& style = SkinStyle();
  // Tested before the canvas is touched, so a false return leaves it unchanged for whoever paints
  // instead.
  if (!style.Enabled()) return false;
  canvas.Font()->Assign(Font());
  TXButtonLook look;
  look.Enabled = Enabled();
  look.Hot = NativeHot();
  look.Pressed = NativeDown();
  look.Focused = Focused();
  look.Defaulted = Active();
  PaintPushButton(style, canvas, ClientRect(), Caption(), look);
  return true;
}

// ---- TXCheckBox ------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXCheckBox) { b.Implements<IXObservable>(); }

bool TXCheckBox::PaintNative(ui::TCanvas& canvas) {
  ui::TCustomStyleServices& style = SkinStyle();
  if (!style.Enabled()) return false;
  canvas.Font()->Assign(Font());
  // The box and caption cover only part of the client area, so the rest is filled first. The fill
  // is left out only when the colour is both the parent's and clNone.
  if (!ParentColor() || Color() != ui::clNone) {
    canvas.Brush()->SetColor(Color());
    canvas.FillRect(ClientRect());
  }
  TXButtonLook look;
  look.Enabled = Enabled();
  look.Hot = NativeHot();
  look.Pressed = NativeDown();
  look.Focused = Focused();
  look.CheckState = State() == ui::cbChecked ? 1 : State() == ui::cbGrayed ? 2 : 0;
  // Left-justified text means the caption comes first, which puts the box on the right.
  look.BoxOnRight = Alignment() == ui::taLeftJustify;
  PaintCheckBox(style, canvas, ClientRect(), Caption(), look);
  return true;
}

// ---- Style hooks -----------------------------------------------------------------------------------------

TXButtonStyleHook::TXButtonStyleHook(ui::TWinControl* control) : ui::TStyleHook(control) {
  // A control of neither class leaves the skin null; Style() is then null and the hook handles no
  // message. The pointer is not owned.
  if (auto* button = dynamic_cast<TXButton*>(control))
    controlSkin_ = button->Skin();
  else if (auto* box = dynamic_cast<TXCheckBox*>(control))
    controlSkin_ = box->Skin();
}

// Looked up afresh on each call, so a style changed in the skin takes effect with the next
// message.
ui::TCustomStyleServices* TXButtonStyleHook::Style() const {
  TXStyleSkin* skin = controlSkin_ ? controlSkin_->StyleSkin() : nullptr;
  return skin ? skin->Style() : nullptr;
}

bool TXButtonStyleHook::HandleMessage(ui::TMessage& m) {
  // A painting hook looks at the painting and colour messages only.
  if (!ui::IsStylePaintingMessage(m.Msg) || !Style()) return false;
  // The result 1 tells the sender that the background has been erased.
  if (m.Msg == ui::WM_ERASEBKGND) {
    PaintBackground(*reinterpret_cast<ui::TCanvas*>(m.WParam));
    m.Result = 1;
    return true;
  }
  if (m.Msg == ui::WM_PAINT) {
    // Paint is virtual: this one handler serves the check box hook as well.
    Paint(*reinterpret_cast<ui::TCanvas*>(m.WParam));
    return true;
  }
  return false;
}

void TXButtonStyleHook::PaintBackground(ui::TCanvas& canvas) {
  ui::TCustomStyleServices* style = Style();
  // Only a style whose button has see-through parts needs the parent's background beneath it.
  if (style && style->HasTransparentParts(ui::GetElementDetails(ui::tbPushButtonNormal)))
    style->DrawParentBackground(Control(), canvas, Control()->ClientRect());
}

// Checks the style again although HandleMessage has done so, since Paint is public and can be
// called directly. Hot and Pressed keep their default of false here.
void TXButtonStyleHook::Paint(ui::TCanvas& canvas) {
  auto* button = dynamic_cast<ui::TButton*>(Control());
  ui::TCustomStyleServices* style = Style();
  if (!button || !style) return;
  canvas.Font()->Assign(button->Font());
  TXButtonLook look;
  look.Enabled = button->Enabled();
  look.Focused = button->Focused();
  look.Defaulted = button->Active();
  PaintPushButton(*style, canvas, button->ClientRect(), button->Caption(), look);
}

void TXCheckBoxStyleHook::Paint(ui::TCanvas& canvas) {
  auto* box = dynamic_cast<ui::TCustomCheckBox*>(Control());
  ui::TCustomStyleServices* style = Style();
  if (!box || !style) return;
  canvas.Font()->Assign(box->Font());
  TXButtonLook look;
  look.Enabled = box->Enabled();
  look.Focused = box->Focused();
  look.CheckState = box->State() == ui::cbChecked ? 1 : box->State() == ui::cbGrayed ? 2 : 0;
  look.BoxOnRight = box->Alignment() == ui::taLeftJustify;
  PaintCheckBox(*style, canvas, box->ClientRect(), box->Caption(), look);
}

void RegisterButtonClasses() {
  rtl::RegisterClasses({&TXButton::StaticClass(), &TXCheckBox::StaticClass()});
  // Hooks are filed under the class name, and each factory makes a new hook for the control it is
  // given.
  ui::RegisterStyleHook(TXButton::StaticClass().Name(),
                        [](ui::TWinControl* c) { return std::make_unique<TXButtonStyleHook>(c); });
  ui::RegisterStyleHook(TXCheckBox::StaticClass().Name(),
                        [](ui::TWinControl* c) { return std::make_unique<TXCheckBoxStyleHook>(c); });
}

// Takes the hooks back under the names they were registered with; the class registrations stay.
void FinalizeButtonHooks() {
  ui::UnregisterStyleHook(TXButton::StaticClass().Name());
  ui::UnregisterStyleHook(TXCheckBox::StaticClass().Name());
}

}  // namespace vl
