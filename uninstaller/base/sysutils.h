// What the uninstaller needs of the system, of windows and of processes: path macros with their expanders,
// the system values taken at start-up, file functions, folder removal, the administrator test, messages to
// the windows of running programs, the named-mutex test, starting programs, and one-shot timers.
//
// The system values and the built-in macros here (every folder ends with "/"):
//   "<exe>"   the uninstaller's own folder
//   "<exen>"  the uninstaller's file name, without its folder
//   "<data>"  empty: nothing sets it
//   "<tmp>"   $TMPDIR when it is an absolute path, else /tmp/
//   "<win>"   /usr/ — where the operating system is installed, as the Windows folder is
//   "<sys>"   /usr/lib/ — the system's shared libraries, as the system folder holds them
//   "<com>"   the host name (empty when it cannot be read)
//   "<user>"  the user name (empty when it cannot be read)
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/core/io.h"
#include "framework/core/registry.h"
#include "framework/core/types.h"
#include "framework/visual/gears.h"
#include "framework/visual/windowutils.h"
#include "platform/os/ipc.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/scope.h"
#include "platform/rtl/strings.h"
#include "uninstaller/base/texts.h"

namespace xu {

// ---- Path macros ---------------------------------------------------------------------------------------

using TXStringFunction = std::function<String(const String&)>;

// One registered expander.
class TXStringFunctionHolder {
 public:
  explicit TXStringFunctionHolder(TXStringFunction function) : Function(std::move(function)) {}
  TXStringFunction Function;
};

// Appends the expander to the list; the holder stays the list's until UnregisterStringFunction.
TXStringFunctionHolder* RegisterStringFunction(TXStringFunction function);
// Removes and frees the holder; nothing for one that is not registered.
void UnregisterStringFunction(TXStringFunctionHolder* holder);
// Every registered expander in order (the built-in one first), then "<now>", "<low>", "<up>", "<short>" and
// "<reg>" as the clock program expands them.
String ExpandMacros(StringView text);
// The built-in expander: the macros above, case-sensitive, every occurrence.
String ExpandSystemValueMacros(const String& text);

// ---- System values -------------------------------------------------------------------------------------

struct TXuSystemValues {
  String ProgramFolder;
  String ProgramFileName;
  String WindowsFolder;
  String SystemFolder;
  String TempFolder;
  String UserName;
  String ComputerName;
  String DataFolder;  // nothing sets it
  // The system is always newer than both: the drawing and the controls take their modern paths.
  bool XPOrLater = true;
  bool VistaOrLater = true;
};

// Taken once, on first use.
const TXuSystemValues& SystemValues();

// ---- Files and folders ---------------------------------------------------------------------------------

using vl::FileOrFolderExists;
using vl::ForceFolder;
using vl::IsBitSet;
using vl::IsFolderWritable;
using vl::SetBitsState;
using vl::SetBitState;
using vl::UniqueFileName;

// The size in bytes; -1 when there is no such regular file.
int64_t GetFileSize64(StringView fileName);
// The four parts of the file's version resource; false (and zeros) when it has none: on Linux only the
// running program has one.
bool GetFileVersionParts(StringView fileName, TXVersion& parts);
// "major.minor.release.build", "0.0.0.0" without a version.
String FileVersionText(StringView fileName);
// Both texts as integer tuples (major, minor, release, build), compared part by part, so 1.10 is newer than
// 1.9: negative, 0 or positive.
int CompareVersionText(StringView a, StringView b);
// The local modification time; 0 when the file is missing.
rtl::TDateTime GetFileDateTime(StringView fileName);

// Removes the folder's files and, when recursive, its subfolders the same way, then the folder itself; the
// result is that of the removal, false on any error. A symbolic link is never followed: the link itself is
// removed, also when the folder named is one. The file-system root, the home folder and the special folders
// are refused (false, nothing removed). The owner gets write access to a folder before it is emptied, as a
// read-only file has its flag cleared before it is deleted on Windows.
bool DeleteFolderTree(StringView folder, bool recursive);
// Whether DeleteFolderTree refuses the folder: the root, the home folder, the system values' folders, the
// platform's special folders and those added with ProtectFolder (compared by path and by identity).
bool IsProtectedFolder(StringView folder);
void ProtectFolder(StringView folder);
// Whether a folder DeleteFolderTree refuses lies at or inside the folder, so that removing the folder would
// remove it too ("/home" holds the home folder). True for a path that cannot be read as one.
bool HoldsProtectedFolder(StringView folder);
// Whether inner is the folder itself or lies inside it (false when either is empty).
bool FolderHolds(StringView folder, StringView inner);

// The administrator is root here: only root can change what belongs to every user.
bool IsAdministrator();

// Frees the object and clears the reference; errors are swallowed.
template <class T>
void FreeAndNilSafe(T*& object) {
  T* o = object;
  object = nullptr;
  rtl::IgnoreErrors([o] { rtl::Free(o); });
}

// The number divided by 10 until it is below 1: 123 gives 0.123, 100 gives 0.1, 0 gives 0.
double FractionOfNumber(int64_t number);

// ---- Windows and processes -----------------------------------------------------------------------------

// The send flags of SendMessageToWindows (only the waiting matters here).
constexpr uint32_t SMTO_NORMAL = 0x0000;
constexpr uint32_t kCloseRequestTimeoutMs = 5000;

// The number of "VLMActivateApplication", the close request's message.
ui::UINT ActivationMessage();

// The reachable windows of the user's programs whose class name and title equal the given ones (compared
// exactly; an empty filter matches every window). The uninstaller's own application window is never
// reachable, so it is never found.
bool FindTopWindows(StringView className, StringView title, std::vector<os::TRemoteWindow>& windows);
// For every window found: the message sent, waiting at most the time-out, then a pause of 100 ms. True when
// a window was found; errors give false.
bool SendMessageToWindows(StringView className, StringView title, ui::UINT msg, ui::WPARAM wParam,
                          ui::LPARAM lParam, uint32_t flags, uint32_t timeoutMs);
// The same with a send that waits as long as it takes.
bool SendMessageToWindowsNow(StringView className, StringView title, ui::UINT msg, ui::WPARAM wParam,
                             ui::LPARAM lParam);
// Posts without pausing.
bool PostMessageToWindows(StringView className, StringView title, ui::UINT msg, ui::WPARAM wParam,
                          ui::LPARAM lParam);
// For each non-empty line, the close request to the message windows with that exact title: class
// "TPUtilWindow", the activation message, wParam 2, lParam 0, at most 5000 ms each. True when any window was
// reached. An empty line would match every window of every program of ours, so it is skipped.
bool CloseProgramWindows(StringView titleLines);
// Whether a named mutex of any non-empty line exists (the clock holds "Local\" + its name; the prefix does
// not matter).
bool IsAnyMutexOpen(StringView nameLines);

// Starts the program with the arguments; the working folder is the given one or, when empty, the program's
// own. Minimised and waiting for input idle have no meaning for the programs of this desktop. With waitEnd,
// returns when the program has ended, handling the uninstaller's messages meanwhile. False with the system's
// error number when it cannot start.
bool RunProgram(StringView fileName, const std::vector<String>& args, StringView workingFolder,
                int& errorCode, bool minimised = false, bool waitInputIdle = false, bool waitEnd = false);

// How the pauses between sends wait (rtl::Sleep unless replaced; nullptr restores it), for tests.
void SetSendPause(void (*pause)(uint32_t ms));

// ---- Timers --------------------------------------------------------------------------------------------

// Fires once: disables itself, runs OnTimer and frees itself.
class TXuStartTimer : public vl::gears::TXStartTimer {
  RTL_CLASS(TXuStartTimer, vl::gears::TXStartTimer)

 public:
  explicit TXuStartTimer(rtl::TComponent* owner) : vl::gears::TXStartTimer(owner) {}
};

// A start timer whose OnTimer is its own command hook.
class TXuStartComponentTimer : public TXuStartTimer {
  RTL_CLASS(TXuStartComponentTimer, TXuStartTimer)

 public:
  explicit TXuStartComponentTimer(rtl::TComponent* owner);

 protected:
  virtual void DoCommand() {}
};

using TXuIntCommandEvent =
    std::function<void(int32_t command, uint8_t flag, const String& text, int32_t value, const String& args)>;

// Holds one delayed command and calls its method with the arguments when it fires.
class TXuIntCommandTimer : public TXuStartComponentTimer {
  RTL_CLASS(TXuIntCommandTimer, TXuStartComponentTimer)

 public:
  explicit TXuIntCommandTimer(rtl::TComponent* owner) : TXuStartComponentTimer(owner) {}

  TXuIntCommandEvent Method;
  int32_t Command = 0;
  uint8_t Flag = 0;
  String Text;
  int32_t Value = 0;
  String Args;

 protected:
  void DoCommand() override;
};

// A component with two command hooks of its own (empty here) and a command event.
class TXCommandComponent : public rtl::TComponent {
  RTL_CLASS(TXCommandComponent, rtl::TComponent)

 public:
  explicit TXCommandComponent(rtl::TComponent* owner);
  ~TXCommandComponent() override;

  // A command with a number, a text and values.
  virtual void DoIntCommand(int32_t command, uint8_t flag, const String& text, int32_t value,
                            const String& args) {}
  // A command with a text.
  virtual void DoTextCommand(const String& command) {}

  const TXuIntCommandEvent& OnCommand() const { return onCommand_; }
  void SetOnCommand(TXuIntCommandEvent value) { onCommand_ = std::move(value); }
  // Cleared when the component goes, so that commands posted to it arrive nowhere.
  std::weak_ptr<bool> AliveToken() const { return alive_; }

 private:
  TXuIntCommandEvent onCommand_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// A command component that owns a hidden window, destroyed with it; the window answers every message as the
// default window procedure does.
class TXHandleComponent : public TXCommandComponent {
  RTL_CLASS(TXHandleComponent, TXCommandComponent)

 public:
  explicit TXHandleComponent(rtl::TComponent* owner);
  ~TXHandleComponent() override;
  ui::HWND Handle() const { return handle_; }

 protected:
  virtual void WndProc(ui::TMessage& message);

 private:
  ui::HWND handle_ = 0;
};

// Runs the method once after the interval, through a start timer owned by the application.
TXuStartTimer* StartOnce(uint32_t interval, ui::TNotifyEvent method);
// Calls the method with the arguments after the interval, through a timer owned by the application.
TXuIntCommandTimer* PostIntCommand(uint32_t interval, TXuIntCommandEvent method, int32_t command,
                                   uint8_t flag, const String& text, int32_t value, const String& args);
// The command to the component's hook after 20 ms and, when its command event is assigned now, to that event
// after 50 ms. Nothing arrives once the component is freed.
void PostCommand(TXCommandComponent* component, int32_t command, uint8_t flag, const String& text,
                 int32_t value, const String& args);

// ---- Screen and registry -------------------------------------------------------------------------------

// The screen values the uninstaller's controls use, taken once at start-up (after the widgets' start):
// sizes scaled to the screen, the sizing frame, the caption-button width and three shared fonts. This system
// has no non-client font metrics, so the fonts come from the system font (the platform's default font).
struct TXuScreenValues {
  int Scaled16 = 16, Scaled17 = 17, Scaled20 = 20, Scaled21 = 21, Scaled23 = 23, Scaled75 = 75,
      Scaled100 = 100;
  int SizingFrameWidth = 4, SizingFrameHeight = 4;
  int CaptionWidth = 16;
  rtl::Owned<ui::TFont> MessageFont;
  rtl::Owned<ui::TFont> MessageFontBold;  // the message font at size 10, bold
  rtl::Owned<ui::TFont> CaptionFont;
};
void InitializeScreenValues();
void FinalizeScreenValues();
// Taken on first use when InitializeScreenValues has not run.
const TXuScreenValues& ScreenValues();

using vl::FindParentForm;
using vl::MeasureText;
using vl::MeasureTextWidth;
using vl::MonitorIndexOfWindow;
using vl::ParentClientPos;
using vl::ScaleByDpi;

class TXuRegistry : public vl::TXRegistry {
 public:
  using vl::TXRegistry::TXRegistry;
};

void RegisterSysUtilsClasses();

}  // namespace xu
