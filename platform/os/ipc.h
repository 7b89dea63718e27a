// Window messages between the programs of one user: the uninstaller asks the clock to close, a second start
// of the clock hands its command line to the first. A program makes one of its message windows reachable
// under a window class name and a title (the keys by which Windows programs find each other's windows), and
// other processes find it by those keys and post or send it messages.
//
// Each reachable window has a Unix socket in the user's private runtime folder (os::RuntimeFolder, owner-only
// access). The listener accepts connections on a thread of its own, checks with the kernel that the peer runs
// as the same user (another user's connection is closed unread and logged once), reads one bounded request
// and hands the message to the window's thread through a posted message; the window procedure runs there,
// and its answer goes back to the sender.
//
// What crosses: registered messages (RegisterWindowMessage) travel by their name, so the receiving window
// sees its own process's number for that name; WM_COPYDATA carries its dwData and a copy of its bytes (at
// most kMaxCopyDataBytes), so the receiver gets a COPYDATASTRUCT of its own. Every other message number has
// a meaning local to a process and may carry pointers in its parameters: it does not cross, and sending or
// posting it answers false.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/strings.h"
#include "platform/ui/loop.h"

namespace os {

// The most bytes a WM_COPYDATA may carry between processes; a larger one is refused on both sides.
constexpr uint32_t kMaxCopyDataBytes = 1u << 20;

// The text of a WM_COPYDATA: the UTF-16 units at lpData up to the first NUL, never reading beyond cbData
// bytes; an odd byte count is floored to whole units. A null structure or lpData, or a cbData of 0, gives
// an empty text. More than kMaxCopyDataBytes is refused: false, with an empty text.
bool CopyDataText(const ui::COPYDATASTRUCT* data, rtl::String& text);

// A message window of another process (or of this one), as FindWindows reports it.
struct TRemoteWindow {
  std::string Address;  // the listener's socket
  rtl::String ClassName;
  rtl::String Title;
  int ProcessId = 0;
};

// Makes a message window reachable by the user's other processes while it lives. Made and destroyed on the
// window's own thread, whose loop must run for messages to arrive.
class TWindowListener {
 public:
  // Null when the window does not exist or no socket can be opened (no private runtime folder, a path too
  // long for a socket).
  static std::unique_ptr<TWindowListener> Open(ui::HWND window, rtl::StringView className,
                                               rtl::StringView title);
  // Stops accepting and waits for the listener's thread; messages not yet delivered are dropped (their
  // senders get false). Call it on the window's thread, also from within the window's own procedure.
  ~TWindowListener();
  TWindowListener(const TWindowListener&) = delete;
  TWindowListener& operator=(const TWindowListener&) = delete;

  const std::string& Address() const;
  ui::HWND Window() const;
  void SetTitle(rtl::StringView title);

  struct State;

 private:
  explicit TWindowListener(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

// The reachable message windows of the user whose class name and title equal the given ones (compared
// exactly; an empty filter matches every window), in a stable order. A socket left by a program that ended
// is removed on the way.
std::vector<TRemoteWindow> FindWindows(rtl::StringView className, rtl::StringView title);
// Asks the listener at that address what it is; false when none answers there.
bool QueryWindow(const std::string& address, TRemoteWindow& window);

// Queues the message for the window; false when it did not reach the window's process, or for a message
// that does not cross (WM_COPYDATA is only ever sent).
bool PostWindowMessage(const TRemoteWindow& window, ui::UINT msg, ui::WPARAM wParam, ui::LPARAM lParam);
// Runs the message in the window's process and waits for its answer as long as that takes. For WM_COPYDATA,
// lParam points to the caller's COPYDATASTRUCT, whose bytes are copied across. False (result 0) when the
// message did not reach the window or the window's process went away before answering.
bool SendWindowMessage(const TRemoteWindow& window, ui::UINT msg, ui::WPARAM wParam, ui::LPARAM lParam,
                       ui::LRESULT* result);
// As SendWindowMessage, waiting at most timeoutMs for the whole exchange: false on time-out. A message that
// the window's thread had not started when the time ran out is withdrawn there.
bool SendWindowMessageTimeout(const TRemoteWindow& window, ui::UINT msg, ui::WPARAM wParam, ui::LPARAM lParam,
                              uint32_t timeoutMs, ui::LRESULT* result);

}  // namespace os
