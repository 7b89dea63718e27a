// The skin engine: reads a skin package into a new clock pack and, once the pack has passed every check,
// applies it to the clock window, its map and clock controls, the media player and the tray menu. A refused
// package changes nothing; an apply that fails part-way puts the previous pack back.
#pragma once

#include <functional>

#include "clock/skin/musicfile.h"
#include "clock/skin/pack.h"
#include "framework/core/engine.h"

namespace ui {
class TCustomForm;
class TMediaPlayer;
class TMenuItem;
}  // namespace ui

namespace vl {
class TXMap;
}

namespace zentick {

class TXClock;

// Work that waits for the clock window's first paint, one request of each kind at a time.
enum class TAfterPaint { Sprites, Music };

// What the clock window does for the engine.
struct IXClockForm : public virtual rtl::IInterface {
  RTL_INTERFACE(IXClockForm, "{E854D4B4-6B08-46C9-A974-2B60742C696D}")
  // The window's region follows the background picture of the map.
  virtual void UpdateWindowRegion() = 0;
  // Runs work once the window has shown its face since it was last shown, so that the first paint waits for
  // nothing slow. At once when the face has been painted already; a second request of the same kind
  // replaces the first.
  virtual void AfterPainted(TAfterPaint kind, std::function<void()> work) = 0;
  virtual void CancelAfterPainted(TAfterPaint kind) = 0;
};

class TXClockPackEngine : public vl::TXEngine {
  RTL_CLASS(TXClockPackEngine, vl::TXEngine)
 public:
  // Receives the skin's sponsored-reminders stream box.
  using TReminderCallback = std::function<void(rtl::TObject* reminders)>;

  TXClockPackEngine();
  ~TXClockPackEngine() override;

  TXClockPack* Pack() const { return pack_.get(); }
  // The package file the current pack came from; empty for one read from a stream (the built-in skin).
  const String& SkinFileName() const { return skinFileName_; }
  // The music file written for the current pack; empty when there is none.
  const String& MusicFileName() const { return musicFileName_; }

  // Not owned: the window and what it holds outlive the engine.
  void Bind(ui::TCustomForm* clockForm, vl::TXMap* map, TXClock* clock, ui::TMediaPlayer* mediaPlayer,
            ui::TMenuItem* linkMenuItem, ui::TMenuItem* sponsoredMenuItem, TReminderCallback callback);

  // False for a missing, unreadable or refused file; the current skin then stays.
  bool LoadFromFile(const String& fileName);
  bool LoadFromStream(rtl::TStream& stream);
  // Takes the pack and applies it; false (the pack freed, the previous one back in place) when applying
  // failed. The caller checks the pack first (LoadFromStream does). fileName is the package the pack came
  // from (empty for the built-in skin): SkinFileName already names it when the reminders callback runs.
  bool ApplyPack(rtl::Owned<TXClockPack> newPack, const String& fileName = {});

  void ShowClock();
  void HideClock();
  void PlayMusic();
  void StopMusic();
  void PlayerNotify(rtl::TObject* sender);
  void LinkMenuItemClick(rtl::TObject* sender);

 private:
  bool LoadFromStreamNamed(rtl::TStream& stream, const String& fileName);
  // Applying a pack: what the current pack put in place goes (music, sprites, sponsored and link items, the
  // music file); the window takes the pack's shape; the current pack's music file, sprites, window region,
  // links and reminders are put in place.
  void Withdraw();
  void Shape(TXClockPack* pack);
  void Complete();
  void ShowSprites();
  void HideSprites();
  void DeleteMusicFile();
  void WriteMusicFile();

  rtl::Owned<TXClockPack> pack_;
  // The clock's window and its parts, held by the program: not owned.
  rtl::Weak<ui::TCustomForm> clockForm_;
  rtl::Weak<vl::TXMap> map_;
  rtl::Weak<TXClock> clock_;
  rtl::Weak<ui::TMediaPlayer> player_;
  ui::TMenuItem* linkMenuItem_ = nullptr;
  ui::TMenuItem* sponsoredMenuItem_ = nullptr;
  TReminderCallback callback_;
  String musicFileName_;
  String skinFileName_;
  TXPrivateFolder musicFolder_;
};

}  // namespace zentick
