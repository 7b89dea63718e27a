/*
 * Takes an uninstall from the command line to the undone log. Execute calls Init, Load and
 * LoadLanguage in that order, then either shows the dialog, which calls Undo itself, or calls Undo
 * directly. Init fills the shared InstallState from the switches, Load reads the log named there
 * into root_, and the later steps take their language, folder and items from that root. Undo uses
 * up the root's item list, so what is left in it are the failures. A step that cannot go on
 * raises, and Execute turns that into a false result.
 */
#include "uninstaller/app/engine.h"

#include <cstdio>
#include <filesystem>

#include "platform/os/process.h"
#include "platform/os/registry.h"
#include "platform/ui/stdctrls/filedialogs.h"
#include "platform/ui/widgets/forms.h"
#include "uninstaller/base/consts.h"
#include "uninstaller/base/errors.h"
#include "uninstaller/model/installactions.h"
#include "uninstaller/model/installfiler.h"
#include "uninstaller/ui/commandframes.h"

namespace xu {

namespace {

constexpr int32_t kIconError = 32513;

// The lexically normal absolute path; empty for a relative or empty one.
String NormalPath(StringView path) {
  if (path.empty()) return {};
  std::filesystem::path p(rtl::StringToUtf8(path));
  if (!p.is_absolute()) return {};
  // Works on the text alone: the file need not exist and links are not followed. "/opt/app/../x/"
  // becomes "/opt/x/", and the loop below cuts it to "/opt/x"; its size test keeps "/" itself from
  // becoming empty.
  std::string normal = p.lexically_normal().string();
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return rtl::Utf8ToString(normal);
}

int32_t ParseIntDef(const String& text, int32_t def) { return rtl::StrToIntDef(text, def); }

}  // namespace

int UndoPercent(int index, int count) {
  if (count <= 0) return 100;
  // Integer arithmetic with an exact remainder, so a half is recognised without floating point.
  // For index 5 of 8: 300 / 8 is 37 with remainder 4, a half, and 37 is odd, so it becomes 38. For
  // index 7 of 8: 12 with remainder 4, and the even 12 stays.
  const int64_t num = static_cast<int64_t>(count - index) * 100;
  int64_t q = num / count;
  const int64_t twice = 2 * (num % count);
  if (twice > count || (twice == count && (q & 1))) ++q;
  // In a log of 200 items the first one tried (index 199) comes to 0 and is reported as 2.
  return static_cast<int>(std::max<int64_t>(q, 2));
}

String AutostartProgramPath(StringView commandLine) {
  // Only the first argument counts. A bare or relative program name gives an empty result, because
  // NormalPath accepts absolute paths only.
  const std::vector<String> args = os::SplitWindowsCommandLine(commandLine);
  return args.empty() ? String() : NormalPath(args.front());
}

// ---- TXCustomUIEngine ------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXCustomUIEngine) {
  b.Boolean(u"optStandalone", &TXCustomUIEngine::optStandalone, &TXCustomUIEngine::SetoptStandalone, false);
}

TXCustomUIEngine::TXCustomUIEngine(rtl::TComponent* owner)
    : TXHandleComponent(owner), params_(rtl::MakeOwned<TXParameters>()) {}

void TXCustomUIEngine::Progress(TXUISection section, int percent, const String& text) {
  // Mind the order: Progress takes the percentage before the text, the callback takes the text
  // before the percentage.
  if (ProgressCallback) ProgressCallback(this, section, text, percent);
}

void TXCustomUIEngine::Init() {
  // The state goes back to its defaults before the switches are read, so a switch missing in this
  // run cannot keep its value from an earlier one.
  ResetInstallActionState();
  TXInstallState& state = InstallState();
  state.Admin = IsAdministrator();
  state.LogPath.clear();
  state.StartLgID = kEnglishLgID;
  state.Start = 0;
  adminRequest_ = false;

  params_->Clear();
  for (const String& arg : args_ ? *args_ : os::CommandLineArgs()) params_->Add(arg);
  if (params_->HasSwitch(kSwitchFile)) state.LogPath = params_->SwitchValue(kSwitchFile);
  if (params_->HasSwitch(kSwitchLanguage))
    state.StartLgID = ParseIntDef(params_->SwitchValue(kSwitchLanguage), kEnglishLgID);
  if (params_->HasSwitch(kSwitchStart)) state.Start = ParseIntDef(params_->SwitchValue(kSwitchStart), 0);
  if (params_->HasSwitch(kSwitchAdmin)) adminRequest_ = true;
  // By now the switches are parsed, so both DoInit and the OnInit handler can rely on InstallState
  // and Params.
  DoInit();
  if (OnInit) OnInit(this);
}

void TXCustomUIEngine::Load() {
  bool handled = false;
  if (OnLoad) OnLoad(this, handled);
  if (!handled) DoLoad();
  // Reset between the two stages: a handler that replaces the loading does not thereby suppress
  // DoLoaded.
  handled = false;
  if (OnLoaded) OnLoaded(this, handled);
  if (!handled) DoLoaded();
}

void TXCustomUIEngine::LoadLanguage() {
  bool handled = false;
  if (OnLoadLanguage) OnLoadLanguage(this, handled);
  if (!handled) DoLoadLanguage();
  const int32_t start = InstallState().StartLgID;
  if (CurrentXuLg().GetLangID() != start) LgWizard().SelectLanguageID(start);
}

// ---- TXCustomUninstallEngine -----------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXCustomUninstallEngine) {}

TXCustomUninstallEngine::TXCustomUninstallEngine(rtl::TComponent* owner)
    : TXCustomUIEngine(owner), root_(rtl::MakeOwned<TXUndo>()) {}

TXCustomUninstallEngine::~TXCustomUninstallEngine() = default;

void TXCustomUninstallEngine::DoInit() { root_->Reset(); }

void TXCustomUninstallEngine::DoLoad() {
  TXInstallState& state = InstallState();
  if (state.LogPath.empty()) {
    auto dialog = rtl::MakeOwned<ui::TOpenDialog>(nullptr);
    dialog->SetFilter(MakeFilterEntry(CurrentXuLg().GetValue(u"yfeilokjrqvh"), kInstallLogMask));
    dialog->SetInitialDir(SystemValues().ProgramFolder);
    dialog->SetOptions(dialog->Options() | ui::ofFileMustExist);
    if (dialog->Execute()) state.LogPath = dialog->FileName();
  }
  // Nothing chosen: the run ends without a word.
  if (state.LogPath.empty()) XError().SetError(-1, 0, true);
  if (!LoadInstallLog(state.LogPath, root_.get(), false)) {
    // Fetched before the message box opens, so nothing that runs while it is shown can change the
    // code that is raised afterwards.
    const int32_t code = XError().GetCode();
    MessageBox(FormatTextOf(CurrentXuLg().GetMessage(u"ymzzywsmurwq"), state.LogPath),
               CurrentXuLg().GetCaption(u"ycltexdpklud"), kIconError, TXuCmdOK::StaticClass(), ui::mrOk);
    // A failed load that left no code is raised as 25, so the error is never raised with code 0.
    XError().SetError(code != 0 ? code : 25, 0, true);
  }
}

void TXCustomUninstallEngine::DoLoadLanguage() { LgWizard().SelectLanguageID(root_->FirstAppItem()->LgID()); }

bool TXCustomUninstallEngine::Execute() {
  // Stays registered for the whole run and is taken out after the catch-all, so it goes even when
  // a step raises.
  TXStringFunctionHolder* macros = RegisterStringFunction(ExpandInstallMacros);
  bool result = false;
  try {
    Init();
    Load();
    LoadLanguage();
    // Has to follow Load, which supplies the item, and to precede the undo, whose paths may
    // contain macros.
    InstallState().InstallFolder = root_->FirstAppItem()->Folder();
    if (Dialog()) {
      result = Dialog()->Execute() == ui::mrOk;
    } else {
      Undo(true);
    }
  } catch (...) {
    // Also the end of a run in which no log was chosen: DoLoad raises, and the caller just gets
    // false.
    result = false;
  }
  UnregisterStringFunction(macros);
  // Reached after failed and cancelled runs too. A standalone program has nothing else that would
  // end its message loop.
  if (optStandalone() && ui::Application()) ui::Application()->Terminate();
  return result;
}

// Removes the current user's autostart entries whose program is among the log's files to delete.
// It must run before Undo's loop, which takes finished items out of the list this reads. Autostart
// is a side matter: an exception here ends the cleaning but not the undo.
void TXCustomUninstallEngine::CleanAutostart() {
  try {
    Progress(isReg, 0);
    std::vector<String> files;
    TXUIObjectList* items = root_->Items();
    for (int i = items->Count() - 1; i >= 0; --i)
      if (auto* item = dynamic_cast<TXUIDelFileItem*>(items->GetItem(i)))
        if (String path = NormalPath(ExpandMacros(item->FileName())); !path.empty())
          files.push_back(std::move(path));
    if (files.empty()) return;
    TXuRegistry reg;
    reg.SetRootKey(os::HKEY_CURRENT_USER);
    if (!reg.OpenKey(os::kRunKeyPath, false)) return;
    // An entry goes only when the program it starts is one of the deleted files: another program whose
    // command line merely mentions such a path keeps its entry.
    for (const String& name : reg.GetValueNames()) {
      // One entry that cannot be read or deleted is passed over, and the rest are still checked.
      try {
        const String data = reg.ReadString(name);
        if (data.empty()) continue;
        const String program = AutostartProgramPath(data);
        if (program.empty()) continue;
        // Letter case is ignored. The entry "/opt/App/app" -min, with its path in quotes, is
        // compared as /opt/App/app, without the argument.
        for (const String& file : files)
          if (rtl::SameText(program, file)) {
            reg.DeleteValue(name);
            break;
          }
      } catch (...) {
      }
    }
  } catch (...) {
  }
}

bool TXCustomUninstallEngine::Undo(bool cleanAutostart) {
  failed_.clear();
  bool result = true;
  if (cleanAutostart) CleanAutostart();
  TXUIObjectList* items = root_->Items();
  const int count = items->Count();
  // Going down keeps the remaining indexes valid when an item is deleted, and the count taken at
  // the start keeps the percentages steady: three items report 33, 67 and 100.
  for (int i = count - 1; i >= 0; --i) {
    TXUICustomItem* item = items->GetItem(i);
    const String text = item->Describe();
    Progress(item->Section(), UndoPercent(i, count), text);
    item->SetSaveUndo(false);
    const bool ok = FailsOnException([item] {
      // Perform can hand back an item that would reverse it. Nothing here keeps one, so it is
      // dropped when the lambda returns.
      rtl::Owned<TXUICustomItem> undo;
      return item->Perform(&undo);
    });
    if (ok) {
      // Finished items leave the list and failed ones stay, so another Undo on the same root tries
      // only the failures.
      items->Delete(i);
    } else {
      failed_.push_back(text);
    }
    result = result && ok;
  }
  if (!failed_.empty()) {
    String list;
    for (const String& f : failed_) list += (list.empty() ? u"" : u"; ") + f;
    std::fprintf(stderr, "drovan: %zu item(s) could not be undone: %s\n", failed_.size(),
                 rtl::StringToUtf8(list).c_str());
  }
  // Called whether or not items failed; a descendant that cares has to look at FailedItems.
  DoUndone();
  return result;
}

void RegisterEngineClasses() {
  rtl::RegisterClasses({&TXCustomUIEngine::StaticClass(), &TXCustomUninstallEngine::StaticClass()});
}

}  // namespace xu
