/*
 * Creates, serves and frees the process-wide application objects, and reads, formats and compares
 * version numbers. Each accessor creates its object on first use and keeps it in a global pointer;
 * creating the core application also installs ApplicationEngine as the engine provider. A WM_QUIT
 * goes from TXAppEngine::WndProc to TXVLCoreApp::Terminate, which lets the instance mutex go and
 * handles the waiting messages. TXVLApp serves as a path macro expander from its Initialize until
 * its destructor.
 */
#include "framework/core/app.h"

#include <cstdio>

#include "framework/core/aspects.h"
#include "framework/core/io.h"
#include "framework/core/notifications.h"
#include "platform/os/files.h"
#include "platform/os/process.h"

namespace vl {

// ---- Application engine
// ------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXAppEngine) {}

void TXAppEngine::WndProc(ui::TMessage& message) {
  // By index: a hook may add or remove hooks.
  for (int i = 0; i < hooks_.Count(); ++i) {
    // Copied out of the list, so that a hook that removes itself does not take away the method
    // being run.
    TXWindowMethod hook = hooks_[i];
    hook(message);
  }
  if (message.Msg == ui::WM_QUIT) {
    if (app_) app_->Terminate();
  } else if (message.Msg == ui::WM_TIMECHANGE) {
    IPtr<IXNotification> n = MakeNotification<TXSystemTimeChangedAspect>(this);
    Notify(n.Get());
  }
  TXEngine::WndProc(message);
}

// ---- Core application
// --------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXVLCoreApp) {}

void TXVLCoreApp::Init() {
  TXInitializableObject::Init();
  engine_ = rtl::MakeOwned<TXAppEngine>(this);
}

TXVLCoreApp::~TXVLCoreApp() = default;

rtl::TDateTime TXVLCoreApp::Now() { return rtl::Now(); }
rtl::TDateTime TXVLCoreApp::UtcNow() { return rtl::UtcNow(); }
rtl::TDateTime TXVLCoreApp::Date() { return rtl::Date(); }
rtl::TDateTime TXVLCoreApp::Time() { return rtl::TimeOf(rtl::Now()); }

uint32_t TXVLCoreApp::StartTicks(uint32_t& ticks) {
  ticks = static_cast<uint32_t>(rtl::GetTickCount64());
  return ticks;
}

uint32_t TXVLCoreApp::ElapsedTicks(uint32_t& start) {
  // A start of 0xFFFFFFF0 and a count of 0x10 give 0x20, 32 ms. Spans of 2^32 ms, about 49.7 days,
  // or longer lose their whole multiples of that.
  return static_cast<uint32_t>(rtl::GetTickCount64()) - start;  // unsigned: right across the wrap
}

bool TXVLCoreApp::AcquireInstanceMutex(const String& name) {
  if (terminating_) return false;
  bool exists = false;
  std::unique_ptr<os::TNamedMutex> mutex = os::TNamedMutex::Create(u"Local\\" + name, exists);
  // Whatever Create handed back is dropped on return, and instanceMutex_ keeps what it had.
  if (exists) return false;
  if (mutex)
    instanceMutex_ = std::move(mutex);
  else
    std::fprintf(stderr,
                 "No private run-time folder could be made (XDG_RUNTIME_DIR, TMPDIR): a second start of %s "
                 "is not stopped and its programs cannot reach each other\n",
                 rtl::StringToUtf8(name).c_str());
  return true;
}

void TXVLCoreApp::Terminate() {
  if (terminating_) return;
  // Set before the messages are handled: the quit posted below can bring WndProc back into
  // Terminate, and that second call must return at once.
  terminating_ = true;
  // Released before the last messages run, so a new start of the program is not turned away while
  // this one finishes.
  instanceMutex_.reset();
  if (!ui::PendingQuit()) ui::PostQuitMessage(0);
  ui::ProcessMessages();
}

// ---- User-interface application
// ----------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXVLApp) {}

void TXVLApp::Init() {
  TXInitializableObject::Init();
  // Forms and modules belong to their owners; the list only keeps track of them.
  components_ =
      rtl::Owned<TXComponentList<rtl::TComponent>>(rtl::New<TXComponentList<rtl::TComponent>>(false));
}

void TXVLApp::Initialize() {
  TXInitializableObject::Initialize();
  RegisterPathMacroExpander(TXConstMonadicFunction::Of<&TXVLApp::ExpandMacros>(this));
  expanderRegistered_ = true;
  exeName_ = os::ProgramPath();
  exeFolder_ = os::ExtractFilePath(exeName_);
  // Until SetDataFolder is called, "<data>" expands to nothing.
  dataFolder_.clear();
}

TXVLApp::~TXVLApp() {
  // An object whose Initialize never ran has no expander to take back. The pair of method and
  // object must be the one registered there.
  if (expanderRegistered_)
    UnregisterPathMacroExpander(TXConstMonadicFunction::Of<&TXVLApp::ExpandMacros>(this));
}

void TXVLApp::AddComponent(rtl::TComponent* component) {
  components_->Add(component);
  ComponentsChanged();
}

void TXVLApp::RemoveComponent(rtl::TComponent* component) {
  int i = components_->IndexOf(component);
  if (i >= 0) components_->Delete(i);
  // Runs even when the component was not in the list.
  ComponentsChanged();
}

String TXVLApp::GetVersion() { return FileVersionText(exeName_); }

namespace {
String ReplaceEvery(String text, StringView tag, StringView value) {
  // The search goes on behind the inserted value, so a value that contains the tag is not expanded
  // again and the loop ends.
  for (size_t at = text.find(tag); at != String::npos; at = text.find(tag, at + value.size()))
    text.replace(at, tag.size(), value);
  return text;
}
}  // namespace

String TXVLApp::ExpandMacros(const String& text) const {
  // Each pass also sees the text that earlier passes put in. The closing bracket keeps "<exe>"
  // from matching inside "<exen>".
  String r = ReplaceEvery(text, u"<exe>", exeFolder_);
  r = ReplaceEvery(std::move(r), u"<exen>", exeName_);
  return ReplaceEvery(std::move(r), u"<data>", dataFolder_);
}

// ---- Command line
// ------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXVLParams) {}

void TXVLParams::Init() {
  TXInitializableObject::Init();
  params_ = rtl::MakeOwned<rtl::TStringList>();
}

void TXVLParams::Initialize() {
  TXInitializableObject::Initialize();
  for (const String& arg : os::CommandLineArgs()) params_->Add(arg);
}

int TXVLParams::IndexOfSwitch(StringView aSwitch) const {
  const bool prefix = aSwitch.find(u':') != StringView::npos;
  for (int i = 0; i < params_->Count(); ++i) {
    String arg = params_->Get(i);
    // "/lang:" matches "/LANG:en" because only the first six characters are compared, while "/a"
    // does not match "/auto". The size test below rules out arguments shorter than the switch.
    StringView part = prefix ? StringView(arg).substr(0, aSwitch.size()) : StringView(arg);
    if (part.size() == aSwitch.size() && rtl::SameText(part, aSwitch)) return i;
  }
  return -1;
}

// ---- Versions
// ----------------------------------------------------------------------------------------------

namespace {
uint32_t VersionPart(StringView part) {
  String s = rtl::Trim(part);
  // Ten digits are enough for 4294967295 and cannot overflow the 64-bit sum. A larger value such
  // as 4294967296 gives 0, as does a part with any other character, such as "2b".
  if (s.empty() || s.size() > 10) return 0;
  uint64_t v = 0;
  for (char16_t c : s) {
    if (c < u'0' || c > u'9') return 0;
    v = v * 10 + static_cast<uint64_t>(c - u'0');
  }
  return v > 0xFFFFFFFFull ? 0 : static_cast<uint32_t>(v);
}
}  // namespace

TXVersionNumber ParseVersion(StringView text) {
  uint32_t parts[4] = {};
  size_t from = 0;
  for (int i = 0; i < 4 && from <= text.size(); ++i) {
    size_t dot = text.find(u'.', from);
    size_t end = dot == StringView::npos ? text.size() : dot;
    parts[i] = VersionPart(text.substr(from, end - from));
    if (dot == StringView::npos) break;
    from = dot + 1;
  }
  return TXVersionNumber{parts[0], parts[1], parts[2], parts[3]};
}

String FormatVersion(const TXVersionNumber& v) {
  return rtl::UIntToStr(v.A) + u"." + rtl::UIntToStr(v.B) + u"." + rtl::UIntToStr(v.C) + u"." +
         rtl::UIntToStr(v.D);
}

int CompareVersion(const TXVersionNumber& a, const TXVersionNumber& b) {
  const uint32_t x[4] = {a.D, a.A, a.B, a.C};
  const uint32_t y[4] = {b.D, b.A, b.B, b.C};
  for (int i = 0; i < 4; ++i)
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
  return 0;
}

bool VersionAtLeast(const TXVersionNumber& a, const TXVersionNumber& b) { return CompareVersion(a, b) >= 0; }

bool GetFileVersion(StringView fileName, TXVersionNumber& version) {
  uint32_t ms = 0, ls = 0;
  if (!os::GetFileVersionInfo(fileName, ms, ls)) {
    version = {};
    return false;
  }
  // Each half holds two 16-bit parts: ms 0x00010002 and ls 0x00030004 give 1.2.3.4.
  version = TXVersionNumber{ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF};
  return true;
}

String FileVersionText(StringView fileName) {
  TXVersionNumber v;
  GetFileVersion(fileName, v);
  return FormatVersion(v);
}

RTL_DEFINE_CLASS(TXVLVersion) {}

// ---- The process-wide objects
// ------------------------------------------------------------------------------

namespace {
TXVLCoreApp* g_coreApp = nullptr;
TXVLApp* g_app = nullptr;
TXVLParams* g_params = nullptr;
TXVLVersion* g_version = nullptr;

IXEngine* ApplicationEngine() { return VLCoreApp().Engine(); }
}  // namespace

void InitializeAppObjects() {
  VLCoreApp();
  VLApp();
  VLParams();
  VLVersion();
}

void FinalizeAppObjects() {
  // Each global is nulled before its object is freed, so it does not point at an object being
  // destroyed.
  rtl::Free(std::exchange(g_version, nullptr));
  rtl::Free(std::exchange(g_params, nullptr));
  rtl::Free(std::exchange(g_app, nullptr));
  // The provider goes first: ApplicationEngine calls VLCoreApp, which would create a new core
  // application once the pointer is null.
  if (g_coreApp) SetAppEngineProvider(nullptr);
  rtl::Free(std::exchange(g_coreApp, nullptr));
}

TXVLCoreApp& VLCoreApp() {
  if (!g_coreApp) {
    // g_coreApp stays null until NewInstance returns, so code run during the creation must not
    // call VLCoreApp; it would start a second one.
    g_coreApp = TXVLCoreApp::NewInstance();
    SetAppEngineProvider(&ApplicationEngine);
  }
  return *g_coreApp;
}

TXVLApp& VLApp() {
  if (!g_app) g_app = TXVLApp::NewInstance();
  return *g_app;
}

TXVLParams& VLParams() {
  if (!g_params) g_params = TXVLParams::NewInstance();
  return *g_params;
}

TXVLVersion& VLVersion() {
  if (!g_version) g_version = TXVLVersion::NewInstance();
  return *g_version;
}

// These shortcuts create the core application when it is not there yet.
TXAppEngine* GetAppEngine() { return VLCoreApp().Engine(); }
rtl::TDateTime AppNow() { return VLCoreApp().Now(); }
rtl::TDateTime AppDate() { return VLCoreApp().Date(); }
void AppTerminate() { VLCoreApp().Terminate(); }
bool CheckSingleInstance(const String& title) { return VLCoreApp().AcquireInstanceMutex(title); }

void RegisterAppClasses() {
  // TXAppEngine is not in the list; TXVLCoreApp::Init creates it directly and passes it the
  // application.
  rtl::RegisterClasses({&TXVLCoreApp::StaticClass(), &TXVLApp::StaticClass(), &TXVLParams::StaticClass(),
                        &TXVLVersion::StaticClass()});
}

}  // namespace vl
