/*
 * Ties each clock setting's name to its getter and setter, and holds the single settings object
 * that other code reaches through ZentickIni() between InitializeZentickIni and
 * FinalizeZentickIni.
 */
#include "clock/core/zentickini.h"

#include "framework/core/app.h"

namespace zentick {

RTL_DEFINE_CLASS(TXZentickIni) {
  b.Boolean(u"RunAtStartup", &TXZentickIni::RunAtStartup, &TXZentickIni::SetRunAtStartup);
  b.Boolean(u"RunAtStartupTray", &TXZentickIni::RunAtStartupTray, &TXZentickIni::SetRunAtStartupTray);
  b.Boolean(u"ISO24Time", &TXZentickIni::ISO24Time, &TXZentickIni::SetISO24Time);
  b.Boolean(u"AutoPlayMusic", &TXZentickIni::AutoPlayMusic, &TXZentickIni::SetAutoPlayMusic);
  b.Float(u"LastUpdatesDate", &TXZentickIni::LastUpdatesDate, &TXZentickIni::SetLastUpdatesDate,
          rtl::FloatType::DateTime);
  b.Text(u"SkinFileName", &TXZentickIni::SkinFileName, &TXZentickIni::SetSkinFileName);
}

TXZentickIni::TXZentickIni(rtl::TComponent* owner) : vl::TXIni(owner) {
  SetFileName(String(kZentickIniFileName));
}

void TXZentickIni::SetDefaults() {
  // Inherited defaults go first, so the values below have the last word.
  vl::TXIni::SetDefaults();
  runAtStartup_ = true;
  runAtStartupTray_ = true;
  iso24Time_ = true;
  autoPlayMusic_ = true;
  // The field starts at 0; today's date makes the update prompt count from now instead.
  lastUpdatesDate_ = vl::AppDate();
  skinFileName_.clear();
}

namespace {
rtl::Owned<TXZentickIni> g_ini;
}  // namespace

TXZentickIni* ZentickIni() { return g_ini.get(); }

void InitializeZentickIni() {
  // A repeated call keeps the existing object and its settings; with no owner component, g_ini
  // alone frees it.
  if (!g_ini) g_ini = rtl::MakeOwned<TXZentickIni>(nullptr);
}

// Pointers taken earlier from ZentickIni() dangle after this.
void FinalizeZentickIni() { g_ini.reset(); }

void RegisterZentickIniClasses() { rtl::RegisterClasses({&TXZentickIni::StaticClass()}); }

}  // namespace zentick
