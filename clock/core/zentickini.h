// The clock's settings: one settings component, kept compressed in "<data>zentick.ini", loaded by the
// application wizard at start and saved by it whenever a batch of changes ends.
#pragma once

#include "framework/persistence/settings.h"
#include "platform/rtl/datetime.h"

namespace zentick {

using rtl::String;
using rtl::TDateTime;

// The settings file, "<data>" being the data folder.
inline constexpr rtl::StringView kZentickIniFileName = u"<data>zentick.ini";

class TXZentickIni : public vl::TXIni {
  RTL_CLASS(TXZentickIni, vl::TXIni)
 public:
  explicit TXZentickIni(rtl::TComponent* owner = nullptr);

  // The program starts with the desktop session.
  bool RunAtStartup() const { return runAtStartup_; }
  void SetRunAtStartup(bool value) { runAtStartup_ = value; }
  // Started with the session ("/a"), it stays in the tray without showing the clock.
  bool RunAtStartupTray() const { return runAtStartupTray_; }
  void SetRunAtStartupTray(bool value) { runAtStartupTray_ = value; }
  // The clock shows 24 hours.
  bool ISO24Time() const { return iso24Time_; }
  void SetISO24Time(bool value) { iso24Time_ = value; }
  // Showing the clock starts the skin's music.
  bool AutoPlayMusic() const { return autoPlayMusic_; }
  void SetAutoPlayMusic(bool value) { autoPlayMusic_ = value; }
  // The day of the last look for new skins; the update prompt counts from it.
  TDateTime LastUpdatesDate() const { return lastUpdatesDate_; }
  void SetLastUpdatesDate(TDateTime value) { lastUpdatesDate_ = value; }
  // The skin package in use; empty is the built-in skin.
  const String& SkinFileName() const { return skinFileName_; }
  void SetSkinFileName(const String& value) { skinFileName_ = value; }

  // The common defaults, the four switches on, today and the built-in skin.
  void SetDefaults() override;

 private:
  bool runAtStartup_ = true;
  bool runAtStartupTray_ = true;
  bool iso24Time_ = true;
  bool autoPlayMusic_ = true;
  TDateTime lastUpdatesDate_ = 0;
  String skinFileName_;
};

// The program's settings, made by InitializeZentickIni (with the file name set) and freed by
// FinalizeZentickIni; null outside that time.
TXZentickIni* ZentickIni();
void InitializeZentickIni();
void FinalizeZentickIni();

void RegisterZentickIniClasses();

}  // namespace zentick
