// The clock window: a borderless window that stays on top, shaped by its skin's background picture, with
// the skin's map (whose caption areas drag the window and whose "menu" area opens the tray menu), the clock
// face and the media player that plays the skin's tune.
#pragma once

#include "clock/skin/engine.h"
#include "framework/visual/visualforms.h"

namespace ui {
class TMediaPlayer;
class TPopupMenu;
}  // namespace ui

namespace vl {
class TXMap;
}

namespace zentick {

class TXClock;

class TClockForm : public vl::TXCustomForm, public virtual IXClockForm {
  RTL_CLASS(TClockForm, vl::TXCustomForm)
 public:
  explicit TClockForm(rtl::TComponent* owner);
  void BeforeDestruction() override;

  vl::TXMap* Map = nullptr;
  TXClock* Clock = nullptr;
  ui::TMediaPlayer* MediaPlayer1 = nullptr;

  // The menu that the map's "menu" area pops up (the tray menu); not owned.
  ui::TPopupMenu* TrayMenu() const { return trayMenu_; }
  void SetTrayMenu(ui::TPopupMenu* value) { trayMenu_ = value; }

  // IXClockForm
  void UpdateWindowRegion() override;

  void MapHitCommand(rtl::TObject* sender, const String& command);
  // The player stops and its file goes before the window closes.
  bool CloseQuery() override;

 protected:
  void BeforeShow() override;
  void DoClose(ui::TCloseAction& action) override;

 private:
  // Stops the player and deletes the file it plays.
  void StopAndRemoveMusic(bool pause);

  ui::TPopupMenu* trayMenu_ = nullptr;
};

}  // namespace zentick
