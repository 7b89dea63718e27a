/*
 * Supplies the built-in look of themed controls and the plumbing that lets another style manager
 * replace it. An enum value for a themed item is turned into element, part and state by
 * GetElementDetails, and those details drive GetElementColor, GetElementSize, DrawElement and
 * DrawText. ActiveStyle picks the style to ask, falling back to the system one. Apart from
 * drawing, the code keeps a registry of style hooks by class name and the base behaviour of the
 * hooks. The manager pointer and the registry are shared global state with no locking.
 */
#include "platform/ui/stdctrls/styles.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "platform/ui/stdctrls/drawtext.h"
#include "platform/ui/widgets/controls.h"

namespace ui {

// ---- Elements ------------------------------------------------------------------------------------------

TElementDetails GetElementDetails(TThemedButton d) {
  // Depends on the enum's order: push buttons first, then check boxes, then group boxes, each
  // block without gaps. States count from 1, so the first value of a block gives state 1.
  // Inserting a value inside a block shifts the states that DrawPushButton and DrawCheckBox switch
  // on.
  if (d <= tbPushButtonDefaulted) return {TThemedElement::Button, BP_PUSHBUTTON, d - tbPushButtonNormal + 1};
  if (d <= tbCheckBoxMixedDisabled)
    return {TThemedElement::Button, BP_CHECKBOX, d - tbCheckBoxUncheckedNormal + 1};
  return {TThemedElement::Button, BP_GROUPBOX, d - tbGroupBoxNormal + 1};
}

TElementDetails GetElementDetails(TThemedTextLabel d) { return {TThemedElement::TextLabel, 0, d + 1}; }
// The value goes into the part here, not the state, which is always 1.
TElementDetails GetElementDetails(TThemedProgress d) { return {TThemedElement::Progress, d + 1, 1}; }
TElementDetails GetElementDetails(TThemedPanel) { return {TThemedElement::Panel, 0, 1}; }
TElementDetails GetElementDetails(TThemedWindow d) {
  if (d <= twFrameBottomInactive) {
    // The frame values come in pairs, active then inactive, in the order of this table. Value 5
    // gives parts[2], WP_FRAMELEFT, with state 5 % 2 + 1 = 2, inactive.
    static constexpr int parts[] = {WP_CAPTION, WP_SMALLCAPTION, WP_FRAMELEFT, WP_FRAMERIGHT, WP_FRAMEBOTTOM};
    return {TThemedElement::Window, parts[d / 2], d % 2 + 1};
  }
  static constexpr int buttons[] = {WP_MINBUTTON, WP_MAXBUTTON, WP_CLOSEBUTTON, WP_RESTOREBUTTON};
  // Each caption button has four states in a row. An offset of 9 gives buttons[2], WP_CLOSEBUTTON,
  // with state 9 % 4 + 1 = 2, hot.
  const int i = d - twMinButtonNormal;
  return {TThemedElement::Window, buttons[i / 4], i % 4 + 1};
}

TElementDetails GetElementDetails(TThemedMenu d) {
  if (d <= tmMenuBarBackgroundInactive) return {TThemedElement::Menu, MENU_BARBACKGROUND, d + 1};
  return {TThemedElement::Menu, MENU_BARITEM, d - tmMenuBarItemNormal + 1};
}

TElementDetails PopupSeparatorDetails() { return {TThemedElement::Menu, MENU_POPUPSEPARATOR, 1}; }

// Picks the block by check state, where anything but 1 and 2 counts as unchecked, then adds the
// look. Disabled beats pressed and pressed beats hot, so a disabled box never reacts to the mouse.
// A checked, enabled, hot box is tbCheckBoxCheckedNormal + 1, which DrawCheckBox receives as state
// 6.
TThemedButton CheckBoxDetail(int checkState, bool enabled, bool hot, bool pressed) {
  const int base = checkState == 1   ? tbCheckBoxCheckedNormal
                   : checkState == 2 ? tbCheckBoxMixedNormal
                                     : tbCheckBoxUncheckedNormal;
  const int offset = !enabled ? 3 : pressed ? 2 : hot ? 1 : 0;
  return static_cast<TThemedButton>(base + offset);
}

// The order of the tests is the priority: the default look appears only when the button is enabled
// and neither pressed nor hot.
TThemedButton PushButtonDetail(bool enabled, bool hot, bool pressed, bool defaulted) {
  if (!enabled) return tbPushButtonDisabled;
  if (pressed) return tbPushButtonPressed;
  if (hot) return tbPushButtonHot;
  return defaulted ? tbPushButtonDefaulted : tbPushButtonNormal;
}

// Sets every second pixel along the four edges. Right and Bottom lie just outside the rectangle,
// hence the - 1. The pixels are set outright, not inverted, so drawing a second time does not
// remove the rectangle as the Windows function of this name does; the area has to be repainted.
void DrawFocusRect(TCanvas& canvas, const TRect& rect) {
  const TColor color = ColorToRGB(clWindowText);
  for (int x = rect.Left; x < rect.Right; x += 2) {
    canvas.SetPixel(x, rect.Top, color);
    canvas.SetPixel(x, rect.Bottom - 1, color);
  }
  for (int y = rect.Top; y < rect.Bottom; y += 2) {
    canvas.SetPixel(rect.Left, y, color);
    canvas.SetPixel(rect.Right - 1, y, color);
  }
}

namespace {

// The system style's own colours (0x00BBGGRR): a flat, light look.
constexpr TColor kFace = 0xE1E1E1, kBorder = 0xADADAD, kAccent = 0xD77800, kHotFace = 0xFBF1E5,
                 kPressedFace = 0xF7E4CC, kPressedBorder = 0x995400, kDisabledFace = 0xCCCCCC,
                 kDisabledBorder = 0xBFBFBF, kDisabledText = 0x838383, kGlyph = 0x333333,
                 kGlyphDisabled = 0xBCBCBC, kGroupFrame = 0xDCDCDC, kBarBack = 0xE6E6E6,
                 kBarBorder = 0xBCBCBC, kChunk = 0x25B006, kSeparator = 0xD7D7D7;
// Used both for drawing the box and for the size reported by GetElementSize, so layout and picture
// agree. The tick's coordinates in DrawCheckBox are fixed offsets that fit this size.
constexpr int kCheckBoxSize = 13;
// The frame of a window: caption heights, border width, caption buttons, the menu bar.
constexpr int kCaptionHeight = 26, kSmallCaptionHeight = 20, kBorderWidth = 4, kCaptionButton = 18,
              kMenuBarHeight = 20;
// Red in the BBGGRR order: blue 0x23, green 0x11, red 0xE8.
constexpr TColor kCloseHot = 0x2311E8;

void Fill(TCanvas& canvas, const TRect& r, TColor color) {
  canvas.Brush()->SetStyle(bsSolid);
  canvas.Brush()->SetColor(color);
  canvas.FillRect(r);
}

// The outline is painted with the brush, not the pen, so the brush has to be solid and in the
// frame's colour. The brush is left that way for the next drawing.
void Frame(TCanvas& canvas, const TRect& r, TColor color) {
  canvas.Brush()->SetStyle(bsSolid);
  canvas.Brush()->SetColor(color);
  canvas.FrameRect(r);
}

void Line(TCanvas& canvas, int x1, int y1, int x2, int y2, TColor color) {
  canvas.Pen()->SetStyle(psSolid);
  canvas.Pen()->SetWidth(1);
  canvas.Pen()->SetColor(color);
  canvas.MoveTo(x1, y1);
  canvas.LineTo(x2, y2);
}

// States: 2 hot, 3 pressed, 4 disabled, 5 default; state 1 and unknown values keep the normal face
// and border.
void DrawPushButton(TCanvas& canvas, int state, const TRect& r) {
  TColor face = kFace, border = kBorder;
  switch (state) {
    case 2: face = kHotFace, border = kAccent; break;
    case 3: face = kPressedFace, border = kPressedBorder; break;
    case 4: face = kDisabledFace, border = kDisabledBorder; break;
    case 5: border = kAccent; break;
    default: break;
  }
  Fill(canvas, r, face);
  Frame(canvas, r, border);
  // The default button's edge is two pixels wide.
  if (state == 5) Frame(canvas, TRect{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1}, border);
}

void DrawCheckBox(TCanvas& canvas, int state, const TRect& r) {
  // States 1-4 unchecked, 5-8 checked, 9-12 mixed; within each: normal, hot, pressed, disabled.
  const int look = (state - 1) % 4, mark = (state - 1) / 4;
  // Centres the box in the rectangle; only its Left and Top are used, b below adds the size. In a
  // height of 20 it starts (20 - 13) / 2 = 3 down. A rectangle smaller than the box does not
  // shrink it, the box sticks out.
  const TRect box{r.Left + (r.Width() - kCheckBoxSize) / 2, r.Top + (r.Height() - kCheckBoxSize) / 2, 0, 0};
  const TRect b{box.Left, box.Top, box.Left + kCheckBoxSize, box.Top + kCheckBoxSize};
  const TColor border = look == 3   ? kGlyphDisabled
                        : look == 2 ? kPressedBorder
                        : look == 1 ? kAccent
                                    : kGlyph;
  Fill(canvas, b, look == 2 ? kPressedFace : look == 3 ? kFace : clWhite);
  Frame(canvas, b, border);
  const TColor glyph = look == 3 ? kGlyphDisabled : kGlyph;
  if (mark == 1) {
    // A tick two pixels thick.
    for (int d = 0; d < 2; ++d) {
      Line(canvas, b.Left + 3, b.Top + 6 + d, b.Left + 5, b.Top + 8 + d, glyph);
      Line(canvas, b.Left + 5, b.Top + 8 + d, b.Left + 10, b.Top + 3 + d, glyph);
    }
  } else if (mark == 2) {
    // The mixed mark is a filled square, 13 - 3 - 3 = 7 pixels a side.
    Fill(canvas, TRect{b.Left + 3, b.Top + 3, b.Right - 3, b.Bottom - 3}, glyph);
  }
}

void DrawProgress(TCanvas& canvas, int part, const TRect& r) {
  // Parts 1 and 2 are the trough, with its border; any other part is the filled chunk, which has
  // none.
  if (part == 1 || part == 2) {
    Fill(canvas, r, kBarBack);
    Frame(canvas, r, kBarBorder);
  } else {
    Fill(canvas, r, kChunk);
  }
}

bool IsCaptionButton(int part) {
  return part == WP_MINBUTTON || part == WP_MAXBUTTON || part == WP_CLOSEBUTTON || part == WP_RESTOREBUTTON;
}

// The glyph of a caption button, centred in the rectangle.
void DrawCaptionGlyph(TCanvas& canvas, int part, const TRect& r, TColor color) {
  // Just under half of the shorter side, but at least 4 so the shape stays recognisable. An 18 by
  // 18 button gives 18 / 2 - 1 = 8, starting 5 pixels in.
  const int n = std::max(4, std::min(r.Width(), r.Height()) / 2 - 1);
  const int x = r.Left + (r.Width() - n) / 2, y = r.Top + (r.Height() - n) / 2;
  switch (part) {
    case WP_MINBUTTON: Fill(canvas, TRect{x, y + n - 2, x + n, y + n}, color); break;
    case WP_MAXBUTTON:
      Frame(canvas, TRect{x, y, x + n, y + n}, color);
      Fill(canvas, TRect{x, y, x + n, y + 2}, color);
      break;
    case WP_RESTOREBUTTON:
      // Two windows, one behind the other.
      Frame(canvas, TRect{x + 2, y, x + n, y + n - 2}, color);
      Frame(canvas, TRect{x, y + 2, x + n - 2, y + n}, color);
      break;
    case WP_CLOSEBUTTON:
      // Two strokes beside each other for each diagonal make the cross thicker than a single line.
      for (int d = 0; d < 2; ++d) {
        Line(canvas, x + d, y, x + n, y + n - d, color);
        Line(canvas, x + n - 1 - d, y, x - 1, y + n - d, color);
      }
      break;
    default: break;
  }
}

// Tells the disabled state for buttons and text labels only; DrawText greys by it. A check box has
// it as the last of each group of four, states 4, 8 and 12. Window and menu elements yield false,
// and GetElementColor looks at their states itself.
bool Disabled(const TElementDetails& d) {
  if (d.Element == TThemedElement::TextLabel) return d.State == 2;
  if (d.Element != TThemedElement::Button) return false;
  if (d.Part == BP_PUSHBUTTON) return d.State == 4;
  if (d.Part == BP_CHECKBOX) return d.State % 4 == 0;
  return d.Part == BP_GROUPBOX && d.State == 2;
}

// A soft light halo behind text: the text in white, its coverage blurred over the glow's size.
void DrawGlow(TCanvas& canvas, rtl::StringView text, const TRect& rect, uint32_t flags, int size) {
  // The halo is composed in an image and copied through the Qt painter, so without a painter there
  // is no halo, only the plain text that DrawText adds afterwards.
  QPainter* painter = canvas.PainterForStandIn();
  if (!painter || rect.IsEmpty()) return;
  // The blur looks at up to 2 * g + 1 pixels for each pixel and pass, so capping the radius bounds
  // the cost. The image gets a margin of g on every side for the halo to spread into.
  const int g = std::min(size, 8);
  const int w = rect.Width() + 2 * g, h = rect.Height() + 2 * g;
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    // This block ends the painter before the pixels are read and rewritten below; Qt does not
    // support changing an image's pixels while a painter is active on it. The canvas is unbound
    // first, as it only borrows the painter and the image.
    QPainter p(&image);
    TCanvas c;
    c.Bind(&p, &image);
    c.Font()->Assign(canvas.Font());
    c.Font()->SetColor(clWhite);
    c.Brush()->SetStyle(bsClear);
    // The same size as the target but moved in by the margin, and a local copy, so whatever
    // DrawText does to the rectangle does not reach the caller's.
    TRect r{g, g, g + rect.Width(), g + rect.Height()};
    ui::DrawText(c, text, r, flags);
    c.Unbind();
  }
  // Two box blurs of the coverage, each way, then the coverage tripled so the halo stays visible.
  std::vector<int> alpha(static_cast<size_t>(w) * h), tmp(alpha.size());
  for (int y = 0; y < h; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < w; ++x) alpha[static_cast<size_t>(y) * w + x] = qAlpha(line[x]);
  }
  // Averages along rows when across is set, otherwise along columns. Source and target must be
  // different buffers, since a value is still needed after its neighbour has been written.
  auto blur = [&](std::vector<int>& from, std::vector<int>& to, bool across) {
    const int n = across ? w : h, lines = across ? h : w;
    for (int l = 0; l < lines; ++l)
      for (int i = 0; i < n; ++i) {
        int sum = 0, count = 0;
        // The window is cut off at the image's edges and the sum divided by the pixels really
        // counted. With g = 2, the first pixel averages positions 0 to 2, three values, and so
        // count is never zero.
        for (int k = std::max(0, i - g); k <= std::min(n - 1, i + g); ++k, ++count)
          sum += across ? from[static_cast<size_t>(l) * w + k] : from[static_cast<size_t>(k) * w + l];
        (across ? to[static_cast<size_t>(l) * w + i] : to[static_cast<size_t>(i) * w + l]) = sum / count;
      }
  };
  for (int pass = 0; pass < 2; ++pass) {
    // Across into tmp, then down back into alpha, so each pass ends with the result in alpha,
    // where the loop below reads it.
    blur(alpha, tmp, true);
    blur(tmp, alpha, false);
  }
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const int a = std::min(255, alpha[static_cast<size_t>(y) * w + x] * 3);
      // The image is premultiplied, so white at coverage a is a in all four channels. A blurred
      // coverage of 60 becomes 180; from 85 upwards it is fully opaque.
      line[x] = qRgba(a, a, a, a);
    }
  }
  // Moves back by the margin, which puts the halo's text exactly under the text drawn later.
  painter->drawImage(rect.Left - g, rect.Top - g, image);
}

}  // namespace

// Does nothing for a control that is not a TWinControl, or for null, as the cast then fails. The
// clip keeps the parent's painting inside rect, and Save and Restore keep that clip from outliving
// the call.
void TCustomStyleServices::DrawParentBackground(TControl* control, TCanvas& canvas, const TRect& rect) const {
  if (auto* windowed = dynamic_cast<TWinControl*>(control)) {
    canvas.Save();
    canvas.ClipRect(rect);
    PaintParentBackground(windowed, canvas);
    canvas.Restore();
  }
}

// ---- The system look ----------------------------------------------------------------------------------

TColor TCustomStyleServices::GetStyleColor(TStyleColor color) const {
  switch (color) {
    case scPanel:
    case scPanelDisabled:
    case scButtonNormal: return ColorToRGB(clBtnFace);
    case scWindow:
    case scEdit: return ColorToRGB(clWindow);
  }
  // Reached only by a value outside the cases above; it gets the button face too.
  return ColorToRGB(clBtnFace);
}

TColor TCustomStyleServices::GetStyleFontColor(TStyleFont font) const {
  switch (font) {
    case sfPanelTextDisabled:
    case sfButtonTextDisabled:
    case sfCheckBoxTextDisabled:
    case sfGroupBox1TextDisabled:
    case sfComboBoxItemDisabled: return ColorToRGB(clGrayText);
    case sfComboBoxItemFocused: return ColorToRGB(clHighlightText);
    case sfComboBoxItemNormal:
    case sfWindowTextNormal: return ColorToRGB(clWindowText);
    default: return ColorToRGB(clBtnText);
  }
}

// Returns false where this look has no colour of its own for the request, and then leaves color
// untouched. Callers rely on the result: DrawElement skips the fill, and DrawText takes the
// canvas's font colour.
bool TCustomStyleServices::GetElementColor(const TElementDetails& d, TElementColor which,
                                           TColor& color) const {
  switch (d.Element) {
    case TThemedElement::Panel:
      // Panels keep their own colours and the platform's bevel shades.
      return false;
    case TThemedElement::Button:
      if (which != ecTextColor) return false;
      color = Disabled(d) ? kDisabledText : ColorToRGB(clBtnText);
      return true;
    case TThemedElement::TextLabel:
      if (which != ecTextColor) return false;
      color = Disabled(d) ? ColorToRGB(clGrayText) : ColorToRGB(clWindowText);
      return true;
    case TThemedElement::Window: {
      if (IsCaptionButton(d.Part)) {
        // Buttons show the caption through them unless hot or pushed.
        const bool close = d.Part == WP_CLOSEBUTTON;
        if (which == ecFillColor) {
          // Only hot (2) and pushed (3) have a fill, so DrawElement paints just the glyph in the
          // other states.
          if (d.State != 2 && d.State != 3) return false;
          color = close ? kCloseHot : d.State == 2 ? kHotFace : kPressedFace;
          return true;
        }
        if (which != ecTextColor) return false;
        // White suits the caption or the red close face; the other buttons turn dark when hot or
        // pushed because their faces are then light.
        color = d.State == 4 ? kGlyphDisabled : (d.State == 1 || close) ? clWhite : kGlyph;
        return true;
      }
      // For the frame and caption parts state 1 is the active window; any other state gets the
      // inactive colours.
      const bool active = d.State == 1;
      if (which == ecFillColor)
        color = active ? kAccent : kFace;
      else if (which == ecTextColor)
        color = active ? clWhite : kDisabledText;
      else
        return false;
      return true;
    }
    case TThemedElement::Menu:
      if (d.Part == MENU_BARBACKGROUND && which == ecFillColor) {
        color = ColorToRGB(clBtnFace);
        return true;
      }
      if (d.Part != MENU_BARITEM) return false;
      if (which == ecTextColor) {
        color = d.State == 4 ? kDisabledText : ColorToRGB(clBtnText);
        return true;
      }
      // A menu bar item is filled only when hot or pushed; otherwise the bar behind it shows.
      if (which != ecFillColor || (d.State != 2 && d.State != 3)) return false;
      color = d.State == 2 ? kHotFace : kPressedFace;
      return true;
    default: return false;
  }
}

// Gives only the dimensions this look fixes and 0 for the rest: a caption has a height but no
// width, a side border a width but no height.
TSize TCustomStyleServices::GetElementSize(const TElementDetails& d) const {
  if (d.Element == TThemedElement::Button && d.Part == BP_CHECKBOX) return {kCheckBoxSize, kCheckBoxSize};
  if (d.Element == TThemedElement::Menu && d.Part == MENU_POPUPSEPARATOR) return {0, 3};
  if (d.Element == TThemedElement::Menu && d.Part == MENU_BARBACKGROUND) return {0, kMenuBarHeight};
  if (d.Element != TThemedElement::Window) return {0, 0};
  switch (d.Part) {
    case WP_CAPTION: return {0, kCaptionHeight};
    case WP_SMALLCAPTION: return {0, kSmallCaptionHeight};
    case WP_FRAMELEFT:
    case WP_FRAMERIGHT: return {kBorderWidth, 0};
    case WP_FRAMEBOTTOM: return {0, kBorderWidth};
    // Any other window part is taken for a caption button, so a new window part needs its own case
    // above.
    default: return {kCaptionButton, kCaptionButton};
  }
}

// Works by exclusion: whatever is not a push button, progress bar or panel reports true, window
// and menu parts included.
bool TCustomStyleServices::HasTransparentParts(const TElementDetails& d) const {
  // Check boxes, group boxes, label text and the separator leave their surroundings to the parent.
  return !(d.Element == TThemedElement::Button && d.Part == BP_PUSHBUTTON) &&
         d.Element != TThemedElement::Progress && d.Element != TThemedElement::Panel;
}

void TCustomStyleServices::DrawElement(TCanvas& canvas, const TElementDetails& d, const TRect& r) const {
  switch (d.Element) {
    case TThemedElement::Button:
      if (d.Part == BP_PUSHBUTTON)
        DrawPushButton(canvas, d.State, r);
      else if (d.Part == BP_CHECKBOX)
        DrawCheckBox(canvas, d.State, r);
      else if (d.Part == BP_GROUPBOX)
        Frame(canvas, r, kGroupFrame);
      break;
    case TThemedElement::Progress: DrawProgress(canvas, d.Part, r); break;
    case TThemedElement::Menu: {
      if (d.Part == MENU_POPUPSEPARATOR) {
        // The line runs through the middle: in the separator's own height of 3 it lies at Top + 1.
        const int y = r.Top + r.Height() / 2;
        Line(canvas, r.Left, y, r.Right, y, kSeparator);
      } else if (TColor fill; GetElementColor(d, ecFillColor, fill)) {
        Fill(canvas, r, fill);
      }
      break;
    }
    case TThemedElement::Window: {
      TColor color;
      // The fill has to come before the glyph, which would otherwise be covered. The same color
      // variable serves both, as each is used right after its own successful query.
      if (GetElementColor(d, ecFillColor, color)) Fill(canvas, r, color);
      if (IsCaptionButton(d.Part) && GetElementColor(d, ecTextColor, color))
        DrawCaptionGlyph(canvas, d.Part, r, color);
      break;
    }
    case TThemedElement::Panel: Fill(canvas, r, ColorToRGB(clBtnFace)); break;
    // A label has no body; its text comes from DrawText.
    case TThemedElement::TextLabel: break;
  }
}

void TCustomStyleServices::DrawText(TCanvas& canvas, const TElementDetails& d, rtl::StringView text,
                                    TRect& rect, uint32_t flags, const TStyleTextOptions& options) const {
  TColor color = options.TextColor;
  // The caller's colour wins, then the element's, then the canvas's font colour. clNone in the
  // options means that no colour was given.
  if (color == clNone && !GetElementColor(d, ecTextColor, color)) color = canvas.Font()->Color();
  // A disabled element greys whatever colour it was given.
  if (Disabled(d)) color = ColorToRGB(clGrayText);
  // The brush style and font colour are changed for the text and put back at the end, so the
  // caller's canvas keeps its settings. A new early return would have to restore them as well.
  const TBrushStyle brush = canvas.Brush()->Style();
  const TColor fontColor = canvas.Font()->Color();
  canvas.Brush()->SetStyle(bsClear);
  // With DT_CALCRECT the text is only measured, so no halo may be painted. Otherwise the halo goes
  // first, to lie beneath the text.
  if (options.GlowSize > 0 && (flags & DT_CALCRECT) == 0)
    DrawGlow(canvas, text, rect, flags, options.GlowSize);
  canvas.Font()->SetColor(color);
  ui::DrawText(canvas, text, rect, flags);
  canvas.Font()->SetColor(fontColor);
  canvas.Brush()->SetStyle(brush);
}

namespace {

// Adds only the identity; colours, sizes and drawing all come from the base class.
class TSystemStyle : public TCustomStyleServices {
 public:
  rtl::String Name() const override { return u"Windows"; }
  bool IsSystemStyle() const override { return true; }
};

// The manager in force until another is set. It knows one style, returns null for any other name,
// and has no engine, so callers of Engine must expect null.
class TSystemStyleManager : public TStyleManager {
 public:
  TCustomStyleServices* Style(rtl::StringView name) override {
    return name == SystemStyle().Name() ? &SystemStyle() : nullptr;
  }
  TCustomStyleServices* ActiveStyle() override { return &SystemStyle(); }
  bool EngineIsBase() override { return true; }
  TStyleEngine* Engine() override { return nullptr; }
};

// Null means the built-in manager. The pointer is not owned, so a manager must outlive its use
// here or be replaced before it is destroyed.
TStyleManager* g_manager = nullptr;

}  // namespace

// Both ranges cover the same seven messages; the reflected form is the message plus 0xBC00, as
// 0x132 + 0xBC00 = 0xBD32.
bool IsStylePaintingMessage(UINT msg) {
  // The WM_CTLCOLOR messages and their reflected (CN_) forms.
  return msg == WM_NCPAINT || msg == WM_PAINT || msg == WM_ERASEBKGND || (msg >= 0x132 && msg <= 0x138) ||
         (msg >= 0xBD32 && msg <= 0xBD38);
}

// The control's style elements are read once, here; a later change to them does not reach these
// two flags through this code. A null control is accepted and counts as having no elements set.
TStyleHook::TStyleHook(TWinControl* control) : control_(control) {
  const TStyleElements elements = control ? control->StyleElements() : TStyleElements{};
  overridePaintNC_ = elements.Contains(seBorder);
  overrideEraseBkgnd_ = elements.Contains(seClient);
}

bool TStyleHook::Filters(UINT msg) const {
  switch (filter_) {
    case TStyleHookFilter::All: return true;
    case TStyleHookFilter::Painting: return IsStylePaintingMessage(msg);
    case TStyleHookFilter::Nothing: return false;
  }
  // Reached only if filter_ holds a value outside the enum; no default case is used, so a compiler
  // can warn when a new filter is not handled.
  return false;
}

// Turns raw mouse messages into MouseEnter, MouseMove and MouseLeave, with mouseInControl_ making
// sure that enter and leave alternate. The result is false for every message, including those
// acted on.
bool TMouseTrackControlStyleHook::HandleMessage(TMessage& m) {
  switch (m.Msg) {
    case CM_MOUSEENTER:
      if (!std::exchange(mouseInControl_, true)) MouseEnter();
      break;
    case WM_MOUSEMOVE:
      // A move can arrive without an enter before it, so it counts as one; MouseEnter then still
      // runs ahead of the first MouseMove. The exchange sets the flag before the call, so a nested
      // message does not enter twice.
      if (!std::exchange(mouseInControl_, true)) MouseEnter();
      MouseMove(PointOfLParam(m.LParam));
      break;
    case CM_MOUSELEAVE:
      if (std::exchange(mouseInControl_, false)) MouseLeave();
      break;
    default: break;
  }
  return false;
}

namespace {
std::map<rtl::String, TStyleHookFactory, std::less<>>& StyleHooks() {
  // Made on first use, so hooks can be registered from static initialisers in any order. The
  // transparent comparison lets the lookups below take a StringView without building a String.
  static std::map<rtl::String, TStyleHookFactory, std::less<>> hooks;
  return hooks;
}
}  // namespace

// A second registration for the same name replaces the first; nothing is stacked, so unregistering
// does not bring the earlier one back.
void RegisterStyleHook(rtl::StringView className, TStyleHookFactory factory) {
  StyleHooks()[rtl::String(className)] = std::move(factory);
}

// An unknown name is ignored.
void UnregisterStyleHook(rtl::StringView className) {
  auto& hooks = StyleHooks();
  if (auto it = hooks.find(className); it != hooks.end()) hooks.erase(it);
}

// Matches the exact name only and does not try base classes. Returns a copy, or an empty factory
// when there is none, which the caller has to test before calling.
TStyleHookFactory FindStyleHook(rtl::StringView className) {
  auto& hooks = StyleHooks();
  auto it = hooks.find(className);
  return it == hooks.end() ? TStyleHookFactory() : it->second;
}

TCustomStyleServices& SystemStyle() {
  static TSystemStyle style;
  return style;
}

// Looks at the pointer on every call, so a manager set later takes effect at once; a reference
// kept from an earlier call would still name the old one.
TStyleManager& StyleManager() {
  static TSystemStyleManager system;
  return g_manager ? *g_manager : system;
}

// Passing null goes back to the built-in manager.
void SetStyleManager(TStyleManager* manager) { g_manager = manager; }

// A manager may return null for its active style; the system style then stands in, so callers
// always get a usable reference.
TCustomStyleServices& ActiveStyle() {
  TCustomStyleServices* style = StyleManager().ActiveStyle();
  return style ? *style : SystemStyle();
}

}  // namespace ui
