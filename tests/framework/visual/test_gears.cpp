/*
 * Checks the gears, components that carry commands to an overridable hook and then to an event,
 * either at once or by timers, along with the boxes that hold them and the message window that
 * receives requests from other programs. Time is a virtual clock that the tests move on
 * themselves, so delays are exact and nothing waits. Commands are written as lines of text to one
 * shared log, and comparing it checks order, number and values together. The message window tests
 * build on the same fixture and own one window, which also occupies the application's event slots
 * while it exists.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "framework/core/errors.h"
#include "framework/visual/gears.h"
#include "platform/os/ipc.h"
#include "platform/ui/loop.h"
#include "platform/ui/widgets/forms.h"

namespace vl::gears {
namespace {

using os::kMaxCopyDataBytes;

using ui::HWND;
using ui::TMessage;

// Shared by the probe gear's hook and the handlers from LogTo, so that their relative order can be
// seen. The fixture empties it before each test.
std::vector<std::string> g_log;

std::string Text(const String& s) { return rtl::StringToUtf8(s); }

// One line per command: how it came, the sender (nil or set) and the five values.
std::string Line(const std::string& via, rtl::TObject* sender, int32_t monitor, TXHitType hit,
                 const String& hitName, int32_t command, const String& args) {
  // Fields are joined by single spaces, and empty ones still keep theirs. Command 7 with no name
  // and no arguments reads "do nil 0 0  7 ", with two spaces before the 7 and one at the end.
  return via + " " + (sender ? "set" : "nil") + " " + std::to_string(monitor) + " " + std::to_string(hit) +
         " " + Text(hitName) + " " + std::to_string(command) + " " + Text(args);
}

TXIntCommandEvent LogTo(const std::string& via) {
  // The label is captured by value, since the handler is called long after the argument of LogTo
  // has gone.
  return [via](rtl::TObject* s, int32_t m, TXHitType h, const String& n, int32_t c, const String& a) {
    g_log.push_back(Line(via, s, m, h, n, c, a));
  };
}

// A gear that logs its hook, claims the hot keys it is told and answers CheckReady as it is told.
class TProbeGear : public TXGear {
 public:
  explicit TProbeGear(rtl::TComponent* owner) : TXGear(owner) {}
  // No id sent in these tests is -1, so a gear claims nothing until a test sets this.
  int hotKey = -1;
  int32_t hotKeyCommand = 0;
  bool ready = true;
  int readyAsked = 0;
  int detached = 0;
  std::function<void()> onDo;

  // 0 stands for a key that is not claimed; the box runs no command for such a gear.
  int32_t HotKeyCommand(int id) override { return id == hotKey ? hotKeyCommand : 0; }
  bool CheckReady() override {
    ++readyAsked;
    return ready;
  }
  void DetachWindow() override { ++detached; }

 protected:
  void DoIntCommand(rtl::TObject* s, int32_t m, TXHitType h, const String& n, int32_t c,
                    const String& a) override {
    // Logged before onDo runs, because that callback may free this gear, after which no member may
    // be used. It is also the last step of the method for that reason.
    g_log.push_back(Line("do", s, m, h, n, c, a));
    if (onDo) onDo();
  }
};

class GearTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    // Work left over from an earlier test is finished first, so that it is not counted in the
    // baseline and then missing from it later.
    ui::RunUntilIdle();
    baseline_ = ui::Application()->ComponentCount();
  }
  // The timers the gears posted are the application's components until they fire.
  int PendingTimers() const { return ui::Application()->ComponentCount() - baseline_; }

  ui::VirtualClock clock;

 private:
  int baseline_ = 0;
};

// ---- Commands --------------------------------------------------------------------------------------------

TEST_F(GearTest, IntCommandRunsTheHookThenTheEvent) {
  auto gear = rtl::MakeOwned<TProbeGear>(nullptr);
  gear->SetOnIntCommand(LogTo("event"));
  TXGear* sender = gear.get();
  // The hit type is logged as its number, 26 for xhtWeb. No clock is moved: a direct command has
  // run both hook and event by the time the call returns.
  gear->IntCommand(sender, 3, xhtWeb, u"Link", 104, u"2");
  EXPECT_EQ(g_log, (std::vector<std::string>{"do set 3 26 Link 104 2", "event set 3 26 Link 104 2"}));
}

TEST_F(GearTest, PostedCommandReachesTheHookAt20msAndTheEventAt50msWithoutSender) {
  auto gear = rtl::MakeOwned<TProbeGear>(nullptr);
  gear->SetOnIntCommand(LogTo("event"));
  gear->PostIntCommand(gear.get(), 1, xhtCustom, u"Ok", 104, u"1");
  // One timer for the hook and one for the event. The steps below stop right before and right at
  // each of them: 19, 20, 49 and 50 ms after posting.
  EXPECT_EQ(PendingTimers(), 2);
  clock.Advance(19);
  EXPECT_TRUE(g_log.empty());
  clock.Advance(1);
  // A sender was given when posting, yet the delayed calls carry nil in its place.
  EXPECT_EQ(g_log, (std::vector<std::string>{"do nil 1 30 Ok 104 1"}));
  clock.Advance(29);
  EXPECT_EQ(g_log.size(), 1u);
  clock.Advance(1);
  EXPECT_EQ(g_log, (std::vector<std::string>{"do nil 1 30 Ok 104 1", "event nil 1 30 Ok 104 1"}));
  clock.Advance(1000);
  EXPECT_EQ(g_log.size(), 2u);
  EXPECT_EQ(PendingTimers(), 0);  // each timer freed itself
}

TEST_F(GearTest, PostedCommandGoesToTheEventHandlerOfTheMomentOfPosting) {
  auto gear = rtl::MakeOwned<TProbeGear>(nullptr);
  // No handler is set at this moment, so the command reaches the hook alone, even though one is
  // assigned before the timers fire.
  gear->PostIntCommand(nullptr, 0, xhtNone, u"", 7, u"");
  gear->SetOnIntCommand(LogTo("late"));  // assigned after posting: not for this command
  clock.Advance(100);
  EXPECT_EQ(g_log, (std::vector<std::string>{"do nil 0 0  7 "}));

  g_log.clear();
  gear->SetOnIntCommand(LogTo("posted"));
  gear->PostIntCommand(nullptr, 0, xhtNone, u"", 8, u"");
  // The handler was picked up when the command was posted, so replacing it here has no effect on
  // that command, and the line says "posted".
  gear->SetOnIntCommand(LogTo("replaced"));
  clock.Advance(100);
  EXPECT_EQ(g_log, (std::vector<std::string>{"do nil 0 0  8 ", "posted nil 0 0  8 "}));
}

TEST_F(GearTest, FreeingAGearCancelsWhatItPosted) {
  // The two moments lie before the hook at 20 ms and between the hook and the event at 50 ms.
  // Freed at 10, the gear logs nothing; freed at 30, it has logged its hook once. The event runs
  // in neither case.
  for (uint64_t freedAt : {10u, 30u}) {
    g_log.clear();
    int handlerRuns = 0;
    auto* gear = rtl::New<TProbeGear>(nullptr);
    gear->SetOnIntCommand(
        [&](rtl::TObject*, int32_t, TXHitType, const String&, int32_t, const String&) { ++handlerRuns; });
    gear->PostIntCommand(nullptr, 0, xhtCustom, u"", 104, u"");
    clock.Advance(freedAt);
    rtl::Free(gear);
    // Checked before the clock moves on: the timers go together with the gear and do not wait for
    // their time to find it missing.
    EXPECT_EQ(PendingTimers(), 0) << freedAt;
    clock.Advance(100);
    EXPECT_EQ(g_log.size(), freedAt < 20 ? 0u : 1u) << freedAt;
    EXPECT_EQ(handlerRuns, 0) << freedAt;
  }
}

TEST_F(GearTest, AGearFreedByItsOwnDelayedCommandGetsNothingMore) {
  int handlerRuns = 0;
  auto* gear = rtl::New<TProbeGear>(nullptr);
  gear->SetOnIntCommand(
      [&](rtl::TObject*, int32_t, TXHitType, const String&, int32_t, const String&) { ++handlerRuns; });
  // The gear frees itself inside the hook at 20 ms, while the timer for its event is still
  // pending. That timer must go too, or it would fire at 50 ms for a gear that no longer exists.
  gear->onDo = [gear] { rtl::Free(gear); };  // a dialog that goes on its close command
  gear->PostIntCommand(nullptr, 0, xhtCustom, u"", 104, u"");
  clock.Advance(100);
  EXPECT_EQ(g_log.size(), 1u);
  EXPECT_EQ(handlerRuns, 0);
  EXPECT_EQ(PendingTimers(), 0);
}

TEST_F(GearTest, StartTimerRunsOnceAndFreesItselfAlsoWhenTheHandlerRaises) {
  int runs = 0;
  StartTimer(100, [&](rtl::TObject*) { ++runs; });
  EXPECT_EQ(PendingTimers(), 1);
  clock.Advance(99);
  EXPECT_EQ(runs, 0);
  // By now 599 ms have passed, room for five runs of a 100 ms timer, so a single run shows that it
  // does not repeat.
  clock.Advance(500);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(PendingTimers(), 0);

  std::vector<std::string> caught;
  // An exception from a timer's handler ends up in this application event. It is rethrown here to
  // get at its text.
  ui::Application()->OnException = [&](rtl::TObject*, std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& x) {
      caught.push_back(x.what());
    }
  };
  StartTimer(10, [](rtl::TObject*) { throw std::runtime_error("step failed"); });
  clock.Advance(100);
  // The handler refers to a local variable of this test, so it is removed before that goes out of
  // scope.
  ui::Application()->OnException = nullptr;
  EXPECT_EQ(caught, (std::vector<std::string>{"step failed"}));
  EXPECT_EQ(PendingTimers(), 0);
}

// ---- Boxes -----------------------------------------------------------------------------------------------

TProbeGear* AddProbe(TXGearBox* box, const String& name) {
  // Made without an owner and handed to the box, which frees its gears when it goes. The returned
  // pointer is good for as long as the box lives.
  auto* g = rtl::New<TProbeGear>(nullptr);
  g->SetName(name);
  box->Gears()->Add(g);
  return g;
}

TEST_F(GearTest, HotKeyRunsOneCommandOfTheBoxPerClaimingGearInListOrder) {
  auto box = rtl::MakeOwned<TXEngineBox>(nullptr);
  box->SetOnIntCommand(LogTo("box"));
  TProbeGear* first = AddProbe(box.get(), u"First");
  AddProbe(box.get(), u"Idle");
  TProbeGear* last = AddProbe(box.get(), u"Last");
  // Both gears claim the same id with different commands, and the one between them claims none.
  // The box must go on after the first match and take the gears in the order they were added.
  first->hotKey = last->hotKey = 5;
  first->hotKeyCommand = 101;
  last->hotKeyCommand = 103;

  ui::SendMessage(box->Handle(), ui::WM_HOTKEY, 5);
  // The lines come from the box's event alone; the gears' own hooks would have written "do". The
  // name field holds the claiming gear's name, and the sender is nil.
  EXPECT_EQ(g_log, (std::vector<std::string>{"box nil 0 30 First 101 ", "box nil 0 30 Last 103 "}));

  g_log.clear();
  ui::SendMessage(box->Handle(), ui::WM_HOTKEY, 6);  // nobody's
  EXPECT_TRUE(g_log.empty());
}

TEST_F(GearTest, OwnerWindowReachesPlainGearsWhileWindowedGearsKeepTheirOwn) {
  auto box = rtl::MakeOwned<TXGearBox>(nullptr);
  TProbeGear* plain = AddProbe(box.get(), u"Plain");
  auto* messageGear = rtl::New<TXMessageGear>(nullptr);
  box->Gears()->Add(messageGear);
  auto* engineBox = rtl::New<TXEngineBox>(nullptr);
  box->Gears()->Add(engineBox);
  TProbeGear* inner = AddProbe(engineBox, u"Inner");

  // Set on the outer box only. The plain gear takes it over, while the message gear and the engine
  // box answer with their own window, and the gear inside the engine box gets that box's window
  // and not this one.
  const HWND owner = 0x4242;
  box->SetOwnerWindow(owner);
  EXPECT_EQ(box->OwnerWindow(), owner);
  EXPECT_EQ(plain->OwnerWindow(), owner);
  EXPECT_EQ(messageGear->OwnerWindow(), messageGear->Handle());
  EXPECT_EQ(engineBox->OwnerWindow(), engineBox->Handle());
  EXPECT_EQ(inner->OwnerWindow(), engineBox->Handle());
  EXPECT_EQ(ui::GetClassName(messageGear->Handle()), u"TPUtilWindow");
  EXPECT_EQ(ui::GetClassName(engineBox->Handle()), u"TPUtilWindow");
}

TEST_F(GearTest, CheckReadyAsksEveryGearAndTheEngineBoxTakesItsWindow) {
  auto box = rtl::MakeOwned<TXEngineBox>(nullptr);
  TProbeGear* a = AddProbe(box.get(), u"A");
  TProbeGear* b = AddProbe(box.get(), u"B");
  TProbeGear* c = AddProbe(box.get(), u"C");
  EXPECT_TRUE(box->CheckReady());
  b->ready = false;
  EXPECT_FALSE(box->CheckReady());
  // Two rounds, one with all gears ready and one with the middle gear refusing. Each gear is asked
  // in both, so the check does not stop at the first refusal.
  EXPECT_EQ(a->readyAsked, 2);
  EXPECT_EQ(c->readyAsked, 2);  // asked after a gear that was not ready
  // The test has not called UpdateWindowHandle, so the check for readiness is enough to hand the
  // box's window down to its gears.
  EXPECT_EQ(c->OwnerWindow(), box->Handle());
}

// Reports its going: whether it was detached and whether its owner window still existed.
class TGoingGear : public TXGear {
 public:
  explicit TGoingGear(rtl::TComponent* owner) : TXGear(owner) {}
  // Both overrides write through this without testing it, so it has to be set before the gear is
  // detached or freed.
  std::vector<std::string>* log = nullptr;
  void DetachWindow() override { log->push_back("detach " + Text(Name())); }
  void BeforeDestruction() override {
    log->push_back("free " + Text(Name()) + (ui::IsWindow(OwnerWindow()) ? " window alive" : " no window"));
    // Called after the line is logged, so the detaching that comes with destruction for a gear
    // with an owner window follows the "free" line in the log.
    TXGear::BeforeDestruction();
  }
};

TEST_F(GearTest, FreeingGearsDetachesThoseWithAnOwnerWindowAndABoxFreesItsGearsBeforeItsWindow) {
  std::vector<std::string> log;
  auto* loose = rtl::New<TGoingGear>(nullptr);
  loose->log = &log;
  loose->SetName(u"Loose");
  rtl::Free(loose);  // no owner window: not detached
  EXPECT_EQ(log, (std::vector<std::string>{"free Loose no window"}));

  log.clear();
  auto* box = rtl::New<TXEngineBox>(nullptr);
  auto* gear = rtl::New<TGoingGear>(nullptr);
  gear->log = &log;
  gear->SetName(u"Inner");
  box->Gears()->Add(gear);
  // Hands the box's window to the gear. Without an owner window the gear would not be detached a
  // second time on its way out.
  box->UpdateWindowHandle();
  // Kept in a local, as the box can no longer be asked once it is freed.
  const HWND window = box->Handle();
  rtl::Free(box);
  // Detached by the box, then again as a gear with an owner window that goes.
  EXPECT_EQ(log, (std::vector<std::string>{"detach Inner", "free Inner window alive", "detach Inner"}));
  EXPECT_FALSE(ui::IsWindow(window));
}

TEST_F(GearTest, UpdateHooksRunAtTheFirstBeginAndTheLastEnd) {
  struct Box : TXGearBox {
    using TXGearBox::TXGearBox;
    int begins = 0, ends = 0;
    void DoBeginUpdate() override { ++begins; }
    void DoEndUpdate() override { ++ends; }
  };
  auto box = rtl::MakeOwned<Box>(nullptr);
  // The count goes 1, 2, 1, 0. The begin hook runs only on the step from 0 to 1 and the end hook
  // on the step from 1 to 0, and a further end leaves the count at 0 and runs nothing.
  box->BeginUpdate();
  box->BeginUpdate();
  box->EndUpdate();
  EXPECT_EQ(box->ends, 0);
  box->EndUpdate();
  box->EndUpdate();  // unmatched: ignored
  EXPECT_EQ(box->UpdateCount(), 0);
  EXPECT_EQ(box->begins, 1);
  EXPECT_EQ(box->ends, 1);
}

// ---- The message window -------------------------------------------------------------------------------

class MsgWindowTest : public GearTest {
 protected:
  void SetUp() override {
    GearTest::SetUp();
    // Set before the window is made, because the window takes the application's title as its own
    // text.
    ui::Application()->SetTitle(u"Velmora Zentick");
    window = rtl::MakeOwned<TXMsgWindow>(nullptr);
  }
  void TearDown() override {
    // The window goes first, so it no longer receives the application's events when a program left
    // minimised is restored. Restoring keeps that state from reaching the next test.
    window.reset();
    if (ui::Application()->Minimized()) ui::Application()->Restore();
  }
  ui::LRESULT Send(ui::UINT msg, ui::WPARAM w = 0, ui::LPARAM l = 0) {
    return ui::SendMessage(window->Handle(), msg, w, l);
  }
  ui::LRESULT SendCopyData(uint32_t dataType, const void* data, uint32_t bytes) {
    ui::COPYDATASTRUCT cds{dataType, bytes, data};
    // The sending window travels in WParam, so 0x777 is what the handler gets as its sender's
    // handle. The structure is on the stack, which is enough as the send returns only after the
    // message was dealt with.
    return Send(ui::WM_COPYDATA, 0x777, reinterpret_cast<ui::LPARAM>(&cds));
  }

  rtl::Owned<TXMsgWindow> window;
};

TEST_F(MsgWindowTest, WindowCanBeFoundByClassAndTheApplicationTitle) {
  EXPECT_EQ(ui::GetClassName(window->Handle()), u"TPUtilWindow");
  EXPECT_EQ(ui::GetWindowText(window->Handle()), u"Velmora Zentick");
  EXPECT_EQ(window->OwnerForm(), nullptr);
  auto form = rtl::MakeOwned<ui::TForm>(nullptr);
  auto* owned = rtl::New<TXMsgWindow>(form.get());
  EXPECT_EQ(owned->OwnerForm(), form.get());
}

TEST_F(MsgWindowTest, TheUsersOtherProgramsFindTheWindowAndItsCloseRequestArrives) {
  // Its own title, as concurrent runs of these tests share the user's windows.
  const rtl::String title = u"Reachable Clock " + rtl::IntToStr(static_cast<int64_t>(getpid()));
  ui::Application()->SetTitle(title);
  auto reachable = rtl::MakeOwned<TXMsgWindow>(nullptr);
  int terminated = 0;
  reachable->SetOnTerminate([&](rtl::TObject*) { ++terminated; });
  std::vector<os::TRemoteWindow> found = os::FindWindows(ui::kUtilWindowClass, title);
  // Exactly one, since the fixture's window was made under the earlier title and keeps it. A
  // failure has to end the test here, as the first entry is used next.
  ASSERT_EQ(found.size(), 1u);
  ui::LRESULT result = 0;
  EXPECT_TRUE(
      os::SendWindowMessage(found[0], ui::RegisterWindowMessage(u"VLMActivateApplication"), 2, 0, &result));
  EXPECT_EQ(result, 1);
  EXPECT_EQ(terminated, 1);
  reachable.reset();
  EXPECT_TRUE(os::FindWindows(ui::kUtilWindowClass, title).empty());
}

TEST_F(MsgWindowTest, OnlyTheCloseRequestWithWParam2Terminates) {
  // The id is obtained by name, which gives every program that registers the same name the same
  // number.
  const ui::UINT close = ui::RegisterWindowMessage(u"VLMActivateApplication");
  int terminated = 0;
  std::vector<ui::WPARAM> otherMessages;
  window->SetOnTerminate([&](rtl::TObject* sender) {
    EXPECT_EQ(sender, window.get());
    ++terminated;
  });
  // Leaves the handled flag alone, so the requests that are not for closing end in the default
  // procedure and answer 0.
  window->SetOnXMessage([&](TMessage& m, bool&) { otherMessages.push_back(m.WParam); });
  // clang-format off
  const struct { ui::WPARAM wParam; ui::LRESULT result; int terminated; } cases[] = {
      {2, 1, 1}, {1, 0, 0}, {0, 0, 0}, {3, 0, 0},
  };
  // clang-format on
  for (const auto& c : cases) {
    terminated = 0;
    EXPECT_EQ(Send(close, c.wParam), c.result) << c.wParam;
    EXPECT_EQ(terminated, c.terminated) << c.wParam;
  }
  // The request with 2 is missing from this list: it is used up by the close request and not
  // offered to the general handler as well.
  EXPECT_EQ(otherMessages, (std::vector<ui::WPARAM>{1, 0, 3}));
  window->SetOnTerminate(nullptr);
  // The answer stays 1 with nobody listening, so the asking program learns that its request
  // arrived.
  EXPECT_EQ(Send(close, 2), 1);
}

TEST_F(MsgWindowTest, OtherMessagesGoToOnXMessageThenTheDefaultProcedure) {
  window->SetOnXMessage([](TMessage& m, bool& handled) {
    EXPECT_FALSE(handled);
    if (m.Msg == ui::WM_USER + 1) {
      m.Result = 77;
      handled = true;
    } else {
      m.Result = 55;  // not handled: the default procedure answers
    }
  });
  EXPECT_EQ(Send(ui::WM_USER + 1), 77);
  // The handler's 55 is dropped because it left the flag false, and the default procedure's 0 is
  // returned.
  EXPECT_EQ(Send(ui::WM_USER + 2), 0);
}

TEST_F(MsgWindowTest, CopyDataTextIsBoundedByTheDeclaredSizeAndTheFirstNull) {
  std::vector<std::string> got;
  window->SetOnWMCopyData([&](rtl::TObject* sender, HWND from, int32_t dataType, const String& data) {
    EXPECT_EQ(sender, window.get());
    EXPECT_EQ(from, 0x777u);
    got.push_back(std::to_string(dataType) + ":" + Text(data));
  });
  const char16_t hello[] = u"Hello";                        // 12 bytes with its null
  const char16_t inner[] = {u'a', u'b', 0, u'c', u'd', 0};  // a null within the data
  // clang-format off
  const struct { const void* data; uint32_t bytes; const char* text; } cases[] = {
      {hello, 12, "Hello"},   // with its terminating null
      {hello, 10, "Hello"},   // without
      {hello, 9, "Hell"},     // an odd count loses its last byte
      {hello, 4, "He"},       // shorter than the text
      {hello, 1, ""},
      {hello, 0, ""},
      {nullptr, 10, ""},
      {inner, 10, "ab"},
  };
  // clang-format on
  for (const auto& c : cases) {
    // The declared size is halved to a count of characters, rounding down: 9 bytes give 4 and so
    // "Hell", 1 byte gives none. A null found earlier ends the text sooner. The handler runs and
    // the answer is 1 in each case, also with no data.
    got.clear();
    EXPECT_EQ(SendCopyData(7, c.data, c.bytes), 1) << c.text;
    EXPECT_EQ(got, (std::vector<std::string>{std::string("7:") + c.text})) << c.bytes;
  }
  // Unaligned data is read as it lies.
  unsigned char bytes[7] = {0, 'O', 0, 'K', 0, 0, 0};
  got.clear();
  SendCopyData(2, bytes + 1, 6);
  EXPECT_EQ(got, (std::vector<std::string>{"2:OK"}));
  // No COPYDATASTRUCT at all.
  got.clear();
  // The handler is still called, with data type 0 and an empty text.
  EXPECT_EQ(Send(ui::WM_COPYDATA, 0x777, 0), 1);
  EXPECT_EQ(got, (std::vector<std::string>{"0:"}));
}

TEST_F(MsgWindowTest, CopyDataOverOneMebibyteIsRefusedAndReported) {
  // One character more than the limit allows, so the buffer really holds the limit plus 2 bytes
  // that the second send declares.
  std::vector<char16_t> big(kMaxCopyDataBytes / 2 + 1, u'x');
  // Starts with a text that is neither of the expected ones, so the empty result further down can
  // only come from a call of the handler.
  String got = u"unset";
  window->SetOnWMCopyData([&](rtl::TObject*, HWND, int32_t, const String& data) { got = data; });
  ClearError();
  EXPECT_EQ(SendCopyData(3, big.data(), kMaxCopyDataBytes), 1);
  EXPECT_EQ(got.size(), kMaxCopyDataBytes / 2);
  EXPECT_EQ(GetErrorCode(), errNone);
  EXPECT_EQ(SendCopyData(3, big.data(), kMaxCopyDataBytes + 2), 1);
  EXPECT_EQ(got, u"");
  EXPECT_NE(GetErrorCode(), errNone);
  // The error code is shared state and would otherwise still be set after this test.
  ClearError();
}

TEST_F(MsgWindowTest, CopyDataOfType1BringsTheProgramForwardAndAnswers1WithoutHandler) {
  ui::Application()->Minimize();
  const char16_t text[] = u"show";
  // 8 bytes are the four letters without their null. No copy data handler is set at any point, so
  // both the answer and the restoring come from the window itself.
  EXPECT_EQ(SendCopyData(0, text, 8), 1);
  EXPECT_TRUE(ui::Application()->Minimized());  // other types leave it be
  EXPECT_EQ(SendCopyData(1, text, 8), 1);
  EXPECT_FALSE(ui::Application()->Minimized());
  EXPECT_EQ(SendCopyData(1, text, 8), 1);  // not minimised: brought to the front
  EXPECT_FALSE(ui::Application()->Minimized());
}

TEST_F(MsgWindowTest, HoldsTheApplicationEventsWhileItLives) {
  ui::TApplication* app = ui::Application();
  const auto count = [app] {
    // The double negation turns each slot into 0 or 1, so the sum is the number of slots that are
    // filled.
    return !!app->OnActionExecute + !!app->OnActionUpdate + !!app->OnActivate + !!app->OnDeactivate +
           !!app->OnException + !!app->OnIdle + !!app->OnHelp + !!app->OnHint + !!app->OnMessage +
           !!app->OnMinimize + !!app->OnRestore + !!app->OnShowHint + !!app->OnShortCut +
           !!app->OnSettingChange + !!app->OnModalBegin + !!app->OnModalEnd;
  };
  EXPECT_EQ(count(), 16);

  // Forwarded to the window's own events, with the rules of help and messages.
  bool callHelp = false;
  // With no help handler on the window the forwarder answers false, though the application's slot
  // itself is filled.
  EXPECT_FALSE(app->OnHelp(1, 2, callHelp));
  window->SetOnHelp([](uint16_t command, intptr_t data, bool&) { return command == 1 && data == 2; });
  EXPECT_TRUE(app->OnHelp(1, 2, callHelp));

  int messages = 0;
  window->SetOnMessage([&](TMessage&, bool& handled) {
    ++messages;
    handled = true;
  });
  TMessage m{ui::WM_USER};
  // A message that comes in as handled is not offered to the window's event; only the second call,
  // with the flag false, gets through and sets it.
  bool handled = true;
  app->OnMessage(m, handled);
  EXPECT_EQ(messages, 0);  // already handled
  handled = false;
  app->OnMessage(m, handled);
  EXPECT_EQ(messages, 1);
  EXPECT_TRUE(handled);

  int minimized = 0, modal = 0;
  window->SetOnMinimize([&](rtl::TObject* sender) {
    EXPECT_EQ(sender, app);
    ++minimized;
  });
  window->SetOnModalBegin([&](rtl::TObject*) { ++modal; });
  app->Minimize();
  // Begin and end are called as a pair, so no modal state is left behind; only the begin is
  // counted.
  app->ModalStarted();
  app->ModalFinished();
  EXPECT_EQ(minimized, 1);
  EXPECT_EQ(modal, 1);

  // Freed early to show that all sixteen slots are emptied with the window.
  window.reset();
  EXPECT_EQ(count(), 0);
}

std::string Caught(std::exception_ptr e) {
  // Gives the text of exceptions derived from std::exception; one of another type passes on to the
  // caller.
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& x) {
    return x.what();
  }
}

TEST_F(MsgWindowTest, ExceptionsAtTheLoopAreForwardedExceptTheSilentAbort) {
  std::vector<std::string> caught;
  window->SetOnException([&](rtl::TObject*, std::exception_ptr e) { caught.push_back(Caught(e)); });
  StartTimer(10, [](rtl::TObject*) { throw ui::EAbort(u"quietly"); });
  StartTimer(20, [](rtl::TObject*) { throw std::runtime_error("loudly"); });
  ::testing::internal::CaptureStderr();
  // Far enough for both timers. Nothing may appear on standard error, as an exception given to a
  // handler is not written there as well.
  clock.Advance(50);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(caught, (std::vector<std::string>{"loudly"}));

  // The window's own handler refuses the silent abort too, whoever calls it.
  caught.clear();
  ui::Application()->OnException(nullptr, std::make_exception_ptr(ui::EAbort(u"quietly")));
  EXPECT_TRUE(caught.empty());
}

TEST_F(MsgWindowTest, AnExceptionWithoutHandlerIsWrittenToStandardError) {
  StartTimer(10, [](rtl::TObject*) { throw ui::EAbort(u"quietly"); });
  StartTimer(20, [](rtl::TObject*) { throw std::runtime_error("nobody listens"); });
  ::testing::internal::CaptureStderr();
  // No exception handler was set on the window, so the second timer's error must come out as text,
  // while the silent abort leaves no trace even then.
  clock.Advance(50);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("nobody listens"), std::string::npos) << err;
  EXPECT_EQ(err.find("quietly"), std::string::npos) << err;
}

TEST_F(MsgWindowTest, OwnerFormIsShownAndTheApplicationMinimisedAndRestored) {
  auto form = rtl::MakeOwned<ui::TForm>(nullptr);
  auto* owned = rtl::New<TXMsgWindow>(form.get());
  // The form was never shown by the test, so its being visible afterwards is the work of this
  // call.
  owned->ShowOwnerForm();
  EXPECT_TRUE(form->Visible());
  owned->MinimizeApplication();
  EXPECT_TRUE(ui::Application()->Minimized());
  owned->RestoreApplication();
  EXPECT_FALSE(ui::Application()->Minimized());
}

}  // namespace
}  // namespace vl::gears
