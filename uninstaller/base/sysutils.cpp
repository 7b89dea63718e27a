/*
 * Expands path macros, removes folder trees, talks to other programs' windows, starts programs and
 * delays commands. Text passes through a list of expanders that other units can extend, and the
 * built-in one draws on system values captured once and kept for the life of the process. Folder
 * removal reduces each path to one normal form and checks it against a protected list before
 * anything is touched. The window functions share one find-and-deliver loop that turns exceptions
 * into false. Delayed commands travel in one-shot timers owned by the application and check a
 * liveness token before they touch their component.
 */
#include "uninstaller/base/sysutils.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "framework/core/system.h"
#include "platform/os/files.h"
#include "platform/os/filesystem.h"
#include "platform/os/named_mutex.h"
#include "platform/os/process.h"
#include "platform/os/shell.h"
#include "platform/rtl/objects.h"
#include "platform/rtl/sync.h"
#include "platform/ui/widgets/forms.h"

namespace xu {

// ---- Path macros ---------------------------------------------------------------------------------------

namespace {

// The vector holds pointers to separately allocated holders, so a holder handed out by
// RegisterStringFunction keeps its address when the vector grows or another entry is erased.
std::vector<std::unique_ptr<TXStringFunctionHolder>>& Expanders() {
  // The built-in expander comes first, as the unit registers it when it starts.
  static auto* list = [] {
    auto* l = new std::vector<std::unique_ptr<TXStringFunctionHolder>>();
    l->push_back(std::make_unique<TXStringFunctionHolder>(&ExpandSystemValueMacros));
    return l;
  }();
  return *list;  // lives until the process ends, so expanders can unregister at any time
}

}  // namespace

TXStringFunctionHolder* RegisterStringFunction(TXStringFunction function) {
  Expanders().push_back(std::make_unique<TXStringFunctionHolder>(std::move(function)));
  return Expanders().back().get();
}

// The holder is compared by address only and not dereferenced, so a null or already removed one
// matches nothing and the list stays as it is.
void UnregisterStringFunction(TXStringFunctionHolder* holder) {
  auto& list = Expanders();
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& h) { return h.get() == holder; });
  if (it != list.end()) list.erase(it);
}

String ExpandMacros(StringView text) {
  String r(text);
  // The functions are copied first: an expander may register or unregister others.
  std::vector<TXStringFunction> expanders;
  for (const auto& h : Expanders()) expanders.push_back(h->Function);
  // Each expander works on the output of the one before, so a macro inside an inserted value is
  // still expanded if a later expander knows it. Registration order therefore affects the result.
  for (const auto& expand : expanders)
    if (expand) r = expand(r);
  return vl::ExpandFormatMacros(r);
}

String ExpandSystemValueMacros(const String& text) {
  // Every macro here starts with "<", so text without one is returned unchanged, without touching
  // the system values.
  if (text.find(u'<') == String::npos) return text;
  const TXuSystemValues& v = SystemValues();
  const std::pair<StringView, const String*> macros[] = {
      {u"<exe>", &v.ProgramFolder}, {u"<data>", &v.DataFolder},  {u"<tmp>", &v.TempFolder},
      {u"<win>", &v.WindowsFolder}, {u"<sys>", &v.SystemFolder}, {u"<exen>", &v.ProgramFileName},
      {u"<com>", &v.ComputerName},  {u"<user>", &v.UserName}};
  String r = text;
  // The replacements run in table order on the growing result: a value that itself contained
  // "<user>" would have it replaced if it was inserted by an earlier entry.
  for (const auto& [macro, value] : macros) r = ReplaceText(macro, *value, r, true);
  return r;
}

// ---- System values -------------------------------------------------------------------------------------

const TXuSystemValues& SystemValues() {
  // The initialiser runs once, even with several threads, so a change of environment or user name
  // later in the run is not seen. DataFolder is left empty, which makes "<data>" vanish from
  // expanded text.
  static const TXuSystemValues values = [] {
    TXuSystemValues v;
    const String program = os::ProgramPath();
    v.ProgramFolder = os::ExtractFilePath(program);
    v.ProgramFileName = os::ExtractFileName(program);
    const vl::TXVLSystem& system = vl::VLSystem();
    v.WindowsFolder = system.Win();
    v.SystemFolder = system.Sys();
    v.TempFolder = system.Tmp();
    v.UserName = system.User();
    v.ComputerName = system.Com();
    return v;
  }();
  return values;
}

// ---- Files and folders ---------------------------------------------------------------------------------

int64_t GetFileSize64(StringView fileName) {
  std::string native;
  os::FileAttributes a;
  // A folder or another special file also gives -1, so 0 means an existing, empty regular file.
  if (!os::NativePath(fileName, native) || os::CurrentFileSystem().Attributes(native, true, a) != 0 ||
      a.kind != os::FileKind::Regular)
    return -1;
  return static_cast<int64_t>(a.size);
}

bool GetFileVersionParts(StringView fileName, TXVersion& parts) {
  uint32_t ms = 0, ls = 0;
  if (!os::GetFileVersionInfo(fileName, ms, ls)) {
    parts = {};
    return false;
  }
  // Each 32-bit half carries two parts, the high word first: ms 0x0001000A gives major 1 and minor
  // 10. The cast to 16 bits drops the high word.
  parts = {static_cast<uint16_t>(ms >> 16), static_cast<uint16_t>(ms), static_cast<uint16_t>(ls >> 16),
           static_cast<uint16_t>(ls)};
  return true;
}

String FileVersionText(StringView fileName) {
  TXVersion parts{};
  GetFileVersionParts(fileName, parts);
  return FormatVersion(parts);
}

int CompareVersionText(StringView a, StringView b) {
  const TXVersion va = ParseVersion(a), vb = ParseVersion(b);
  // The first part that differs decides; later parts count only when all earlier ones are equal.
  for (size_t i = 0; i < va.size(); ++i)
    if (va[i] != vb[i]) return va[i] < vb[i] ? -1 : 1;
  return 0;
}

rtl::TDateTime GetFileDateTime(StringView fileName) {
  std::string native;
  os::FileAttributes attrs;
  if (!os::NativePath(fileName, native) || os::CurrentFileSystem().Attributes(native, true, attrs) != 0)
    return 0;
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(attrs.modified.time_since_epoch()).count();
  // Rounds down for times before 1970 too, so the milliseconds left over stay within 0 to 999:
  // -1500 gives -2 seconds and a remainder of 500, where plain division would give -1 and -500.
  const std::time_t secs = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
  std::tm lt{};
  if (!localtime_r(&secs, &lt)) return 0;
  rtl::TDateTime date = 0, time = 0;
  // A leap second can make tm_sec 60, which a time of day cannot encode, so it is held at 59.
  if (!rtl::TryEncodeDate(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, date) ||
      !rtl::TryEncodeTime(lt.tm_hour, lt.tm_min, std::min(lt.tm_sec, 59),
                          static_cast<int>(ms - static_cast<int64_t>(secs) * 1000), time))
    return 0;
  // In a TDateTime the fraction is the time of day whatever the sign of the whole part, so for a
  // negative date it is subtracted: date -1 at 06:00 is -1.25, not -0.75.
  return date >= 0 ? date + time : date - time;
}

namespace {

std::vector<String>& AddedProtectedFolders() {
  static auto* list = new std::vector<String>();
  return *list;
}

// Brings a folder to one comparable form: "." and ".." are resolved in the text alone and trailing
// slashes go, so "/usr/lib/" becomes "/usr/lib" while "/" stays. The result is empty when the name
// has no native path, and callers must handle that case.
std::filesystem::path Normal(const String& folder) {
  std::string native;
  if (!os::NativePath(folder, native)) return {};
  std::filesystem::path p = std::filesystem::path(native).lexically_normal();
  std::string s = p.string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// Built anew on each call, so folders added by ProtectFolder count at once. An entry that
// normalises to an empty path does no harm, since SameFolder and Holds never match one.
std::vector<String> ProtectedFolders() {
  std::vector<String> list = {u"/", rtl::Utf8ToString(os::HomeFolder())};
  const TXuSystemValues& v = SystemValues();
  for (const String* f : {&v.WindowsFolder, &v.SystemFolder, &v.TempFolder}) list.push_back(*f);
  for (int csidl : {os::CSIDL_DESKTOP, os::CSIDL_PERSONAL, os::CSIDL_MYMUSIC, os::CSIDL_APPDATA,
                    os::CSIDL_LOCAL_APPDATA, os::CSIDL_PROGRAM_FILES})
    list.push_back(os::SpecialFolderPath(csidl));
  const auto& added = AddedProtectedFolders();
  list.insert(list.end(), added.begin(), added.end());
  return list;
}

// Equal text is enough, even for folders that do not exist. Otherwise the file system compares
// identity, which recognises a folder reached through a symbolic link. An error there counts as
// not the same.
bool SameFolder(const std::filesystem::path& a, const std::filesystem::path& b) {
  if (a.empty() || b.empty()) return false;
  if (a == b) return true;
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec) && !ec;
}

// Empties and removes a real folder (not a link); false on any error, but everything that can go goes.
bool RemoveTree(const std::string& folder, bool recursive) {
  os::FileSystem& fs = os::CurrentFileSystem();
  os::FileAttributes own;
  // Removing entries needs the owner's write and search bits (0300). When either is missing, the
  // owner gets full access and the other bits stay: 0555 becomes 0755. A failure here is not
  // checked, as the removals below then fail and report it.
  if (fs.Attributes(folder, false, own) == 0 && (own.permissions & 0300) != 0300)
    fs.SetPermissions(folder, own.permissions | 0700);
  std::vector<std::string> names;
  // From here on ok only collects failures. The removal calls stand to the left of "&& ok", so an
  // earlier failure never short-circuits a later removal.
  bool ok = fs.List(folder, names) == 0;
  for (const std::string& name : names) {
    const std::string path = folder + "/" + name;
    os::FileAttributes a;
    if (fs.Attributes(path, false, a) != 0) {
      ok = false;
      continue;
    }
    if (a.kind == os::FileKind::Folder) {
      // Without recursive a subfolder is left alone and the result is already false, though the
      // files beside it are still removed.
      if (recursive)
        ok = RemoveTree(path, true) && ok;
      else
        ok = false;
    } else {
      ok = fs.RemoveFile(path) == 0 && ok;  // a symbolic link goes itself, whatever it points at
    }
  }
  return fs.RemoveFolder(folder) == 0 && ok;
}

}  // namespace

bool IsProtectedFolder(StringView folder) {
  const std::filesystem::path p = Normal(String(folder));
  // A name that cannot be normalised counts as protected, so doubt leads to refusal and not to
  // deletion.
  if (p.empty()) return true;
  for (const String& f : ProtectedFolders())
    if (SameFolder(p, Normal(f))) return true;
  return false;
}

namespace {
// Whether q is p or lies inside it; both normal.
bool Holds(const std::filesystem::path& p, const std::filesystem::path& q) {
  if (p.empty() || q.empty()) return false;
  // The added slash keeps the match to whole path components: "/home/al" does not hold
  // "/home/alice". The root already ends in one and would otherwise become "//", which no normal
  // path starts with.
  const std::string prefix = p.string() == "/" ? "/" : p.string() + "/";
  return SameFolder(p, q) || q.string().starts_with(prefix);
}
}  // namespace

bool FolderHolds(StringView folder, StringView inner) {
  return Holds(Normal(String(folder)), Normal(String(inner)));
}

// The reverse question to IsProtectedFolder: the given folder is the outer one here, and each
// protected folder is tested for lying at or below it.
bool HoldsProtectedFolder(StringView folder) {
  const std::filesystem::path p = Normal(String(folder));
  if (p.empty()) return true;
  for (const String& f : ProtectedFolders())
    if (Holds(p, Normal(f))) return true;
  return false;
}

void ProtectFolder(StringView folder) {
  if (!folder.empty()) AddedProtectedFolders().emplace_back(folder);
}

bool DeleteFolderTree(StringView folder, bool recursive) {
  try {
    const std::filesystem::path p = Normal(String(folder));
    // Tested before the link check below, and by identity, so a link that points at a protected
    // folder is refused as well. Only the folder itself is looked at; HoldsProtectedFolder answers
    // for protected folders deeper inside.
    if (p.empty() || IsProtectedFolder(folder)) return false;
    os::FileSystem& fs = os::CurrentFileSystem();
    os::FileAttributes a;
    // Normal has already stripped a trailing slash. With one left on, the system would resolve a
    // link to its target, and the link itself would not be recognised.
    if (fs.Attributes(p.string(), false, a) != 0) return false;
    if (a.kind == os::FileKind::SymbolicLink) return fs.RemoveFile(p.string()) == 0;
    if (a.kind != os::FileKind::Folder) return false;
    return RemoveTree(p.string(), recursive);
  } catch (...) {
    return false;
  }
}

bool IsAdministrator() { return os::IsSuperUser(); }

// Works for either sign: -45 passes through -4.5 and ends at -0.45.
double FractionOfNumber(int64_t number) {
  double r = static_cast<double>(number);
  while (r >= 1 || r <= -1) r /= 10;
  return r;
}

// ---- Windows and processes -----------------------------------------------------------------------------

namespace {
void (*g_sendPause)(uint32_t) = nullptr;
void Pause(uint32_t ms) { (g_sendPause ? g_sendPause : rtl::Sleep)(ms); }
constexpr uint32_t kSendPauseMs = 100;

std::vector<String> NonEmptyLines(StringView text) {
  auto lines = rtl::MakeOwned<rtl::TStringList>();
  lines->SetText(text);
  std::vector<String> r;
  for (int i = 0; i < lines->Count(); ++i)
    if (!lines->Get(i).empty()) r.push_back(lines->Get(i));
  return r;
}

// The windows are collected before the first delivery. True means that at least one window was
// found, not that it accepted the message, since deliver's outcome is not examined. An exception
// ends the round, so windows already served may have received the message although the result is
// false.
template <class Deliver>
bool ToEveryWindow(StringView className, StringView title, Deliver&& deliver) {
  try {
    std::vector<os::TRemoteWindow> windows;
    if (!FindTopWindows(className, title, windows)) return false;
    for (const os::TRemoteWindow& w : windows) deliver(w);
    return true;
  } catch (...) {
    return false;
  }
}
}  // namespace

void SetSendPause(void (*pause)(uint32_t ms)) { g_sendPause = pause; }

ui::UINT ActivationMessage() { return ui::RegisterWindowMessage(u"VLMActivateApplication"); }

bool FindTopWindows(StringView className, StringView title, std::vector<os::TRemoteWindow>& windows) {
  try {
    // A failed search looks the same to callers as one that found nothing: an empty list and
    // false.
    windows = os::FindWindows(className, title);
  } catch (...) {
    windows.clear();
  }
  return !windows.empty();
}

bool SendMessageToWindows(StringView className, StringView title, ui::UINT msg, ui::WPARAM wParam,
                          ui::LPARAM lParam, uint32_t flags, uint32_t timeoutMs) {
  (void)flags;  // every send here waits only for the time-out
  return ToEveryWindow(className, title, [&](const os::TRemoteWindow& w) {
    ui::LRESULT result = 0;
    os::SendWindowMessageTimeout(w, msg, wParam, lParam, timeoutMs, &result);
    Pause(kSendPauseMs);
  });
}

bool SendMessageToWindowsNow(StringView className, StringView title, ui::UINT msg, ui::WPARAM wParam,
                             ui::LPARAM lParam) {
  return ToEveryWindow(className, title, [&](const os::TRemoteWindow& w) {
    ui::LRESULT result = 0;
    os::SendWindowMessage(w, msg, wParam, lParam, &result);
    Pause(kSendPauseMs);
  });
}

bool PostMessageToWindows(StringView className, StringView title, ui::UINT msg, ui::WPARAM wParam,
                          ui::LPARAM lParam) {
  return ToEveryWindow(className, title,
                       [&](const os::TRemoteWindow& w) { os::PostWindowMessage(w, msg, wParam, lParam); });
}

bool CloseProgramWindows(StringView titleLines) {
  bool reached = false;
  // Goes on after a success, so every listed title gets its request and not just the first that
  // has a window.
  for (const String& title : NonEmptyLines(titleLines))
    if (SendMessageToWindows(ui::kUtilWindowClass, title, ActivationMessage(), 2, 0, SMTO_NORMAL,
                             kCloseRequestTimeoutMs))
      reached = true;
  return reached;
}

bool IsAnyMutexOpen(StringView nameLines) {
  for (const String& name : NonEmptyLines(nameLines))
    if (os::NamedMutexExists(name)) return true;
  return false;
}

bool RunProgram(StringView fileName, const std::vector<String>& args, StringView workingFolder,
                int& errorCode, bool minimised, bool waitInputIdle, bool waitEnd) {
  (void)minimised;
  (void)waitInputIdle;
  // Cleared first, so a number from an earlier call does not survive a successful start.
  errorCode = 0;
  // The default folder is cut from the program's path: "/opt/x/run" gives "/opt/x".
  const String folder = workingFolder.empty()
                            ? os::ExcludeTrailingPathDelimiter(os::ExtractFilePath(fileName))
                            : String(workingFolder);
  int pid = -1;
  if (!os::SpawnProgram(fileName, args, folder, pid, errorCode)) return false;
  if (!waitEnd) {
    // Nobody will wait for this process, so its pid is handed back before returning.
    os::ReleaseProgram(pid);
    return true;
  }
  // Once set, ended stays set, and the "ended ||" keeps ProgramHasEnded from being asked again
  // about a pid already reported as finished. If RunUntil returns earlier, the loop simply starts
  // another round.
  bool ended = false;
  while (!ended) ui::RunUntil([&] { return ended = ended || os::ProgramHasEnded(pid); }, 1000);
  return true;
}

// ---- Timers --------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXuStartTimer) {}
RTL_DEFINE_CLASS(TXuStartComponentTimer) {}
RTL_DEFINE_CLASS(TXuIntCommandTimer) {}

// DoCommand is looked up when the timer fires, not here, so a derived class's override runs even
// though that class is not yet constructed at this point.
TXuStartComponentTimer::TXuStartComponentTimer(rtl::TComponent* owner) : TXuStartTimer(owner) {
  SetOnTimer([this](rtl::TObject*) { DoCommand(); });
}

void TXuIntCommandTimer::DoCommand() {
  if (Method) Method(Command, Flag, Text, Value, Args);
}

// The timer is enabled only after its interval and handler are set. It frees itself after firing,
// so the returned pointer must not be used beyond that.
TXuStartTimer* StartOnce(uint32_t interval, ui::TNotifyEvent method) {
  auto* t = rtl::New<TXuStartTimer>(ui::Application());
  t->SetInterval(interval);
  t->SetOnTimer(std::move(method));
  t->SetEnabled(true);
  return t;
}

TXuIntCommandTimer* PostIntCommand(uint32_t interval, TXuIntCommandEvent method, int32_t command,
                                   uint8_t flag, const String& text, int32_t value, const String& args) {
  // The arguments are stored in the timer itself, so the caller's strings need not outlive this
  // call. The returned pointer is good only until the timer fires.
  auto* t = rtl::New<TXuIntCommandTimer>(ui::Application());
  t->Method = std::move(method);
  t->Command = command;
  t->Flag = flag;
  t->Text = text;
  t->Value = value;
  t->Args = args;
  t->SetInterval(interval);
  t->SetEnabled(true);
  return t;
}

// ---- Screen values -------------------------------------------------------------------------------------

namespace {
std::unique_ptr<TXuScreenValues> g_screen;
}

// Does nothing when the values exist. They are filled in a local object and published last, so an
// exception on the way leaves none behind and the next call starts afresh.
void InitializeScreenValues() {
  if (g_screen) return;
  vl::InitializeWindowValues();
  const vl::TXWindowValues& w = vl::WindowValues();
  auto v = std::make_unique<TXuScreenValues>();
  v->Scaled16 = ScaleByDpi(16);
  v->Scaled17 = ScaleByDpi(17);
  v->Scaled20 = ScaleByDpi(20);
  v->Scaled21 = ScaleByDpi(21);
  v->Scaled23 = ScaleByDpi(23);
  v->Scaled75 = ScaleByDpi(75);
  v->Scaled100 = ScaleByDpi(100);
  v->SizingFrameWidth = w.SizingFrameWidth;
  v->SizingFrameHeight = w.SizingFrameHeight;
  // Falls back to 16 when no positive button width is reported.
  v->CaptionWidth = w.CaptionButtonWidth > 0 ? w.CaptionButtonWidth : 16;
  v->MessageFont = rtl::MakeOwned<ui::TFont>();
  v->MessageFontBold = rtl::MakeOwned<ui::TFont>();
  // The copy must come before the size and style, which it would otherwise overwrite.
  v->MessageFontBold->Assign(v->MessageFont.get());
  v->MessageFontBold->SetSize(10);
  v->MessageFontBold->SetStyle(ui::TFontStyles(ui::fsBold));
  v->CaptionFont = rtl::MakeOwned<ui::TFont>();
  g_screen = std::move(v);
}

// References obtained from ScreenValues dangle after this; a later ScreenValues call builds a new
// set.
void FinalizeScreenValues() { g_screen.reset(); }

const TXuScreenValues& ScreenValues() {
  InitializeScreenValues();
  return *g_screen;
}

// ---- Command components --------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXCommandComponent) {}
RTL_DEFINE_CLASS(TXHandleComponent) {}

TXCommandComponent::TXCommandComponent(rtl::TComponent* owner) : rtl::TComponent(owner) {}
// A callback that has locked the token keeps the flag in existence, so the flag is set to false as
// well as released.
TXCommandComponent::~TXCommandComponent() { *alive_ = false; }

TXHandleComponent::TXHandleComponent(rtl::TComponent* owner)
    : TXCommandComponent(owner), handle_(ui::AllocateHWnd([this](ui::TMessage& m) { WndProc(m); })) {}

// The exchange zeroes handle_ before the window is destroyed, so Handle() no longer gives out a
// window that is going away.
TXHandleComponent::~TXHandleComponent() { ui::DeallocateHWnd(std::exchange(handle_, 0)); }

void TXHandleComponent::WndProc(ui::TMessage& message) {
  message.Result = ui::DefWindowProc(handle_, message.Msg, message.WParam, message.LParam);
}

void PostCommand(TXCommandComponent* component, int32_t command, uint8_t flag, const String& text,
                 int32_t value, const String& args) {
  if (!component) return;
  // The callbacks keep the raw pointer but check this token first, because the timers belong to
  // the application and can outlive the component.
  std::weak_ptr<bool> alive = component->AliveToken();
  PostIntCommand(
      20,
      [component, alive](int32_t c, uint8_t f, const String& t, int32_t v, const String& a) {
        if (auto token = alive.lock(); token && *token) component->DoIntCommand(c, f, t, v, a);
      },
      command, flag, text, value, args);
  // An event assigned after this call does not get the command, since the second timer is not even
  // created.
  if (!component->OnCommand()) return;
  PostIntCommand(
      50,
      [component, alive](int32_t c, uint8_t f, const String& t, int32_t v, const String& a) {
        // The event is tested again because it may have been cleared during the 50 ms; if it was
        // replaced, the new one is called. If the hook at 20 ms freed the component, the token
        // stops this second delivery.
        if (auto token = alive.lock(); token && *token && component->OnCommand())
          component->OnCommand()(c, f, t, v, a);
      },
      command, flag, text, value, args);
}

void RegisterSysUtilsClasses() {
  rtl::RegisterClasses({&TXuStartTimer::StaticClass(), &TXuStartComponentTimer::StaticClass(),
                        &TXuIntCommandTimer::StaticClass(), &TXCommandComponent::StaticClass(),
                        &TXHandleComponent::StaticClass()});
}

}  // namespace xu
