/*
 * Draws a panel with its own bevel, transparency and caption margins, builds window regions from a
 * control's visible children or from four margins, and holds two shared arrow bitmaps. Drawing is
 * split in two: the erase step supplies the background or leaves it to the paint step, which adds
 * bevel and caption, so a change to the conditions of one must be matched in the other. The region
 * builders first gather plain rectangles in one coordinate system and turn them into a region at
 * the end. The arrows exist only between the initialize and finalize calls.
 */
#include "framework/visual/skinpanels.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/core/filerable.h"
#include "framework/core/system.h"
#include "framework/visual/commandframes.h"
#include "framework/visual/skindata.h"
#include "framework/visual/windowutils.h"
#include "platform/ui/graphics/graphutil.h"
#include "platform/ui/stdctrls/drawtext.h"
#include "platform/ui/widgets/forms.h"
#include "resources/arrows.h"

namespace vl {

// ---- Borders ---------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXBorders) {
  b.Integer(u"Left", &TXBorders::Left, &TXBorders::SetLeft, 0);
  b.Integer(u"Top", &TXBorders::Top, &TXBorders::SetTop, 0);
  b.Integer(u"Right", &TXBorders::Right, &TXBorders::SetRight, 0);
  b.Integer(u"Bottom", &TXBorders::Bottom, &TXBorders::SetBottom, 0);
}

// Notifies only on a real change, so setting a margin to the value it already has causes no
// repaint of the owning panel.
void TXBorders::Set(uint16_t& field, uint16_t value) {
  if (field == value) return;
  field = value;
  Changed();
}

// Writes the fields directly rather than through the setters, so listeners get one notification at
// the end instead of up to four. It is sent even when all margins were already 0.
void TXBorders::Clear() {
  TXPersistent::Clear();
  left_ = top_ = right_ = bottom_ = 0;
  Changed();
}

// A null source or one of another class fails the cast and goes to the base class. Otherwise all
// four margins are copied before the single notification, so a listener never sees a half-copied
// set.
bool TXBorders::DoAssign(rtl::TPersistent* source) {
  auto* s = dynamic_cast<TXBorders*>(source);
  if (!s) return TXPersistent::DoAssign(source);
  left_ = s->left_;
  top_ = s->top_;
  right_ = s->right_;
  bottom_ = s->bottom_;
  Changed();
  return true;
}

// ---- Skin panel ------------------------------------------------------------------------------------------

namespace {
// The window style bits of a transparent panel.
constexpr uint32_t kExTransparent = 0x20;           // WS_EX_TRANSPARENT
constexpr uint32_t kRedrawOnResize = 0x0001 | 0x2;  // CS_VREDRAW | CS_HREDRAW
}  // namespace

RTL_DEFINE_CLASS(TXSkinPanel) {
  b.Enum(u"RgnType", &TXSkinPanel::RgnType, &TXSkinPanel::SetRgnType, EnumInfo(rgnControls), rgnControls);
  b.Boolean(u"Transparent", &TXSkinPanel::Transparent, &TXSkinPanel::SetTransparent, false);
  b.Enum(u"BevelStyle", &TXSkinPanel::BevelStyle, &TXSkinPanel::SetBevelStyle, EnumInfo(ui::bvNone),
         ui::bvLowered);
  b.Enum(u"BevelShape", &TXSkinPanel::BevelShape, &TXSkinPanel::SetBevelShape, EnumInfo(ui::bsBox),
         ui::bsBox);
  b.Object(u"TitleBorder", &TXSkinPanel::TitleBorder, &TXSkinPanel::SetTitleBorder);
}

TXSkinPanel::TXSkinPanel(rtl::TComponent* owner) : TXPanel(owner), titleBorder_(rtl::MakeOwned<TXBorders>()) {
  // The panel owns the borders object, so the captured pointer serves a callback held by the
  // panel's own member. Every margin change repaints the panel, since the caption's place depends
  // on the margins.
  titleBorder_->OnChange = [this](rtl::TObject*) { Invalidate(); };
  SetParentColor(false);
}

TXSkinPanel::~TXSkinPanel() = default;

// Does nothing while the panel is being destroyed, so neither the parent background setting nor a
// repaint is touched then.
void TXSkinPanel::SetTransparent(bool value) {
  if (IsDestroying() || value == transparent_) return;
  transparent_ = value;
  // A transparent panel takes its background from its parent; an opaque one paints its own.
  SetParentBackground(value);
  Invalidate();
}

void TXSkinPanel::SetBevelStyle(ui::TBevelCut value) {
  if (value == bevelStyle_) return;
  bevelStyle_ = value;
  Invalidate();
}

void TXSkinPanel::SetBevelShape(ui::TBevelShape value) {
  if (value == bevelShape_) return;
  bevelShape_ = value;
  Invalidate();
}

void TXSkinPanel::SetPainting(bool value) {
  if (value == painting_) return;
  painting_ = value;
  Invalidate();
}

TXCreateParams TXSkinPanel::CreateParams() const {
  TXCreateParams params;
  if (transparent_) {
    params.ExStyle |= kExTransparent;
    params.WindowClassStyle |= kRedrawOnResize;
  }
  return params;
}

// The message stops here and the base class does not see it. As this panel is not a form,
// ApplySkins only sends the message on to each child control, and a nested skin panel repeats the
// step for its own children.
void TXSkinPanel::Dispatch(ui::TMessage& m) {
  if (m.Msg == XM_SKINSCHANGED) {
    // Nested panels pass it on, so it reaches every control below.
    ApplySkins(this);
    return;
  }
  TXPanel::Dispatch(m);
}

// True means the background has been drawn here. The transparent case comes before the style test,
// so a transparent panel gets its parent's background with or without a style.
bool TXSkinPanel::EraseBackground(ui::TCanvas& canvas) {
  if (!painting_) return false;
  if (transparent_) {
    ui::PaintParentBackground(this, canvas);
    return true;
  }
  // Nothing is drawn here in this case because Paint draws the parent's background through the
  // style, under the same two conditions.
  if (ui::ActiveStyle().Enabled() && ParentBackground()) return false;
  return TXPanel::EraseBackground(canvas);
}

void TXSkinPanel::Paint() {
  if (!painting_) return;
  ui::TCanvas& canvas = *Canvas();
  const ui::TRect client = ClientRect();
  const int w = client.Width(), h = client.Height();
  // The background: with a style, the panel's own colour or its parent's background through the style.
  ui::TCustomStyleServices& active = ui::ActiveStyle();
  // Without a style, or when transparent, no background is drawn here; Paint then relies on what
  // EraseBackground did.
  if (active.Enabled() && !transparent_) {
    if (ParentBackground()) {
      active.DrawParentBackground(this, canvas, client);
    } else {
      canvas.Brush()->SetStyle(ui::bsSolid);
      canvas.Brush()->SetColor(Color());
      canvas.FillRect(client);
    }
  }
  // A line shape: two lines of one pixel in shades of the panel's colour, the first outside.
  const ui::TColor shadow = ui::GetShadowColor(Color(), -50), highlight = ui::GetHighLightColor(Color(), 19);
  // Any cut other than bvLowered, bvNone included, takes the highlight first, so a line shape is
  // drawn whatever the cut.
  const ui::TColor first = bevelStyle_ == ui::bvLowered ? shadow : highlight;
  const ui::TColor second = bevelStyle_ == ui::bvLowered ? highlight : shadow;
  auto line = [&](const ui::TRect& r, ui::TColor c) {
    canvas.Brush()->SetStyle(ui::bsSolid);
    canvas.Brush()->SetColor(c);
    canvas.FillRect(r);
  };
  switch (bevelShape_) {
    case ui::bsTopLine:
      line(ui::Rect(0, 0, w, 1), first);
      line(ui::Rect(0, 1, w, 2), second);
      break;
    case ui::bsBottomLine:
      // The first colour always goes to the upper or left line of the pair, so here it lies one
      // pixel inside the edge. With h = 40 and a lowered cut, row 38 is shadow and row 39, the
      // edge itself, is highlight.
      line(ui::Rect(0, h - 2, w, h - 1), first);
      line(ui::Rect(0, h - 1, w, h), second);
      break;
    case ui::bsLeftLine:
      line(ui::Rect(0, 0, 1, h), first);
      line(ui::Rect(1, 0, 2, h), second);
      break;
    case ui::bsRightLine:
      line(ui::Rect(w - 2, 0, w - 1, h), first);
      line(ui::Rect(w - 1, 0, w, h), second);
      break;
    default: {
      // The platform panel's frame: its edge, the outer bevel, the border in the panel's colour, the inner
      // bevel.
      const TPanelColors colors = PaintColors();
      // A working copy: each Frame3D call draws its frame and shrinks r by the frame's width, so
      // the calls must run from the outside in. The caption still needs the full client rectangle.
      // From 100 by 40, an outer bevel of 1 and a border of 2 leave (3, 3, 97, 37).
      ui::TRect r = client;
      if (BorderStyle() == ui::bsSingle) {
        ui::Frame3D(canvas, r, ui::clBtnShadow, ui::clBtnHighlight, 1);
        ui::Frame3D(canvas, r, ui::cl3DDkShadow, ui::cl3DLight, 1);
      }
      auto bevel = [&](ui::TBevelCut cut) {
        // Returning before Frame3D also leaves r unshrunk, so a missing bevel takes up no room.
        if (cut == ui::bvNone) return;
        const bool lowered = cut == ui::bvLowered;
        ui::Frame3D(canvas, r, lowered ? colors.Shadow : colors.Highlight,
                    lowered ? colors.Highlight : colors.Shadow, BevelWidth());
      };
      // The box shapes use the panel's outer and inner bevel settings; bevelStyle_ affects only
      // the line shapes.
      bevel(BevelOuter());
      ui::Frame3D(canvas, r, colors.Face, colors.Face, BorderWidth());
      bevel(BevelInner());
      break;
    }
  }
  // The caption: one text line high, centred in the area inside the title border.
  if (!ShowCaption() || Caption().empty()) return;
  // A clear brush keeps the text from filling its rectangle over the background already drawn.
  canvas.Brush()->SetStyle(ui::bsClear);
  canvas.Font()->Assign(Font());
  // Measured after the font is assigned, as the height depends on it. A fixed letter gives the
  // same line height for every caption.
  const int textHeight = canvas.TextHeight(u"W");
  const TXBorders& b = *titleBorder_;
  ui::TRect r = ui::Rect(client.Left + b.Left(), client.Top + b.Top(), client.Right - b.Right(),
                         client.Bottom - b.Bottom());
  // Top must move before Bottom is set, because the height is taken from the old Bottom. With an
  // area from 4 to 40 and text 16 high, Top becomes 4 + 10 = 14 and Bottom 30. Text taller than
  // the area gives a negative shift and sticks out evenly above and below.
  r.Top += (r.Height() - textHeight) / 2;
  r.Bottom = r.Top + textHeight;
  // Indexed by the alignment value, so the order left, right, centre must match that enumeration.
  constexpr uint32_t kHorizontal[] = {ui::DT_LEFT, ui::DT_RIGHT, ui::DT_CENTER};
  DrawCaption(canvas, r, ui::DT_EXPANDTABS | ui::DT_VCENTER | kHorizontal[Alignment()]);
}

// ---- Regions ---------------------------------------------------------------------------------------------

namespace {

using TRects = std::vector<ui::TRect>;

ui::TRect Moved(ui::TRect r, int dx, int dy) {
  return ui::Rect(r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy);
}

void AddRegion(TRects& out, const ui::TRegion& region, int dx, int dy) {
  for (const ui::TRect& r : region.Rects()) out.push_back(Moved(r, dx, dy));
}

// A rounded rectangle over a control's bounds, right and bottom edges included.
void AddRounded(TRects& out, const ui::TRect& b, int dx, int dy) {
  // The round-rect region leaves out its right and bottom edges, so one pixel is added to each: a
  // control ending at 110 is passed as 111, and column 110 falls inside.
  const int corner = ScaleByDpi(3);
  AddRegion(out, RoundRectRegion(ui::Rect(b.Left, b.Top, b.Right + 1, b.Bottom + 1), corner, corner), dx, dy);
}

ui::TRegion RegionOfRects(const TRects& rects) {
  // The early return is required: front() on an empty vector is undefined. The bounds then grow
  // from the first rectangle, so (0, 0, 10, 5) and (8, 3, 20, 9) give (0, 0, 20, 9).
  if (rects.empty()) return {};
  ui::TRect bounds = rects.front();
  for (const ui::TRect& r : rects) {
    bounds.Left = std::min(bounds.Left, r.Left);
    bounds.Top = std::min(bounds.Top, r.Top);
    bounds.Right = std::max(bounds.Right, r.Right);
    bounds.Bottom = std::max(bounds.Bottom, r.Bottom);
  }
  return ui::TRegion::FromRects(rects, bounds);
}

// A property that cannot be read counts as false.
bool ReadsTrue(ui::TControl* control, StringView property) {
  String text;
  return GetPropertyText(control, property, text) && TextToBool(text);
}

// The skin data a control publishes as "SkinData"; null without one.
TXSkinData* PublishedSkinData(ui::TControl* control) {
  const rtl::PropInfo* p = rtl::GetPropInfo(control, u"SkinData");
  // The kind is checked before the value is read as an object. The cast then turns a null value or
  // an object of another class into null.
  if (!p || p->Kind != rtl::TypeKind::Class) return nullptr;
  return dynamic_cast<TXSkinData*>(rtl::GetObjectProp(control, *p));
}

// The children's regions of a container whose client origin lies at (dx, dy) of the result's.
void CollectControls(ui::TControl* control, bool rounded, int dx, int dy, TRects& out) {
  auto* parent = dynamic_cast<ui::TWinControl*>(control);
  if (!parent) return;
  for (int i = 0; i < parent->ControlCount(); ++i) {
    ui::TControl* c = parent->Controls(i);
    // A hidden container is skipped with everything inside it.
    if (!c->Visible()) continue;
    const ui::TRect b = c->BoundsRect();
    // Offsets add up on the way down: a child at (20, 10) in a container at (5, 5) has its own
    // children collected at (25, 15). The bounds in b are already in the parent's coordinates and
    // need only dx and dy.
    auto nested = [&] { CollectControls(c, rounded, dx + c->Left(), dy + c->Top(), out); };
    // Tested before the plain frame case, so a command frame always counts by its children and its
    // "FullRgn" is not looked at.
    if (dynamic_cast<TXCommandFrame*>(c)) {
      nested();
    } else if (dynamic_cast<ui::TFrame*>(c)) {
      if (ReadsTrue(c, u"FullRgn"))
        AddRounded(out, b, dx, dy);
      else
        nested();
    } else if (auto* panel = dynamic_cast<TXSkinPanel*>(c)) {
      switch (panel->RgnType()) {
        // A panel of this kind adds nothing for itself, so without visible children it leaves no
        // trace in the region.
        case rgnControls: nested(); break;
        case rgnRect: out.push_back(Moved(b, dx, dy)); break;
        case rgnAlphaRect:
          if (rounded)
            AddRounded(out, b, dx, dy);
          else
            out.push_back(Moved(b, dx, dy));
          break;
      }
    } else {
      ui::TRegion own;
      TXSkinData* skin = PublishedSkinData(c);
      // The region is taken to be in the same coordinates as the control's bounds, hence the same
      // offset. A false result falls back to the rounded rectangle.
      if (skin && skin->CreateRegion(c, true, own))
        AddRegion(out, own, dx, dy);
      else
        AddRounded(out, b, dx, dy);
    }
  }
}

}  // namespace

// Each strip runs the full length of its side, so strips overlap at the corners. For 200 by 100
// with a right margin of 8 the strip is (192, 0, 200, 100).
ui::TRegion CreateBordersRegion(const TXBorders& borders, int width, int height) {
  TRects rects;
  if (borders.Left()) rects.push_back(ui::Rect(0, 0, borders.Left(), height));
  if (borders.Top()) rects.push_back(ui::Rect(0, 0, width, borders.Top()));
  if (borders.Right()) rects.push_back(ui::Rect(width - borders.Right(), 0, width, height));
  if (borders.Bottom()) rects.push_back(ui::Rect(0, height - borders.Bottom(), width, height));
  return RegionOfRects(rects);
}

// The control itself adds no rectangle; one that cannot hold children, or has no visible ones,
// gives an empty region.
ui::TRegion CreateControlsRegion(ui::TControl* control, bool rounded) {
  TRects rects;
  CollectControls(control, rounded, 0, 0, rects);
  return RegionOfRects(rects);
}

// ---- Roll arrows -----------------------------------------------------------------------------------------

namespace {

rtl::Owned<ui::TBitmap> g_arrowUp, g_arrowDown;

// Gives null for an unknown name. The width comes from the first row, so every row of the art must
// be at least that long.
rtl::Owned<ui::TBitmap> LoadArrow(const char* name) {
  const res::ArrowArt* art = res::FindArrowArt(name);
  if (!art) return nullptr;
  auto image = rtl::MakeOwned<ui::TBitmap>();
  const int width = static_cast<int>(std::strlen(art->rows[0]));
  image->SetSize(width, art->height);
  for (int y = 0; y < art->height; ++y) {
    uint8_t* line = image->ScanLine(y);
    // Pixels take four bytes and only the last, the alpha, is written: pixel 2 sets byte 11. The
    // colour bytes stay as SetSize left them.
    for (int x = 0; x < width; ++x) line[x * 4 + 3] = art->rows[y][x] == '#' ? 255 : 0;  // black ink
  }
  return image;
}

}  // namespace

void InitializeSkinPanels() {
  // Only the up arrow is tested, so both are loaded together and a repeated call keeps the bitmaps
  // already handed out.
  if (g_arrowUp) return;
  g_arrowUp = LoadArrow("XUARROWB");
  g_arrowDown = LoadArrow("XDARROWB");
}

// Pointers obtained from the two getters dangle after this; the getters themselves return null
// until the arrows are loaded again.
void FinalizeSkinPanels() {
  g_arrowDown.reset();
  g_arrowUp.reset();
}

ui::TBitmap* ArrowUpBitmap() { return g_arrowUp.get(); }
ui::TBitmap* ArrowDownBitmap() { return g_arrowDown.get(); }

void RegisterSkinPanelClasses() {
  rtl::RegisterClasses({&TXBorders::StaticClass(), &TXSkinPanel::StaticClass()});
}

}  // namespace vl
