/*
 * Gives each thread that uses it a ThreadLoop: queues of sent and posted messages, a timer list
 * and a quit request, driven by Qt events. Callers on any thread find the window by handle in the
 * global table, queue work on its loop and raise one wake event. The loop's Waker receives that
 * event, or the timeout of its QTimer, on the owning thread and runs a turn, which delivers sent
 * messages, then posted ones, then due timers. Window procedures run with no lock held, so they
 * may post, send, destroy windows or run a nested loop.
 */
#include "platform/ui/loop.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/sync.h"
#include "platform/ui/loop/internal.h"
#include "platform/ui/startup.h"

#if defined(__SANITIZE_THREAD__)
#define ZT_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZT_THREAD_SANITIZER 1
#endif
#endif
#ifdef ZT_THREAD_SANITIZER
#include <sanitizer/tsan_interface.h>
#endif

namespace ui {

namespace {

class ThreadLoop;

// The procedure, class name and loop are fixed before the window enters the table, so they are
// read without a lock. The title can change later and is touched only under the global lock.
struct Window {
  HWND handle = 0;
  WindowProc proc;
  String className;
  String title;
  ThreadLoop* loop = nullptr;
};

struct Posted {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

// A message sent from another thread; the sender waits until the window's thread has run it.
struct Sent {
  enum State { Waiting, Running, Done };
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  LRESULT result = 0;
  // Guarded by the loop's m_. It goes from Waiting to Running to Done, or straight from Waiting to
  // Done when the window is destroyed first.
  State state = Waiting;
  bool failed = false;  // the window went away before it could answer
};

struct Timer {
  HWND hwnd;
  uintptr_t id;
  uint32_t interval;
  uint64_t due;
  // Also breaks ties: of two timers due at the same time, the one started first fires first.
  uint64_t seq;  // a restarted timer gets a new one
  bool oneShot;
};

constexpr uint32_t kMinTimerInterval = 10;
// The largest int, which is what QTimer::start takes.
constexpr uint32_t kMaxTimerInterval = 0x7FFFFFFF;
// As a time-out this means waiting without a limit, also when a caller of SendMessageTimeout
// passes it.
constexpr uint32_t kInfinite = 0xFFFFFFFF;

// ---- Clock ---------------------------------------------------------------------------------------------

std::atomic<std::atomic<uint64_t>*> g_virtualNow{nullptr};

uint64_t RealNow() {
  static const auto start = std::chrono::steady_clock::now();
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
          .count());
}

uint64_t ClockNow() {
  // The pointer is loaded once and then used, so a clock switched off between the test and the
  // read cannot turn it null.
  if (auto* v = g_virtualNow.load(std::memory_order_acquire)) return v->load(std::memory_order_acquire);
  return RealNow();
}

bool ClockIsVirtual() { return g_virtualNow.load(std::memory_order_acquire) != nullptr; }

// ---- Process-wide state --------------------------------------------------------------------------------

struct Global {
  std::mutex m;
  std::map<HWND, std::shared_ptr<Window>> windows;  // handle numbers grow, so this is creation order
  // Counts up and is not reused, so a stale handle finds no window rather than a newer one.
  HWND nextHandle = 0x10000;
  std::vector<ThreadLoop*> loops;
  std::unordered_map<String, UINT> registeredByName;  // upper-cased name
  std::vector<String> registeredNames;                // index = number - 0xC000
  ExceptionHandler exceptionHandler;
};

// Never freed: windows and loops may be touched by other threads until the process ends.
Global& G() {
  static Global* g = new Global;
  return *g;
}

// The returned reference keeps the window and its procedure alive while the caller uses them, even
// if the window is destroyed in the meantime.
std::shared_ptr<Window> FindWindow(HWND hwnd) {
  if (!hwnd) return nullptr;
  Global& g = G();
  std::lock_guard lock(g.m);
  auto it = g.windows.find(hwnd);
  return it == g.windows.end() ? nullptr : it->second;
}

// Takes no reference, so it may be asked under a queue's lock without ever freeing a window there.
bool WindowExists(HWND hwnd) {
  Global& g = G();
  std::lock_guard lock(g.m);
  return g.windows.count(hwnd) != 0;
}

void ReportException(std::exception_ptr e) {
  ExceptionHandler handler;
  {
    Global& g = G();
    std::lock_guard lock(g.m);
    // Copied so that the handler runs without the global lock; it may then call window functions,
    // which take that lock themselves.
    handler = g.exceptionHandler;
  }
  try {
    if (handler) {
      handler(e);
      return;
    }
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    std::fprintf(stderr, "Exception in a window procedure: %s\n", ex.what());
  } catch (...) {
    // With a handler set, whatever arrives here was thrown by the handler itself.
    if (!handler) std::fprintf(stderr, "Exception in a window procedure\n");
  }
}

// ---- Qt side of a thread's loop ------------------------------------------------------------------------

// Qt passes a posted event to the receiving thread under its own lock, which ThreadSanitizer does not see
// (Qt is not built with it); these two tell it of that hand-over.
void HandOverEvent([[maybe_unused]] QEvent* e) {
#ifdef ZT_THREAD_SANITIZER
  __tsan_release(e);
#endif
}

void TakeOverEvent([[maybe_unused]] QEvent* e) {
#ifdef ZT_THREAD_SANITIZER
  __tsan_acquire(e);
#endif
}

int WakeEventType() {
  // One event type serves the wakers of all threads; the static makes its registration happen
  // once.
  static const int type = QEvent::registerEventType();
  return type;
}

// A QObject belongs to the thread that creates it, and Qt delivers its events there. That is how a
// wake posted from another thread ends up running on the loop's own thread.
class Waker : public QObject {
 public:
  explicit Waker(ThreadLoop* loop);
  bool event(QEvent* e) override;
  void Schedule(std::optional<uint64_t> delayMs);

 private:
  ThreadLoop* loop_;
  QTimer* timer_;
};

// ---- A thread's message queue --------------------------------------------------------------------------

class ThreadLoop {
 public:
  explicit ThreadLoop(rtl::TThreadID thread) : thread_(thread) {}

  rtl::TThreadID Thread() const { return thread_; }
  bool IsCurrent() const { return rtl::CurrentThreadId() == thread_; }
  // Must be called on the loop's own thread, because the waker and its QTimer take their thread
  // from the caller.
  void AttachWaker() { waker_ = std::make_unique<Waker>(this); }

  void Post(const Posted& p) {
    bool wake;
    {
      std::lock_guard lock(m_);
      posted_.push_back(p);
      // Only the post that flips the flag raises an event. Three posts before the thread wakes put
      // three messages in the queue but one event into Qt.
      wake = !std::exchange(wakePending_, true);
    }
    if (wake) PostWakeEvent();
  }

  // Wakes the Qt side once; further wakes are folded into the pending one.
  void Wake() {
    {
      std::lock_guard lock(m_);
      if (wakePending_) return;
      wakePending_ = true;
    }
    PostWakeEvent();
  }

  void OnWake() {
    {
      std::lock_guard lock(m_);
      // Cleared before the turn, so a message queued while a handler runs raises a fresh wake,
      // which a nested loop inside that handler can receive.
      wakePending_ = false;
    }
    Turn(kSlice);
    AfterTurn();
  }

  // Runs a full turn, not just the timers. The wake flag stays as it is, since a wake event that
  // set it is still on its way.
  void OnTimer() {
    Turn(kSlice);
    AfterTurn();
  }

  // A wake handles at most this many messages; the rest waits for the next wake, so that timers, Qt's own
  // events and a waiting caller's time limit come between slices of a backlog that other threads keep up.
  static constexpr size_t kSlice = 256;

  // Handles what is waiting at the start of the turn (at most maxCount of it, and only until the deadline):
  // sent messages, posted messages, due timers.
  int Turn(size_t maxCount = SIZE_MAX, std::optional<std::chrono::steady_clock::time_point> deadline = {}) {
    size_t budget;
    {
      std::lock_guard lock(m_);
      // Fixes the number of messages for this turn. With three waiting and a handler that posts a
      // fourth, the loop below stops after three and the fourth is left to a later wake.
      budget = std::min(maxCount, sent_.size() + posted_.size());
    }
    // A handler may run a loop of its own (a modal window): it must still see what waits behind its message.
    if (budget > 1) Wake();
    int n = 0;
    while (budget-- > 0 && DispatchQueued()) {
      // The clock is read every few messages: handlers are usually far quicker than reading it.
      if (++n % 32 == 0 && deadline && std::chrono::steady_clock::now() >= *deadline) break;
    }
    // Due timers fire even when the deadline cut the messages short, so a busy queue cannot starve
    // them.
    return n + FireDueTimers();
  }

  // Something left over is picked up by another wake; a quit is handed to the innermost Run; the timer
  // wake-up follows the earliest due timer.
  void AfterTurn() {
    bool more;
    {
      std::lock_guard lock(m_);
      more = !posted_.empty() || !sent_.empty();
    }
    if (more) Wake();
    CheckQuit();
    Reschedule();
  }

  // A quit is taken only once both queues are empty and a Run is active. Until then it stays in
  // quit_, where PendingQuit can see it, so messages posted before the quit are still handled.
  void CheckQuit() {
    if (runs_.empty()) return;
    int code;
    {
      std::lock_guard lock(m_);
      if (!quit_ || !posted_.empty() || !sent_.empty()) return;
      code = *quit_;
      quit_.reset();
    }
    runs_.back()->exit(code);
  }

  void Reschedule() {
    // A QTimer may be started or stopped only from its own thread. Elsewhere a wake is raised
    // instead, and its AfterTurn comes back here on the right thread.
    if (!IsCurrent()) {
      Wake();
      return;
    }
    std::optional<uint64_t> due = EarliestDue();
    // Real time says nothing about a virtual clock, so the Qt timer is stopped and timers fire in
    // the turns that VirtualClock::Advance causes.
    if (!due || ClockIsVirtual()) {
      waker_->Schedule(std::nullopt);
      return;
    }
    uint64_t now = ClockNow();
    // The comparison keeps the unsigned difference from wrapping: a timer due at 100 when it is
    // 130 gets a delay of 0.
    waker_->Schedule(*due > now ? *due - now : 0);
  }

  std::optional<uint64_t> EarliestDue() {
    std::lock_guard lock(m_);
    std::optional<uint64_t> best;
    for (const Timer& t : timers_)
      if (!best || t.due < *best) best = t.due;
    return best;
  }

  // Counts deliveries to live windows, timer messages included. RunUntilIdle compares two readings
  // to learn whether a pass did anything.
  uint64_t Dispatched() const { return dispatched_.load(std::memory_order_relaxed); }

  // ---- Sending ----

  bool SendAndWait(HWND hwnd, UINT msg, WPARAM w, LPARAM l, uint32_t timeoutMs, LRESULT* result) {
    // Shared between the sender, the queue and the delivering thread, since the entry leaves the
    // queue before the sender has read its answer.
    auto s = std::make_shared<Sent>(Sent{hwnd, msg, w, l});
    {
      std::lock_guard lock(m_);
      // Checked under the queue's lock: DestroyWindow forgets the window before it clears the queue, so a
      // message queued here is either released by that clearing or never queued at all.
      if (!WindowExists(hwnd)) {
        if (result) *result = 0;
        return false;
      }
      sent_.push_back(s);
    }
    // Called after the block because Wake locks m_ itself. The message may already be answered
    // when the lock is taken again, which the wait's condition covers.
    Wake();
    std::unique_lock lock(m_);
    auto done = [&] { return s->state == Sent::Done; };
    if (timeoutMs == kInfinite) {
      sentCv_.wait(lock, done);
    } else if (!sentCv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), done)) {
      if (s->state == Sent::Waiting) {
        // Waiting implies that the entry is still queued, because the state changes under the same
        // lock that removes it. The search therefore finds it.
        sent_.erase(std::find(sent_.begin(), sent_.end(), s));
        if (result) *result = 0;
        return false;
      }
      // Already running: its parameters may point into our memory, so it must end before we leave.
      sentCv_.wait(lock, done);
    }
    // For a message released by DropWindow, the result still has its initial 0.
    if (result) *result = s->result;
    return !s->failed;
  }

  // ---- Window removal ----

  void DropWindow(HWND hwnd) {
    {
      std::lock_guard lock(m_);
      std::erase_if(posted_, [&](const Posted& p) { return p.hwnd == hwnd; });
      // The Qt timer is left armed. If it goes off for a removed timer, the turn finds nothing due
      // and AfterTurn sets it again.
      std::erase_if(timers_, [&](const Timer& t) { return t.hwnd == hwnd; });
      for (auto it = sent_.begin(); it != sent_.end();) {
        if ((*it)->hwnd == hwnd) {
          (*it)->state = Sent::Done;
          (*it)->failed = true;
          it = sent_.erase(it);
        } else {
          ++it;
        }
      }
    }
    // All senders waiting on this loop share one condition variable, so all are woken and each
    // checks the state of its own message.
    sentCv_.notify_all();
  }

  size_t WaitingSends(HWND hwnd) {
    std::lock_guard lock(m_);
    return static_cast<size_t>(
        std::count_if(sent_.begin(), sent_.end(), [&](const auto& s) { return s->hwnd == hwnd; }));
  }

  int RemovePosted(HWND hwnd, UINT msg) {
    std::lock_guard lock(m_);
    return static_cast<int>(
        std::erase_if(posted_, [&](const Posted& p) { return p.hwnd == hwnd && p.msg == msg; }));
  }

  // ---- Quit ----

  void RequestQuit(int code) {
    {
      std::lock_guard lock(m_);
      // A second request replaces the code of one that has not been taken yet.
      quit_ = code;
    }
    Wake();
  }

  std::optional<int> PendingQuit() {
    std::lock_guard lock(m_);
    return quit_;
  }

  // ---- Timers ----

  bool SetTimer(HWND hwnd, uintptr_t id, uint32_t elapse, bool oneShot) {
    {
      std::lock_guard lock(m_);
      if (!WindowExists(hwnd)) return false;  // destroyed meanwhile: its timers are already gone
      uint64_t due = ClockNow() + elapse;
      auto it = std::find_if(timers_.begin(), timers_.end(),
                             [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
      // A restart overwrites the entry with a new sequence number, so a firing pass that holds a
      // copy of the old entry sees that it is outdated.
      if (it == timers_.end())
        timers_.push_back(Timer{hwnd, id, elapse, due, ++timerSeq_, oneShot});
      else
        *it = Timer{hwnd, id, elapse, due, ++timerSeq_, oneShot};
    }
    Reschedule();
    return true;
  }

  bool KillTimer(HWND hwnd, uintptr_t id) {
    size_t n;
    {
      std::lock_guard lock(m_);
      n = std::erase_if(timers_, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    }
    if (n) Reschedule();
    return n > 0;
  }

  // Moves every timer to a new clock, keeping the time it had left.
  void RebaseTimers(uint64_t oldNow, uint64_t newNow) {
    std::lock_guard lock(m_);
    // For example, a timer due at 1050 with the old clock at 1000 has 50 left; on a new clock at 0
    // it becomes due at 50. An overdue timer is due at once.
    for (Timer& t : timers_) t.due = newNow + (t.due > oldNow ? t.due - oldNow : 0);
  }

  // ---- Runs ----

  void PushRun(QEventLoop* loop) { runs_.push_back(loop); }
  void PopRun() { runs_.pop_back(); }
  bool InRun() const { return !runs_.empty(); }

 private:
  void PostWakeEvent() {
    auto* e = new QEvent(static_cast<QEvent::Type>(WakeEventType()));
    // Must precede postEvent, which takes ownership of the event: the receiving thread may have
    // handled and deleted it before the call returns.
    HandOverEvent(e);
    QCoreApplication::postEvent(waker_.get(), e);
  }

  bool DispatchQueued() {
    std::shared_ptr<Sent> s;
    Posted p{};
    {
      std::lock_guard lock(m_);
      // Sent messages go first because another thread is blocked on each of them.
      if (!sent_.empty()) {
        s = std::move(sent_.front());
        sent_.pop_front();
        // Set under the lock that removes the entry, so a sender that times out sees either a
        // queued message it can withdraw or a running one it must wait for.
        s->state = Sent::Running;
      } else if (!posted_.empty()) {
        p = posted_.front();
        posted_.pop_front();
      } else {
        return false;
      }
    }
    if (s) {
      LRESULT r = 0;
      bool ok = Deliver(s->hwnd, s->msg, s->wParam, s->lParam, &r);
      {
        std::lock_guard lock(m_);
        s->result = r;
        s->failed = !ok;
        s->state = Sent::Done;
      }
      sentCv_.notify_all();
    } else {
      Deliver(p.hwnd, p.msg, p.wParam, p.lParam, nullptr);
    }
    return true;
  }

  // Runs the window procedure at the loop's boundary: nothing escapes into Qt.
  bool Deliver(HWND hwnd, UINT msg, WPARAM w, LPARAM l, LRESULT* result) {
    std::shared_ptr<Window> win = FindWindow(hwnd);
    // A message taken from the queue just before its window was destroyed ends here. For a sent
    // message, false tells the sender that nobody answered.
    if (!win || win->loop != this) return false;
    dispatched_.fetch_add(1, std::memory_order_relaxed);
    try {
      LRESULT r = win->proc(msg, w, l);
      if (result) *result = r;
      return true;
    } catch (...) {
      ReportException(std::current_exception());
      // A procedure that threw still counts as having run: a waiting sender gets result 0 and
      // success.
      return true;
    }
  }

  // Works on a copy of the due timers, since handlers may start, stop or restart timers while it
  // runs. The time is read once, so each timer fires at most once in a pass.
  int FireDueTimers() {
    uint64_t now = ClockNow();
    std::vector<Timer> due;
    {
      std::lock_guard lock(m_);
      for (const Timer& t : timers_)
        if (t.due <= now) due.push_back(t);
    }
    std::sort(due.begin(), due.end(),
              [](const Timer& a, const Timer& b) { return a.due != b.due ? a.due < b.due : a.seq < b.seq; });
    int n = 0;
    for (const Timer& d : due) {
      {
        std::lock_guard lock(m_);
        // An earlier handler may have stopped or restarted it.
        auto it = std::find_if(timers_.begin(), timers_.end(),
                               [&](const Timer& t) { return t.hwnd == d.hwnd && t.id == d.id; });
        // The due time is checked as well as the sequence number: if an earlier handler ran a
        // nested loop that already fired this repeating timer, its due time has moved on while its
        // number stayed the same.
        if (it == timers_.end() || it->seq != d.seq || it->due > now) continue;
        // The entry is updated before delivery, so a handler's own KillTimer or SetTimer has the
        // last word. Counting from now skips missed periods: with interval 50 and due time 100,
        // firing at 230 makes 280 the next due time.
        if (it->oneShot)
          timers_.erase(it);
        else
          it->due = now + it->interval;
      }
      Deliver(d.hwnd, WM_TIMER, d.id, 0, nullptr);
      ++n;
    }
    return n;
  }

  const rtl::TThreadID thread_;
  std::unique_ptr<Waker> waker_;
  // Guards the queues, timers_, timerSeq_, quit_ and wakePending_. The global lock may be taken
  // while this one is held, so this one must not be taken under the global lock, or two threads
  // could deadlock.
  std::mutex m_;
  std::condition_variable sentCv_;
  std::deque<Posted> posted_;
  std::deque<std::shared_ptr<Sent>> sent_;
  std::vector<Timer> timers_;
  uint64_t timerSeq_ = 0;
  // Kept apart from posted_, so removing a window's posted messages cannot swallow a quit.
  std::optional<int> quit_;
  bool wakePending_ = false;
  std::vector<QEventLoop*> runs_;  // the loop's own thread only
  std::atomic<uint64_t> dispatched_{0};
};

Waker::Waker(ThreadLoop* loop) : loop_(loop), timer_(new QTimer(this)) {
  // Fires once per arming; Reschedule arms it again for the next due time after each turn.
  timer_->setSingleShot(true);
  // Qt's default coarse timers may be off by up to 5 percent.
  timer_->setTimerType(Qt::PreciseTimer);
  QObject::connect(timer_, &QTimer::timeout, this, [this] { loop_->OnTimer(); });
}

bool Waker::event(QEvent* e) {
  TakeOverEvent(e);
  if (e->type() == WakeEventType()) {
    loop_->OnWake();
    return true;
  }
  return QObject::event(e);
}

void Waker::Schedule(std::optional<uint64_t> delayMs) {
  if (!delayMs) {
    timer_->stop();
    return;
  }
  timer_->start(static_cast<int>(std::min<uint64_t>(*delayMs, kMaxTimerInterval)));
}

// A plain pointer, so the end of a thread does not free its loop, which windows and other threads
// may still point to.
thread_local ThreadLoop* t_loop = nullptr;

// Creates the thread's loop on first use, so it must be called without the global lock, which it
// takes itself.
ThreadLoop& CurrentLoop() {
  if (t_loop) return *t_loop;
  RequireApplication();
  auto* loop = new ThreadLoop(rtl::CurrentThreadId());  // lives to the end of the process
  loop->AttachWaker();
  {
    Global& g = G();
    std::lock_guard lock(g.m);
    g.loops.push_back(loop);
  }
  // Set before the watch starts, so that anything there asking for the current loop finds this one
  // instead of creating a second.
  t_loop = loop;
  if (rtl::IsMainThread()) detail::StartTimeChangeWatch();
  return *loop;
}

// Returns a copy so that callers can lock each loop without holding the global lock. The pointers
// stay valid because loops are not freed.
std::vector<ThreadLoop*> AllLoops() {
  Global& g = G();
  std::lock_guard lock(g.m);
  return g.loops;
}

}  // namespace

// ---- Windows ---------------------------------------------------------------------------------------------

HWND CreateMessageWindow(WindowProc proc, StringView className, StringView title) {
  ThreadLoop& loop = CurrentLoop();
  auto win = std::make_shared<Window>();
  win->proc = std::move(proc);
  win->className = String(className);
  win->title = String(title);
  win->loop = &loop;
  Global& g = G();
  std::lock_guard lock(g.m);
  win->handle = g.nextHandle++;
  g.windows.emplace(win->handle, win);
  return win->handle;
}

HWND AllocateHWnd(TWndMethod method) {
  return CreateMessageWindow(
      [method = std::move(method)](UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        // Result starts at 0, so a message the method leaves alone, or an empty method, answers 0.
        TMessage m{msg, w, l, 0};
        if (method) method(m);
        return m.Result;
      },
      kUtilWindowClass);
}

bool DestroyWindow(HWND hwnd) {
  std::shared_ptr<Window> win;
  {
    Global& g = G();
    std::lock_guard lock(g.m);
    auto it = g.windows.find(hwnd);
    if (it == g.windows.end()) return false;
    // Moved out so that the last reference is dropped after the lock is released: destroying the
    // procedure destroys its captures, whose destructors may call back into this code.
    win = std::move(it->second);
    g.windows.erase(it);
  }
  win->loop->DropWindow(hwnd);
  return true;
}

void DeallocateHWnd(HWND hwnd) { DestroyWindow(hwnd); }

bool IsWindow(HWND hwnd) { return FindWindow(hwnd) != nullptr; }

LRESULT DefWindowProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

String GetClassName(HWND hwnd) {
  auto win = FindWindow(hwnd);
  return win ? win->className : String();
}

String GetWindowText(HWND hwnd) {
  Global& g = G();
  std::lock_guard lock(g.m);
  auto it = g.windows.find(hwnd);
  return it == g.windows.end() ? String() : it->second->title;
}

bool SetWindowText(HWND hwnd, StringView text) {
  Global& g = G();
  std::lock_guard lock(g.m);
  auto it = g.windows.find(hwnd);
  if (it == g.windows.end()) return false;
  it->second->title = String(text);
  return true;
}

void EnumWindows(const std::function<bool(HWND)>& callback) {
  // The handles are copied so that the callback runs unlocked and may create or destroy windows.
  // New windows are not visited, and ones destroyed on the way are skipped.
  std::vector<HWND> all;
  {
    Global& g = G();
    std::lock_guard lock(g.m);
    for (const auto& [h, w] : g.windows) all.push_back(h);
  }
  for (HWND h : all)
    if (IsWindow(h) && !callback(h)) return;
}

// ---- Messages --------------------------------------------------------------------------------------------

bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto win = FindWindow(hwnd);
  if (!win) return false;
  // If another thread destroys the window just before this, the message is still queued, and
  // Deliver drops it.
  win->loop->Post(Posted{hwnd, msg, wParam, lParam});
  return true;
}

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT r = 0;
  auto win = FindWindow(hwnd);
  if (!win) return 0;
  // Called directly, ahead of anything queued; waiting for its own thread would block forever. The
  // local reference keeps the procedure alive even if it destroys its window.
  if (win->loop->IsCurrent()) return win->proc(msg, wParam, lParam);
  win->loop->SendAndWait(hwnd, msg, wParam, lParam, kInfinite, &r);
  return r;
}

bool SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, uint32_t timeoutMs,
                        LRESULT* result) {
  if (result) *result = 0;
  auto win = FindWindow(hwnd);
  if (!win) return false;
  // On the window's own thread the time limit has no effect, as the procedure is simply called.
  if (win->loop->IsCurrent()) {
    LRESULT r = win->proc(msg, wParam, lParam);
    if (result) *result = r;
    return true;
  }
  return win->loop->SendAndWait(hwnd, msg, wParam, lParam, timeoutMs, result);
}

int RemovePendingMessages(HWND hwnd, UINT msg) {
  auto win = FindWindow(hwnd);
  return win ? win->loop->RemovePosted(hwnd, msg) : 0;
}

void BroadcastMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  EnumWindows([&](HWND h) {
    PostMessage(h, msg, wParam, lParam);
    return true;
  });
}

void PostQuitMessage(int exitCode) { CurrentLoop().RequestQuit(exitCode); }

std::optional<int> PendingQuit() { return CurrentLoop().PendingQuit(); }

UINT RegisterWindowMessage(StringView name) {
  if (name.empty()) return 0;
  Global& g = G();
  std::lock_guard lock(g.m);
  String key = rtl::UpperCase(name);
  auto it = g.registeredByName.find(key);
  if (it != g.registeredByName.end()) return it->second;
  // The range 0xC000 to 0xFFFF holds 16384 names. Names registered earlier are still found when it
  // is full, as they return above.
  if (kFirstRegisteredMessage + g.registeredNames.size() > 0xFFFF) return 0;
  UINT msg = kFirstRegisteredMessage + static_cast<UINT>(g.registeredNames.size());
  g.registeredNames.emplace_back(name);
  g.registeredByName.emplace(std::move(key), msg);
  return msg;
}

String RegisteredMessageName(UINT msg) {
  Global& g = G();
  std::lock_guard lock(g.m);
  // The lower bound is tested first, because the unsigned subtraction would wrap for smaller
  // numbers.
  if (msg < kFirstRegisteredMessage || msg - kFirstRegisteredMessage >= g.registeredNames.size()) return {};
  return g.registeredNames[msg - kFirstRegisteredMessage];
}

// ---- Timers ----------------------------------------------------------------------------------------------

uintptr_t SetTimer(HWND hwnd, uintptr_t id, uint32_t elapseMs, TimerKind kind) {
  auto win = FindWindow(hwnd);
  if (!win) return 0;
  // An interval of 3 becomes 10, for example.
  uint32_t elapse = std::clamp(elapseMs, kMinTimerInterval, kMaxTimerInterval);
  return win->loop->SetTimer(hwnd, id, elapse, kind == TimerKind::OneShot) ? id : 0;
}

bool KillTimer(HWND hwnd, uintptr_t id) {
  auto win = FindWindow(hwnd);
  return win && win->loop->KillTimer(hwnd, id);
}

// ---- Running ---------------------------------------------------------------------------------------------

int Run() {
  ThreadLoop& loop = CurrentLoop();
  QEventLoop ev;
  loop.PushRun(&ev);
  loop.Wake();  // handles what is already waiting, a quit included
  int code = ev.exec();
  loop.PopRun();
  // A quit ends every Run, innermost first.
  if (loop.InRun()) loop.RequestQuit(code);
  return code;
}

namespace {
// One pass over what is waiting now. Messages that arrive meanwhile wait for the next pass, so that a
// thread that keeps posting cannot hold the caller here.
void DrainAll(ThreadLoop& loop, std::optional<std::chrono::steady_clock::time_point> deadline = {}) {
  // A wake event handled here runs one slice at most; the Turn below then takes what is left.
  QCoreApplication::processEvents();
  loop.Turn(SIZE_MAX, deadline);
  loop.AfterTurn();
}
}  // namespace

void ProcessMessages() { DrainAll(CurrentLoop()); }

int RunUntilIdle() {
  ThreadLoop& loop = CurrentLoop();
  uint64_t start = loop.Dispatched();
  uint64_t before;
  do {
    before = loop.Dispatched();
    DrainAll(loop);
  } while (loop.Dispatched() != before);
  return static_cast<int>(loop.Dispatched() - start);
}

bool RunUntil(const std::function<bool()>& done, uint32_t timeoutMs) {
  ThreadLoop& loop = CurrentLoop();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // Comes before the first question to done, so messages already waiting can satisfy it even with
  // a time-out of 0.
  DrainAll(loop, deadline);
  if (done()) return true;
  if (std::chrono::steady_clock::now() >= deadline) return false;
  QEventLoop ev;
  QTimer poll;
  poll.setInterval(1);
  // The condition is polled every millisecond while Qt's loop delivers messages, so done must be
  // cheap and bear being asked again after it has answered true.
  QObject::connect(&poll, &QTimer::timeout, &ev, [&] {
    if (done() || std::chrono::steady_clock::now() >= deadline) ev.quit();
  });
  poll.start();
  ev.exec();
  // Asked once more, so a condition met right at the deadline still counts.
  return done();
}

size_t detail::WaitingSends(HWND hwnd) {
  auto win = FindWindow(hwnd);
  return win ? win->loop->WaitingSends(hwnd) : 0;
}

void SetExceptionHandler(ExceptionHandler handler) {
  Global& g = G();
  std::lock_guard lock(g.m);
  g.exceptionHandler = std::move(handler);
}

// ---- Clock -----------------------------------------------------------------------------------------------

uint64_t LoopClockNow() { return ClockNow(); }

namespace {
// Static rather than a member of VirtualClock, so a thread that has just loaded the pointer in
// ClockNow can still read it after the clock object is gone.
std::atomic<uint64_t> g_virtualTime{0};

void SwitchClock(std::atomic<uint64_t>* to) {
  uint64_t oldNow = ClockNow();
  uint64_t newNow = to ? to->load() : RealNow();
  // Both times are read before the switch, and due times are converted before any loop is
  // rescheduled, so that the new delays are worked out on the new clock.
  for (ThreadLoop* l : AllLoops()) l->RebaseTimers(oldNow, newNow);
  g_virtualNow.store(to, std::memory_order_release);
  for (ThreadLoop* l : AllLoops()) l->Reschedule();
}
}  // namespace

VirtualClock::VirtualClock(uint64_t startMs) {
  // Throwing from the constructor means the destructor does not run, so the clock already
  // installed stays in place.
  if (g_virtualNow.load()) throw rtl::EInvalidOperation(u"A virtual clock is already installed");
  CurrentLoop();
  g_virtualTime.store(startMs);
  SwitchClock(&g_virtualTime);
}

VirtualClock::~VirtualClock() { SwitchClock(nullptr); }

uint64_t VirtualClock::Now() const { return g_virtualTime.load(); }

void VirtualClock::Advance(uint64_t ms) {
  ThreadLoop& loop = CurrentLoop();
  const uint64_t target = g_virtualTime.load() + ms;
  // Handles what is pending at the current time first, so timers started by those messages count
  // from the old time.
  RunUntilIdle();
  for (;;) {
    // Asked anew at each step, so timers started by handlers on the way are included. Advancing
    // from 0 by 100 with a repeating timer of 40 stops at 40 and 80, then ends at 100 with 20
    // left.
    std::optional<uint64_t> next = loop.EarliestDue();
    if (!next || *next > target) break;
    // An overdue timer fires without setting the time back.
    if (*next > g_virtualTime.load()) g_virtualTime.store(*next);
    RunUntilIdle();
  }
  g_virtualTime.store(target);
  // Loops of other threads are only woken, and fire their due timers on their own threads.
  for (ThreadLoop* l : AllLoops())
    if (l != &loop) l->Wake();
  RunUntilIdle();
}

}  // namespace ui
