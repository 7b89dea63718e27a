/*
 * Exercises the message loop from the outside: posts, sends across threads, quits, timers,
 * broadcasts, destruction and re-entrancy. Most tests make a RecordingWindow, whose handler logs a
 * message before passing it to onMessage, then turn the loop and compare the log. The test's own
 * thread owns the windows, so a worker that sends gets its answer only while that thread turns the
 * loop, or is let go when the window is destroyed. Many timer tests put a VirtualClock in place of
 * real time and move it by hand. The fixture drains the loop before and after each test, so that
 * leftovers of one do not disturb the counts of the next.
 */
#include "platform/ui/loop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <latch>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/sync.h"
#include "platform/ui/loop/internal.h"
#include "tests/support/wait.h"

namespace {

using namespace ui;

// One message as the handler saw it, with the thread it ran on. The defaulted comparison lets a
// test check a whole log, threads included, against a literal list.
struct Delivery {
  UINT msg;
  WPARAM w;
  LPARAM l;
  rtl::TThreadID thread;
  friend bool operator==(const Delivery&, const Delivery&) = default;
};

// A message window that records what reaches it; `onMessage` may act on a message and give the result.
struct RecordingWindow {
  // Guards log only. onMessage is read without it, so tests set it on the window's own thread,
  // which is also the one that runs the handler.
  std::mutex m;
  std::vector<Delivery> log;
  std::function<LRESULT(UINT, WPARAM, LPARAM)> onMessage;
  HWND hwnd = 0;

  explicit RecordingWindow(StringView title = {}) {
    // The handler captures this, so the object has to stay at its address while the window lives;
    // the mutex member already rules out copying and moving it.
    hwnd = CreateMessageWindow(
        [this](UINT msg, WPARAM w, LPARAM l) -> LRESULT {
          {
            // The lock ends before onMessage runs: a handler may turn the loop and so re-enter
            // this lambda on the same thread, where locking the std::mutex again would be
            // undefined. Logging first also means that a message whose handler throws or is still
            // running is already counted.
            std::lock_guard lock(m);
            log.push_back({msg, w, l, rtl::CurrentThreadId()});
          }
          return onMessage ? onMessage(msg, w, l) : 0;
        },
        kUtilWindowClass, title);
  }
  // Runs before the members go, so no message can reach a half-destroyed object. If the handler
  // has destroyed the window already, the second call just returns false.
  ~RecordingWindow() { DestroyWindow(hwnd); }

  // Gives a copy, so that the caller can walk it without holding the lock.
  std::vector<Delivery> Log() {
    std::lock_guard lock(m);
    return log;
  }
  size_t Count() {
    std::lock_guard lock(m);
    return log.size();
  }
  // Gives the first parameter of each logged message with this number, in order of arrival. For
  // WM_TIMER that is the timer's id, so the result shows which timers fired and how often.
  std::vector<WPARAM> Params(UINT msg) {
    std::vector<WPARAM> r;
    for (const Delivery& d : Log())
      if (d.msg == msg) r.push_back(d.w);
    return r;
  }
};

class LoopTest : public ::testing::Test {
 protected:
  // Empties the queue first, because tests compare the number of messages that RunUntilIdle
  // handles with the number they posted themselves.
  void SetUp() override { RunUntilIdle(); }
  void TearDown() override {
    // The handler set by RecordReportedExceptions refers to a vector local to the test, which is
    // gone by now, so it has to be removed before the loop turns again.
    SetExceptionHandler(nullptr);
    RunUntilIdle();
  }
};

// ---- Posting ---------------------------------------------------------------------------------------------

TEST_F(LoopTest, PostedMessagesWaitForTheLoopAndArriveInOrder) {
  RecordingWindow win;
  EXPECT_TRUE(PostMessage(win.hwnd, WM_APP + 1, 10, -1));
  EXPECT_TRUE(PostMessage(win.hwnd, WM_APP + 2, 20, -2));
  EXPECT_EQ(win.Count(), 0u) << "a post is never delivered inside the call";
  // The result is the number of messages handled, here the two posts.
  EXPECT_EQ(RunUntilIdle(), 2);
  auto me = rtl::CurrentThreadId();
  EXPECT_EQ(win.Log(), (std::vector<Delivery>{{WM_APP + 1, 10, -1, me}, {WM_APP + 2, 20, -2, me}}));
  // Window 0 and a handle that belongs to no window are both refused with false.
  EXPECT_FALSE(PostMessage(0, WM_APP));
  EXPECT_FALSE(PostMessage(win.hwnd + 1000, WM_APP));
}

TEST_F(LoopTest, PostsFromOtherThreadsAreDeliveredOnTheWindowsThreadInEachThreadsOrder) {
  // Each of the four workers posts 0 to 499 under its own message number, so the 2000 deliveries
  // can be split by sender and checked for order. The order between different workers is left
  // open.
  RecordingWindow win;
  constexpr int kThreads = 4, kEach = 500;
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t)
    workers.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i)
        PostMessage(win.hwnd, WM_APP + static_cast<UINT>(t), static_cast<WPARAM>(i));
    });
  // The loop turns while the workers are still posting, so posts also arrive in the middle of a
  // pass.
  ASSERT_TRUE(RunUntil([&] { return win.Count() == kThreads * kEach; }, 10000));
  for (auto& w : workers) w.join();
  for (int t = 0; t < kThreads; ++t) {
    std::vector<WPARAM> seen = win.Params(WM_APP + static_cast<UINT>(t));
    ASSERT_EQ(seen.size(), static_cast<size_t>(kEach));
    for (int i = 0; i < kEach; ++i) EXPECT_EQ(seen[static_cast<size_t>(i)], static_cast<WPARAM>(i));
  }
  for (const Delivery& d : win.Log()) ASSERT_EQ(d.thread, rtl::CurrentThreadId());
}

TEST_F(LoopTest, RemovePendingMessagesTakesOnlyThatNumberOfThatWindowAndNeverTheQuit) {
  // Window a gets WM_APP + 200, WM_APP + 1 and WM_APP + 200, window b gets one WM_APP + 200, and a
  // quit comes last. Removing takes two from a; its WM_APP + 1 and b's message must still be
  // delivered before Run returns 3.
  RecordingWindow a, b;
  PostMessage(a.hwnd, WM_APP + 200);
  PostMessage(a.hwnd, WM_APP + 1);
  PostMessage(b.hwnd, WM_APP + 200);
  PostMessage(a.hwnd, WM_APP + 200);
  PostQuitMessage(3);
  EXPECT_EQ(RemovePendingMessages(a.hwnd, WM_APP + 200), 2);
  EXPECT_EQ(RemovePendingMessages(a.hwnd, WM_APP + 200), 0);
  EXPECT_EQ(ui::Run(), 3);
  EXPECT_EQ(a.Params(WM_APP + 1).size(), 1u);
  EXPECT_TRUE(a.Params(WM_APP + 200).empty());
  EXPECT_EQ(b.Params(WM_APP + 200).size(), 1u);
}

TEST_F(LoopTest, DestroyingAWindowDropsItsPostedMessagesAndAWindowMayDestroyItself) {
  RecordingWindow keep;
  HWND gone = CreateMessageWindow([](UINT, WPARAM, LPARAM) -> LRESULT {
    ADD_FAILURE() << "message delivered to a destroyed window";
    return 0;
  });
  PostMessage(gone, WM_APP);
  PostMessage(keep.hwnd, WM_APP);
  EXPECT_TRUE(DestroyWindow(gone));
  EXPECT_FALSE(IsWindow(gone));
  EXPECT_FALSE(DestroyWindow(gone));
  // Two messages were posted, but the one for the destroyed window went with it, so a single one
  // is handled.
  EXPECT_EQ(RunUntilIdle(), 1);

  int calls = 0;
  HWND self = 0;
  // The handler takes self by reference because the handle is known only when CreateMessageWindow
  // has returned; the first message comes later, from the loop.
  self = CreateMessageWindow([&](UINT msg, WPARAM, LPARAM) -> LRESULT {
    ++calls;
    // The window goes while its own handler is running. The second post is dropped with it, so
    // calls stays at 1.
    DestroyWindow(self);
    return 0;
  });
  PostMessage(self, WM_APP);
  PostMessage(self, WM_APP);
  RunUntilIdle();
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(IsWindow(self));
}

// ---- Sending ---------------------------------------------------------------------------------------------

TEST_F(LoopTest, SendOnTheWindowsThreadRunsAtOnceAndPassesExceptionsToTheCaller) {
  RecordingWindow win;
  win.onMessage = [](UINT msg, WPARAM w, LPARAM l) -> LRESULT {
    if (msg == WM_USER) throw std::runtime_error("refused");
    return static_cast<LRESULT>(w) + l;
  };
  // On the owner's thread the handler is called directly, without a turn of the loop: 40 + 2 comes
  // back and the message is already counted.
  EXPECT_EQ(SendMessage(win.hwnd, WM_APP, 40, 2), 42);
  EXPECT_EQ(win.Count(), 1u);
  // The exception leaves through SendMessage itself. One raised while serving another thread's
  // send goes to the exception handler instead.
  EXPECT_THROW(SendMessage(win.hwnd, WM_USER), std::runtime_error);
  EXPECT_EQ(SendMessage(0, WM_APP, 1, 1), 0);
  // Starts at -1, so that the 0 checked below must have been written by the failing call.
  LRESULT r = -1;
  EXPECT_FALSE(SendMessageTimeout(0, WM_APP, 0, 0, 10, &r));
  EXPECT_EQ(r, 0);
}

TEST_F(LoopTest, SendFromAnotherThreadWaitsForTheWindowsThread) {
  RecordingWindow win;
  // Set by the worker after SendMessage returns, so the handler can tell whether the sender went
  // on too early.
  std::atomic<bool> returned{false};
  win.onMessage = [&](UINT msg, WPARAM w, LPARAM) -> LRESULT {
    EXPECT_FALSE(returned.load()) << "the sender went on before its message was handled";
    return static_cast<LRESULT>(w * 2);
  };
  // A plain variable is enough: the worker writes it, and this thread reads it only after the
  // join.
  LRESULT result = 0;
  std::thread worker([&] {
    result = SendMessage(win.hwnd, WM_APP, 21);
    returned = true;
  });
  ASSERT_TRUE(RunUntil([&] { return returned.load(); }, 10000));
  worker.join();
  EXPECT_EQ(result, 42);
  ASSERT_EQ(win.Count(), 1u);
  EXPECT_EQ(win.Log()[0].thread, rtl::CurrentThreadId());
}

TEST_F(LoopTest, SendTimeoutWithdrawsAMessageThatHasNotStarted) {
  RecordingWindow win;
  // Both start with values the call has to change, so an untouched result cannot pass for a
  // time-out.
  bool ok = true;
  LRESULT r = -1;
  std::thread worker([&] { ok = SendMessageTimeout(win.hwnd, WM_APP, 1, 0, 30, &r); });
  worker.join();  // the loop never ran meanwhile
  EXPECT_FALSE(ok);
  EXPECT_EQ(r, 0);
  RunUntilIdle();
  EXPECT_EQ(win.Count(), 0u) << "a withdrawn message must not run later";
}

TEST_F(LoopTest, SendTimeoutWaitsForAMessageThatAlreadyRuns) {
  RecordingWindow win;
  // The message must start within the time-out and end after it: generous margins, so that a loaded machine
  // that is slow to dispatch still starts it in time.
  win.onMessage = [](UINT, WPARAM, LPARAM) -> LRESULT {
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    return 5;
  };
  std::atomic<bool> finished{false};
  bool ok = false;
  LRESULT r = 0;
  std::thread worker([&] {
    // The 300 ms limit the wait for the message to start, not for its end. The handler takes 900
    // ms, so the limit runs out while it works, and the sender must still get true and the answer
    // 5.
    ok = SendMessageTimeout(win.hwnd, WM_APP, 0, 0, 300, &r);
    finished = true;
  });
  ASSERT_TRUE(RunUntil([&] { return win.Count() == 1; }, 10000));
  ASSERT_TRUE(RunUntil([&] { return finished.load(); }, 10000));
  worker.join();
  EXPECT_TRUE(ok);
  EXPECT_EQ(r, 5);
}

TEST_F(LoopTest, DestroyingTheWindowReleasesAWaitingSender) {
  // Held by pointer so that the test can choose the moment of destruction. The handle is copied
  // out because the worker must not touch the object while it goes.
  auto win = std::make_unique<RecordingWindow>();
  HWND hwnd = win->hwnd;
  bool ok = true;
  LRESULT r = -1;
  std::thread worker([&] { ok = SendMessageTimeout(hwnd, WM_APP, 0, 0, 60000, &r); });
  // Waits until the send is queued. If the window went earlier, the call would fail for want of a
  // window and the release of a waiting sender would not be tested.
  EXPECT_TRUE(zt::test::WaitFor([&] { return detail::WaitingSends(hwnd) == 1; }));
  auto t0 = std::chrono::steady_clock::now();
  win.reset();  // destroys the window without running the loop
  worker.join();
  // The send allows 60 seconds, so an end within 10 can only come from the destruction.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10)) << "released by its time-out";
  EXPECT_FALSE(ok);
  EXPECT_EQ(r, 0);
}

// A thread that keeps posting must not hold the loop past its time limit, nor keep ProcessMessages from
// returning: each pass handles what was waiting when it began.
TEST_F(LoopTest, RunUntilAndProcessMessagesReturnWhileAnotherThreadKeepsPosting) {
  // Atomic because the poster reads it on its own thread to see how far ahead it is.
  std::atomic<int> handled{0};
  HWND hwnd = CreateMessageWindow([&](UINT, WPARAM, LPARAM) -> LRESULT {
    ++handled;
    return 0;
  });
  std::atomic<bool> stop{false};
  std::thread poster([&] {
    // Never far ahead of the loop, so that one pass stays short on a loaded machine too.
    for (int posted = 0; !stop.load();) {
      if (posted - handled.load() < 10000) {
        PostMessage(hwnd, WM_APP);
        ++posted;
      } else {
        std::this_thread::yield();
      }
    }
  });
  // Makes sure that posting is under way before the limits are measured.
  ASSERT_TRUE(RunUntil([&] { return handled.load() > 0; }, 10000));
  auto t0 = std::chrono::steady_clock::now();
  // The condition never holds, so the only way out is the 10 ms limit. The 2 seconds checked next
  // leave room for the pass that is in hand when the limit runs out.
  EXPECT_FALSE(RunUntil([] { return false; }, 10));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
  t0 = std::chrono::steady_clock::now();
  ProcessMessages();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
  // The poster uses stop, handled and hwnd by reference, so it has to end before the window is
  // destroyed and the locals go.
  stop = true;
  poster.join();
  DestroyWindow(hwnd);
}

// However large the backlog that several threads keep up, a pass handles a bounded slice of it, so a short
// time limit holds.
TEST_F(LoopTest, AShortRunUntilHoldsItsLimitAgainstALargeBacklog) {
  std::atomic<int> handled{0};
  HWND hwnd = CreateMessageWindow([&](UINT, WPARAM, LPARAM) -> LRESULT {
    ++handled;
    return 0;
  });
  constexpr int kThreads = 4, kAhead = 100000;
  std::atomic<bool> stop{false};
  // Shared by the four posters, so the backlog is measured for all together and is kept at about 4
  // * 100000 = 400000 messages. Checking and counting are separate steps, so it may pass that
  // number by a few.
  std::atomic<int> posted{0};
  std::vector<std::thread> posters;
  for (int i = 0; i < kThreads; ++i)
    posters.emplace_back([&] {
      while (!stop.load()) {
        if (posted.load() - handled.load() < kThreads * kAhead) {
          PostMessage(hwnd, WM_APP);
          ++posted;
        } else {
          std::this_thread::yield();
        }
      }
    });
  while (posted.load() < kThreads * kAhead) std::this_thread::yield();
  // The backlog is full when the rounds begin, and the posters refill it between them, so a later
  // round does not find an easier queue than the first.
  for (int round = 0; round < 3; ++round) {
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(RunUntil([] { return false; }, 2));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));
  }
  // A loop that returned without handling anything would pass the time checks too; this shows that
  // the passes did work.
  EXPECT_GT(handled.load(), 0);
  stop = true;
  for (std::thread& t : posters) t.join();
  DestroyWindow(hwnd);
}

// ---- Quit ------------------------------------------------------------------------------------------------

TEST_F(LoopTest, QuitEndsRunAfterTheMessagesPostedBefore) {
  RecordingWindow win;
  // The quit is asked for while WM_APP + 2 is still queued. Run handles that message first, so all
  // three are logged before it returns 7.
  win.onMessage = [&](UINT msg, WPARAM, LPARAM) -> LRESULT {
    if (msg == WM_APP) PostQuitMessage(7);
    return 0;
  };
  PostMessage(win.hwnd, WM_APP + 1);
  PostMessage(win.hwnd, WM_APP);
  PostMessage(win.hwnd, WM_APP + 2);
  EXPECT_EQ(ui::Run(), 7);
  EXPECT_EQ(win.Count(), 3u);
  // Run uses up the quit; one left behind would end the next Run too early.
  EXPECT_FALSE(PendingQuit().has_value());
}

TEST_F(LoopTest, QuitEndsNestedRunsInnermostFirst) {
  RecordingWindow win;
  std::vector<int> codes;
  win.onMessage = [&](UINT msg, WPARAM, LPARAM) -> LRESULT {
    if (msg == WM_APP) {
      // Posted before the nested Run begins, so the inner loop finds the message that will end it.
      PostMessage(win.hwnd, WM_APP + 1);
      codes.push_back(ui::Run());  // a modal loop
    } else if (msg == WM_APP + 1) {
      PostQuitMessage(4);
    }
    return 0;
  };
  PostMessage(win.hwnd, WM_APP);
  codes.push_back(ui::Run());
  // A single PostQuitMessage(4) ends both loops: the inner Run returns 4 inside the handler, then
  // the outer one returns 4 as well.
  EXPECT_EQ(codes, (std::vector<int>{4, 4}));
}

TEST_F(LoopTest, ProcessMessagesLeavesTheQuitForRun) {
  RecordingWindow win;
  PostMessage(win.hwnd, WM_APP);
  PostQuitMessage(0);
  ProcessMessages();
  EXPECT_EQ(win.Count(), 1u);
  // Code 0 is a quit like any other: the optional holds 0 and is not empty.
  EXPECT_EQ(PendingQuit(), 0);
  EXPECT_EQ(ui::Run(), 0);
}

// ---- Registered messages and window data -----------------------------------------------------------------

TEST_F(LoopTest, RegisteredMessageNumbersAreStableAndCaseInsensitive) {
  UINT a = RegisterWindowMessage(u"VLMActivateApplication");
  UINT b = RegisterWindowMessage(u"TaskbarCreated");
  // Registered numbers lie from 0xC000 to 0xFFFF, as in Win32, which keeps them clear of the
  // WM_APP numbers that the tests use.
  EXPECT_GE(a, 0xC000u);
  EXPECT_LE(a, 0xFFFFu);
  EXPECT_NE(a, b);
  EXPECT_EQ(RegisterWindowMessage(u"vlmactivateapplication"), a);
  // The number must be the same on another thread, so the names cannot be kept for each thread
  // apart.
  std::thread([&] { EXPECT_EQ(RegisterWindowMessage(u"VLMActivateApplication"), a); }).join();
  // The name comes back as it was first spelled, although the lower-case spelling was registered
  // later.
  EXPECT_EQ(RegisteredMessageName(a), u"VLMActivateApplication");
  // The number just below the range has no name, and an empty name gets no number but 0.
  EXPECT_EQ(RegisteredMessageName(0xBFFF), u"");
  EXPECT_EQ(RegisterWindowMessage(u""), 0u);
}

TEST_F(LoopTest, UtilityWindowsRunTheirWindowMethodAndCanBeFoundByClassAndTitle) {
  // The window method answers through the Result field of the message and not by a return value: 9
  // + 1 gives 10.
  HWND h =
      AllocateHWnd([](TMessage& m) { m.Result = m.Msg == WM_APP ? static_cast<LRESULT>(m.WParam) + 1 : 0; });
  EXPECT_EQ(SendMessage(h, WM_APP, 9), 10);
  EXPECT_EQ(GetClassName(h), u"TPUtilWindow");
  EXPECT_TRUE(SetWindowText(h, u"Zentick"));
  // Gives the search a window with another title that it has to pass over.
  RecordingWindow other(u"Other");
  std::vector<HWND> found;
  EnumWindows([&](HWND w) {
    if (GetClassName(w) == u"TPUtilWindow" && GetWindowText(w) == u"Zentick") found.push_back(w);
    // True lets the enumeration go on, so a second match would show up in found.
    return true;
  });
  EXPECT_EQ(found, std::vector<HWND>{h});
  DeallocateHWnd(h);
  // A window that no longer exists has an empty text.
  EXPECT_EQ(GetWindowText(h), u"");
}

// What the loop reports of exceptions that escaped a handler, as their texts.
void RecordReportedExceptions(std::vector<std::string>& reported) {
  // Keeps a reference to the caller's vector, which must outlive the handler or the next
  // SetExceptionHandler call.
  SetExceptionHandler([&reported](std::exception_ptr e) {
    try {
      // An exception_ptr gives no direct access to its object, so it is thrown again here and
      // caught by type.
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      reported.push_back(ex.what());
    }
  });
}

TEST_F(LoopTest, AnExceptionFromAPostedMessageIsReportedAndTheLoopGoesOn) {
  RecordingWindow win;
  win.onMessage = [](UINT msg, WPARAM, LPARAM) -> LRESULT {
    if (msg == WM_APP) throw std::runtime_error("boom");
    return 0;
  };
  std::vector<std::string> reported;
  RecordReportedExceptions(reported);
  PostMessage(win.hwnd, WM_APP);
  PostMessage(win.hwnd, WM_APP + 1);
  // A message whose handler threw still counts as handled, so the result is 2.
  EXPECT_EQ(RunUntilIdle(), 2);
  EXPECT_EQ(reported, std::vector<std::string>{"boom"});
}

// ---- Timers ----------------------------------------------------------------------------------------------

TEST_F(LoopTest, TimersFollowTheVirtualClock) {
  VirtualClock clock(1000);
  RecordingWindow win;
  EXPECT_EQ(LoopClockNow(), 1000u);
  // Timer 1 repeats at 2000, 3000 and so on, timer 2 fires once at 1050. Advancing by 49, 1 and
  // 950 takes the clock to 1049, 1050 and 2000; the next 3000 bring timer 1 at 3000, 4000 and
  // 5000, which makes five messages in all.
  EXPECT_EQ(SetTimer(win.hwnd, 1, 1000), 1u);
  EXPECT_EQ(SetTimer(win.hwnd, 2, 50, TimerKind::OneShot), 2u);
  clock.Advance(49);
  EXPECT_TRUE(win.Params(WM_TIMER).empty());
  clock.Advance(1);
  EXPECT_EQ(win.Params(WM_TIMER), std::vector<WPARAM>{2});
  clock.Advance(950);
  EXPECT_EQ(win.Params(WM_TIMER), (std::vector<WPARAM>{2, 1}));
  clock.Advance(3000);  // one message per period passed, at its own time
  EXPECT_EQ(win.Params(WM_TIMER), (std::vector<WPARAM>{2, 1, 1, 1, 1}));
  EXPECT_EQ(clock.Now(), 5000u);
  EXPECT_TRUE(KillTimer(win.hwnd, 1));
  EXPECT_FALSE(KillTimer(win.hwnd, 1));
  clock.Advance(5000);
  EXPECT_EQ(win.Params(WM_TIMER).size(), 5u);
  // A timer needs a window here: for window 0 the result is 0.
  EXPECT_EQ(SetTimer(0, 1, 10), 0u);
}

TEST_F(LoopTest, TimersFireInDueOrderAndRestartingOrKillingTakesEffectAtOnce) {
  VirtualClock clock;
  RecordingWindow a, b;
  std::vector<std::pair<HWND, WPARAM>> order;
  auto log = [&](HWND h) {
    // h is copied because the parameter is gone when the handler runs. The windows and order are
    // taken by reference and outlive it.
    return [&, h](UINT msg, WPARAM w, LPARAM) -> LRESULT {
      if (msg != WM_TIMER) return 0;
      order.push_back({h, w});
      if (h == a.hwnd && w == 1) KillTimer(b.hwnd, 7);  // due at the same time, later in the list
      return 0;
    };
  };
  a.onMessage = log(a.hwnd);
  b.onMessage = log(b.hwnd);
  // Timer 3 of b is due at 30, timers 1 of a and 7 of b at 20, timer 5 of a at 10, until it is set
  // again at 5 and moves to 45. Advancing by 100 fires a's 1 at 20, which kills b's 7 before its
  // turn, then b's 3 at 30 and a's 5 at 45. Of the two due at 20, the one set first goes first.
  SetTimer(b.hwnd, 3, 30, TimerKind::OneShot);
  SetTimer(a.hwnd, 1, 20, TimerKind::OneShot);
  SetTimer(b.hwnd, 7, 20, TimerKind::OneShot);
  SetTimer(a.hwnd, 5, 10, TimerKind::OneShot);
  clock.Advance(5);
  SetTimer(a.hwnd, 5, 40, TimerKind::OneShot);  // restarted: due at 45 now
  clock.Advance(100);
  EXPECT_EQ(order, (std::vector<std::pair<HWND, WPARAM>>{{a.hwnd, 1}, {b.hwnd, 3}, {a.hwnd, 5}}));
}

TEST_F(LoopTest, DestroyingAWindowStopsItsTimers) {
  VirtualClock clock;
  auto win = std::make_unique<RecordingWindow>();
  SetTimer(win->hwnd, 1, 10);
  // Copied before the reset, so that the test can ask for the timer once the window is gone.
  // KillTimer then returns false because the timer went with its window.
  HWND gone = win->hwnd;
  win.reset();
  clock.Advance(100);
  EXPECT_FALSE(KillTimer(gone, 1));
}

TEST_F(LoopTest, AVirtualClockKeepsTheTimeThatRunningTimersHadLeft) {
  RecordingWindow win;
  // Set in real time with 60000 ms to go, which the virtual clock then takes over. Stopping at
  // 59000 leaves a second of margin for real time that passes before the clock is made.
  SetTimer(win.hwnd, 1, 60000, TimerKind::OneShot);
  {
    VirtualClock clock(0);
    clock.Advance(59000);
    EXPECT_TRUE(win.Params(WM_TIMER).empty());
    clock.Advance(1000);
    EXPECT_EQ(win.Params(WM_TIMER), std::vector<WPARAM>{1});
  }
  // Only one VirtualClock may exist at a time. The block above has ended the earlier one, so it is
  // b that throws.
  EXPECT_THROW(
      {
        VirtualClock a;
        VirtualClock b;
      },
      rtl::EInvalidOperation);
}

TEST_F(LoopTest, RealTimersFireThroughTheQtLoop) {
  RecordingWindow win;
  auto start = std::chrono::steady_clock::now();
  SetTimer(win.hwnd, 9, 20, TimerKind::OneShot);
  ASSERT_TRUE(RunUntil([&] { return win.Count() == 1; }, 5000));
  // One millisecond below the timer's 20 leaves room for rounding to whole milliseconds.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(19));
  EXPECT_EQ(win.Params(WM_TIMER), std::vector<WPARAM>{9});
  // Three more intervals of 20 ms, in which a timer that wrongly repeated would show itself.
  RunUntil([] { return false; }, 60);
  EXPECT_EQ(win.Count(), 1u) << "a one-shot timer fires once";
}

TEST_F(LoopTest, ARepeatingTimerMissedWhileTheThreadWasBusyFiresOnceNotOncePerPeriod) {
  RecordingWindow win;
  SetTimer(win.hwnd, 4, 100);
  std::this_thread::sleep_for(std::chrono::milliseconds(450));  // four periods pass without the loop
  // In real time, missed periods collapse into one message. VirtualClock::Advance differs: it
  // gives one message for each period it passes.
  ProcessMessages();
  EXPECT_EQ(win.Params(WM_TIMER), std::vector<WPARAM>{4});
  KillTimer(win.hwnd, 4);
}

// ---- Time changes ----------------------------------------------------------------------------------------

TEST_F(LoopTest, AChangedTimeZoneFileIsBroadcastAsWMTimeChange) {
  // Two windows, because the message has to reach both and not just the first.
  RecordingWindow a, b;
  // The process id keeps test programs that run side by side out of each other's folder.
  auto dir = std::filesystem::temp_directory_path() / ("zt_loop_tz_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(detail::WatchTimeZoneFile(dir.string(), "localtime"));
  // A change to another file in the watched folder must not count. The 50 ms that follow give a
  // wrong message time to arrive.
  std::ofstream(dir / "unrelated") << "x";
  RunUntil([] { return false; }, 50);
  EXPECT_TRUE(a.Params(WM_TIMECHANGE).empty());
  // The stream is a temporary and closes at the end of the statement, so the file is written
  // before the loop turns.
  std::ofstream(dir / "localtime") << "zone";
  EXPECT_TRUE(
      RunUntil([&] { return !a.Params(WM_TIMECHANGE).empty() && !b.Params(WM_TIMECHANGE).empty(); }, 5000));
  std::filesystem::remove_all(dir);
}

// ---- Destruction, re-entrancy and failures met by the loop -----------------------------------------------

TEST_F(LoopTest, ASenderRacingTheWindowsDestructionIsReleasedWithoutTheLoop) {
  // The loop does not turn after DestroyWindow, so only DestroyWindow itself can release the sender, also
  // when it comes between the sender finding the window and queueing its message.
  for (int i = 0; i < 300; ++i) {
    HWND h = CreateMessageWindow([](UINT, WPARAM, LPARAM) -> LRESULT { return 1; });
    // Holds the destruction back until the worker is running; without it DestroyWindow would
    // mostly come before the sender had begun.
    std::latch started(1);
    bool ok = true;
    std::thread worker([&] {
      started.count_down();
      LRESULT r;
      // The result is false at whichever point the two meet: either the window is no longer found,
      // or the queued message is given up. It cannot be handled, since this thread does not turn
      // the loop.
      ok = SendMessageTimeout(h, WM_APP, 0, 0, 5000, &r);
    });
    started.wait();
    // A short spin of varying length, so the destruction meets the sender at different points; it never
    // gives up the processor, which on a loaded machine would stretch each round to a time slice.
    std::atomic<int> spin{0};
    // Counts up to between 0 and 980 steps, in steps of 20 by round, and goes through that range
    // six times in 300 rounds.
    while (spin.fetch_add(1, std::memory_order_relaxed) < (i % 50) * 20) {
    }
    DestroyWindow(h);
    auto t0 = std::chrono::steady_clock::now();
    worker.join();
    // Well below the 5000 ms time-out, so a sender that had to wait for it would fail here.
    ASSERT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(2000)) << "round " << i;
    EXPECT_FALSE(ok);
  }
}

TEST_F(LoopTest, AWindowMayKillRestartOrDestroyFromItsOwnTimer) {
  // What the handler does with its own timer, and how many ticks should then arrive in 100 ms from
  // a timer first set to 10 ms.
  struct Case {
    const char* name;
    TimerKind kind;
    std::function<void(HWND, int tick)> onTimer;
    // A one-shot timer re-armed for 10 ms fires at 10, 20 and so on up to 100, which is ten ticks:
    // Advance also fires what is due exactly at its end.
    size_t ticksIn100ms;
  };
  const std::vector<Case> cases = {
      {"kills its repeating timer", TimerKind::Repeating, [](HWND h, int) { KillTimer(h, 1); }, 1},
      {"destroys its window", TimerKind::Repeating, [](HWND h, int) { DestroyWindow(h); }, 1},
      {"restarts itself slower", TimerKind::Repeating,
       [](HWND h, int tick) {
         // Ticks count from 1, so only the first one changes the interval; later ticks leave the
         // timer at 30 ms.
         if (tick == 1) SetTimer(h, 1, 30);
       },
       4},  // 10, 40, 70, 100
      {"re-arms its one-shot timer", TimerKind::OneShot,
       [](HWND h, int) { SetTimer(h, 1, 10, TimerKind::OneShot); }, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case: two virtual clocks cannot exist together, and one case destroys its
    // window.
    VirtualClock clock;
    RecordingWindow win;
    int ticks = 0;
    win.onMessage = [&](UINT msg, WPARAM, LPARAM) -> LRESULT {
      if (msg == WM_TIMER) c.onTimer(win.hwnd, ++ticks);
      return 0;
    };
    SetTimer(win.hwnd, 1, 10, c.kind);
    clock.Advance(100);
    EXPECT_EQ(win.Params(WM_TIMER).size(), c.ticksIn100ms);
  }
}

TEST_F(LoopTest, ProcessMessagesInsideAHandlerDeliversEachMessageOnceAndInOrder) {
  VirtualClock clock;
  RecordingWindow win;
  std::vector<std::string> seen;
  win.onMessage = [&](UINT msg, WPARAM, LPARAM) -> LRESULT {
    seen.push_back(msg == WM_TIMER ? "timer" : std::string(1, static_cast<char>('A' + (msg - WM_APP))));
    // Only the first entry turns the loop from inside. B and C are handled within that call, when
    // seen is already longer, and so return at once; "end A" therefore comes last.
    if (seen.size() == 1) {
      ProcessMessages();  // as a long job that keeps the program answering does
      seen.push_back("end " + seen.front());
    }
    return 0;
  };
  PostMessage(win.hwnd, WM_APP);
  PostMessage(win.hwnd, WM_APP + 1);
  PostMessage(win.hwnd, WM_APP + 2);
  RunUntilIdle();
  EXPECT_EQ(seen, (std::vector<std::string>{"A", "B", "C", "end A"}));

  // A repeating timer whose handler turns the loop is not fired again at the same instant.
  seen.clear();
  SetTimer(win.hwnd, 1, 10);
  clock.Advance(10);
  EXPECT_EQ(seen, (std::vector<std::string>{"timer", "end timer"}));
  clock.Advance(10);
  // The second tick finds two entries already there, so it adds "timer" alone and does not turn
  // the loop.
  EXPECT_EQ(seen.size(), 3u);
}

TEST_F(LoopTest, SendsFromAnotherThreadAreServedWhileTheOwnerWaitsInANestedRun) {
  RecordingWindow win;
  std::atomic<bool> nested{false};
  // Stays empty until the nested Run has returned, whatever code it returns.
  std::optional<int> nestedCode;
  win.onMessage = [&](UINT msg, WPARAM, LPARAM) -> LRESULT {
    if (msg == WM_APP) {
      // Set before the nested Run, so the worker sends only when the owner is already inside the
      // handler. A send that comes a little before Run begins waits in the queue.
      nested = true;
      nestedCode = ui::Run();  // a modal loop
    } else if (msg == WM_APP + 1) {
      // The quit does not cut the handler short: 11 still goes back to the sender before the
      // nested loop ends with 6.
      PostQuitMessage(6);
      return 11;
    }
    return 0;
  };
  std::atomic<LRESULT> answer{0};
  std::thread worker([&] {
    while (!nested.load()) std::this_thread::yield();
    answer = SendMessage(win.hwnd, WM_APP + 1);
  });
  PostMessage(win.hwnd, WM_APP);
  ASSERT_TRUE(RunUntil([&] { return nestedCode.has_value(); }, 10000));
  worker.join();
  EXPECT_EQ(answer.load(), 11);
  EXPECT_EQ(nestedCode, 6);
  EXPECT_FALSE(PendingQuit().has_value());
}

TEST_F(LoopTest, ExceptionsFromTimersAndFromSendsOfOtherThreadsAreReportedAndNothingStops) {
  VirtualClock clock;
  RecordingWindow win;
  win.onMessage = [](UINT msg, WPARAM, LPARAM) -> LRESULT {
    if (msg == WM_TIMER) throw std::runtime_error("tick");
    if (msg == WM_APP) throw rtl::EInvalidOperation(u"sent");
    return 3;
  };
  std::vector<std::string> reported;
  RecordReportedExceptions(reported);
  SetTimer(win.hwnd, 1, 10);
  // Two periods pass, so the timer fires again after its first failure.
  clock.Advance(20);
  EXPECT_EQ(reported, (std::vector<std::string>{"tick", "tick"})) << "the timer goes on after a failure";

  LRESULT failedAnswer = -1, laterAnswer = -1;
  bool failedOk = false;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    // The failure is reported on the window's thread and not to the sender, which gets true with
    // an answer of 0.
    failedOk = SendMessageTimeout(win.hwnd, WM_APP, 0, 0, 10000, &failedAnswer);
    laterAnswer = SendMessage(win.hwnd, WM_APP + 1);
    done = true;
  });
  ASSERT_TRUE(RunUntil([&] { return done.load(); }, 10000)) << "a sender waits for ever on a failed message";
  worker.join();
  EXPECT_TRUE(failedOk);
  EXPECT_EQ(failedAnswer, 0);
  EXPECT_EQ(laterAnswer, 3);
  // The virtual clock stands still while the sends run, so the repeating timer adds nothing: two
  // ticks and the one failed send.
  ASSERT_EQ(reported.size(), 3u);
  EXPECT_NE(reported[2].find("sent"), std::string::npos);
}

}  // namespace
