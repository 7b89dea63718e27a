// The user-interface thread's message loop: message windows with a window procedure, posted and sent
// messages, timers, quit, registered message numbers. Message numbers keep their Windows meaning.
//
// A window belongs to the thread that created it; its procedure only ever runs on that thread. Posting and
// sending work from any thread. The loop runs on the QtCore event loop of the application object that main()
// made first (platform/ui/startup.h), so windows, timers and Qt's own events share one loop.
//
// Tests drive the loop deterministically: RunUntilIdle processes everything that is pending, and a
// VirtualClock replaces the timers' clock so that a 50 ms delay is reached by advancing the clock.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

#include "platform/rtl/strings.h"

namespace ui {

using rtl::String;
using rtl::StringView;

using HWND = uintptr_t;  // a window's handle number; 0 is no window
using UINT = uint32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_TIMECHANGE = 0x001E;
constexpr UINT WM_COPYDATA = 0x004A;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_HOTKEY = 0x0312;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;
constexpr UINT kFirstRegisteredMessage = 0xC000;

// The data of WM_COPYDATA; lParam points to it for the duration of the send.
struct COPYDATASTRUCT {
  uintptr_t dwData = 0;
  uint32_t cbData = 0;
  const void* lpData = nullptr;
};

// A message as a window method sees it; the method stores its answer in Result.
struct TMessage {
  UINT Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  LRESULT Result = 0;
};

using WindowProc = std::function<LRESULT(UINT msg, WPARAM wParam, LPARAM lParam)>;
using TWndMethod = std::function<void(TMessage& message)>;

constexpr StringView kUtilWindowClass = u"TPUtilWindow";

// ---- Windows ---------------------------------------------------------------------------------------------

// Creates a message window owned by the calling thread.
HWND CreateMessageWindow(WindowProc proc, StringView className = kUtilWindowClass, StringView title = {});
// A utility window whose procedure is a window method (class "TPUtilWindow").
HWND AllocateHWnd(TWndMethod method);
// Destroys a window: its timers stop, its waiting posted messages are dropped, senders still waiting on it
// get 0. A window may destroy itself from its own procedure. Returns false for an unknown handle.
bool DestroyWindow(HWND hwnd);
void DeallocateHWnd(HWND hwnd);
bool IsWindow(HWND hwnd);
// The answer of a message window to anything it does not handle.
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

String GetClassName(HWND hwnd);
String GetWindowText(HWND hwnd);
bool SetWindowText(HWND hwnd, StringView text);
// Every window of the process, oldest first, until the callback returns false.
void EnumWindows(const std::function<bool(HWND)>& callback);

// ---- Messages --------------------------------------------------------------------------------------------

// Queues a message for the window's thread; false when the window does not exist.
bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
// Runs the window procedure and returns its result: at once on the window's own thread (an exception of
// the procedure passes to the caller), otherwise on the window's thread while the caller waits. 0 when
// the window does not exist.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
// As SendMessage, giving up after timeoutMs. A message that the window's thread has not started yet is
// withdrawn on time-out; one that is already running is waited for, because its parameters may point into
// the caller's memory. Returns false on time-out or when the window does not exist (result 0).
bool SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, uint32_t timeoutMs,
                        LRESULT* result);
// Removes the waiting posted messages of that number for that window; returns how many. A quit request is
// never taken by this.
int RemovePendingMessages(HWND hwnd, UINT msg);
// Posts the message to every window of the process.
void BroadcastMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);

// Asks the calling thread's loop to end: Run returns exitCode once the messages posted before are handled.
void PostQuitMessage(int exitCode);
// A quit request of the calling thread that no Run has taken yet.
std::optional<int> PendingQuit();

// The number of a registered message name: the same name (without regard to case) gives the same number
// for the life of the process, numbers start at 0xC000. 0 for an empty name or when the range is used up.
UINT RegisterWindowMessage(StringView name);
// The name behind a registered message number; empty when there is none.
String RegisteredMessageName(UINT msg);

// ---- Timers ----------------------------------------------------------------------------------------------

enum class TimerKind { Repeating, OneShot };

// Starts (or restarts) timer `id` of the window: WM_TIMER with wParam id arrives every elapseMs (at least
// 10 ms), or once for a one-shot timer. A repeating timer does not catch up on missed periods. Returns id,
// or 0 when the window does not exist.
uintptr_t SetTimer(HWND hwnd, uintptr_t id, uint32_t elapseMs, TimerKind kind = TimerKind::Repeating);
bool KillTimer(HWND hwnd, uintptr_t id);

// ---- Running ---------------------------------------------------------------------------------------------

// Runs the calling thread's loop until a quit request; returns its exit code. Runs may nest.
int Run();
// Handles everything that is waiting now (Qt events, sent and posted messages, due timers) and returns;
// what arrives meanwhile waits for the next turn, so a thread that keeps posting cannot hold the caller.
void ProcessMessages();
// Repeats ProcessMessages until nothing is left; returns the number of messages dispatched.
int RunUntilIdle();
// Handles messages as they come until `done` answers true or timeoutMs of real time have passed (a busy
// queue does not hold it longer).
bool RunUntil(const std::function<bool()>& done, uint32_t timeoutMs);

// Exceptions that leave a window procedure at the loop (posted messages, timers, sends from other threads)
// are caught there and handed to this handler; the default writes the message to standard error.
using ExceptionHandler = std::function<void(std::exception_ptr)>;
void SetExceptionHandler(ExceptionHandler handler);  // empty: the default

// ---- Clock -----------------------------------------------------------------------------------------------

// Milliseconds on the timers' clock (monotonic real time unless a VirtualClock is installed).
uint64_t LoopClockNow();

// Replaces the timers' clock while it lives; time stands still until Advance. Timers already running keep
// the time they had left. One at a time; install it from the loop's thread.
class VirtualClock {
 public:
  explicit VirtualClock(uint64_t startMs = 0);
  ~VirtualClock();
  VirtualClock(const VirtualClock&) = delete;
  VirtualClock& operator=(const VirtualClock&) = delete;

  uint64_t Now() const;
  // Moves time forward: every timer of the calling thread that falls due on the way fires at its due
  // time, in order, with the messages it causes handled before time moves on.
  void Advance(uint64_t ms);
};

}  // namespace ui
