/*
 * Draws and sizes the skinned labels and ties labels and buttons to their skin data. A control
 * looks its data up by name when the name is set and again when the skins change, and holds it as
 * a non-owning pointer that a free notification clears. Label text goes through one routine for
 * both measuring and drawing, chosen by DT_CALCRECT, so AdjustBounds measures by the same rules
 * that painting follows. The effect label builds on this with a second, offset copy of the text.
 */
#include "uninstaller/ui/controls.h"

#include <algorithm>

#include "framework/visual/windowutils.h"
#include "platform/ui/stdctrls/drawtext.h"

namespace xu {

namespace {
TXAlignment AlignmentOf(ui::TAlignment a) {
  return a == ui::taRightJustify ? TXAlignment::Right
         : a == ui::taCenter     ? TXAlignment::Center
                                 : TXAlignment::Left;
}
TXTextLayout LayoutOf(ui::TTextLayout l) {
  return l == ui::tlBottom   ? TXTextLayout::Bottom
         : l == ui::tlCenter ? TXTextLayout::Center
                             : TXTextLayout::Top;
}
// miHeight gives no ellipsis, here or in EllipsisFlags: it makes the label taller instead of
// shortening the text.
TXTextEllipsis EllipsisOf(TXTextMinimizeType m) {
  return m == miPathEllipsis ? tePath : m == miEndEllipsis ? teEnd : teNone;
}
uint32_t EllipsisFlags(TXTextMinimizeType m) {
  return m == miPathEllipsis ? ui::DT_PATH_ELLIPSIS : m == miEndEllipsis ? ui::DT_END_ELLIPSIS : 0;
}
// Finds the skin data of the class by name in the skin of the control's form.
template <class T>
T* LookUpSkinData(ui::TControl* control, StringView name) {
  // The cast is unchecked and relies on the lookup being given T's own class.
  return static_cast<T*>(vl::FindParentFormSkinData(control, name, &T::StaticClass()));
}
}  // namespace

// ---- TXLabelSkinData ---------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXLabelSkinData) {
  b.Object(u"TextColor", &TXLabelSkinData::TextColor, &TXLabelSkinData::SetTextColor);
}

// The colour set is made with the skin data and owned by it, so Draw can use it without a null
// check; SetTextColor copies into this object and does not replace it.
TXLabelSkinData::TXLabelSkinData(rtl::TComponent* owner)
    : vl::TXSkinData(owner), textColor_(rtl::MakeOwned<TXColorData>()) {}

void TXLabelSkinData::Measure(ui::TCanvas& canvas, ui::TControl* control, const ui::TRect& rect,
                              ui::TRect& outRect, TXTextEllipsis ellipsis, TXAlignment alignment,
                              TXTextLayout layout, bool showAccelChar, StringView text) {
  DrawSkinText(canvas, control, rect, outRect, true, faDefault, ellipsis, alignment, layout, showAccelChar,
               text);
}

void TXLabelSkinData::Draw(ui::TCanvas& canvas, ui::TControl* control, const ui::TRect& rect,
                           TXTextEllipsis ellipsis, TXAlignment alignment, TXTextLayout layout,
                           bool showAccelChar, int stateIndex, StringView text) {
  // A clear brush keeps the text from painting a background box over what lies behind the label.
  canvas.Brush()->SetStyle(ui::bsClear);
  canvas.Font()->SetColor(textColor_->ByState(stateIndex));
  ui::TRect out;
  DrawSkinText(canvas, control, rect, out, false, faDefault, ellipsis, alignment, layout, showAccelChar,
               text);
}

// ---- TXuCustomLabel ----------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXuCustomLabel) {
  b.Text(u"SkinDataName", &TXuCustomLabel::SkinDataName, &TXuCustomLabel::SetSkinDataName);
  b.Enum(u"MinimizeType", &TXuCustomLabel::MinimizeType, &TXuCustomLabel::SetMinimizeType,
         rtl::EnumTypeOf<TXTextMinimizeType>(), miNone);
}

TXuCustomLabel::TXuCustomLabel(rtl::TComponent* owner) : ui::TCustomLabel(owner) {}

void TXuCustomLabel::SetSkinDataName(const String& value) {
  skinDataName_ = value;
  UpdateSkinData();
}

void TXuCustomLabel::UpdateSkinData() {
  TXLabelSkinData* found = LookUpSkinData<TXLabelSkinData>(this, skinDataName_);
  // The notification must move together with the pointer: without it, the label would keep a
  // dangling pointer once the skin data is freed. Removing it from the old data stops notices
  // about an object no longer used.
  if (found != skinData_) {
    if (skinData_) skinData_->RemoveFreeNotification(this);
    skinData_ = found;
    if (skinData_) skinData_->FreeNotification(this);
  }
  // Repaints even when the same object was found, unlike the button, which returns early in that
  // case.
  Invalidate();
}

void TXuCustomLabel::Notification(rtl::TComponent* component, rtl::TOperation operation) {
  ui::TCustomLabel::Notification(component, operation);
  // Falls back to the platform's drawing from now on; a later skin change or name change looks the
  // data up again.
  if (operation == rtl::TOperation::opRemove && component == skinData_) {
    skinData_ = nullptr;
    Invalidate();
  }
}

void TXuCustomLabel::SetMinimizeType(TXTextMinimizeType value) {
  minimizeType_ = value;
  AdjustBounds();
  Invalidate();
}

void TXuCustomLabel::Dispatch(ui::TMessage& message) {
  switch (message.Msg) {
    case ui::CM_MOUSEENTER:
    case ui::CM_MOUSELEAVE: {
      const bool enter = message.Msg == ui::CM_MOUSEENTER;
      // The base handles the message first, then the hover state changes, and the handlers run
      // last, so they already see the new MouseOver. The return keeps the message from reaching
      // the base a second time.
      ui::TCustomLabel::Dispatch(message);
      mouseOver_ = enter;
      if (skinData_) Invalidate();
      if (enter && OnMouseEnter) OnMouseEnter(this);
      if (!enter && OnMouseLeave) OnMouseLeave(this);
      return;
    }
    // The lookup comes before the base gets the message, so the base's handling already meets the
    // new skin data.
    case vl::XM_SKINSCHANGED: UpdateSkinData(); break;
    default: break;
  }
  ui::TCustomLabel::Dispatch(message);
}

void TXuCustomLabel::DrawLabelText(ui::TCanvas& canvas, rtl::StringView text, ui::TRect& rect,
                                   uint32_t flags) {
  // Vertical centring and bottom alignment apply to single-line text only, so wrapped text starts
  // at the top; the skin path below makes the same choice through its layout.
  if (WordWrap()) flags &= ~(ui::DT_VCENTER | ui::DT_BOTTOM);
  if (!skinData_) {
    ui::TCustomLabel::DrawLabelText(canvas, text, rect, flags | EllipsisFlags(minimizeType_));
    return;
  }
  const TXAlignment alignment = AlignmentOf(Alignment());
  const TXTextLayout layout = WordWrap() ? TXTextLayout::Top : LayoutOf(Layout());
  // DT_NOPREFIX means that an ampersand is plain text, so its absence turns accelerator marks on.
  const bool accel = !(flags & ui::DT_NOPREFIX);
  if (flags & ui::DT_CALCRECT) {
    ui::TRect out;
    skinData_->Measure(canvas, this, rect, out, EllipsisOf(minimizeType_), alignment, layout, accel, text);
    // Only the measured size is taken over; the corner stays where the caller put it. A rectangle
    // at 4, 2 with text measured as 50 by 13 ends at right 54 and bottom 15.
    rect = ui::Rect(rect.Left, rect.Top, rect.Left + out.Width(), rect.Top + out.Height());
    return;
  }
  skinData_->Draw(canvas, this, rect, EllipsisOf(minimizeType_), alignment, layout, accel,
                  LabelStateIndex(Enabled(), mouseOver_), text);
}

void TXuCustomLabel::AdjustBounds() {
  // While the component is being read or loaded, its properties may be only partly set, so
  // measuring waits.
  if (ComponentState().Contains(rtl::csReading) || ComponentState().Contains(rtl::csLoading)) return;
  // miHeight fits the height even when AutoSize is off.
  if (!AutoSize() && minimizeType_ != miHeight) return;
  ui::TRect rect = ClientRect();
  // DT_CALCRECT measures without painting. With word break, the current client width is the
  // wrapping width, and the height follows from it.
  DoDrawText(rect, ui::DT_EXPANDTABS | ui::DT_CALCRECT | (WordWrap() ? ui::DT_WORDBREAK : 0));
  if (minimizeType_ == miHeight) {
    SetBounds(Left(), Top(), Width(), rect.Bottom);
    return;
  }
  int left = Left();
  // Keeps the right edge in place: with Left 100, Width 80 and text 50 wide, left becomes 130 and
  // the edge stays at 180.
  if (Alignment() == ui::taRightJustify) left += Width() - rect.Right;
  SetBounds(left, Top(), rect.Right, rect.Bottom);
}

// ---- TXEffectLabel -----------------------------------------------------------------------------------

void TXEffectLabel::SetShadowColor(ui::TColor value) {
  shadowColor_ = value;
  Invalidate();
}

void TXEffectLabel::SetShadowDistance(int value) {
  shadowDistance_ = value;
  AdjustBounds();
  Invalidate();
}

void TXEffectLabel::AdjustBounds() {
  if (!AutoSize() || ComponentState().Contains(rtl::csReading) || ComponentState().Contains(rtl::csLoading))
    return;
  TXuCustomLabel::AdjustBounds();
  // The base has just fitted the label to the bare text; the shadow needs its distance added to
  // the right and below. Text of 50 by 13 with distance 2 gives 52 by 15.
  SetBounds(Left(), Top(), Width() + shadowDistance_, Height() + shadowDistance_);
}

void TXEffectLabel::DrawLabelText(ui::TCanvas& canvas, rtl::StringView text, ui::TRect& rect,
                                  uint32_t flags) {
  // Measuring leaves the shadow out because AdjustBounds adds it afterwards. A disabled label, or
  // one with distance 0, is drawn without a shadow like its base.
  if ((flags & ui::DT_CALCRECT) || !Enabled() || shadowDistance_ == 0) {
    TXuCustomLabel::DrawLabelText(canvas, text, rect, flags);
    return;
  }
  // From here the text is drawn directly, not through the skin data, so the ellipsis flags must be
  // added by hand and the text keeps the canvas font's colour.
  flags |= EllipsisFlags(MinimizeType());
  const ui::TColor colour = canvas.Font()->Color();
  // The shadow is drawn first so that the text covers it where they overlap. The font's colour was
  // saved above because both passes share one canvas.
  ui::TRect shadow = ui::OffsetRect(rect, shadowDistance_, shadowDistance_);
  canvas.Font()->SetColor(shadowColor_);
  ui::DrawText(canvas, text, shadow, flags);
  canvas.Font()->SetColor(colour);
  ui::DrawText(canvas, text, rect, flags);
}

// ---- TXuButton ---------------------------------------------------------------------------------------

}  // namespace xu
namespace xu {

RTL_DEFINE_CLASS(TXButtonSkinData) {}
RTL_DEFINE_CLASS(TXuLabel) {}
RTL_DEFINE_CLASS(TXEffectLabel) {
  b.Integer(u"ShadowColor", &TXEffectLabel::ShadowColor, &TXEffectLabel::SetShadowColor, ui::clBtnShadow);
  b.Integer(u"ShadowDistance", &TXEffectLabel::ShadowDistance, &TXEffectLabel::SetShadowDistance, 0);
}
RTL_DEFINE_CLASS(TXuButton) {
  b.Text(u"SkinDataName", &TXuButton::SkinDataName, &TXuButton::SetSkinDataName);
}

void TXuButton::SetSkinDataName(const String& value) {
  skinDataName_ = value;
  UpdateSkinData();
}

void TXuButton::UpdateSkinData() {
  TXButtonSkinData* found = LookUpSkinData<TXButtonSkinData>(this, skinDataName_);
  // With unchanged data there is nothing to re-register, and a repaint is left to the base's own
  // handling.
  if (found == skinData_) return;
  if (skinData_) skinData_->RemoveFreeNotification(this);
  skinData_ = found;
  if (skinData_) skinData_->FreeNotification(this);
  Invalidate();
}

void TXuButton::Notification(rtl::TComponent* component, rtl::TOperation operation) {
  ui::TButton::Notification(component, operation);
  // The pointer is not owned, so it must be dropped when the skin data goes away.
  if (operation == rtl::TOperation::opRemove && component == skinData_) skinData_ = nullptr;
}

void TXuButton::Dispatch(ui::TMessage& message) {
  if (message.Msg == vl::XM_SKINSCHANGED) UpdateSkinData();
  ui::TButton::Dispatch(message);
}

void RegisterControlClasses() {
  rtl::RegisterClasses({&TXLabelSkinData::StaticClass(), &TXButtonSkinData::StaticClass(),
                        &TXuCustomLabel::StaticClass(), &TXuLabel::StaticClass(),
                        &TXEffectLabel::StaticClass(), &TXuButton::StaticClass()});
}

}  // namespace xu
