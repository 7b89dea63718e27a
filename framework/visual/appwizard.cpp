/*
 * Takes a program through start and save around one process-wide wizard pointer and one data root.
 * The order of RunStartup matters: the OnInitApp handler can supply the registry key, folder stem
 * and settings object that InitDataFolder and LoadIni then read, and LoadIni settles the language
 * id that SelectCurrentLanguage looks up. The chosen data folder is kept in the application
 * object, not in the wizard. Languages go from AddLanguage into an owning list and from there into
 * a list of offered ones, whose positions are the indexes that controls report and SelectLanguage
 * takes.
 */
#include "framework/visual/appwizard.h"

#include <algorithm>
#include <utility>

#include "framework/core/app.h"
#include "framework/core/aspects.h"
#include "framework/core/io.h"
#include "framework/core/registry.h"
#include "framework/persistence/lgfiler.h"
#include "platform/os/files.h"
#include "platform/rtl/filestreams.h"
#include "platform/rtl/scope.h"

namespace vl {

RTL_DEFINE_CLASS(TXAppWizard) {
  b.Text(u"AppID", &TXAppWizard::AppID, &TXAppWizard::SetAppID);
  b.Text(u"AppRelease", &TXAppWizard::AppRelease, &TXAppWizard::SetAppRelease);
  b.Text(u"RegKey", &TXAppWizard::RegKey, &TXAppWizard::SetRegKey);
  b.Text(u"DataExt", &TXAppWizard::DataExt, &TXAppWizard::SetDataExt);
  b.Boolean(u"AllowReadOnly", &TXAppWizard::AllowReadOnly, &TXAppWizard::SetAllowReadOnly, false);
  b.Object(u"FolderDlg", &TXAppWizard::FolderDlg, &TXAppWizard::SetFolderDlg);
  b.Event(u"OnInitApp", &TXAppWizard::OnInitApp, &TXAppWizard::SetOnInitApp);
  b.Event(u"OnStartApp", &TXAppWizard::OnStartApp, &TXAppWizard::SetOnStartApp);
  b.Event(u"OnLoadIni", &TXAppWizard::OnLoadIni, &TXAppWizard::SetOnLoadIni);
  b.Event(u"OnSaveIni", &TXAppWizard::OnSaveIni, &TXAppWizard::SetOnSaveIni);
  b.Event(u"OnLoadData", &TXAppWizard::OnLoadData, &TXAppWizard::SetOnLoadData);
  b.Event(u"OnSaveData", &TXAppWizard::OnSaveData, &TXAppWizard::SetOnSaveData);
  b.Event(u"OnLanguageChanged", &TXAppWizard::OnLanguageChanged, &TXAppWizard::SetOnLanguageChanged);
}

namespace {

constexpr StringView kCardFile = u"card.ini";
// card.ini is a few lines; anything bigger is not one.
constexpr int64_t kMaxCardFileBytes = 64 * 1024;

// The constructor sets this, so the wizard created last is the one AppWizard() answers.
TXAppWizard* g_wizard = nullptr;
String g_dataRoot;

String SoftwareKey(StringView regKey) { return u"Software\\" + String(regKey); }

void Fire(const TNotifyEvent& event, rtl::TObject* sender) {
  if (event) event(sender);
}

}  // namespace

// ---- Registry
// ----------------------------------------------------------------------------------------------

uint32_t ReadRegistryLgID(StringView regKey) {
  // An empty key would address "Software\" itself, so all four registry functions stop here first.
  if (regKey.empty()) return 0;
  try {
    TXRegistry reg;
    if (!reg.OpenKeyReadOnly(SoftwareKey(regKey))) return 0;
    // The id is stored as a signed 32-bit integer; the casts here and in WriteRegistryLgID keep
    // its bits, so 0xFFFFFFFF is stored as -1 and comes back unchanged.
    return static_cast<uint32_t>(reg.ReadIntegerDefault(u"LgID", 0));
  } catch (const std::exception&) {
    return 0;
  }
}

void WriteRegistryLgID(StringView regKey, uint32_t lgID) {
  if (regKey.empty()) return;
  try {
    TXRegistry reg;
    if (reg.OpenKey(SoftwareKey(regKey), true)) reg.WriteInteger(u"LgID", static_cast<int32_t>(lgID));
  } catch (const std::exception&) {
  }
}

String ReadRegistryDataFolder(StringView regKey) {
  if (regKey.empty()) return {};
  try {
    TXRegistry reg;
    if (!reg.OpenKeyReadOnly(SoftwareKey(regKey))) return {};
    // An empty value is returned without a delimiter, because InitDataFolder tests for empty to
    // decide whether to derive the folder from the data root.
    String folder = reg.ReadStringDefault(u"DataFolder", String());
    // "<data>zentick.ini" must not glue the file name to a folder name edited by hand.
    return folder.empty() ? folder : os::IncludeTrailingPathDelimiter(folder);
  } catch (const std::exception&) {
    return {};
  }
}

void WriteRegistryDataFolder(StringView regKey, StringView folder) {
  if (regKey.empty()) return;
  try {
    TXRegistry reg;
    if (reg.OpenKey(SoftwareKey(regKey), true)) reg.WriteString(u"DataFolder", folder);
  } catch (const std::exception&) {
  }
}

const String& DataRoot() { return g_dataRoot; }
void SetDataRoot(const String& value) { g_dataRoot = value; }

TXAppWizard* AppWizard() { return g_wizard; }

// ---- Wizard
// ------------------------------------------------------------------------------------------------

TXAppWizard::TXAppWizard(rtl::TComponent* owner)
    : gears::TXMsgWindow(owner),
      currentLgID_(DefaultLgID()),
      allowed_(rtl::MakeOwned<TXLocaleIDStringList>()),
      alive_(std::make_shared<TXAppWizard*>(this)) {
  g_wizard = this;
}

TXAppWizard::~TXAppWizard() {
  // A later wizard may have taken the pointer over; its entry must survive the end of this one.
  if (g_wizard == this) g_wizard = nullptr;
}

// Cuts the ties to outside objects before the base class goes down. The shared cell is nulled
// first, so a timer or language control holding a weak pointer to it finds no wizard from here on,
// even while the members still exist.
void TXAppWizard::BeforeDestruction() {
  *alive_ = nullptr;
  DetachIni();
  SetFolderDlg(nullptr);
  if (g_wizard == this) g_wizard = nullptr;
  gears::TXMsgWindow::BeforeDestruction();
}

// The free notification moves with the pointer, so that Notification can forget a dialog freed
// elsewhere.
void TXAppWizard::SetFolderDlg(rtl::TComponent* value) {
  if (value == folderDlg_) return;
  if (folderDlg_) folderDlg_->RemoveFreeNotification(this);
  folderDlg_ = value;
  if (folderDlg_) folderDlg_->FreeNotification(this);
}

void TXAppWizard::Notification(rtl::TComponent* component, rtl::TOperation operation) {
  gears::TXMsgWindow::Notification(component, operation);
  if (operation != rtl::TOperation::opRemove) return;
  if (component == folderDlg_) folderDlg_ = nullptr;
  if (component == ini_) ini_ = nullptr;  // it goes with its observers
}

void TXAppWizard::SetIni(TXCustomIni* ini) {
  // Setting the same object again must not detach and attach it once more.
  if (ini == ini_) return;
  DetachIni();
  ini_ = ini;
  if (!ini_) return;
  ini_->FreeNotification(this);
  ini_->GetObservable()->Attach(&TXChangedAspect::StaticClass(),
                                TXNotificationMethod::Of<&TXAppWizard::IniChanged>(this));
}

// Undoes both registrations of SetIni, the observer and the free notification, while the object is
// still alive. Notification does not call it, since there the object is already going.
void TXAppWizard::DetachIni() {
  if (!ini_) return;
  ini_->GetObservable()->DetachObserver(this);
  ini_->RemoveFreeNotification(this);
  ini_ = nullptr;
}

void TXAppWizard::IniChanged(IXNotification*) { SaveIni(); }

void TXAppWizard::AddLanguageControl(TXLanguageControl* control) {
  // Null and duplicates are ignored, so a control is filled once per refresh. Adding does not fill
  // it: that takes RefreshLanguages or FillLanguageControl.
  if (!control || std::find(controls_.begin(), controls_.end(), control) != controls_.end()) return;
  controls_.push_back(control);
}

void TXAppWizard::RemoveLanguageControl(TXLanguageControl* control) { std::erase(controls_, control); }

String TXAppWizard::ProgramFolder() const { return VLApp().ExeFolder(); }

bool TXAppWizard::FolderWritable(StringView folder) const { return IsFolderWritable(folder); }

// ---- Sequences
// ---------------------------------------------------------------------------------------------

bool TXAppWizard::StartApp() {
  Fire(onStartApp_, this);
  return RunStartup();
}

bool TXAppWizard::RunStartup() {
  if (!InitApp()) return false;
  if (!InitDataFolder()) return false;
  LoadIni();
  // The result is not looked at: a language that cannot be loaded does not stop the start.
  SelectCurrentLanguage();
  // The timer belongs to the application and may outlive this wizard.
  std::weak_ptr<TXAppWizard*> alive = alive_;
  // Two tests are needed: the lock fails once the wizard is destroyed, and the null check covers
  // the time between BeforeDestruction and the release of the members.
  gears::StartTimer(100, [alive](rtl::TObject*) {
    if (auto wizard = alive.lock(); wizard && *wizard) (*wizard)->LoadData();
  });
  return true;
}

bool TXAppWizard::InitApp() {
  Fire(onInitApp_, this);
  return true;
}

bool TXAppWizard::DetectCardMode() {
  bool card = false;
  try {
    const String name = os::IncludeTrailingPathDelimiter(ProgramFolder()) + String(kCardFile);
    if (os::FileExists(name)) {
      rtl::TFileStream file(name, rtl::fmOpenRead | rtl::fmShareDenyNone);
      const int64_t size = file.Size();
      // An empty or oversized file counts as no card mode, and the limit also bounds the buffer
      // allocated next.
      if (size > 0 && size <= kMaxCardFileBytes) {
        std::string bytes(static_cast<size_t>(size), '\0');
        file.ReadBuffer(bytes.data(), size);
        // Left in place, the UTF-8 byte order mark would become part of the first line's name, and
        // a CardMode entry there would not be found.
        if (bytes.starts_with("\xEF\xBB\xBF")) bytes.erase(0, 3);
        auto lines = rtl::MakeOwned<rtl::TStringList>();
        lines->SetText(rtl::Utf8ToString(bytes));
        int32_t value = 0;
        // "CardMode=1" switches card mode on; 0, a negative number, text that is no number or a
        // missing entry leaves it off.
        card = rtl::TryStrToInt(rtl::Trim(lines->Values(u"CardMode")), value) && value > 0;
      }
    }
  } catch (...) {
    card = false;
  }
  SetCardMode(card);
  return card;
}

bool TXAppWizard::DetectDemoMode() {
  const bool demo = VLParams().HasSwitch(u"/demo");
  SetDemoMode(demo);
  return demo;
}

bool TXAppWizard::InitDataFolder() {
  TXVLApp& app = VLApp();
  // Emptied first, so that a failure before a folder is chosen cannot leave one from an earlier
  // call.
  app.SetDataFolder(String());
  bool usable = false;
  // Any failure on the way means no data folder: the answer is false and the folder stays empty.
  rtl::IgnoreErrors([&] {
    // The switch "/demo" is looked at only outside card mode, so card.ini wins. Both flags must be
    // set before the registry is touched, because LoadDataFolderSetting and StoreDataFolderSetting
    // test them.
    if (DetectCardMode()) {
      app.SetDataFolder(
          os::IncludeTrailingPathDelimiter(os::IncludeTrailingPathDelimiter(ProgramFolder()) + dataExt_));
    } else if (!DetectDemoMode()) {
      LoadDataFolderSetting();
      if (app.DataFolder().empty()) {
        // With the data root "/r" and the DataExt "prog" this gives "/r/prog/"; the demo branch
        // below gives "/r/demo/prog/".
        app.SetDataFolder(
            os::IncludeTrailingPathDelimiter(os::IncludeTrailingPathDelimiter(g_dataRoot) + dataExt_));
        StoreDataFolderSetting();
      }
    } else {
      const String demo =
          os::IncludeTrailingPathDelimiter(os::IncludeTrailingPathDelimiter(g_dataRoot) + u"demo");
      app.SetDataFolder(os::IncludeTrailingPathDelimiter(demo + dataExt_));
    }
    usable = CheckDataFolder();
  });
  if (usable) return true;
  app.SetDataFolder(String());
  return false;
}

bool TXAppWizard::CheckDataFolder() {
  const String folder = VLApp().DataFolder();
  if (folder.empty()) return false;
  // The folder is made before the test, so that a first start with no folder yet can pass it.
  ForceFolder(folder);
  if (FolderWritable(folder)) {
    readOnly_ = false;
    return true;
  }
  // Existence is checked again because making the folder may have failed; read-only use needs a
  // folder that is really there.
  if (allowReadOnly_ && os::DirectoryExists(folder)) {
    readOnly_ = true;
    return true;
  }
  return false;
}

void TXAppWizard::LoadDataFolderSetting() {
  if (CardMode() || DemoMode()) return;
  VLApp().SetDataFolder(ReadRegistryDataFolder(regKey_));
}

void TXAppWizard::StoreDataFolderSetting() {
  // In card and demo mode the folder follows from the mode. Storing it would send the next normal
  // start to that folder.
  if (CardMode() || DemoMode()) return;
  WriteRegistryDataFolder(regKey_, VLApp().DataFolder());
}

// Settings come in layers: defaults, then the language id from the registry, then the file. The id
// has to follow SetDefaults, which could otherwise reset it. OnLoadIni fires at the end in every
// case, even without a settings object.
void TXAppWizard::LoadIni() {
  if (ini_ && !ini_->FileName().empty()) {
    ini_->SetDefaults();
    // Only a TXIni carries a language id; with another settings class the registry's id is ignored
    // and currentLgID_ keeps its value.
    auto* common = dynamic_cast<TXIni*>(ini_);
    if (const uint32_t lg = ReadRegistryLgID(regKey_); lg != 0 && common) common->SetlgID(lg);
    const String file = ExpandPathMacros(ini_->FileName());
    if (os::FileExists(file))
      ini_->LoadFromFile(file);
    else
      firstRun_ = true;
    // A value from the file wins over the registry's.
    if (common && common->lgID() != 0) currentLgID_ = common->lgID();
  } else if (DemoMode()) {
    firstRun_ = true;
  }
  Fire(onLoadIni_, this);
}

void TXAppWizard::SaveIni() {
  // The qualifier matters: vl::CurrentLgID() is the language in use, while the member of the same
  // name returns the id chosen for the start, which SelectLanguage does not update.
  if (!DemoMode()) WriteRegistryLgID(regKey_, vl::CurrentLgID());
  // Fired before the file is written, so that what the handler puts into the settings object is
  // saved too.
  Fire(onSaveIni_, this);
  if (ini_ && !ini_->FileName().empty()) {
    if (auto* common = dynamic_cast<TXIni*>(ini_)) common->SetlgID(vl::CurrentLgID());
    // Without a data folder "<data>" stays unexpanded: such a name would land in the working folder.
    const String file = ExpandPathMacros(ini_->FileName());
    if (file.starts_with(u"/")) ini_->SaveToFile(file, compress_);
  }
}

void TXAppWizard::LoadData() { Fire(onLoadData_, this); }

void TXAppWizard::SaveAll() {
  // The data handler runs first, so settings it changes still reach the file.
  Fire(onSaveData_, this);
  SaveIni();
  StoreDataFolderSetting();
}

// ---- Languages
// ---------------------------------------------------------------------------------------------

bool TXAppWizard::AddLanguage(std::shared_ptr<rtl::TStream> stream) {
  if (!stream || stream->Size() <= 0) return false;
  auto header = rtl::MakeOwned<TXLgHeader>();
  // The header gets the program's id and version before the load, for the filer to hold against
  // those in the stream.
  header->SetAppID(lgAppID_);
  header->SetAppVer(lgAppVer_);
  bool read = false;
  try {
    stream->SetPosition(0);
    auto filer = rtl::MakeOwned<TXLgFiler>();
    filer->Init(header.get(), kLgLoadHeader);
    // Only the header is read here. The texts are read from the same stream when the language is
    // selected, which is why the stream is kept with the header.
    read = filer->LoadFromStream(*stream);
  } catch (...) {
    read = false;
  }
  // The language added first stays; a second stream with the same id is dropped.
  if (!read || languages_.IndexOfLgID(header->LgID()) >= 0) return false;
  header->SetStream(std::move(stream));
  // The header passes to languages_, which owns it; offered_ holds the same pointer without owning
  // it.
  TXLgHeader* added = header.release();
  languages_.Add(added);
  // Added directly as well, because RefreshLanguages returns at once while language changes are
  // held.
  offered_.Add(added);
  RefreshLanguages();
  return true;
}

void TXAppWizard::RefreshLanguages() {
  if (LanguageChangedHeld()) return;
  offered_.Clear();
  // With A and B allowed and B and C present, only B is offered. If only C is present, nothing
  // matches and the next loop offers every language.
  for (int i = 0; i < allowed_->Count(); ++i)
    if (const int at = languages_.IndexOfLgID(allowed_->GetLgID(i)); at >= 0) offered_.Add(languages_[at]);
  if (offered_.Count() == 0)
    for (int i = 0; i < languages_.Count(); ++i) offered_.Add(languages_[i]);
  // Sorting changes the indexes, so the controls must be refilled afterwards or a pick would
  // select the wrong language.
  offered_.Sort();
  // Loops over a copy, so a control that adds or removes controls while it is filled does not
  // upset the iteration.
  for (TXLanguageControl* control : std::vector<TXLanguageControl*>(controls_)) FillLanguageControl(control);
}

void TXAppWizard::FillLanguageControl(TXLanguageControl* control) {
  if (!control || LanguageChangedHeld()) return;
  std::vector<String> names;
  for (int i = 0; i < offered_.Count(); ++i) names.push_back(offered_[i]->Name());
  int current = offered_.IndexOfLgID(vl::CurrentLgID());
  // A combo box shows its first entry when the language in use is not offered; a menu then has no
  // item checked.
  if (control->Kind() == TXLanguageControl::TKind::ComboBox && current < 0 && !names.empty()) current = 0;
  std::weak_ptr<TXAppWizard*> alive = alive_;
  control->Fill(names, current, [alive](int index) {
    if (auto wizard = alive.lock(); wizard && *wizard) (*wizard)->LanguageClick(index);
  });
}

void TXAppWizard::LanguageClick(int index) {
  // Picks that arrive while a language switch is running are ignored, which keeps SelectLanguage
  // from being entered again.
  if (LanguageChangedHeld()) return;
  if (index >= 0) SelectLanguage(index);
}

bool TXAppWizard::LoadProject(TXLgProject* project, TXLgHeader* from) {
  try {
    auto filer = rtl::MakeOwned<TXLgFiler>();
    filer->Init(project, kLgLoadProject);
    if (rtl::TStream* stream = from->Stream()) {
      // Reading the header, or an earlier selection, has moved the position, so each load rewinds
      // first. The file name is used only when the header has no stream.
      stream->SetPosition(0);
      return filer->LoadFromStream(*stream);
    }
    return !from->FileName().empty() && filer->LoadFromFile(from->FileName());
  } catch (...) {
    return false;
  }
}

bool TXAppWizard::SelectLanguage(int index) {
  if (index < 0 || index >= offered_.Count()) return false;
  HoldLanguageChanged();
  bool loaded = false;
  // Whatever fails, the screens must not stay deaf to language changes.
  auto release = rtl::OnScopeExit([this] { ReleaseLanguageChanged(true); });
  auto newProject = [this] {
    auto p = rtl::MakeOwned<TXLgProject>();
    p->SetAppID(lgAppID_);
    p->SetAppVer(lgAppVer_);
    return p;
  };
  auto project = newProject();
  loaded = LoadProject(project.get(), offered_[index]);
  if (!loaded) {
    // The program's own language is always there to fall back on.
    project = newProject();
    if (const int builtIn = offered_.IndexOfStreamed(); builtIn >= 0)
      loaded = LoadProject(project.get(), offered_[builtIn]);
  }
  // Without any file to load, the language in use stays rather than every text going blank.
  if (loaded) {
    // The old texts are cleared only now that a project has loaded.
    TXLg& current = CurrentLg();
    current.Clear();
    TXBCollection* items = project->Items();
    for (int i = 0; i < items->Count(); ++i) {
      TXBI* item = items->GetItem(i);
      if (!item->Data()) continue;
      rtl::TStream* data = item->Data()->DataStream();
      data->SetPosition(0);
      current.AddStream(item->Data()->DataClass(), *data, item->Name());
    }
    current.LoadWords(*project->WordsStream(), true);
  }
  // Fired whether or not a file was loaded, and still within the hold, so the program's handler
  // runs before the hold is released.
  Fire(onLanguageChanged_, this);
  project.reset();
  for (TXLanguageControl* control : std::vector<TXLanguageControl*>(controls_)) control->Select(index);
  return loaded;
}

bool TXAppWizard::SelectCurrentLanguage() {
  const int at = offered_.IndexOfLgID(currentLgID_);
  // An unknown id becomes index 0. With no languages offered, SelectLanguage refuses that index
  // and the result is false.
  return SelectLanguage(at < 0 ? 0 : at);
}

void RegisterAppWizardClasses() { rtl::RegisterClasses({&TXAppWizard::StaticClass()}); }

}  // namespace vl
