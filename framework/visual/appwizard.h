// The application wizard takes a program through its start and save sequences. At start it lets the program
// name its registry key, data-folder stem and settings object (OnInitApp), chooses and checks the data
// folder, loads the settings and the language id, switches to that language, and 100 ms later lets the
// program load its data (OnLoadData). It keeps the languages the program carries and offers them to the
// program's language controls.
//
// The data folder:
//   card mode ("card.ini" beside the program with CardMode > 0): the program folder + DataExt;
//   normal: the registry value "DataFolder", else the data root + DataExt (then written back);
//   demo mode ("/demo"): the data root + "demo" + DataExt.
// A folder that cannot be written is refused unless AllowReadOnly is set and it exists; a refused folder
// stops the start: no settings, no language, no OnLoadData.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/core/language.h"
#include "framework/core/locale.h"
#include "framework/persistence/settings.h"
#include "framework/visual/gears.h"

namespace vl {

// A control that shows the offered languages: a menu item (one radio sub-item per language) or a combo box.
// The program wraps its control in one of these and registers it with the wizard; the wizard does not own
// it, and the program removes it before freeing it.
class TXLanguageControl {
 public:
  enum class TKind { MenuItem, ComboBox };
  virtual ~TXLanguageControl() = default;

  virtual TKind Kind() const = 0;
  // Replaces the entries by one per name, marks entry `current` (-1: none) as checked or selected, and from
  // then on calls onPick with the index of a clicked or chosen entry. While it fills, no pick is reported.
  virtual void Fill(const std::vector<String>& names, int current, std::function<void(int)> onPick) = 0;
  // Marks entry index as checked or selected.
  virtual void Select(int index) = 0;
};

// ---- Registry values below "Software\" + the registry key, current user; failures are silent ----------

// The integer "LgID"; 0 when the key or the value is missing or the key is empty.
uint32_t ReadRegistryLgID(StringView regKey);
// Nothing when the key is empty.
void WriteRegistryLgID(StringView regKey, uint32_t lgID);
// The string "DataFolder" with a trailing path delimiter (a hand-edited value may lack it); empty when
// missing.
String ReadRegistryDataFolder(StringView regKey);
// Nothing when the key is empty.
void WriteRegistryDataFolder(StringView regKey, StringView folder);

// The root below which the data folders of normal and demo mode lie; set by the program before the start.
const String& DataRoot();
void SetDataRoot(const String& value);

class TXAppWizard : public gears::TXMsgWindow {
  RTL_CLASS(TXAppWizard, gears::TXMsgWindow)
 public:
  // Becomes the wizard that AppWizard() answers.
  explicit TXAppWizard(rtl::TComponent* owner);
  ~TXAppWizard() override;
  void BeforeDestruction() override;

  // ---- Published ----
  const String& AppID() const { return appID_; }
  void SetAppID(const String& value) { appID_ = value; }
  const String& AppRelease() const { return appRelease_; }
  void SetAppRelease(const String& value) { appRelease_ = value; }
  // The key below "Software\" in the current user's registry.
  const String& RegKey() const { return regKey_; }
  void SetRegKey(const String& value) { regKey_ = value; }
  // The data folder's own stem, appended to the data root or the program folder.
  const String& DataExt() const { return dataExt_; }
  void SetDataExt(const String& value) { dataExt_ = value; }
  // An existing folder that cannot be written may still be used.
  bool AllowReadOnly() const { return allowReadOnly_; }
  void SetAllowReadOnly(bool value) { allowReadOnly_ = value; }
  // A folder dialog, only kept (forgotten when it is freed).
  rtl::TComponent* FolderDlg() const { return folderDlg_; }
  void SetFolderDlg(rtl::TComponent* value);

  const TNotifyEvent& OnInitApp() const { return onInitApp_; }
  void SetOnInitApp(TNotifyEvent v) { onInitApp_ = std::move(v); }
  const TNotifyEvent& OnStartApp() const { return onStartApp_; }
  void SetOnStartApp(TNotifyEvent v) { onStartApp_ = std::move(v); }
  const TNotifyEvent& OnLoadIni() const { return onLoadIni_; }
  void SetOnLoadIni(TNotifyEvent v) { onLoadIni_ = std::move(v); }
  const TNotifyEvent& OnSaveIni() const { return onSaveIni_; }
  void SetOnSaveIni(TNotifyEvent v) { onSaveIni_ = std::move(v); }
  const TNotifyEvent& OnLoadData() const { return onLoadData_; }
  void SetOnLoadData(TNotifyEvent v) { onLoadData_ = std::move(v); }
  const TNotifyEvent& OnSaveData() const { return onSaveData_; }
  void SetOnSaveData(TNotifyEvent v) { onSaveData_ = std::move(v); }
  const TNotifyEvent& OnLanguageChanged() const { return onLanguageChanged_; }
  void SetOnLanguageChanged(TNotifyEvent v) { onLanguageChanged_ = std::move(v); }

  // ---- State ----
  // The data folder is used although it cannot be written.
  bool ReadOnly() const { return readOnly_; }
  // No settings file was found (or, without a settings object, demo mode).
  bool FirstRun() const { return firstRun_; }
  TXCustomIni* Ini() const { return ini_; }
  // Keeps the settings object (not owned) and saves it whenever a batch of its changes ends.
  void SetIni(TXCustomIni* ini);
  // The settings file is written compressed (the default).
  bool Compress() const { return compress_; }
  void SetCompress(bool value) { compress_ = value; }
  uint32_t CurrentLgID() const { return currentLgID_; }
  void SetCurrentLgID(uint32_t value) { currentLgID_ = value; }
  // The application id and version that language files must carry.
  uint32_t LgAppID() const { return lgAppID_; }
  void SetLgAppID(uint32_t value) { lgAppID_ = value; }
  uint32_t LgAppVer() const { return lgAppVer_; }
  void SetLgAppVer(uint32_t value) { lgAppVer_ = value; }
  // The languages offered, when any of them is there; empty offers every language.
  TXLocaleIDStringList* AllowedLocaleIDs() const { return allowed_.get(); }
  // Every language added, and those offered (sorted: the default language first, the others by name).
  const TXLgHeaderList& Languages() const { return languages_; }
  const TXLgHeaderList& OfferedLanguages() const { return offered_; }
  void AddLanguageControl(TXLanguageControl* control);
  void RemoveLanguageControl(TXLanguageControl* control);

  // ---- Sequences ----
  // OnStartApp, then RunStartup.
  virtual bool StartApp();
  // InitApp, InitDataFolder (either false stops), LoadIni, SelectCurrentLanguage and, 100 ms later,
  // LoadData.
  virtual bool RunStartup();
  // OnInitApp; true.
  virtual bool InitApp();
  // Chooses and checks the data folder; false (and an empty data folder) when it is refused.
  virtual bool InitDataFolder();
  // OnLoadData.
  virtual void LoadData();
  // OnSaveData, SaveIni, StoreDataFolderSetting.
  virtual void SaveAll();

  // Card mode from "card.ini" beside the program; sets and returns the flag.
  bool DetectCardMode();
  // Demo mode from the switch "/demo"; sets and returns the flag.
  bool DetectDemoMode();
  // Makes the data folder and checks that it can be written (see AllowReadOnly).
  bool CheckDataFolder();
  // Unless card or demo mode: the data folder from or to the registry.
  void LoadDataFolderSetting();
  void StoreDataFolderSetting();
  // Defaults, the registry's language, the file (when there is one: else a first run), then OnLoadIni.
  void LoadIni();
  // The language id to the registry (not in demo mode), OnSaveIni, the settings file.
  void SaveIni();

  // ---- Languages ----
  // Reads the header of the language file in the stream; adds it (keeping the stream) unless the stream is
  // empty, the header does not read or its language is there already. True when it was added.
  bool AddLanguage(std::shared_ptr<rtl::TStream> stream);
  // The offered languages anew, then every language control refilled.
  void RefreshLanguages();
  void FillLanguageControl(TXLanguageControl* control);
  // A pick in a language control: SelectLanguage with its index.
  void LanguageClick(int index);
  // Loads the offered language at index into the current language (the first offered language that has a
  // stream when it fails) and tells every screen once. True when a language file was loaded.
  bool SelectLanguage(int index);
  // SelectLanguage with the offered language of the current language id (the first when none has it).
  bool SelectCurrentLanguage();

 protected:
  void Notification(rtl::TComponent* component, rtl::TOperation operation) override;
  // The folder of the program file, where "card.ini" is looked for.
  virtual String ProgramFolder() const;
  // Whether a file can be made in the folder.
  virtual bool FolderWritable(StringView folder) const;

 private:
  void IniChanged(IXNotification* notification);
  void DetachIni();
  // Loads a language file into the project; exceptions count as failure.
  bool LoadProject(TXLgProject* project, TXLgHeader* from);

  String appID_, appRelease_, regKey_, dataExt_;
  bool allowReadOnly_ = false;
  rtl::TComponent* folderDlg_ = nullptr;
  TNotifyEvent onInitApp_, onStartApp_, onLoadIni_, onSaveIni_, onLoadData_, onSaveData_, onLanguageChanged_;

  bool readOnly_ = false;
  bool firstRun_ = false;
  TXCustomIni* ini_ = nullptr;
  bool compress_ = true;
  uint32_t currentLgID_ = 0;
  uint32_t lgAppID_ = 0;
  uint32_t lgAppVer_ = 0;
  rtl::Owned<TXLocaleIDStringList> allowed_;
  TXLgHeaderList languages_{true};
  TXLgHeaderList offered_{false};
  std::vector<TXLanguageControl*> controls_;
  // Lets a pending start timer know whether this wizard still lives.
  std::shared_ptr<TXAppWizard*> alive_;
};

// The program's wizard; null when there is none.
TXAppWizard* AppWizard();

void RegisterAppWizardClasses();

}  // namespace vl
