// The clock window: a borderless window that stays on top, shaped by its skin's background picture, with
// the skin's map (whose caption areas drag the window and whose "menu" area opens the tray menu), the clock
// face and the media player that plays the skin's tune.
#pragma once

#include <array>

#include <functional>
#include "clock/skin/engine.h"

#include "framework/visual/maps.h"
#include "framework/visual/visualforms.h"

namespace ui {
class TMediaPlayer;
class TPopupMenu;
}  // namespace ui

namespace zentick {

class TXClock;

// The clock window's map: a hit map that tells when it has painted.
class TXClockMapControl : public vl::TXMap {
  RTL_CLASS(TXClockMapControl, vl::TXMap)
 public:
  explicit TXClockMapControl(rtl::TComponent* owner);
  std::function<void()> OnPainted;

 protected:
  void Paint() override;
};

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
  void AfterPainted(TAfterPaint kind, std::function<void()> work) override;
  void CancelAfterPainted(TAfterPaint kind) override { afterPainted_[size_t(kind)] = nullptr; }

  void MapHitCommand(rtl::TObject* sender, const String& command);
  // The player stops and its file goes before the window closes.
  bool CloseQuery() override;

 protected:
  void BeforeShow() override;
  void BeforeHide() override;
  void DoClose(ui::TCloseAction& action) override;

 private:
  // Stops the player and deletes the file it plays.
  void StopAndRemoveMusic(bool pause);

  void MapPainted();
  void TimerMessage(ui::TMessage& message);

  ui::TPopupMenu* trayMenu_ = nullptr;
  bool painted_ = false;
  // By kind, run in this order: the sprites before the tune.
  std::array<std::function<void()>, 2> afterPainted_;
  ui::HWND timerWindow_ = 0;
};

}  // namespace zentick
