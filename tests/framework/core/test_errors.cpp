/*
 * Checks how an error table stores a failure, which record a thread works on, and what is raised
 * from it. A thread added with AddErrorThread has a record of its own, other threads share the
 * main record, and an override can point the main thread at a worker's record. After Shutdown the
 * operations neither store nor raise. Most tests build their own table, but the last two work on
 * the process-wide one, so they clear it when they are done.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "framework/core/errors.h"
#include "platform/rtl/sync.h"

namespace vl {
namespace {

// Runs f on a fresh thread and waits for it; returns that thread's identifier.
rtl::TThreadID OnWorker(const std::function<void()>& f) {
  // Written by the new thread and read only after the join, so it needs no lock. An exception that
  // leaves f would end the program, since nothing in the thread catches it.
  rtl::TThreadID id = 0;
  std::thread t([&] {
    id = rtl::CurrentThreadId();
    f();
  });
  t.join();
  return id;
}

// Returns the message of the EXError that f raises, or a fixed text when f returns normally. It
// also checks that the message is the code in decimal, which is why the tests compare with strings
// such as 44. Other exception types pass through to the test.
template <class F>
String RaisedMessage(F&& f) {
  try {
    f();
  } catch (const EXError& e) {
    EXPECT_EQ(e.Message(), rtl::IntToStr(e.Code()));
    return e.Message();
  }
  return u"<no exception>";
}

TEST(ErrorChannel, RaiseErrorOnAClearRecordRaisesThree) {
  TXErrorTable t;
  EXPECT_EQ(RaisedMessage([&] { t.RaiseError(); }), u"3");
  // Raising on a clear record also stores the 3 that it raised.
  EXPECT_EQ(t.GetErrorCode(), 3);
  t.SetError(errRead, 0, {}, false);
  EXPECT_EQ(RaisedMessage([&] { t.RaiseError(); }), u"44");
  EXPECT_EQ(RaisedMessage([&] { t.SetError(errSilent, 0, {}, true); }), u"-1");
  // Raising a record without a code is raising 3, however the record came to hold none.
  EXPECT_EQ(RaisedMessage([&] { t.SetError(0, 0, {}, true); }), u"3");
  EXPECT_EQ(t.GetErrorCode(), errUnspecified);
  t.ClearError();
  EXPECT_EQ(RaisedMessage([&] { t.SetErrorIfClear(0, 0, {}, true); }), u"3");
  EXPECT_EQ(t.GetErrorCode(), errUnspecified);
}

TEST(ErrorChannel, FirstFailureOfASequenceWins) {
  TXErrorTable t;
  t.SetErrorIfClear(errRead, 5, u"first", false);
  // The call raises, but what it raises is the failure stored before it: 44 for errRead. The
  // second code, sub-code and message are all dropped, as the next check shows.
  EXPECT_EQ(RaisedMessage([&] { t.SetErrorIfClear(errWrite, 6, u"second", true); }), u"44");
  EXPECT_EQ(t.GetErrorData(), (TXErrorData{errRead, 5, u"first"}));

  t.SetErrorIfClearOnFailure(true, errWrite, 0, {}, true);  // success: nothing at all
  EXPECT_EQ(t.GetErrorCode(), errRead);
  t.SetErrorIfClearOnFailure(false, errWrite, 0, {}, false);
  EXPECT_EQ(t.GetErrorCode(), errRead);
  t.SetError(errWrite, 0, u"w", false);  // SetError always stores
  EXPECT_EQ(t.GetErrorMessage(), u"w");
  // On success the record is cleared, and the raise flag at the end has no effect.
  t.SetErrorOrClear(true, errRead, 0, {}, true);
  EXPECT_EQ(t.GetErrorData(), TXErrorData{});
  EXPECT_EQ(RaisedMessage([&] { t.SetErrorOrClear(false, errHeader, 0, {}, true); }), u"42");
  t.ClearError();
  t.SetErrorIfClearOnFailure(false, errChecksum, 0, {}, false);
  EXPECT_EQ(t.GetErrorCode(), errChecksum);
}

TEST(ErrorChannel, UnregisteredThreadsShareTheMainRecord) {
  TXErrorTable t;
  t.SetError(errRead, 0, {}, false);
  // A value no code here uses, so a worker that never stored its reading would show up in the
  // comparison.
  int seen = -100;
  OnWorker([&] {
    seen = t.GetErrorCode();
    // This thread was never added, so it overwrites the main record, message included, and the
    // main thread sees the change.
    t.SetError(errWrite, 0, u"from worker", false);
  });
  EXPECT_EQ(seen, errRead);
  EXPECT_EQ(t.GetErrorCode(), errWrite);
  EXPECT_EQ(t.GetErrorMessage(), u"from worker");

  std::vector<int> codes;
  OnWorker([&] {
    t.AddErrorThread(rtl::CurrentThreadId());
    codes.push_back(t.GetErrorCode());  // a record of its own, zeroed
    t.SetError(errTransfer, 0, {}, false);
    codes.push_back(t.GetErrorCode());
    t.AddErrorThread(rtl::CurrentThreadId());  // already there: kept
    codes.push_back(t.GetErrorCode());
    // Removing the record drops errTransfer with it. The next read gives errWrite, which the
    // earlier worker left in the main record.
    t.RemoveErrorThread(rtl::CurrentThreadId());
    codes.push_back(t.GetErrorCode());  // back to the main record
  });
  EXPECT_EQ(codes, (std::vector<int>{0, errTransfer, errTransfer, errWrite}));
  EXPECT_EQ(t.GetErrorCode(), errWrite);
}

TEST(ErrorChannel, OverrideDirectsTheMainThreadToAWorkersRecord) {
  TXErrorTable t;
  t.SetError(errRead, 0, {}, false);
  // The worker has ended by the time its identifier is used below. Its record stays in the table
  // until RemoveErrorThread is called for it.
  rtl::TThreadID worker = OnWorker([&] {
    t.AddErrorThread(rtl::CurrentThreadId());
    t.SetError(errNoServer, 7, {}, false);
  });
  t.SetErrorThreadOverride(worker);
  EXPECT_EQ(t.GetErrorCode(), errNoServer);
  EXPECT_EQ(t.GetErrorSubCode(), 7u);
  t.SetError(errServerStatus3, 0, {}, false);  // lands in the worker's record
  int otherThread = -100;
  OnWorker([&] { otherThread = t.GetErrorCode(); });  // the override is the main thread's only
  EXPECT_EQ(otherThread, errRead);
  t.ClearErrorThreadOverride();
  // Still errRead, so the write made under the override did not touch the main record.
  EXPECT_EQ(t.GetErrorCode(), errRead);
  t.SetErrorThreadOverride(worker);
  EXPECT_EQ(t.GetErrorCode(), errServerStatus3);
  // The override is still set here but its record is gone, so the read falls through to the main
  // record.
  t.RemoveErrorThread(worker);  // an override without a record falls back to the main record
  EXPECT_EQ(t.GetErrorCode(), errRead);
  t.ClearErrorThreadOverride();
}

TEST(ErrorChannel, AfterShutdownOperationsDoNothing) {
  TXErrorTable t;
  t.SetError(errRead, 0, u"kept?", false);
  t.Shutdown();
  EXPECT_TRUE(t.Finalised());
  // A finished table answers with the unspecified code rather than the errRead it held, and its
  // message is empty.
  EXPECT_EQ(t.GetErrorCode(), errUnspecified);
  EXPECT_EQ(t.GetErrorMessage(), u"");
  EXPECT_NO_THROW(t.SetError(errWrite, 0, {}, true));
  EXPECT_NO_THROW(t.SetErrorIfClear(errWrite, 0, {}, true));
  EXPECT_NO_THROW(t.SetErrorOrClear(false, errWrite, 0, {}, true));
  EXPECT_NO_THROW(t.RaiseError());
  t.ClearError();
  // Adding a thread now must not create a zeroed record, or the next read would give 0.
  t.AddErrorThread(rtl::CurrentThreadId());
  EXPECT_EQ(t.GetErrorCode(), errUnspecified);
  OnWorker([&] { EXPECT_EQ(t.GetErrorCode(), errUnspecified); });
}

// Half of the six threads start with a record of their own and half on the main record, so
// Shutdown meets both kinds in use.
TEST(ErrorChannel, ThreadsStillReportingWhileTheTableShutsDown) {
  TXErrorTable t;
  std::atomic<bool> stop{false};
  std::atomic<int> running{0};
  std::atomic<int> staleReads{0};
  std::vector<std::thread> threads;
  for (int n = 0; n < 6; ++n)
    threads.emplace_back([&, n] {
      if (n % 2 == 0) t.AddErrorThread(rtl::CurrentThreadId());
      ++running;
      for (int i = 0; !stop.load(); ++i) {
        // The flag has to be read before the operations. Read afterwards, it could have been set
        // after GetErrorCode had returned a real code, and a correct read would count as stale.
        bool finalisedBefore = t.Finalised();
        t.SetError(errRead + n, 0, u"worker", false);
        t.SetErrorIfClear(errWrite, 0, {}, false);
        int code = t.GetErrorCode();
        t.ClearError();
        // Each thread keeps changing between the two kinds of record: after round 0 it uses the
        // main one for rounds 1 to 3, then its own for rounds 4 to 7, and so on.
        if (i % 7 == 0) t.RemoveErrorThread(rtl::CurrentThreadId());
        if (i % 7 == 3) t.AddErrorThread(rtl::CurrentThreadId());
        // Once the flag is seen set, nothing reads a record again.
        if (finalisedBefore && code != errUnspecified) ++staleReads;
      }
    });
  while (running.load() < 6) std::this_thread::yield();
  // Gives the threads time to work on the live table; the second sleep gives them time on the
  // finished one.
  rtl::Sleep(20);
  t.Shutdown();
  rtl::Sleep(20);
  stop = true;
  for (auto& th : threads) th.join();
  EXPECT_EQ(staleReads.load(), 0);
  EXPECT_EQ(t.GetErrorCode(), errUnspecified);
}

TEST(ErrorChannel, ProcessWideFunctionsUseOneTable) {
  // The table is shared by the whole process, so an earlier test could have left a code that would
  // make SetErrorIfClear do nothing.
  ClearError();
  SetErrorIfClear(errRead);
  SetErrorIfClear(errWrite);
  EXPECT_EQ(GetErrorCode(), errRead);
  EXPECT_EQ(ErrorTable().GetErrorCode(), errRead);
  EXPECT_EQ(RaisedMessage([] { RaiseError(); }), u"44");
  ClearError();
  EXPECT_EQ(RaisedMessage([] { RaiseError(); }), u"3");
  ClearError();
  EXPECT_EQ(GetErrorCode(), 0);
}

// One routine boundary for every Boolean routine: what the record holds afterwards, and what it raises.
TEST(ErrorChannel, GuardedRecordsTheOutcomeOfTheBody) {
  // One row of the table: the code stored beforehand, a body to run, and the result and whole
  // record expected. The same expected record serves the runs with and without raising.
  struct Case {
    const char* what;
    TXRecordMode mode;
    int32_t before;  // the code stored when the routine starts
    std::function<bool()> body;
    bool result;
    TXErrorData after;
  };
  // Builds a body that throws a copy of e. The bool return type is spelled out because the lambda
  // has no return statement to deduce it from.
  const auto throwing = [](auto e) { return [e]() -> bool { throw e; }; };
  // clang-format off
  const Case cases[] = {
    {"success overwrites", rmOverwrite, errRead, [] { return true; }, true, {}},
    {"success keeps the first", rmFirstWins, errRead, [] { return true; }, true, {errRead, 0, {}}},
    {"false overwrites", rmOverwrite, errRead, [] { return false; }, false, {errWrite, 0, {}}},
    {"false keeps the first", rmFirstWins, errRead, [] { return false; }, false, {errRead, 0, {}}},
    {"false on a clear record", rmFirstWins, 0, [] { return false; }, false, {errWrite, 0, {}}},
    {"rtl exception", rmOverwrite, errRead, throwing(rtl::EReadError(u"cut short")), false,
     {errWrite, 0, u"cut short"}},
    {"std exception", rmOverwrite, 0, throwing(std::runtime_error("boom")), false, {errWrite, 0, u"boom"}},
    {"anything else", rmOverwrite, 0, throwing(7), false, {errWrite, 0, {}}},
    {"a raised record passes on whole", rmOverwrite, errRead,
     [] { SetError(errFileNotFound, 9, u"a.xml", true); return true; }, false, {errFileNotFound, 9, u"a.xml"}},
    {"EXError without its record", rmOverwrite, errRead, throwing(EXError(errHeader)), false, {errHeader, 0, {}}},
    {"EXError after the first", rmFirstWins, errRead, throwing(EXError(errHeader)), false, {errRead, 0, {}}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetError(c.before);
    EXPECT_EQ(Guarded(c.mode, errWrite, false, c.body), c.result);
    EXPECT_EQ(ErrorTable().GetErrorData(), c.after);

    // The first run has changed the record, so the starting code is put back before the run that
    // raises.
    SetError(c.before);
    String raised = RaisedMessage([&] { Guarded(c.mode, errWrite, true, c.body); });
    // What is raised must be the code the record ends with, which need not be errWrite: the row
    // that returns false and keeps the first failure raises 44, the errRead stored before it.
    EXPECT_EQ(raised, c.result ? u"<no exception>" : rtl::IntToStr(c.after.Code));
    EXPECT_EQ(ErrorTable().GetErrorData(), c.after);
  }
  ClearError();
}

}  // namespace
}  // namespace vl
