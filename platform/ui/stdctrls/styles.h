// The style manager of the class library, reduced to what the programs use: the system style "Windows" and
// no style engine of its own. It is a seam: tests put a manager of their own in place to reach the branches
// that a style engine would take.
//
// A style draws the elements of the library's controls (push buttons, check boxes, group boxes, label text,
// progress bars, menu separators) and gives their colours. The system style draws them itself, flat and
// light, the same on every desktop: the skinned controls look alike whatever Qt's native style is.
#pragma once

#include <functional>
#include <memory>

#include "platform/rtl/strings.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/region.h"
#include "platform/ui/loop.h"
#include "platform/ui/types.h"

namespace ui {

class TControl;

// ---- Elements ------------------------------------------------------------------------------------------

enum class TThemedElement : uint8_t { Button, TextLabel, Progress, Menu, Panel, Window };

// An element in a part and a state, with the platform's part and state numbers.
struct TElementDetails {
  TThemedElement Element = TThemedElement::Button;
  int Part = 0;
  int State = 0;
  bool operator==(const TElementDetails&) const = default;
};

enum TThemedButton : uint8_t {
  tbPushButtonNormal,
  tbPushButtonHot,
  tbPushButtonPressed,
  tbPushButtonDisabled,
  tbPushButtonDefaulted,
  tbCheckBoxUncheckedNormal,
  tbCheckBoxUncheckedHot,
  tbCheckBoxUncheckedPressed,
  tbCheckBoxUncheckedDisabled,
  tbCheckBoxCheckedNormal,
  tbCheckBoxCheckedHot,
  tbCheckBoxCheckedPressed,
  tbCheckBoxCheckedDisabled,
  tbCheckBoxMixedNormal,
  tbCheckBoxMixedHot,
  tbCheckBoxMixedPressed,
  tbCheckBoxMixedDisabled,
  tbGroupBoxNormal,
  tbGroupBoxDisabled
};
enum TThemedTextLabel : uint8_t { ttlTextLabelNormal, ttlTextLabelDisabled };
enum TThemedProgress : uint8_t { tpBar, tpBarVert, tpChunk, tpChunkVert };
enum TThemedPanel : uint8_t { tpPanelBackground };
// The frame of a window: caption, borders and caption buttons, active and inactive.
enum TThemedWindow : uint8_t {
  twCaptionActive,
  twCaptionInactive,
  twSmallCaptionActive,
  twSmallCaptionInactive,
  twFrameLeftActive,
  twFrameLeftInactive,
  twFrameRightActive,
  twFrameRightInactive,
  twFrameBottomActive,
  twFrameBottomInactive,
  twMinButtonNormal,
  twMinButtonHot,
  twMinButtonPushed,
  twMinButtonDisabled,
  twMaxButtonNormal,
  twMaxButtonHot,
  twMaxButtonPushed,
  twMaxButtonDisabled,
  twCloseButtonNormal,
  twCloseButtonHot,
  twCloseButtonPushed,
  twCloseButtonDisabled,
  twRestoreButtonNormal,
  twRestoreButtonHot,
  twRestoreButtonPushed,
  twRestoreButtonDisabled
};
// A window's menu bar and its items.
enum TThemedMenu : uint8_t {
  tmMenuBarBackgroundActive,
  tmMenuBarBackgroundInactive,
  tmMenuBarItemNormal,
  tmMenuBarItemHot,
  tmMenuBarItemPushed,
  tmMenuBarItemDisabled
};

// Button parts and the menu's popup separator, by the platform's numbers.
constexpr int BP_PUSHBUTTON = 1, BP_CHECKBOX = 3, BP_GROUPBOX = 4, MENU_POPUPSEPARATOR = 15;
// Window and menu-bar parts, by the platform's numbers.
constexpr int WP_CAPTION = 1, WP_SMALLCAPTION = 2, WP_FRAMELEFT = 7, WP_FRAMERIGHT = 8, WP_FRAMEBOTTOM = 9,
              WP_MINBUTTON = 15, WP_MAXBUTTON = 17, WP_CLOSEBUTTON = 18, WP_RESTOREBUTTON = 21,
              MENU_BARBACKGROUND = 7, MENU_BARITEM = 8;

TElementDetails GetElementDetails(TThemedButton detail);
TElementDetails GetElementDetails(TThemedTextLabel detail);
TElementDetails GetElementDetails(TThemedProgress detail);
TElementDetails GetElementDetails(TThemedPanel detail);
TElementDetails GetElementDetails(TThemedWindow detail);
TElementDetails GetElementDetails(TThemedMenu detail);
// The popup menu's separator (part 15, state 1).
TElementDetails PopupSeparatorDetails();

// The check box element of a state: 0 unchecked, 1 checked, 2 mixed; the pressed look wins over hot.
TThemedButton CheckBoxDetail(int checkState, bool enabled, bool hot, bool pressed);
// The push button element of a state: disabled, pressed, hot, defaulted, normal in that order.
TThemedButton PushButtonDetail(bool enabled, bool hot, bool pressed, bool defaulted);

// ---- Colours -------------------------------------------------------------------------------------------

enum TStyleColor : uint8_t { scPanel, scPanelDisabled, scWindow, scButtonNormal, scEdit };
enum TStyleFont : uint8_t {
  sfPanelTextNormal,
  sfPanelTextDisabled,
  sfButtonTextNormal,
  sfButtonTextDisabled,
  sfCheckBoxTextNormal,
  sfCheckBoxTextDisabled,
  sfGroupBox1TextNormal,
  sfGroupBox1TextDisabled,
  sfComboBoxItemNormal,
  sfComboBoxItemDisabled,
  sfComboBoxItemFocused,
  sfWindowTextNormal
};
enum TElementColor : uint8_t { ecFillColor, ecEdgeHighLightColor, ecEdgeShadowColor, ecTextColor };

// How a style draws text: in TextColor (clNone: the style's own colour), with a soft halo of GlowSize
// pixels behind it when above 0.
struct TStyleTextOptions {
  TColor TextColor = clNone;
  int GlowSize = 0;
};

// What a style offers the controls that follow it. The drawing and the colours given here are the system
// style's; another style overrides what it draws otherwise.
class TCustomStyleServices {
 public:
  virtual ~TCustomStyleServices() = default;
  virtual rtl::String Name() const = 0;
  // Whether the style draws at all; the system style does while the desktop is themed.
  virtual bool Enabled() const { return true; }
  virtual bool IsSystemStyle() const = 0;
  // Whether the style engine handles the window messages of controls drawn in this style (sfHandleMessages).
  virtual bool HandlesMessages() const { return false; }

  // A system colour as this style paints it (an RGB colour).
  virtual TColor GetSystemColor(TColor color) const { return ColorToRGB(color); }
  virtual TColor GetStyleColor(TStyleColor color) const;
  virtual TColor GetStyleFontColor(TStyleFont font) const;
  // An element's colour; false when the style gives none.
  virtual bool GetElementColor(const TElementDetails& details, TElementColor which, TColor& color) const;
  // The element's own size (check box glyphs, the separator's height, a window's caption height and border
  // widths, its caption buttons, the menu bar's height); 0 by 0 for elements of any size.
  virtual TSize GetElementSize(const TElementDetails& details) const;
  // The shape of the element drawn in the rectangle; false when it fills the rectangle (no region needed).
  virtual bool GetElementRegion(const TElementDetails& details, const TRect& rect, TRegion& region) const {
    return false;
  }
  // Whether the element leaves parts of its rectangle unpainted, so that what lies behind shows.
  virtual bool HasTransparentParts(const TElementDetails& details) const;
  virtual void DrawElement(TCanvas& canvas, const TElementDetails& details, const TRect& rect) const;
  // Draws text in the element's look with the platform's DrawText flags (DT_CALCRECT measures into rect).
  virtual void DrawText(TCanvas& canvas, const TElementDetails& details, rtl::StringView text, TRect& rect,
                        uint32_t flags, const TStyleTextOptions& options) const;
  // Draws what lies behind the windowed control in its parent (the rectangle is the control's client area);
  // nothing for a graphic control, which its parent paints over its own background anyway.
  virtual void DrawParentBackground(TControl* control, TCanvas& canvas, const TRect& rect) const;
};

// A focus frame: a dotted line just inside the rectangle.
void DrawFocusRect(TCanvas& canvas, const TRect& rect);

// ---- Style hooks ---------------------------------------------------------------------------------------

class TWinControl;

// Which messages a hook looks at: all, the painting ones only (WM_NCPAINT, WM_PAINT, WM_ERASEBKGND, the
// WM_CTLCOLOR messages and their reflected forms), or none.
enum class TStyleHookFilter : uint8_t { All, Painting, Nothing };
bool IsStylePaintingMessage(UINT msg);

// Paints a control of one class in a style while a style engine runs; the engine asks it first about each
// of the control's messages. It paints the frame and erases the background only where the control's style
// elements include its border and its client area.
class TStyleHook {
 public:
  explicit TStyleHook(TWinControl* control);
  virtual ~TStyleHook() = default;
  // True when the hook handled the message.
  virtual bool HandleMessage(TMessage& message) { return false; }
  virtual void Paint(TCanvas& canvas) {}
  virtual void PaintBackground(TCanvas& canvas) {}
  TWinControl* Control() const { return control_; }
  TStyleHookFilter Filter() const { return filter_; }
  void SetFilter(TStyleHookFilter value) { filter_ = value; }
  // Whether the filter lets the message through.
  bool Filters(UINT msg) const;
  bool OverridePaintNC() const { return overridePaintNC_; }
  bool OverrideEraseBkgnd() const { return overrideEraseBkgnd_; }

 protected:
  void SetOverridePaintNC(bool value) { overridePaintNC_ = value; }
  void SetOverrideEraseBkgnd(bool value) { overrideEraseBkgnd_ = value; }

 private:
  TWinControl* control_;
  TStyleHookFilter filter_ = TStyleHookFilter::All;
  bool overridePaintNC_ = false;
  bool overrideEraseBkgnd_ = false;
};

// A hook that follows the mouse over its control: entering, moving (client coordinates) and leaving.
class TMouseTrackControlStyleHook : public TStyleHook {
 public:
  using TStyleHook::TStyleHook;
  bool MouseInControl() const { return mouseInControl_; }
  // Tracks the mouse and reports false: the control still hears of it.
  bool HandleMessage(TMessage& message) override;

 protected:
  virtual void MouseEnter() {}
  virtual void MouseMove(TPoint client) {}
  virtual void MouseLeave() {}

 private:
  bool mouseInControl_ = false;
};

using TStyleHookFactory = std::function<std::unique_ptr<TStyleHook>(TWinControl* control)>;
// The hooks that the engine makes for the controls of a class (by class name); the last registration holds.
void RegisterStyleHook(rtl::StringView className, TStyleHookFactory factory);
void UnregisterStyleHook(rtl::StringView className);
// The factory for a class of control; empty when none is registered.
TStyleHookFactory FindStyleHook(rtl::StringView className);

// ---- Manager and engine --------------------------------------------------------------------------------

// The engine that runs the style hooks of controls; its answer true means the message is handled.
class TStyleEngine {
 public:
  virtual ~TStyleEngine() = default;
  virtual bool HandleMessage(TControl* control, TMessage& message, const TWndMethod& defaultProc) = 0;
};

class TStyleManager {
 public:
  virtual ~TStyleManager() = default;
  // The style of that name; null when no such style is registered.
  virtual TCustomStyleServices* Style(rtl::StringView name) = 0;
  virtual TCustomStyleServices* ActiveStyle() = 0;
  // Whether the engine class is the platform's base class, which leaves every message to the control.
  virtual bool EngineIsBase() = 0;
  // The engine, made on first use; null when there is none.
  virtual TStyleEngine* Engine() = 0;
};

// The manager in force: the system one unless another was put in place.
TStyleManager& StyleManager();
// Puts a manager in place (not owned; null restores the system one).
void SetStyleManager(TStyleManager* manager);
// The system style "Windows": enabled, the system style, no message handling.
TCustomStyleServices& SystemStyle();
// The active style of the manager in force.
TCustomStyleServices& ActiveStyle();

}  // namespace ui
