/*
 * Holds the shared ground of the skins: choosing state images, window frames and regions, the skin
 * list, lookups of skin data by name, the components that follow such data, colour records and
 * shared fonts. A skin component names its data; the lookups go from a form through the installed
 * resolver to a skin, and from there to the data of that name and class. The skin list with its
 * default skin and the fonts are process-wide, made on first use and freed by their Finalize
 * functions, after which the next use makes them again.
 */
#include "framework/visual/skindata.h"

#include <cmath>

#include "framework/visual/windowutils.h"
#include "platform/ui/widgets/forms.h"

namespace vl {

// ---- State images ----------------------------------------------------------------------------------------

int StateImageSlot(uint8_t s) {
  // Picks a slot from 1 to 12, counted from 1, by priority: disabled, on, mixed, pressed, hot,
  // focused. On wins over mixed, and within on, hot wins over focused, so on, hot and focused
  // together give 9 while on and focused give 10. Pressed matters just for a button that is
  // neither on nor mixed.
  bool on = s & xsbOn, mixed = s & xsbMixed, hot = s & xsbHot, focused = s & xsbFocused;
  if (s & (xsbDisabled | xsbDisabled2)) return on ? 8 : mixed ? 11 : 1;
  if (on) return hot ? 9 : !focused ? 4 : 10;
  if (mixed) return hot ? 12 : 5;
  if (s & xsbPressed) return 6;
  if (hot) return 2;
  return !focused ? 3 : 7;
}

int ButtonStateNumber(bool enabled, bool active) { return !enabled ? 1 : active ? 2 : 3; }

void ResolveStateImages(TXImageCollection* images, StringView baseName, TXStateImages& table) {
  table.fill(0);
  if (!images) return;
  const String base(baseName);
  // The "Off_" picture is the general substitute; if even that is missing, index 0 is used.
  int off = images->IndexOfName(u"Off_" + base);
  if (off < 0) off = 0;
  // clang-format off
  static const char16_t* const kPrefixes[12] = {
      u"Dis_", u"Hot_", u"Off_", u"On_", u"Mix_", u"Press_", u"Focus_",
      u"DisOn_", u"HotOn_", u"FocusOn_", u"DisMix_", u"HotMix_"};
  static const int kFallbackSlot[5] = {1, 2, 4, 1, 2};  // of slots 8 to 12
  // clang-format on
  for (int slot = 1; slot <= 12; ++slot) {
    int i = images->IndexOfName(kPrefixes[slot - 1] + base);
    // Slots 1 to 7 fall back to the off picture, later ones to an earlier slot that this loop has
    // already filled, so the order of the slots matters. With just Off_ at index 3 and On_ at 5,
    // slot 10 (FocusOn_) takes slot 4's 5, and slot 8 (DisOn_) takes slot 1's 3.
    if (i < 0) i = slot <= 7 ? off : table[size_t(kFallbackSlot[slot - 8] - 1)];
    table[size_t(slot - 1)] = i;
  }
}

void ResolveStateImagesAuto(TXImageCollection* images, TXStateImages& table) {
  // Skins come from outside: a collection without pictures gets the first index everywhere, never a read
  // past its end.
  if (!images || images->Count() == 0) {
    table.fill(0);
    return;
  }
  // The first picture names the set: what follows its first underscore is the base name, so
  // "Hot_Check_Box" gives "Check_Box".
  String name = images->GetItem(0)->GetDisplayName();
  size_t bar = name.find(u'_');
  ResolveStateImages(images, bar == String::npos ? String() : name.substr(bar + 1), table);
}

// ---- Skin data -------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXSkinData) {
  b.Enum(u"PaintType", &TXSkinData::PaintType, &TXSkinData::SetPaintType, rtl::EnumTypeOf<TXPaintType>(),
         ptSkin);
}

// A rounded rectangle as GDI makes it: right and bottom edges outside, corners of an ellipse w by h. A
// pixel of a corner belongs to the region when its centre lies on the ellipse half a pixel inside the edge,
// so 3-pixel corners lose exactly their corner pixel.
ui::TRegion RoundRectRegion(const ui::TRect& r, int w, int h) {
  // Builds the region row by row, each row shortened at both ends by its inset. For corners of 6
  // by 6 the first three rows lose 3, 1 and 1 pixels on each side; rows that would end up empty
  // are left out.
  std::vector<ui::TRect> rows;
  const double rx = w / 2.0, ry = h / 2.0, erx = rx - 0.5, ery = ry - 0.5;
  for (int y = r.Top; y < r.Bottom; ++y) {
    double cy = y + 0.5, dy = 0;
    if (cy < r.Top + ry)
      dy = r.Top + ry - cy;
    else if (cy > r.Bottom - ry)
      dy = cy - (r.Bottom - ry);
    int inset = 0;
    if (dy > 0 && ery > 0 && erx > 0) {
      double t = std::min(1.0, dy / ery);
      double half = erx * std::sqrt(1.0 - t * t);
      // The tiny subtraction stops a whole number that came out a hair too large from being
      // rounded up to one pixel more.
      inset = std::max(0, static_cast<int>(std::ceil(rx - 0.5 - half - 1e-9)));
    }
    if (r.Left + inset < r.Right - inset) rows.push_back(ui::Rect(r.Left + inset, y, r.Right - inset, y + 1));
  }
  return ui::TRegion::FromRects(rows, r);
}

// On false the region is left untouched. The rectangle is based on the control's bounds, made one
// pixel larger at the right and bottom, and the corner size follows the DPI.
bool TXSkinData::CreateRegion(ui::TControl* control, bool wanted, ui::TRegion& region) {
  if (!wanted || !control) return false;
  ui::TRect b = control->BoundsRect();
  int corner = ScaleByDpi(3);
  region = RoundRectRegion(ui::Rect(b.Left, b.Top, b.Right + 1, b.Bottom + 1), corner, corner);
  return true;
}

void TXSkinData::PaintNonClientArea(ui::TWinControl* control, ui::TCanvas& windowCanvas) {
  if (!control) return;
  ui::TRect window = control->WindowRect();
  ui::TPoint origin = control->ClientOrigin();
  ui::TRect client = control->ClientRect();
  // Moves the client area from screen to window coordinates: a window at (100, 100) with its
  // client origin at (108, 130) has its client area at (8, 30).
  client = ui::Bounds(origin.X - window.Left, origin.Y - window.Top, client.Width(), client.Height());
  const int w = window.Width(), h = window.Height();
  // The frame is the window less its client area: up to four bands around it.
  const ui::TRect bands[] = {ui::Rect(0, 0, w, client.Top), ui::Rect(0, client.Bottom, w, h),
                             ui::Rect(0, client.Top, client.Left, client.Bottom),
                             ui::Rect(client.Right, client.Top, w, client.Bottom)};
  bool any = false;
  for (const ui::TRect& band : bands) any = any || !band.IsEmpty();
  // A window without a frame needs no bitmap, so the work ends here.
  if (!any) return;
  ui::TBitmap frame;
  frame.SetSize(w, h);
  // The frame is painted off screen and just the bands are copied, so anything PaintNonClient
  // draws over the client area never reaches the window.
  PaintNonClient(control, *frame.Canvas());
  for (const ui::TRect& band : bands)
    if (!band.IsEmpty()) windowCanvas.CopyRect(band, frame, band);
}

// The message carries screen coordinates, while HitTest expects them relative to the window's top
// left corner. The control must not be null here.
void TXSkinData::NCHitTest(ui::TWinControl* control, ui::TMessage& message) {
  ui::TPoint p = ui::PointOfLParam(message.LParam);
  ui::TRect window = control->WindowRect();
  message.Result = HitTest(control, {p.X - window.Left, p.Y - window.Top});
}

RTL_DEFINE_CLASS(TXSkinImagesBox) {}

// ---- Skins -----------------------------------------------------------------------------------------------

namespace xskin {
RTL_DEFINE_CLASS(TXSkin) {}

TXSkin::TXSkin(rtl::TComponent* owner)
    : rtl::TComponent(owner),
      skinDatas_(rtl::MakeOwned<TXSkinDataList>(false)),
      skinImages_(rtl::MakeOwned<TXSkinImagesList>(false)) {}

TXSkin::~TXSkin() = default;

void TXSkin::BeforeDestruction() {
  // Set before the inherited call, so code that runs during it already sees the skin as going
  // away.
  destroying_ = true;
  rtl::TComponent::BeforeDestruction();
}
}  // namespace xskin

namespace {
TXSkinList* g_skinList = nullptr;
xskin::TXSkin* g_defaultSkin = nullptr;
TXFormSkinResolver g_formSkinResolver = nullptr;
}  // namespace

TXSkinList* SkinList() {
  // The list and the default skin are made together, so a new list already holds one skin and
  // g_defaultSkin is set along with it.
  if (!g_skinList) {
    g_skinList = rtl::New<TXSkinList>(false);
    g_defaultSkin = rtl::New<xskin::TXSkin>(nullptr);
    g_defaultSkin->SetName(u"xAppSkin");
    g_skinList->Add(g_defaultSkin);
  }
  return g_skinList;
}

xskin::TXSkin* DefaultSkin() {
  // Called for its side effect: it makes the default skin if there is none yet.
  SkinList();
  return g_defaultSkin;
}

void FinalizeSkinList() {
  // Each pointer is cleared before its object is freed, so code that runs during the release finds
  // null instead of an object half gone.
  rtl::Free(std::exchange(g_defaultSkin, nullptr));
  rtl::Free(std::exchange(g_skinList, nullptr));
}

// The first skin with the name wins; an unknown name gives the default skin rather than null.
xskin::TXSkin* FindSkin(StringView name) {
  TXSkinList* list = SkinList();
  for (int i = 0; i < list->Count(); ++i)
    if (list->GetItem(i)->SkinName() == name) return list->GetItem(i);
  return g_defaultSkin;
}

// Both name and class must fit, so data of the right name but another class is passed over and the
// search goes on. A null class accepts any data, and a null skin gives null.
TXSkinData* FindSkinData(xskin::TXSkin* skin, StringView name, TClass cls) {
  if (!skin) return nullptr;
  TXSkinDataList* list = skin->SkinDatas();
  for (int i = 0; i < list->Count(); ++i) {
    TXSkinData* d = list->GetItem(i);
    if (d->Name() == name && (!cls || d->ClassType().InheritsFrom(cls))) return d;
  }
  return nullptr;
}

void SetFormSkinResolver(TXFormSkinResolver resolver) { g_formSkinResolver = resolver; }

namespace {
// Until a resolver is set, the lookups by form give null. A resolver that returns no skin is
// covered by FindSkinData's own check.
TXSkinData* FormSkinData(ui::TCustomForm* form, StringView name, TClass cls) {
  if (!form || !g_formSkinResolver) return nullptr;
  return FindSkinData(g_formSkinResolver(form), name, cls);
}
}  // namespace

TXSkinData* FindOwnerFormSkinData(rtl::TComponent* component, StringView name, TClass cls) {
  return FormSkinData(FindOwnerForm(component), name, cls);
}

TXSkinData* FindParentFormSkinData(ui::TControl* control, StringView name, TClass cls) {
  return FormSkinData(FindParentForm(control), name, cls);
}

// ---- Skin components -------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXSkinComponent) {
  b.Text(u"SkinDataName", &TXSkinComponent::SkinDataName, &TXSkinComponent::SetSkinDataName);
}

void TXSkinComponent::SetSkinDataName(const String& value) {
  if (value == skinDataName_) return;
  skinDataName_ = value;
  UpdateSkinData();
}

// Asks the data to report its end, which is what lets Notification drop the pointer in time. A
// component that is itself being destroyed is not told of the change.
void TXSkinComponent::AttachSkinData() {
  if (skinData_) skinData_->FreeNotification(this);
  if (!IsDestroying()) SkinDataChanged();
}

void TXSkinComponent::Notification(rtl::TComponent* component, rtl::TOperation operation) {
  rtl::TComponent::Notification(component, operation);
  if (operation == rtl::TOperation::opRemove && component && component == skinData_) {
    // The pointer is cleared before SkinDataChanged, so the handler cannot reach data that is
    // being freed.
    skinData_ = nullptr;
    if (!IsDestroying()) SkinDataChanged();
  }
}

// On a form, the skin components it owns look up their data first, so the controls told afterwards
// find them up to date. The message goes to direct children; passing it further down is up to
// them.
void ApplySkins(ui::TControl* control) {
  if (!control) return;
  if (dynamic_cast<ui::TCustomForm*>(control)) {
    for (int i = 0; i < control->ComponentCount(); ++i)
      if (auto* c = dynamic_cast<TXSkinComponent*>(control->Components(i))) c->UpdateSkinData();
  }
  if (auto* w = dynamic_cast<ui::TWinControl*>(control)) {
    for (int i = 0; i < w->ControlCount(); ++i) w->Controls(i)->Perform(XM_SKINSCHANGED, 0, 0);
  }
}

// ---- Colour records --------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXActiveColorData) {
  b.Integer(u"colOff", &TXActiveColorData::colOff, &TXActiveColorData::SetcolOff, ui::clBtnFace);
  b.Integer(u"colOn", &TXActiveColorData::colOn, &TXActiveColorData::SetcolOn, ui::clBtnFace);
}

// Goes back to the same colour that the property definitions above name; the two have to be
// changed together.
void TXActiveColorData::Clear() {
  TXPersistent::Clear();
  colOff_ = ui::clBtnFace;
  colOn_ = ui::clBtnFace;
}

bool TXActiveColorData::DoAssign(rtl::TPersistent* source) {
  if (auto* s = dynamic_cast<TXActiveColorData*>(source)) {
    colOff_ = s->colOff_;
    colOn_ = s->colOn_;
  }
  return TXPersistent::DoAssign(source);
}

RTL_DEFINE_CLASS(TXFormColorData) {
  b.Integer(u"Alpha", &TXFormColorData::Alpha, &TXFormColorData::SetAlpha, 255);
}

void TXFormColorData::Clear() {
  TXActiveColorData::Clear();
  alpha_ = 255;
}

// A source that is just a TXActiveColorData still passes on its two colours through the base,
// while alpha keeps its value.
bool TXFormColorData::DoAssign(rtl::TPersistent* source) {
  if (auto* s = dynamic_cast<TXFormColorData*>(source)) alpha_ = s->alpha_;
  return TXActiveColorData::DoAssign(source);
}

// ---- Shared fonts ----------------------------------------------------------------------------------------

namespace {
// The order counts: entries from fCaption on are copied from the caption font and those before it
// from the message font, so a new entry has to go on the right side of fCaption.
enum FontIndex {
  fDefault,
  fSmall,
  f10,
  fBold,
  fBold10,
  fLarge,
  fLink,
  fLinkHot,
  fCaption,
  fCaptionAlt,
  fCount
};
ui::TFont* g_fonts[fCount] = {};

// One missing font has the whole set built, since the fonts are made together.
ui::TFont* SharedFont(FontIndex i) {
  if (!g_fonts[i]) InitializeSkinFonts();
  return g_fonts[i];
}
}  // namespace

TXSystemFonts SystemFonts() {
  // The face names map to installed faces through the font table, so metrics agree on every machine; the
  // table has no "Calibri", so the caption alternative keeps its face.
  static ui::TFont* font = [] {
    auto* f = rtl::New<ui::TFont>();
    f->SetName(u"Segoe UI");
    f->SetSize(9);
    return f;
  }();
  return TXSystemFonts{true, font, font, true, false};
}

// Builds the set if it is missing, while the overload with a parameter always replaces it.
void InitializeSkinFonts() {
  if (!g_fonts[fDefault]) InitializeSkinFonts(SystemFonts());
}

void InitializeSkinFonts(const TXSystemFonts& system) {
  // The old fonts are freed first, so pointers handed out before this call are no longer valid.
  FinalizeSkinFonts();
  for (auto& f : g_fonts) f = rtl::New<ui::TFont>();
  auto fresh = rtl::MakeOwned<ui::TFont>();
  // If the metrics could not be read or a font is missing, a newly made font with its default
  // settings is the model.
  const ui::TFont* message = system.MetricsRead && system.MessageFont ? system.MessageFont : fresh.get();
  const ui::TFont* caption = system.MetricsRead && system.CaptionFont ? system.CaptionFont : fresh.get();
  for (int i = 0; i < fCount; ++i)
    g_fonts[i]->Assign(const_cast<ui::TFont*>(i >= fCaption ? caption : message));

  auto addStyle = [](ui::TFont* f, ui::TFontStyle s) {
    ui::TFontStyles styles = f->Style();
    styles.Include(s);
    f->SetStyle(styles);
  };
  // Sizes are relative to the message font where they should follow it: at size 9 the small font
  // gets 8 and the large one 12, while the two "10" fonts are fixed.
  g_fonts[fSmall]->SetSize(g_fonts[fSmall]->Size() - 1);
  g_fonts[f10]->SetSize(10);
  addStyle(g_fonts[fBold], ui::fsBold);
  g_fonts[fBold10]->SetSize(10);
  addStyle(g_fonts[fBold10], ui::fsBold);
  g_fonts[fLink]->SetColor(0xCC6600);
  g_fonts[fLinkHot]->SetColor(0xFF9933);
  addStyle(g_fonts[fLinkHot], ui::fsUnderline);
  g_fonts[fLarge]->SetSize(g_fonts[fDefault]->Size() + 3);
  g_fonts[fLarge]->SetColor(ui::clHotLight);
  if (system.Windows6OrLater && g_fonts[fDefault]->Name().find(u"Segoe") != String::npos && system.HasCalibri)
    g_fonts[fCaptionAlt]->SetName(u"Calibri");
}

void FinalizeSkinFonts() {
  for (auto& f : g_fonts) rtl::Free(std::exchange(f, nullptr));
}

// The accessors hand out the shared objects themselves, so a change made to one shows wherever it
// is used. They should be asked again after FinalizeSkinFonts rather than kept.
ui::TFont* SkinFontDefault() { return SharedFont(fDefault); }
ui::TFont* SkinFontSmall() { return SharedFont(fSmall); }
ui::TFont* SkinFont10() { return SharedFont(f10); }
ui::TFont* SkinFontBold() { return SharedFont(fBold); }
ui::TFont* SkinFontBold10() { return SharedFont(fBold10); }
ui::TFont* SkinFontLarge() { return SharedFont(fLarge); }
ui::TFont* SkinFontLink() { return SharedFont(fLink); }
ui::TFont* SkinFontLinkHot() { return SharedFont(fLinkHot); }
ui::TFont* SkinFontCaption() { return SharedFont(fCaption); }
ui::TFont* SkinFontCaptionAlt() { return SharedFont(fCaptionAlt); }

void RegisterSkinDataClasses() {
  rtl::RegisterClasses({&TXSkinData::StaticClass(), &TXSkinImagesBox::StaticClass(),
                        &xskin::TXSkin::StaticClass(), &TXSkinComponent::StaticClass(),
                        &TXActiveColorData::StaticClass(), &TXFormColorData::StaticClass()});
}

}  // namespace vl
