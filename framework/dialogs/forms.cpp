/*
 * Builds the top-level windows of the form family: a base form tied to the application's component
 * list and its dialog, a translucent form used as a shadow, and a form drawn by skin data.
 * Settings enter through the form's style object, whose setters push them on to the owning form
 * or, for a dialog's style, to the form that dialog shows. A change of skin data rebuilds the
 * caption frame, border, client size, shadow and window region together. Showing and hiding may
 * fade the window while pending messages run, so that code holds weak references to the form and
 * checks them.
 */
#include "framework/dialogs/forms.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>
#include <utility>

#include "framework/core/app.h"
#include "framework/core/language.h"
#include "framework/visual/windowutils.h"
#include "platform/ui/widgets/toplevel.h"

namespace vl {

namespace {

constexpr ui::UINT kWmNcActivate = 0x0086, kWmCancelMode = 0x001F;
constexpr uint32_t kWsExNoActivate = 0x08000000;

bool Designing(const rtl::TComponent* c) { return c->ComponentState() & rtl::csDesigning; }

ui::TColor ByActivation(const TXActiveColorData* colors, bool active) {
  return active ? colors->colOn() : colors->colOff();
}

// Only direct children get the message; a child with controls of its own has to pass it on.
void SendToChildren(ui::TWinControl* control, ui::UINT msg) {
  for (int i = 0; i < control->ControlCount(); ++i) control->Controls(i)->Perform(msg);
}

}  // namespace

// ---- TXWinForm -------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXWinForm) {}

TXWinForm::TXWinForm(rtl::TComponent* owner) : ui::TForm(owner) {}

TXWinForm::~TXWinForm() = default;

void TXWinForm::AfterConstruction() {
  ui::TForm::AfterConstruction();
  Font()->Assign(SkinFontDefault());
  // This comes before InitForm so that a descendant can take it back there, as TXAlphaForm does.
  SetShowTaskBar(true);
  InitForm();
  AddLanguageChangedProc(TXAnyProcedure::FromMethod<&TXWinForm::LanguageChanged>(this));
  if (OnCreate) OnCreate(this);
}

void TXWinForm::BeforeDestruction() {
  // The language callback holds a plain pointer to this form, so it goes first, before any
  // teardown.
  RemoveLanguageChangedProc(TXAnyProcedure::FromMethod<&TXWinForm::LanguageChanged>(this));
  // The exchange makes the teardown run once even if BeforeDestruction is entered again.
  if (!std::exchange(doneForm_, true)) {
    DoneForm();
    VLApp().RemoveComponent(this);
  }
  SetDialog(nullptr);
  ui::TForm::BeforeDestruction();
}

// The flag is kept in any case, but only a visible form joins the application's list at once; a
// hidden one is added by DoShow when it appears.
void TXWinForm::SetShowTaskBar(bool value) {
  showTaskBar_ = value;
  if (Designing(this)) return;
  if (value && Visible())
    VLApp().AddComponent(this);
  else
    VLApp().RemoveComponent(this);
}

// The form does not own the dialog. The free notification lets Notification clear the pointer when
// the dialog is freed first, and the old dialog is released from it before the switch.
void TXWinForm::SetDialog(gears::TXGear* value) {
  if (dialog_ == value) return;
  if (dialog_) dialog_->RemoveFreeNotification(this);
  dialog_ = value;
  if (dialog_) dialog_->FreeNotification(this);
}

void TXWinForm::Notification(rtl::TComponent* component, rtl::TOperation operation) {
  ui::TForm::Notification(component, operation);
  if (operation == rtl::TOperation::opRemove && component == dialog_) SetDialog(nullptr);
}

void TXWinForm::Loaded() {
  ui::TForm::Loaded();
  // The font read from the stream is replaced by the skin font, as in AfterConstruction.
  Font()->Assign(SkinFontDefault());
}

void TXWinForm::SetName(const String& value) {
  String name;
  // The name that gets set is the one UniqueComponentName hands back, so it can differ from the
  // value passed in.
  UniqueComponentName(this, value, name);
  ui::TForm::SetName(name);
}

void TXWinForm::CreateParams(ui::TCreateParams& params) {
  ui::TForm::CreateParams(params);
  // WS_EX_APPWINDOW would force the visible window onto the task bar whatever showTaskBar_ says.
  params.ExStyle &= ~ui::WS_EX_APPWINDOW;
}

void TXWinForm::Dispatch(ui::TMessage& m) {
  switch (m.Msg) {
    case ui::WM_SYSCOMMAND: SysCommand(m); return;
    default: break;
  }
  ui::TForm::Dispatch(m);
}

void TXWinForm::SetVisible(bool value) {
  // The window is placed before it appears.
  const bool changing = value != Visible();
  if (changing && value) PlaceAtAnchor();
  ui::TForm::SetVisible(value);
  // The change was worked out before the base call, because afterwards Visible() would already
  // equal the new value and the application would not be told.
  if (changing) VLApp().ComponentsChanged();
}

// Each handler can set handled to stop the platform's own action. A handler may also free the
// form, so the weak reference is checked before any member is used again.
void TXWinForm::SysCommand(ui::TMessage& m) {
  rtl::Weak<TXWinForm> alive(this);
  bool handled = false;
  switch (m.WParam) {
    case ui::SC_MINIMIZE:
      if (OnMinimizeCommand) OnMinimizeCommand(this, handled);
      break;
    case ui::SC_MAXIMIZE:
      if (OnMaximizeCommand) OnMaximizeCommand(this, handled);
      break;
    case ui::SC_CLOSE:
      if (OnCloseCommand) OnCloseCommand(this, handled);
      // Reading dialog_ on a form freed by its own close handler would touch released memory.
      if (!alive.Get()) return;
      // The dialog closes the form itself, whatever the handler decided, so that its result is Cancel.
      if (dialog_)
        dialog_->PostIntCommand(nullptr, MonitorIndexOfWindow(Handle(), MONITOR_DEFAULTTONEAREST), xhtCustom,
                                String(), kDialogCloseCommand, u"2");
      break;
    default: break;
  }
  if (!alive.Get() || handled) return;
  ui::TForm::Dispatch(m);
}

// The anchor point is where the right or bottom edge should land. With an anchor of (800, 600), a
// form of 300 by 200 anchored right and bottom moves to left 500, top 400. A zero in either
// coordinate means no anchor at all, and positions other than poDesigned ignore it.
void TXWinForm::PlaceAtAnchor() {
  if (Position() != ui::poDesigned || anchorPoint_.X == 0 || anchorPoint_.Y == 0) return;
  if (Anchors().Contains(ui::akRight)) SetLeft(anchorPoint_.X - Width());
  if (Anchors().Contains(ui::akBottom)) SetTop(anchorPoint_.Y - Height());
}

void TXWinForm::DoShow() {
  // The form is on the application's list before BeforeShow and the base notifications run, and
  // DoHide takes it off only after they have run.
  if (!Designing(this) && showTaskBar_) VLApp().AddComponent(this);
  BeforeShow();
  ui::TForm::DoShow();
}

void TXWinForm::DoHide() {
  BeforeHide();
  ui::TForm::DoHide();
  if (!Designing(this)) VLApp().RemoveComponent(this);
}

void TXWinForm::Resized() {
  // The hook runs ahead of the base handling; TXForm uses it to move its shadow and rebuild its
  // region.
  BeforeResize();
  ui::TForm::Resized();
}

// ---- TXAlphaForm -----------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXAlphaForm) {}

void TXAlphaForm::CreateParams(ui::TCreateParams& params) {
  TXWinForm::CreateParams(params);
  // WS_EX_NOACTIVATE keeps a click on this window from making it the foreground window.
  params.ExStyle |= kWsExNoActivate;
  params.ExStyle &= ~ui::WS_EX_APPWINDOW;
}

void TXAlphaForm::InitForm() {
  SetCaption(String());
  SetPosition(ui::poDesigned);
  SetBorderStyle(ui::bsNone);
  SetAlphaBlend(true);
  // Half transparent, 128 of 255, and black are only starting values; ShowShadow replaces both
  // with those of the skin data.
  SetAlphaBlendValue(128);
  SetColor(ui::clBlack);
  // Undoes the true that AfterConstruction set just before calling InitForm.
  SetShowTaskBar(false);
}

void TXAlphaForm::Dispatch(ui::TMessage& m) {
  TXWinForm::Dispatch(m);
  if (m.Msg == ui::CM_MOUSELEAVE && OnLeave) OnLeave(this);
}

// ---- Skin data -------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXCustomFormSkinData) {
  using C = TXCustomFormSkinData;
  b.Text(u"CaptionClassName", &C::CaptionClassName, &C::SetCaptionClassName);
  b.Boolean(u"AlphaStyle", &C::AlphaStyle, &C::SetAlphaStyle, false);
  b.Object(u"AlphaColor", &C::AlphaColor, &C::SetAlphaColor);
  b.Object(u"Color", &C::Color, &C::SetColor);
  b.Object(u"CaptionColor", &C::CaptionColor, &C::SetCaptionColor);
  b.Object(u"Border", &C::Border, &C::SetBorder);
}

TXCustomFormSkinData::TXCustomFormSkinData(rtl::TComponent* owner)
    : TXSkinData(owner),
      alphaColor_(rtl::MakeOwned<TXFormColorData>()),
      color_(rtl::MakeOwned<TXFormColorData>()),
      captionColor_(rtl::MakeOwned<TXActiveColorData>()),
      border_(rtl::MakeOwned<TXBorders>()) {}

TXCustomFormSkinData::~TXCustomFormSkinData() = default;

void TXCustomFormSkinData::Loaded() {
  TXSkinData::Loaded();
  // The borders are scaled in place, so this must happen once per load: at 192 dpi a border of 30
  // becomes 60, and a second pass would make it 120. At design time the values stay as they were
  // read.
  if (!Designing(this)) ScaleBordersToScreen(*border_);
}

// Shrinks the rectangle by the borders: with borders of 4, 30, 4 and 4 (left, top, right, bottom),
// 0,0,300,200 becomes 4,30,296,196. TXForm's client area comes from this.
void TXCustomFormSkinData::AdjustClientRect(ui::TControl*, ui::TRect& rect) {
  rect.Left += border_->Left();
  rect.Top += border_->Top();
  rect.Right -= border_->Right();
  rect.Bottom -= border_->Bottom();
}

void TXCustomFormSkinData::PaintNonClient(ui::TControl* control, ui::TCanvas& canvas) {
  auto* form = dynamic_cast<TXForm*>(control);
  // A control that is not a TXForm has no activation state and is painted in the inactive colour.
  canvas.Brush()->SetColor(ByActivation(color_.get(), form && form->NCActive()));
  canvas.FillRect(ui::Rect(0, 0, control->Width(), control->Height()));
}

ui::LRESULT TXCustomFormSkinData::HitTest(ui::TControl* control, ui::TPoint point) {
  auto* form = dynamic_cast<TXForm*>(control);
  // The border style is asked of the style object and not of the form, because a form painted by a
  // skin carries bsNone itself. A control that is not a TXForm counts as sizeable.
  const bool sizeable = !form || form->XStyle()->BorderStyle() == ui::bsSizeable;
  return FormFrameHitTest(*border_, sizeable, control->Width(), control->Height(), point);
}

ui::TRect BordersInnerRect(const TXBorders& b, int width, int height) {
  return ui::Rect(b.Left(), b.Top(), width - b.Right(), height - b.Bottom());
}

void ScaleBordersToScreen(TXBorders& b) {
  // The clamp keeps a large scaled value from wrapping round when it is narrowed to 16 bits.
  auto scaled = [](uint16_t v) { return static_cast<uint16_t>(std::clamp(ScaleByDpi(v), 0, 0xFFFF)); };
  b.SetLeft(scaled(b.Left()));
  b.SetTop(scaled(b.Top()));
  b.SetRight(scaled(b.Right()));
  b.SetBottom(scaled(b.Bottom()));
}

// The classic sizing frame: 4 pixels at 96 dpi.
int SizingFrameWidth() { return ScaleByDpi(4); }
int SizingFrameHeight() { return ScaleByDpi(4); }

// The point is relative to the window's top left corner. The side columns are tested first because
// they hold the corners, then the top and bottom edges, then the caption band. At 96 dpi, in a
// window of 300 by 200 with a top border of 30, (2, 2) is the top left corner, (297, 100) the
// right edge, (150, 20) the caption and (150, 100) client. A form that is not sizeable reports
// client everywhere, the caption band included.
ui::LRESULT FormFrameHitTest(const TXBorders& borders, bool sizeable, int w, int h, ui::TPoint p) {
  if (!sizeable) return ui::HTCLIENT;
  const int f = SizingFrameWidth(), g = SizingFrameHeight();
  if (p.X < f) return p.Y < g ? ui::HTTOPLEFT : h - p.Y < g ? ui::HTBOTTOMLEFT : ui::HTLEFT;
  if (w - p.X < f) return p.Y < g ? ui::HTTOPRIGHT : h - p.Y < g ? ui::HTBOTTOMRIGHT : ui::HTRIGHT;
  if (p.Y < g) return ui::HTTOP;
  if (h - p.Y < g) return ui::HTBOTTOM;
  if (p.Y < borders.Top()) return ui::HTCAPTION;
  return ui::HTCLIENT;
}

// ---- TXFormStyle -----------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXFormStyle) {
  using C = TXFormStyle;
  b.Object(u"SkinData", &C::SkinData, &C::SetSkinData);
  b.Text(u"SkinDataName", &C::SkinDataName, &C::SetSkinDataName);
  b.Text(u"SkinStyle", &C::SkinStyle, &C::SetSkinStyle);
  b.Enum(u"BorderStyle", &C::BorderStyle, &C::SetBorderStyle, EnumInfo(ui::bsSizeable), ui::bsSizeable);
  b.Enum(u"Position", &C::Position, &C::SetPosition, EnumInfo(ui::poDesigned), ui::poDesigned);
  b.Enum(u"DefaultMonitor", &C::DefaultMonitor, &C::SetDefaultMonitor, EnumInfo(dmActiveForm), dmActiveForm);
  b.Boolean(u"optShowTaskBar", &C::optShowTaskBar, &C::SetoptShowTaskBar, true);
}

namespace {
// The style of the form a dialog component shows, when the style belongs to such a dialog.
TXFormStyle* MirroredStyle(rtl::TComponent* owner) {
  // The result is null for any other owner and for a dialog without a form; the setters below then
  // just keep the value. The style returned is owned by its form, so a setter called on it takes
  // the form branch and the forwarding ends there.
  auto* dialog = dynamic_cast<IXFormStyleOwner*>(owner);
  TXForm* form = dialog ? dialog->StyledForm() : nullptr;
  return form ? form->XStyle() : nullptr;
}
}  // namespace

void TXFormStyle::SetSkinData(TXCustomFormSkinData* value) {
  // The pointer is stored first because SkinDataChanged reads it back through the style.
  skinData_ = value;
  if (auto* form = dynamic_cast<TXForm*>(owner_))
    form->SkinDataChanged();
  else if (TXFormStyle* mirror = MirroredStyle(owner_))
    mirror->SetSkinData(value);
}

void TXFormStyle::SetSkinDataName(const String& value) {
  skinDataName_ = value;
  // The form looks the name up and, when it finds skin data, calls SetSkinData, so the pointer
  // follows the name.
  if (auto* form = dynamic_cast<TXForm*>(owner_))
    form->UpdateSkinData();
  else if (TXFormStyle* mirror = MirroredStyle(owner_))
    mirror->SetSkinDataName(value);
}

void TXFormStyle::SetSkinStyle(const String& value) {
  skinStyle_ = value;
  if (auto* form = dynamic_cast<TXForm*>(owner_)) {
    formSkin_ = FindSkin(value);
    form->UpdateSkinData();
  } else if (TXFormStyle* mirror = MirroredStyle(owner_)) {
    mirror->SetSkinStyle(value);
  }
}

// The style keeps the border asked for, while the form gets bsNone as long as a skin paints the
// frame. ApplySkinData and the hit test rely on the kept value.
void TXFormStyle::SetBorderStyle(ui::TFormBorderStyle value) {
  borderStyle_ = value;
  if (auto* form = dynamic_cast<TXForm*>(owner_))
    form->SetBorderStyle(skinData_ && skinData_->PaintType() != ptWindows ? ui::bsNone : value);
  else if (TXFormStyle* mirror = MirroredStyle(owner_))
    mirror->SetBorderStyle(value);
}

void TXFormStyle::SetPosition(ui::TPosition value) {
  position_ = value;
  if (auto* form = dynamic_cast<TXForm*>(owner_)) {
    form->SetPosition(value);
    // The shadow is a separate window, so position and monitor settings have to be repeated on it.
    if (form->Shadow()) form->Shadow()->SetPosition(value);
  } else if (TXFormStyle* mirror = MirroredStyle(owner_)) {
    mirror->SetPosition(value);
  }
}

void TXFormStyle::SetDefaultMonitor(TDefaultMonitor value) {
  defaultMonitor_ = value;
  if (auto* form = dynamic_cast<TXForm*>(owner_)) {
    form->SetDefaultMonitor(value);
    if (form->Shadow()) form->Shadow()->SetDefaultMonitor(value);
  } else if (TXFormStyle* mirror = MirroredStyle(owner_)) {
    mirror->SetDefaultMonitor(value);
  }
}

void TXFormStyle::SetoptShowTaskBar(bool value) {
  showTaskBar_ = value;
  if (auto* form = dynamic_cast<TXForm*>(owner_))
    form->SetShowTaskBar(value);
  else if (TXFormStyle* mirror = MirroredStyle(owner_))
    mirror->SetoptShowTaskBar(value);
}

// Goes through the setters so that an owning form, or the form of an owning dialog, takes on each
// value. A source of another class is left to the base.
bool TXFormStyle::DoAssign(rtl::TPersistent* source) {
  auto* s = dynamic_cast<TXFormStyle*>(source);
  if (!s) return TXPersistent::DoAssign(source);
  // Read first: assigning a style to itself re-applies it, and the setters change what they read.
  const auto border = s->borderStyle_;
  const auto position = s->position_;
  const auto monitor = s->defaultMonitor_;
  const bool taskBar = s->showTaskBar_;
  TXCustomFormSkinData* skinData = s->skinData_;
  const String name = s->skinDataName_, style = s->skinStyle_;
  // The caption frame class must be in place before SetSkinData, which makes the form build its
  // caption frame from it.
  captionFrameClass_ = s->captionFrameClass_;
  formSkin_ = s->formSkin_;
  SetBorderStyle(border);
  SetPosition(position);
  SetDefaultMonitor(monitor);
  SetoptShowTaskBar(taskBar);
  SetSkinData(skinData);
  // The name comes after the pointer: a name that is found replaces the skin data just set, while
  // an empty or unknown one leaves it.
  SetSkinDataName(name);
  SetSkinStyle(style);
  return TXPersistent::DoAssign(source);
}

// Hands a plain form the four window settings only. The skin stays behind, and the border is the
// one asked for, not bsNone.
void TXFormStyle::AssignTo(rtl::TPersistent* dest) {
  auto* form = dynamic_cast<TXWinForm*>(dest);
  if (!form) return TXPersistent::AssignTo(dest);
  form->SetBorderStyle(borderStyle_);
  form->SetPosition(position_);
  form->SetDefaultMonitor(defaultMonitor_);
  form->SetShowTaskBar(showTaskBar_);
}

// ---- TXForm ----------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXForm) {
  b.Object(u"XStyle", &TXForm::XStyle, &TXForm::SetXStyle);
  b.Boolean(u"FadeEffect", &TXForm::FadeEffect, &TXForm::SetFadeEffect, false);
}

TXForm::TXForm(rtl::TComponent* owner) : TXWinForm(owner), xstyle_(rtl::MakeOwned<TXFormStyle>()) {
  // The setters find the form through this owner; without it they would only store their values.
  xstyle_->SetOwner(this);
  // Blending is on from the start at full opacity, so a fade only has to change the value.
  SetAlphaBlend(true);
  SetAlphaBlendValue(255);
}

TXForm::~TXForm() = default;

void TXForm::BeforeDestruction() {
  // The skin data may outlive the form and must not notify it once it is gone.
  if (auto* data = xstyle_->SkinData()) data->RemoveFreeNotification(this);
  TXWinForm::BeforeDestruction();
}

bool TXForm::SkinPainted() const {
  const TXCustomFormSkinData* data = xstyle_->SkinData();
  return data && data->PaintType() != ptWindows;
}

// The form's own border, position and monitor as loaded overwrite those in the style. Assigning
// the style to itself then runs its setters again, which also looks the skin up by name now that
// loading is done.
void TXForm::Loaded() {
  TXWinForm::Loaded();
  xstyle_->SetBorderStyle(BorderStyle());
  xstyle_->SetPosition(Position());
  xstyle_->SetDefaultMonitor(DefaultMonitor());
  xstyle_->Assign(xstyle_.get());
}

void TXForm::Notification(rtl::TComponent* component, rtl::TOperation operation) {
  TXWinForm::Notification(component, operation);
  if (operation != rtl::TOperation::opRemove) return;
  if (component == shadow_) shadow_ = nullptr;
  if (component == captionFrame_) captionFrame_ = nullptr;
  if (component == xstyle_->SkinData()) {
    xstyle_->DropSkinData();
    // The remaining controls are skinned anew without the lost data; a form that is itself being
    // destroyed skips this.
    if (!IsDestroying()) ApplySkins(this);
  }
}

void TXForm::CreateParams(ui::TCreateParams& params) {
  TXWinForm::CreateParams(params);
  if (!noActivate_) return;
  params.ExStyle |= kWsExNoActivate;
  params.ExStyle &= ~ui::WS_EX_APPWINDOW;
}

void TXForm::NcActivate(bool active) {
  // The state is recorded even without skin data, so skin data set later starts with the right
  // colours.
  ncActive_ = active;
  TXCustomFormSkinData* data = xstyle_->SkinData();
  if (!data) return;
  // A WM_NCPAINT parameter of 1 asks for the whole frame to be repainted.
  Perform(ui::WM_NCPAINT, 1);
  SetColor(ByActivation(data->Color(), ncActive_));
  if (shadow_) shadow_->SetColor(ByActivation(data->AlphaColor(), ncActive_));
  SendToChildren(this, XM_NCACTIVECHANGED);
}

void TXForm::WndProc(ui::TMessage& m) {
  if (m.Msg == kWmNcActivate) {
    NcActivate(m.WParam != 0);
  } else if (m.Msg == ui::WM_ACTIVATE) {
    // The window system here tells of activation once: the frame's state follows it.
    if ((m.WParam != 0) != ncActive_) NcActivate(m.WParam != 0);
    // LParam names the window losing activation. The shadow's OnActivate raises the form, so when
    // activation comes from the shadow, the form does not raise it in return.
    if (shadow_ && m.WParam != 0 && static_cast<ui::HWND>(m.LParam) != shadow_->Handle())
      shadow_->BringToFront();
    if (m.WParam != 0)
      Activated();
    else
      Deactivated();
  }
  TXWinForm::WndProc(m);
}

void TXForm::Dispatch(ui::TMessage& m) {
  switch (m.Msg) {
    case ui::WM_MOVE:
      TXWinForm::Dispatch(m);
      Moved();
      return;
    case kWmCancelMode:
      TXWinForm::Dispatch(m);
      // The form is enabled again 100 ms later, and only if it is still disabled by then.
      if (reenableAfterCancel_)
        StartFormTimer(100, [this] {
          if (!Enabled()) SetEnabled(true);
        });
      return;
    case ui::CM_TEXTCHANGED:
      TXWinForm::Dispatch(m);
      SendToChildren(this, XM_CAPTIONCHANGED);
      return;
    case ui::CM_CONTROLCHANGE: {
      TXWinForm::Dispatch(m);
      auto* control = reinterpret_cast<ui::TControl*>(m.WParam);
      // A zero LParam means the control is being removed, and then there is nothing to skin.
      if (!control || m.LParam == 0) return;
      // The skin components on a frame are updated first, so that its controls find the new skin
      // when the message reaches them.
      if (auto* frame = dynamic_cast<ui::TFrame*>(control)) {
        for (int i = 0; i < frame->ComponentCount(); ++i)
          if (auto* skin = dynamic_cast<TXSkinComponent*>(frame->Components(i))) skin->UpdateSkinData();
        SendToChildren(frame, XM_SKINSCHANGED);
      } else {
        control->Perform(XM_SKINSCHANGED);
      }
      return;
    }
    default: break;
  }
  TXWinForm::Dispatch(m);
}

ui::LRESULT TXForm::NonClientHitTest(ui::TPoint screen) {
  TXCustomFormSkinData* data = xstyle_->SkinData();
  if (!data || Designing(this)) return TXWinForm::NonClientHitTest(screen);
  // Turns screen into window coordinates: for a form at (100, 50), the point (102, 60) becomes (2,
  // 10), which is the left edge of a sizeable form at 96 dpi.
  return data->HitTest(this, ui::TPoint{screen.X - Left(), screen.Y - Top()});
}

void TXForm::CalcClientArea(ui::TRect& rect) {
  TXWinForm::CalcClientArea(rect);
  if (TXCustomFormSkinData* data = xstyle_->SkinData()) data->AdjustClientRect(this, rect);
}

void TXForm::PaintNonClient(ui::TCanvas& canvas) {
  // SkinPainted is true only when there is skin data, so the pointer needs no test of its own
  // here.
  if (SkinPainted())
    xstyle_->SkinData()->PaintNonClientArea(this, canvas);
  else
    TXWinForm::PaintNonClient(canvas);
}

void TXForm::BeforeResize() {
  if (shadow_) shadow_->SetBounds(Left(), Top(), Width(), Height());
  // The region depends on the size and has to be rebuilt with it. A hidden form can wait, because
  // DoShow rebuilds it.
  if (Visible()) UpdateRegion();
}

void TXForm::UpdateSkinData() {
  xstyle_->SetFormSkin(FindSkin(xstyle_->SkinStyle()));
  // With no name, or one that is not found, the skin data in use stays.
  if (xstyle_->SkinDataName().empty()) return;
  if (auto* data = dynamic_cast<TXCustomFormSkinData*>(
          FindParentFormSkinData(this, xstyle_->SkinDataName(), &TXCustomFormSkinData::StaticClass())))
    xstyle_->SetSkinData(data);
}

void TXForm::SkinDataChanged() {
  xstyle_->SetFormSkin(FindSkin(xstyle_->SkinStyle()));
  // Lets Notification drop the pointer when the skin data is freed before the form.
  if (auto* data = xstyle_->SkinData()) data->FreeNotification(this);
  if (IsDestroying()) return;
  ApplySkinData();
  Invalidate();
}

// Keeps the area below the caption the same size while the frame changes, which is why the sizes
// are read before anything else. A client height of 300 with a caption of 30 leaves 270; a new
// caption of 40 gives 310, and no caption gives 270.
void TXForm::ApplySkinData() {
  const int w = ClientWidth(), h = ClientHeight(), c = CaptionHeight();
  if (TXCustomFormSkinData* data = xstyle_->SkinData()) {
    // Skin data painted by the platform keeps the platform's border, as the style's setter decides.
    SetBorderStyle(data->PaintType() != ptWindows ? ui::bsNone : xstyle_->BorderStyle());
    // The new caption frame has to exist before the client size is set, because CaptionHeight
    // reads it.
    CreateCaptionFrame();
    FrameChanged();
    SetClientSize(w, CaptionHeight() + (h - c));
    SetColor(ByActivation(data->Color(), ncActive_));
    ShowShadow();
    UpdateRegion();
  } else {
    if (xstyle_->CaptionFrameClass())
      CreateCaptionFrame();
    else
      FreeCaptionFrame();
    ReleaseShadow();
    SetColor(ui::clBtnFace);
    // A null region gives the window back its full rectangle after a shaped skin.
    if (HandleAllocated()) ui::SetWindowRgn(Handle(), nullptr, true);
    SetBorderStyle(xstyle_->BorderStyle());
    FrameChanged();
    SetClientSize(w, CaptionHeight() + (h - c));
    SetAlphaBlendValue(255);
  }
  ApplySkins(this);
}

int TXForm::CaptionHeight() const { return captionFrame_ ? captionFrame_->Height() : 0; }

void TXForm::FreeCaptionFrame() {
  // The pointer is cleared before the free, so nothing that runs during it can reach the dying
  // frame.
  if (ui::TFrame* frame = std::exchange(captionFrame_, nullptr)) rtl::Free(frame);
}

// The old frame goes in any case. A class set on the style wins over the class name in the skin
// data, and if neither gives a TXCommandFrame class the form has no caption and CaptionHeight is
// 0.
void TXForm::CreateCaptionFrame() {
  FreeCaptionFrame();
  TXCustomFormSkinData* data = xstyle_->SkinData();
  TClass cls = xstyle_->CaptionFrameClass();
  const bool fromStyle = cls != nullptr;
  if (!cls && data && !data->CaptionClassName().empty()) cls = rtl::GetClass(data->CaptionClassName());
  if (!cls || !cls->InheritsFrom(&TXCommandFrame::StaticClass())) return;
  TXCommandFrame* frame = TXCommandFrame::CreateForParent(*cls, this, true);
  frame->SetParent(this);
  // The frame is told to work without a skin only when its class came from the style and there is
  // no skin data.
  if (auto* caption = dynamic_cast<IXCaptionFrame*>(frame)) caption->SetSkinless(fromStyle && !data);
  captionFrame_ = frame;
}

bool TXForm::LayeredSupported() {
  // Empty at first and shared by all forms, so the message appears on the first call and again
  // only when the answer changes.
  static std::optional<bool> logged;
  const bool running = ui::CompositorRunning();
  if (logged != running) {
    logged = running;
    std::fprintf(stderr, running
                             ? "skinned forms: a compositor runs, fades and shadows are shown\n"
                             : "skinned forms: no compositor, forms show at once without fades or shadows\n");
  }
  return running;
}

// Needs skin data with the alpha style, a form that can be activated and a running compositor. A
// shadow made earlier is reused and only takes on the new settings.
void TXForm::ShowShadow() {
  TXCustomFormSkinData* data = xstyle_->SkinData();
  if (!data || !data->AlphaStyle() || noActivate_ || !LayeredSupported()) return;
  if (!shadow_) shadow_ = rtl::New<TXAlphaForm>(this);
  shadow_->SetColor(ByActivation(data->AlphaColor(), ncActive_));
  shadow_->SetAlphaBlendValue(data->AlphaColor()->Alpha());
  shadow_->SetPosition(Position());
  shadow_->SetDefaultMonitor(DefaultMonitor());
  // The handler holds the form weakly and lets no standard exception out into the activation
  // message.
  rtl::Weak<TXForm> form(this);
  shadow_->OnActivate = [form](rtl::TObject*) {
    try {
      if (TXForm* f = form.Get()) f->BringToFront();
    } catch (const std::exception&) {
    }
  };
  // Called here for its side effect of giving the shadow the form's bounds before it is shown.
  BeforeResize();
  if (Visible()) shadow_->Show();
  SetAlphaBlend(true);
  SetAlphaBlendValue(data->Color()->Alpha());
}

void TXForm::ReleaseShadow() {
  // The member is cleared first, so code that runs during the release sees a form without a
  // shadow. A standard exception is swallowed so that ApplySkinData can finish its work.
  TXAlphaForm* shadow = std::exchange(shadow_, nullptr);
  if (!shadow) return;
  try {
    shadow->Release();
  } catch (const std::exception&) {
  }
}

void TXForm::UpdateRegion() {
  TXCustomFormSkinData* data = xstyle_->SkinData();
  if (!data || !data->AlphaStyle()) return;
  ui::TRegion region = SkinnedRegion();
  ui::SetWindowRgn(Handle(), &region, true);
}

ui::TRegion TXForm::SkinnedRegion() {
  TXCustomFormSkinData* data = xstyle_->SkinData();
  if (!data) return {};
  const TXBorders& b = *data->Border();
  std::vector<ui::TRect> rects = CreateBordersRegion(b, Width(), Height()).Rects();
  // The control rectangles are moved by the left and top borders from client to window
  // coordinates: with borders of 4 and 30, (10, 5)-(60, 25) becomes (14, 35)-(64, 55).
  for (ui::TRect r : CreateControlsRegion(this, true).Rects())
    rects.push_back(ui::Rect(r.Left + b.Left(), r.Top + b.Top(), r.Right + b.Left(), r.Bottom + b.Top()));
  // The bounds start as the whole window and grow only for rectangles that reach outside it.
  ui::TRect bounds = ui::Rect(0, 0, Width(), Height());
  for (const ui::TRect& r : rects) {
    bounds.Left = std::min(bounds.Left, r.Left);
    bounds.Top = std::min(bounds.Top, r.Top);
    bounds.Right = std::max(bounds.Right, r.Right);
    bounds.Bottom = std::max(bounds.Bottom, r.Bottom);
  }
  return ui::TRegion::FromRects(rects, bounds);
}

void TXForm::StartFormTimer(uint32_t interval, std::function<void()> action) {
  // Owned by the form: a form freed first takes its timer with it, so the action never runs on a gone form.
  auto* timer = rtl::New<gears::TXStartTimer>(this);
  timer->SetInterval(interval);
  timer->SetOnTimer([action = std::move(action)](rtl::TObject*) { action(); });
  timer->SetEnabled(true);
}

// Running pending messages may free the form, so no member is used afterwards. Each caller keeps
// its own weak reference and must test it after this returns.
void TXForm::FadePause() {
  rtl::Weak<TXForm> alive(this);
  ProcessPendingMessages(this);
  if (alive.Get()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void TXForm::DoShow() {
  const bool fade = fadeEffect_ && LayeredSupported();
  // A form faded out earlier shows at its full alpha again, fade or not.
  if (std::exchange(fadedOut_, false)) SetAlphaBlendValue(fadeTarget_);
  // The alpha is lowered before the window appears, otherwise it would flash at full strength
  // before the fade.
  if (fade) SetAlphaBlendValue(1);
  UpdateRegion();
  TXWinForm::DoShow();
  if (fade) {
    fading_ = true;
    // The fade starts from a timer so that DoShow can return first.
    StartFormTimer(20, [this] { FadeIn(); });
  }
  VLApp().ComponentsChanged();
  if (shadow_ && !noActivate_) shadow_->Show();
}

void TXForm::FadeIn() {
  rtl::Weak<TXForm> alive(this);
  // For a target of 255 the step is 10: the alpha runs 10, 20 and so on to 240, which is 24 pauses
  // of at least 10 ms, and then jumps to 255. The minimum of 1 matters for targets below 25, where
  // the division gives 0 and the loop would never move on.
  fadeStep_ = static_cast<uint8_t>(std::max(1, fadeTarget_ / 25));
  for (int v = fadeStep_; v < fadeTarget_ - fadeStep_; v += fadeStep_) {
    SetAlphaBlendValue(v);
    FadePause();
    if (!alive.Get()) return;
  }
  SetAlphaBlendValue(fadeTarget_);
  fading_ = false;
}

void TXForm::DoHide() {
  if (fading_) {
    // The window goes regardless; its shadow must not stay behind on its own.
    if (shadow_) shadow_->Hide();
    return;
  }
  if (shadow_) shadow_->Hide();
  TXWinForm::DoHide();
  if (fadeEffect_ && LayeredSupported()) FadeOut();
}

void TXForm::FadeOut() {
  rtl::Weak<TXForm> alive(this);
  // The current alpha is remembered because the fade ends at 1; fadedOut_ tells the next DoShow to
  // restore it.
  fadeTarget_ = static_cast<uint8_t>(AlphaBlendValue());
  fadeStep_ = static_cast<uint8_t>(std::max(1, fadeTarget_ / 25));
  for (int v = fadeTarget_ - fadeStep_; v > fadeStep_; v -= fadeStep_) {
    SetAlphaBlendValue(v);
    FadePause();
    if (!alive.Get()) return;
  }
  SetAlphaBlendValue(1);
  fadedOut_ = true;
}

void TXForm::Moved() {
  if (shadow_) shadow_->SetBounds(Left(), Top(), Width(), Height());
  if (OnMoved) OnMoved(this);
}

// Without a monitor given, the one under the form's centre is used. Right and bottom are corrected
// before left and top, so a form larger than the work area keeps its top left corner visible. In a
// work area from 0 to 1920, a width of 400 at left 1700 moves to 1520, while a width of 2000 at
// left 100 first gives -80 and then 0.
void TXForm::KeepInWorkArea(const ui::TMonitor* monitor) {
  ui::TMonitor own;
  if (!monitor) {
    own = ui::Screen()->Monitors(
        ui::Screen()->MonitorIndexOfPoint(ui::TPoint{Left() + Width() / 2, Top() + Height() / 2}));
    monitor = &own;
  }
  const ui::TRect& r = monitor->WorkareaRect;
  int l = Left(), t = Top();
  const int w = Width(), h = Height();
  if (l + w > r.Right) l = r.Right - w;
  if (l < r.Left) l = r.Left;
  if (t + h > r.Bottom) t = r.Bottom - h;
  if (t < r.Top) t = r.Top;
  SetBounds(l, t, w, h);
}

// ---- Registration ----------------------------------------------------------------------------------------

namespace {
// Gives null for a form that is not a TXForm, which has no style to ask.
xskin::TXSkin* SkinOfStyledForm(ui::TCustomForm* form) {
  auto* f = dynamic_cast<TXForm*>(form);
  return f ? f->XStyle()->FormSkin() : nullptr;
}
}  // namespace

void RegisterSkinnedFormClasses() {
  // The resolver lets code that knows only the base form class get at a styled form's skin.
  SetFormSkinResolver(&SkinOfStyledForm);
  rtl::RegisterClasses({&TXWinForm::StaticClass(), &TXAlphaForm::StaticClass(),
                        &TXCustomFormSkinData::StaticClass(), &TXFormStyle::StaticClass(),
                        &TXForm::StaticClass()});
}

}  // namespace vl
