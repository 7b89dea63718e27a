/*
 * Measures, paints and hit-tests a form's frame in window coordinates, with sizes taken from the
 * style of the form's own skin. Messages enter through HandleMessage: WM_NCCALCSIZE cuts border,
 * caption and menu bar off the client area, WM_NCPAINT draws those strips, and WM_NCHITTEST names
 * the part under a point. All three work from the same size and rectangle methods, so a change to
 * one of those moves the layout, the picture and the mouse targets together. Mouse moves come in
 * client coordinates and are shifted by the form's ClientOffset before they set the hot button and
 * hot menu item, which the next paint reads.
 */
#include "framework/visual/formstylehook.h"

#include <algorithm>
#include <cwctype>

#include "framework/visual/visualforms.h"
#include "platform/ui/stdctrls/drawtext.h"
#include "platform/ui/widgets/toplevel.h"

namespace vl {

namespace {

constexpr int kIconSize = 16, kGap = 2, kMenuItemPadding = 8;

// With the form's ClientOffset as by, this turns a client point into a window point: offset {4,
// 30} takes {10, -5}, which lies above the client area, to {14, 25}.
ui::TPoint Offset(ui::TPoint p, ui::TPoint by) { return {p.X + by.X, p.Y + by.Y}; }

// The hot key of a menu caption: the character after a single '&'; 0 for none.
char16_t HotKeyOf(const String& caption) {
  // A doubled '&&' is a literal ampersand and is stepped over as a pair, so "A&&B&C" gives 'C'.
  // Testing i + 1 < size() leaves a trailing single '&' without a key and also holds for an empty
  // caption, where size() - 1 would wrap around.
  for (size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != u'&') continue;
    if (caption[i + 1] != u'&') return caption[i + 1];
    ++i;
  }
  return 0;
}

// Folds a single UTF-16 unit by the current C locale, so which letters beyond ASCII match in
// either case depends on that locale.
char16_t Upper(char16_t c) { return static_cast<char16_t>(std::towupper(static_cast<wint_t>(c))); }

}  // namespace

// ---- Menu bar --------------------------------------------------------------------------------------------

void TXFormStyleHook::TMainMenuBarStyleHook::SetMenu(ui::TMenuItem* items) {
  menu_ = items;
  // The old index means nothing among the new items.
  hotItem_ = -1;
  // The bar's height counts in WM_NCCALCSIZE, so a menu that comes or goes changes the client area
  // and not just the picture. A form without a window yet is left alone.
  if (ui::TCustomForm* form = owner_->Form(); form && form->HandleAllocated()) form->FrameChanged();
}

// Hidden items count as well: a menu whose items are all hidden still takes up the bar's height.
bool TXFormStyleHook::TMainMenuBarStyleHook::Showing() const {
  ui::TMenuItem* menu = Menu();
  return menu && menu->Count() > 0;
}

int TXFormStyleHook::TMainMenuBarStyleHook::TextWidth(const ui::TMenuItem* item) const {
  ui::TCanvas measure;
  if (ui::TCustomForm* form = owner_->Form()) measure.Font()->Assign(form->Font());
  ui::TRect r{0, 0, 0, 0};
  // DT_CALCRECT only sizes r to the text and draws nothing, so hit testing can ask for widths
  // outside a paint.
  ui::DrawText(measure, item->Caption(), r, ui::DT_CALCRECT | ui::DT_SINGLELINE);
  return r.Width();
}

// Places are not stored; each call adds up the widths of the visible items before this one, so
// hidden items leave no gap. With a bar starting at 4 and text widths of 30 and 40, item 0 runs
// from 4 to 50 and item 1 from 50 to 106.
ui::TRect TXFormStyleHook::TMainMenuBarStyleHook::ItemRect(int index) const {
  ui::TMenuItem* menu = Menu();
  if (!menu || index < 0 || index >= menu->Count() || !menu->Items(index)->Visible()) return {};
  const ui::TRect bar = owner_->MenuBarRect();
  int x = bar.Left;
  for (int i = 0; i < index; ++i)
    if (menu->Items(i)->Visible()) x += TextWidth(menu->Items(i)) + 2 * kMenuItemPadding;
  return {x, bar.Top, x + TextWidth(menu->Items(index)) + 2 * kMenuItemPadding, bar.Bottom};
}

// The result is an index into all the menu's items, hidden ones included, not a position among the
// visible ones. The bare stretch right of the last item gives -1, which both SetHotItem and
// TrackMenuItem accept.
int TXFormStyleHook::TMainMenuBarStyleHook::ItemAtPos(ui::TPoint window) const {
  if (!Showing()) return -1;
  for (int i = 0; i < Menu()->Count(); ++i)
    if (ItemRect(i).Contains(window)) return i;
  return -1;
}

void TXFormStyleHook::TMainMenuBarStyleHook::SetHotItem(int index) {
  // The exchange stores the new index and compares the old one, so a mouse moving within one item
  // does not repaint the window each time.
  if (std::exchange(hotItem_, index) != index) owner_->InvalidateNC();
}

void TXFormStyleHook::TMainMenuBarStyleHook::Paint(ui::TCanvas& canvas, bool active) const {
  if (!Showing()) return;
  const ui::TCustomStyleServices& style = owner_->Style();
  style.DrawElement(
      canvas, ui::GetElementDetails(active ? ui::tmMenuBarBackgroundActive : ui::tmMenuBarBackgroundInactive),
      owner_->MenuBarRect());
  ui::TMenuItem* menu = Menu();
  for (int i = 0; i < menu->Count(); ++i) {
    ui::TRect r = ItemRect(i);
    // ItemRect is empty for a hidden item.
    if (r.IsEmpty()) continue;
    ui::TMenuItem* item = menu->Items(i);
    // Disabled comes before hot: the hot index is set from the mouse position alone, so a disabled
    // item can hold it and must still look disabled.
    const ui::TThemedMenu look = !item->Enabled() ? ui::tmMenuBarItemDisabled
                                 : i == hotItem_  ? ui::tmMenuBarItemHot
                                                  : ui::tmMenuBarItemNormal;
    const ui::TElementDetails details = ui::GetElementDetails(look);
    style.DrawElement(canvas, details, r);
    style.DrawText(canvas, details, item->Caption(), r, ui::DT_CENTER | ui::DT_VCENTER | ui::DT_SINGLELINE,
                   {});
  }
}

bool TXFormStyleHook::TMainMenuBarStyleHook::CheckHotKey(char16_t key) {
  // HotKeyOf gives 0 for a caption without a hot key, so a key of 0 has to be turned away here or
  // it would match such an item.
  if (!Showing() || key == 0) return false;
  ui::TMenuItem* menu = Menu();
  for (int i = 0; i < menu->Count(); ++i) {
    ui::TMenuItem* item = menu->Items(i);
    // Hidden and disabled items are passed over, and where two items share a hot key the first one
    // wins.
    if (!item->Visible() || !item->Enabled() || Upper(HotKeyOf(item->Caption())) != Upper(key)) continue;
    TrackMenuItem(i);
    return true;
  }
  return false;
}

void TXFormStyleHook::TMainMenuBarStyleHook::TrackMenuItem(int index) {
  ui::TMenuItem* menu = Menu();
  // The range check also takes the -1 that ItemAtPos gives for a click on the bar beside the
  // items.
  if (!menu || index < 0 || index >= menu->Count()) return;
  ui::TMenuItem* item = menu->Items(index);
  if (item->Count() == 0) {
    item->Click();
    return;
  }
  // Marked before the popup, so that the item can show as hot under its open menu. The mark is not
  // taken back here; the next MouseMove or MouseLeave sets it anew.
  SetHotItem(index);
  ui::TCustomForm* form = owner_->Form();
  // The menu's corner goes to the item's lower left: a form at {100, 50} and an item rectangle {4,
  // 30, 50, 50} give the screen point {104, 100}.
  const ui::TRect r = ItemRect(index);
  // Window coordinates to the screen: the form's place is its window's.
  ui::PopupItems(item, form->Left() + r.Left, form->Top() + r.Bottom);
}

// ---- TXFormStyleHook -------------------------------------------------------------------------------------

TXFormStyleHook::TXFormStyleHook(ui::TWinControl* control)
    : ui::TMouseTrackControlStyleHook(control), menuBar_(this) {
  // Read once, at construction, and held without ownership. Any other kind of control leaves the
  // pointer null, and Style() then falls back to the system style.
  if (auto* form = dynamic_cast<TXCustomForm*>(control)) ownerSkin_ = form->Skin();
  // The frame is always the style's, and so is the background, whatever the style elements say.
  SetOverridePaintNC(true);
  SetOverrideEraseBkgnd(true);
}

TXFormStyleHook::~TXFormStyleHook() = default;

// Looked up anew on each call, so a skin that gets another style is measured and painted in it
// from the next call on. Don't keep the reference beyond the current operation.
ui::TCustomStyleServices& TXFormStyleHook::Style() const {
  TXStyleSkin* skin = ownerSkin_ ? ownerSkin_->StyleSkin() : nullptr;
  return skin && skin->Style() ? *skin->Style() : ui::SystemStyle();
}

ui::TCustomForm* TXFormStyleHook::Form() const { return dynamic_cast<ui::TCustomForm*>(Control()); }

bool TXFormStyleHook::Active() const {
  ui::TCustomForm* form = Form();
  return form && form->Active();
}

bool TXFormStyleHook::Sizeable() const {
  ui::TCustomForm* form = Form();
  return form && (form->BorderStyle() == ui::bsSizeable || form->BorderStyle() == ui::bsSizeToolWin);
}

// Only these two border styles have an icon and, through HasMinMax, the minimise and maximise
// buttons; the other framed styles show the close button alone.
bool TXFormStyleHook::HasIcon() const {
  ui::TCustomForm* form = Form();
  return form && (form->BorderStyle() == ui::bsSizeable || form->BorderStyle() == ui::bsSingle);
}

bool TXFormStyleHook::HasMinMax() const { return HasIcon(); }

// Both sides share this width, and HitTest also uses it as the height of the top sizing edge. The
// active element is measured whatever the form's state, so activation does not shift the client
// area.
int TXFormStyleHook::BorderWidth() const {
  ui::TCustomForm* form = Form();
  if (!form || form->BorderStyle() == ui::bsNone) return 0;
  return Style().GetElementSize(ui::GetElementDetails(ui::twFrameLeftActive)).cx;
}

int TXFormStyleHook::BorderBottom() const {
  ui::TCustomForm* form = Form();
  if (!form || form->BorderStyle() == ui::bsNone) return 0;
  return Style().GetElementSize(ui::GetElementDetails(ui::twFrameBottomActive)).cy;
}

// Counted from the window's top edge, so the top sizing edge lies inside the caption. A height of
// 0 also tells ButtonRect that there is no place for buttons.
int TXFormStyleHook::CaptionHeight() const {
  ui::TCustomForm* form = Form();
  if (!form || form->BorderStyle() == ui::bsNone) return 0;
  const bool tool = form->BorderStyle() == ui::bsToolWindow || form->BorderStyle() == ui::bsSizeToolWin;
  return Style()
      .GetElementSize(ui::GetElementDetails(tool ? ui::twSmallCaptionActive : ui::twCaptionActive))
      .cy;
}

ui::TRect TXFormStyleHook::CaptionRect() const {
  ui::TCustomForm* form = Form();
  return form ? ui::TRect{0, 0, form->Width(), CaptionHeight()} : ui::TRect{};
}

ui::TRect TXFormStyleHook::IconRect() const {
  if (!HasIcon()) return {};
  // Centred in the caption: with a border of 4 and a caption of 30 the icon takes {6, 7, 22, 23}.
  const int left = BorderWidth() + kGap, top = (CaptionHeight() - kIconSize) / 2;
  return {left, top, left + kIconSize, top + kIconSize};
}

ui::TRect TXFormStyleHook::ButtonRect(TCaptionButton button) const {
  ui::TCustomForm* form = Form();
  if (!form || button == TCaptionButton::None || CaptionHeight() == 0) return {};
  if (button != TCaptionButton::Close && !HasMinMax()) return {};
  // From the right: close, then maximise (or restore), then minimise.
  const int place = button == TCaptionButton::Close ? 0 : button == TCaptionButton::Maximize ? 1 : 2;
  const ui::TSize size = Style().GetElementSize(ButtonDetails(button));
  // Each place is one button width plus a gap further left, which relies on the style giving the
  // buttons one size. For a width of 300, a border of 4, a caption of 30 and buttons of 20 by 18,
  // close is {274, 6, 294, 24}, maximise ends at 272 and minimise at 250.
  const int right = form->Width() - BorderWidth() - kGap - place * (size.cx + kGap);
  const int top = (CaptionHeight() - size.cy) / 2;
  return {right - size.cx, top, right, top + size.cy};
}

// Lies directly under the caption, between the side borders. It is empty without a showing menu,
// so its height then adds nothing to the frame in WM_NCCALCSIZE.
ui::TRect TXFormStyleHook::MenuBarRect() const {
  ui::TCustomForm* form = Form();
  if (!form || !menuBar_.Showing()) return {};
  const int top = CaptionHeight();
  const int height = Style().GetElementSize(ui::GetElementDetails(ui::tmMenuBarBackgroundActive)).cy;
  return {BorderWidth(), top, form->Width() - BorderWidth(), top + height};
}

ui::TElementDetails TXFormStyleHook::ButtonDetails(TCaptionButton button) const {
  ui::TCustomForm* form = Form();
  int base = ui::twCloseButtonNormal;
  if (button == TCaptionButton::Minimize) base = ui::twMinButtonNormal;
  if (button == TCaptionButton::Maximize)
    base = form && form->WindowState() == ui::wsMaximized ? ui::twRestoreButtonNormal : ui::twMaxButtonNormal;
  const bool enabled = form && form->Enabled();
  // The state is added to the button's normal element, so the enum must keep each button's hot
  // look one after the normal one and its disabled look three after. A disabled form outranks the
  // hot mark.
  const int state = !enabled ? 3 : button == hotButton_ ? 1 : 0;
  return ui::GetElementDetails(static_cast<ui::TThemedWindow>(base + state));
}

ui::LRESULT TXFormStyleHook::HitTest(ui::TPoint p) const {
  ui::TCustomForm* form = Form();
  if (!form) return ui::HTNOWHERE;
  const int w = form->Width(), h = form->Height(), b = BorderWidth(), bb = BorderBottom();
  if (p.X < 0 || p.Y < 0 || p.X >= w || p.Y >= h) return ui::HTNOWHERE;
  // The top edge borrows the side width, as the caption has no top strip of its own. On a
  // borderless form both widths are 0 and none of the four tests can hold.
  const bool left = p.X < b, right = p.X >= w - b, top = p.Y < b, bottom = p.Y >= h - bb;
  // Edges are tested before the parts inside them, so the topmost pixels of the caption size the
  // form instead of moving it. With a border of 4 on a sizeable form, {2, 2} gives HTTOPLEFT and
  // {2, 100} gives HTLEFT.
  if (left || right || top || bottom) {
    if (!Sizeable()) return ui::HTBORDER;
    if (top) return left ? ui::HTTOPLEFT : right ? ui::HTTOPRIGHT : ui::HTTOP;
    if (bottom) return left ? ui::HTBOTTOMLEFT : right ? ui::HTBOTTOMRIGHT : ui::HTBOTTOM;
    return left ? ui::HTLEFT : ui::HTRIGHT;
  }
  // Buttons and icon lie within the caption's rectangle and must be asked before it, or each of
  // them would answer as HTCAPTION.
  if (ButtonRect(TCaptionButton::Close).Contains(p)) return ui::HTCLOSE;
  if (ButtonRect(TCaptionButton::Maximize).Contains(p)) return ui::HTMAXBUTTON;
  if (ButtonRect(TCaptionButton::Minimize).Contains(p)) return ui::HTMINBUTTON;
  if (IconRect().Contains(p)) return ui::HTSYSMENU;
  if (CaptionRect().Contains(p)) return ui::HTCAPTION;
  if (MenuBarRect().Contains(p)) return ui::HTMENU;
  return ui::HTCLIENT;
}

ui::TIcon* TXFormStyleHook::CaptionIcon() {
  ui::TCustomForm* form = Form();
  if (!form) return nullptr;
  // Asked on each call, so an icon given to the form later takes over from the stored fallback.
  if (!form->Icon()->Empty()) return form->Icon();
  // Only a successful load is stored; a missing or damaged picture is looked up again at the next
  // call.
  if (icon_) return icon_.get();
  TXImageItem* item = GetApplicationImages()->FindByName(u"Application16");
  if (!item) return nullptr;
  auto icon = rtl::MakeOwned<ui::TIcon>();
  try {
    rtl::TMemoryStream* data = item->Data()->DataStream();
    // The stream belongs to the image item and may stand anywhere after an earlier read.
    data->SetPosition(0);
    icon->LoadFromStream(*data);
  } catch (const rtl::Exception&) {
    // Damaged picture data: no icon.
    return nullptr;
  }
  // Stored only once it is fully loaded, so a failed load leaves icon_ empty. The hook owns this
  // icon, and callers get a plain pointer to it.
  icon_ = std::move(icon);
  return icon_.get();
}

void TXFormStyleHook::PaintNC(ui::TCanvas& canvas) {
  ui::TCustomForm* form = Form();
  // A borderless form has no frame to draw but can still carry a menu bar.
  if (!form || form->BorderStyle() == ui::bsNone) {
    menuBar_.Paint(canvas, Active());
    return;
  }
  const ui::TCustomStyleServices& style = Style();
  const bool active = Active();
  const int w = form->Width(), h = form->Height(), b = BorderWidth(), bb = BorderBottom();
  // The small look is told by height: a caption lower than the style's full one. Where a style
  // gives both the same height, a tool window is drawn with the full caption.
  const bool tool =
      CaptionRect().Height() < style.GetElementSize(ui::GetElementDetails(ui::twCaptionActive)).cy;
  const ui::TElementDetails caption =
      ui::GetElementDetails(tool ? (active ? ui::twSmallCaptionActive : ui::twSmallCaptionInactive)
                                 : (active ? ui::twCaptionActive : ui::twCaptionInactive));
  // A maximised form is drawn like a restored one: nothing is clipped to the work area or shifted.
  style.DrawElement(canvas, caption, CaptionRect());
  const int top = CaptionHeight();
  // The side strips run from below the caption down to the bottom strip, so the corners belong to
  // those two. For a form of 300 by 200 with borders of 4 and a caption of 30, the left strip is
  // {0, 30, 4, 196}.
  style.DrawElement(canvas, ui::GetElementDetails(active ? ui::twFrameLeftActive : ui::twFrameLeftInactive),
                    {0, top, b, h - bb});
  style.DrawElement(canvas, ui::GetElementDetails(active ? ui::twFrameRightActive : ui::twFrameRightInactive),
                    {w - b, top, w, h - bb});
  style.DrawElement(canvas,
                    ui::GetElementDetails(active ? ui::twFrameBottomActive : ui::twFrameBottomInactive),
                    {0, h - bb, w, h});

  int textLeft = b + kGap * 2;
  if (HasIcon()) {
    const ui::TRect r = IconRect();
    // The icon's place stays reserved when there is no picture, as textLeft moves on either way.
    if (ui::TIcon* icon = CaptionIcon(); icon && !icon->Empty()) canvas.StretchDraw(r, *icon);
    textLeft = r.Right + kGap * 2;
  }
  int textRight = w - b - kGap;
  for (TCaptionButton button : {TCaptionButton::Close, TCaptionButton::Maximize, TCaptionButton::Minimize}) {
    const ui::TRect r = ButtonRect(button);
    if (r.IsEmpty()) continue;
    style.DrawElement(canvas, ButtonDetails(button), r);
    // The text ends before the leftmost button present. Taking the minimum makes the order of the
    // buttons in the loop irrelevant.
    textRight = std::min(textRight, r.Left - kGap);
  }
  // The font also serves the menu bar painted at the end, whose items TextWidth measured in the
  // form's font.
  canvas.Font()->Assign(form->Font());
  ui::TRect text{textLeft, 0, textRight, top};
  // DT_NOPREFIX shows an '&' in the form's caption as it stands, while in a menu caption it marks
  // the hot key.
  style.DrawText(canvas, caption, form->Caption(), text,
                 ui::DT_LEFT | ui::DT_VCENTER | ui::DT_SINGLELINE | ui::DT_END_ELLIPSIS | ui::DT_NOPREFIX,
                 {});
  menuBar_.Paint(canvas, active);
}

void TXFormStyleHook::PaintBackground(ui::TCanvas& canvas) {
  if (ui::TCustomForm* form = Form()) {
    canvas.Brush()->SetStyle(ui::bsSolid);
    canvas.Brush()->SetColor(Style().GetStyleColor(ui::scWindow));
    canvas.FillRect(form->ClientRect());
  }
}

void TXFormStyleHook::UpdateRegion(ui::TSize size) {
  // Only a new width or height reshapes the window; a frame change alone does not.
  if (size == regionSize_) return;
  regionSize_ = size;
  ui::TCustomForm* form = Form();
  // A borderless form keeps the shape it was given.
  if (!form || form->BorderStyle() == ui::bsNone) return;
  ui::TRegion region;
  const bool shaped =
      Style().GetElementRegion(ui::GetElementDetails(ui::twCaptionActive), {0, 0, size.cx, size.cy}, region);
  if (!form->HandleAllocated()) return;
  // regionSet_ remembers that the window's shape came from here. When the style stops shaping the
  // window, only then is the region cleared, and one set elsewhere is left alone.
  if (shaped) {
    ui::SetWindowRgn(form->Handle(), &region, true);
    regionSet_ = true;
  } else if (std::exchange(regionSet_, false)) {
    ui::SetWindowRgn(form->Handle(), nullptr, true);
  }
}

void TXFormStyleHook::InvalidateNC() {
  // The window repaints whole, its frame with it.
  if (ui::TCustomForm* form = Form()) form->Invalidate();
}

void TXFormStyleHook::SetHotButton(TCaptionButton button) {
  if (std::exchange(hotButton_, button) != button) InvalidateNC();
}

void TXFormStyleHook::MouseMove(ui::TPoint client) {
  ui::TCustomForm* form = Form();
  if (!form) return;
  const ui::TPoint p = Offset(client, form->ClientOffset());
  switch (HitTest(p)) {
    case ui::HTCLOSE: SetHotButton(TCaptionButton::Close); break;
    case ui::HTMAXBUTTON: SetHotButton(TCaptionButton::Maximize); break;
    case ui::HTMINBUTTON: SetHotButton(TCaptionButton::Minimize); break;
    default: SetHotButton(TCaptionButton::None); break;
  }
  // ItemAtPos gives -1 away from the bar, so this call clears the mark as well as setting it.
  menuBar_.SetHotItem(menuBar_.ItemAtPos(p));
}

// Once the mouse is outside, no further move comes to clear the marks, so both are cleared here.
void TXFormStyleHook::MouseLeave() {
  SetHotButton(TCaptionButton::None);
  menuBar_.SetHotItem(-1);
}

// True means the message is finished with its Result set where one is needed; false passes it on
// to the form.
bool TXFormStyleHook::HandleMessage(ui::TMessage& m) {
  // The generic filter holds; the form's own style, not the application's, says whether the hook works.
  if (!Filters(m.Msg) || !Style().Enabled()) return false;
  ui::TCustomForm* form = Form();
  if (!form) return false;
  // The base's answer is dropped, so the switch below runs whatever it returns.
  TMouseTrackControlStyleHook::HandleMessage(m);
  switch (m.Msg) {
    case ui::WM_NCCALCSIZE: {
      // The rectangle comes in as the whole window and goes out as the client area, so
      // UpdateRegion must read its size before it shrinks. Window {100, 100, 400, 300} with
      // borders of 4, a caption of 30 and a bar of 20 leaves {104, 150, 396, 296}.
      auto& r = *reinterpret_cast<ui::TRect*>(m.LParam);
      UpdateRegion({r.Width(), r.Height()});
      const int b = BorderWidth();
      r = {r.Left + b, r.Top + CaptionHeight() + MenuBarRect().Height(), r.Right - b,
           r.Bottom - BorderBottom()};
      m.Result = 0;
      return true;
    }
    case ui::WM_NCPAINT:
      // A canvas over the window paints; 0 or 1 only asks for a paint.
      if (m.WParam > 1)
        PaintNC(*reinterpret_cast<ui::TCanvas*>(m.WParam));
      else
        InvalidateNC();
      m.Result = 0;
      return true;
    case ui::WM_ERASEBKGND:
      PaintBackground(*reinterpret_cast<ui::TCanvas*>(m.WParam));
      // A nonzero result says the background is done, so the default erase does not paint over it.
      m.Result = 1;
      return true;
    case ui::WM_NCHITTEST: {
      // The point arrives in screen coordinates and goes through client to window coordinates, the
      // ones HitTest works in.
      const ui::TPoint screen = ui::PointOfLParam(m.LParam);
      m.Result = HitTest(Offset(form->ScreenToClient(screen), form->ClientOffset()));
      return true;
    }
    case ui::WM_NCLBUTTONDOWN:
      // The caption moves, the edges size and the buttons act as the form has it; the bar opens its menus.
      if (static_cast<ui::LRESULT>(m.WParam) != ui::HTMENU) return false;
      menuBar_.TrackMenuItem(menuBar_.ItemAtPos(
          Offset(form->ScreenToClient(ui::PointOfLParam(m.LParam)), form->ClientOffset())));
      return true;
    case ui::WM_SHOWWINDOW:
      // The desktop's caption gives way to the style's, except for the system style and MDI children.
      if (m.WParam && !Style().IsSystemStyle() && form->CaptionStyle() && form->FormStyle() != ui::fsMDIChild)
        form->SetCaptionStyle(false);
      return false;
    case ui::CM_DIALOGCHAR:
      // A menu's hot key opens it with or without Alt.
      if (!menuBar_.CheckHotKey(static_cast<char16_t>(m.WParam))) return false;
      m.Result = 1;
      return true;
    case ui::CM_TEXTCHANGED:
    case ui::CM_ACTIVATE:
    case ui::CM_DEACTIVATE:
    case ui::WM_ACTIVATE:
      // The caption shows the new text or state; the form still handles the message.
      InvalidateNC();
      return false;
    default: return false;
  }
}

// Each control gets a hook of its own from the factory. The class name is the key, so
// FinalizeFormStyleHook must name the same class.
void RegisterFormStyleHook() {
  ui::RegisterStyleHook(TXCustomForm::StaticClass().Name(),
                        [](ui::TWinControl* c) { return std::make_unique<TXFormStyleHook>(c); });
}

void FinalizeFormStyleHook() { ui::UnregisterStyleHook(TXCustomForm::StaticClass().Name()); }

}  // namespace vl
