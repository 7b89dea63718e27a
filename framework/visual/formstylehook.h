// The frame of a form drawn by a style engine: caption, caption buttons, border, icon and menu bar. The
// style is the one the form's own skin names, not the application's, so two forms may wear two styles at
// once; and every form of the family gets the styled border whatever its style elements say.
#pragma once

#include "framework/visual/skins.h"
#include "platform/ui/stdctrls/styles.h"
#include "platform/ui/widgets/forms.h"
#include "platform/ui/widgets/menus.h"

namespace vl {

class TXFormStyleHook : public ui::TMouseTrackControlStyleHook {
 public:
  // The styled menu bar under the caption. The platform's forms carry no main menu of their own: whoever
  // gives a styled form a menu bar hands its items here.
  class TMainMenuBarStyleHook {
   public:
    explicit TMainMenuBarStyleHook(TXFormStyleHook* owner) : owner_(owner) {}
    // The root item whose sub-items are the bar's menus; null for none.
    ui::TMenuItem* Menu() const { return menu_.Get(); }
    void SetMenu(ui::TMenuItem* items);
    // A bar shows for a menu with at least one item.
    bool Showing() const;
    // The item's place in window coordinates, on the bar's rectangle; empty for a hidden item.
    ui::TRect ItemRect(int index) const;
    // The item under the window point; -1 for none.
    int ItemAtPos(ui::TPoint window) const;
    int HotItem() const { return hotItem_; }
    // Marks the item hot (-1: none) and repaints when that changed.
    void SetHotItem(int index);
    void Paint(ui::TCanvas& canvas, bool active) const;
    // Opens the menu whose hot key is the character, whatever keys are held with it; false when no item has
    // that hot key.
    bool CheckHotKey(char16_t key);
    // Opens the item's menu under it, or clicks an item that has none.
    void TrackMenuItem(int index);

   private:
    int TextWidth(const ui::TMenuItem* item) const;

    TXFormStyleHook* owner_;
    rtl::Weak<ui::TMenuItem> menu_;
    int hotItem_ = -1;
  };

  enum class TCaptionButton : uint8_t { None, Minimize, Maximize, Close };

  explicit TXFormStyleHook(ui::TWinControl* control);
  ~TXFormStyleHook() override;

  // The hooked form's skin; null when the control is no form of the family.
  TXControlSkin* OwnerSkin() const { return ownerSkin_; }
  // The style everything is drawn and measured in: the owner skin's, the system style without one.
  ui::TCustomStyleServices& Style() const;
  ui::TCustomForm* Form() const;
  TMainMenuBarStyleHook* MainMenuBar() { return &menuBar_; }

  // The message filter, then the non-client messages while the form's own style is available.
  bool HandleMessage(ui::TMessage& message) override;

  // The frame's parts in window coordinates.
  int BorderWidth() const;
  int BorderBottom() const;
  int CaptionHeight() const;
  ui::TRect CaptionRect() const;
  ui::TRect IconRect() const;
  ui::TRect ButtonRect(TCaptionButton button) const;
  ui::TRect MenuBarRect() const;
  // The hit-test code of a window point.
  ui::LRESULT HitTest(ui::TPoint window) const;
  // The whole frame on a canvas over the window.
  void PaintNC(ui::TCanvas& canvas);
  // The client area in the style's window colour.
  void PaintBackground(ui::TCanvas& canvas) override;
  // The icon the caption shows: the form's own, else the skin's "Application16"; null for none.
  ui::TIcon* CaptionIcon();

 protected:
  void MouseMove(ui::TPoint client) override;
  void MouseLeave() override;

 private:
  bool Active() const;
  bool HasIcon() const;
  bool HasMinMax() const;
  bool Sizeable() const;
  ui::TElementDetails ButtonDetails(TCaptionButton button) const;
  // Asks the style for the window's shape when the size differs from the one last shaped.
  void UpdateRegion(ui::TSize size);
  void InvalidateNC();
  void SetHotButton(TCaptionButton button);

  TXControlSkin* ownerSkin_ = nullptr;
  TMainMenuBarStyleHook menuBar_;
  rtl::Owned<ui::TIcon> icon_;
  TCaptionButton hotButton_ = TCaptionButton::None;
  ui::TSize regionSize_{-1, -1};
  bool regionSet_ = false;
};

// The hook of every form of the family, for the style engine; unregistered at finalisation.
void RegisterFormStyleHook();
void FinalizeFormStyleHook();

}  // namespace vl
