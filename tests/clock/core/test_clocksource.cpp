// The time source's tick sequences (driven through the loop's timer) and the clock gear's events.
#include "clock/core/clocksource.h"

#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/core/app.h"
#include "tests/clock/core/clock_fixture.h"

namespace zentick::test {
namespace {

// Writes every time aspect the time source announces: "Changed", "EM<minute>", "Day", "Hour", "Minute",
// "Tick".
class Recorder : public rtl::TObject {
 public:
  std::vector<std::string> log;
  std::vector<rtl::TDateTime> exactTimes;
  std::vector<bool> ticks;
  std::function<void(vl::IXNotification*)> action;

  // Exact minutes and ticks are told apart by type because they carry data the tests check. Any
  // other aspect is logged by its class name alone.
  void Handle(vl::IXNotification* n) {
    rtl::TObject* a = n->GetAspect();
    if (auto* e = dynamic_cast<vl::TXTimeExactMinuteAspect*>(a)) {
      log.push_back("EM" + std::to_string(e->Minute()));
      exactTimes.push_back(e->DateTime());
    } else if (auto* t = dynamic_cast<vl::TXTimeTickAspect*>(a)) {
      log.push_back("Tick");
      ticks.push_back(t->Tick() != 0);
    } else {
      std::string name = rtl::StringToUtf8(a->ClassName());  // TXTime<Kind>Aspect
      // Cuts off the 6 letters of "TXTime" in front and the 6 of "Aspect" behind.
      // "TXTimeHourAspect" has 16 letters, so 4 are kept from position 6: "Hour".
      log.push_back(name.substr(6, name.size() - 6 - 6));
    }
    // Runs after the logging, so the aspect whose action throws or pumps a nested tick is already
    // in the log.
    if (action) action(n);
  }
  // Attaching to the base aspect brings in the derived ones too. It binds to the present time
  // source, so call it after StartClockAt, which replaces that source.
  void Listen() { VLClock().Observable()->Attach<vl::TXTimeAspect>(Method()); }
  void Stop() {
    // Asks for the source without creating one, since a new source just to detach from would make
    // no sense.
    if (TXVLClock* c = VLClockIfCreated()) c->Observable()->DetachObserver(this);
  }
  vl::TXNotificationMethod Method() { return vl::TXNotificationMethod::Of<&Recorder::Handle>(this); }
  // Empties the log as it returns it, so each call shows what came since the last. The exact times
  // and tick flags stay and must be cleared separately.
  std::vector<std::string> Take() { return std::exchange(log, {}); }
};

// "Changed EM5-7 Tick" -> Changed EM5 EM6 EM7 Tick.
std::vector<std::string> Expand(const std::string& spec) {
  std::vector<std::string> out;
  std::istringstream in(spec);
  std::string word;
  while (in >> word) {
    size_t dash = word.find('-');
    if (word.rfind("EM", 0) == 0 && dash != std::string::npos) {
      // For "EM5-7" the dash is at 3, so substr(2, 1) gives 5 and substr(4) gives 7. Both ends are
      // included.
      int from = std::stoi(word.substr(2, dash - 2)), to = std::stoi(word.substr(dash + 1));
      for (int k = from; k <= to; ++k) out.push_back("EM" + std::to_string(k));
    } else {
      out.push_back(word);
    }
  }
  return out;
}

using ClockTest = ClockFixture;

TEST_F(ClockTest, OneTickSendsTheAspectsOfTheMinutesThatPassed) {
  struct Case {
    const char* name;
    rtl::TDateTime from, to;
    const char* expected;
  };
  // Exact minutes are numbered from midnight: 10:06 is 10 * 60 + 6 = 606. "Hour" depends on the
  // minute reached being 0, not on an hour having been crossed, so the jump from 22:00 to 08:30
  // has none. A step back within the day replays no minutes, but a step back to another date is
  // treated like a step forward.
  const Case cases[] = {
      {"same minute", At(2024, 3, 6, 10, 5, 10), At(2024, 3, 6, 10, 5, 50), "Tick"},
      {"next minute", At(2024, 3, 6, 10, 5, 30), At(2024, 3, 6, 10, 6, 1), "Changed EM606 Minute Tick"},
      {"full hour", At(2024, 3, 6, 10, 59, 30), At(2024, 3, 6, 11, 0, 1), "Changed EM660 Hour Minute Tick"},
      {"five minutes starved", At(2024, 3, 6, 10, 5), At(2024, 3, 6, 10, 10),
       "Changed EM606-610 Minute Tick"},
      {"midnight", At(2024, 3, 6, 23, 59, 30), At(2024, 3, 7, 0, 0, 1), "Changed Day EM0 Hour Minute Tick"},
      {"a later day", At(2024, 3, 6, 22, 0), At(2024, 3, 8, 8, 30),
       "Changed EM1321-1439 Day EM0-510 Minute Tick"},
      {"set back within the day", At(2024, 3, 6, 10, 30), At(2024, 3, 6, 10, 10), "Changed Minute Tick"},
      {"set back to a full hour", At(2024, 3, 6, 10, 30), At(2024, 3, 6, 10, 0), "Changed Hour Minute Tick"},
      {"date set back", At(2024, 3, 8, 10, 0), At(2024, 3, 6, 9, 0),
       "Changed EM601-1439 Day EM0-540 Hour Minute Tick"},
      // Days in between are not replayed: at most the rest of one day and the whole of the next.
      {"a week skipped", At(2024, 3, 1, 0, 0), At(2024, 3, 9, 23, 59),
       "Changed EM1-1439 Day EM0-1439 Minute Tick"},
      // The same minute of another day is still a change of the date.
      {"the same minute a day later", At(2024, 3, 6, 10, 0, 10), At(2024, 3, 7, 10, 0, 20),
       "Changed EM601-1439 Day EM0-600 Hour Minute Tick"},
  };
  for (const Case& c : cases) {
    // A new source for each case starts the tick flag afresh, which is why the single tick is true
    // every time.
    StartClockAt(c.from);
    Recorder r;
    r.Listen();
    TickAt(c.to);
    EXPECT_EQ(r.log, Expand(c.expected)) << c.name;
    EXPECT_EQ(r.ticks, std::vector<bool>{true}) << c.name;
    // The handled minute has caught up with the present one, also after a step back, so the next
    // tick has nothing old to replay.
    EXPECT_EQ(VLClock().LastMinuteOfDay(), VLClock().MinuteOfDay()) << c.name;
    // Detaches while r still exists; the source lives on until the next StartClockAt.
    r.Stop();
  }
}

TEST_F(ClockTest, ExactMinutesCarryTheirOwnDateTime) {
  StartClockAt(At(2024, 3, 6, 22, 58, 30));
  Recorder r;
  r.Listen();
  TickAt(At(2024, 3, 6, 23, 0, 5));  // within the day: counted from the last change, seconds and all
  ASSERT_EQ(r.exactTimes.size(), 2u);
  EXPECT_NEAR(r.exactTimes[0], At(2024, 3, 6, 22, 59, 30), 1e-9);
  // Two minutes after the last change at 22:58:30 is 23:00:30, which lies 25 seconds after the
  // tick itself. The tolerance of 1e-9 days is under a tenth of a millisecond.
  EXPECT_NEAR(r.exactTimes[1], At(2024, 3, 6, 23, 0, 30), 1e-9);

  EXPECT_EQ(r.Take(), Expand("Changed EM1379-1380 Hour Minute Tick"));

  r.exactTimes.clear();
  TickAt(At(2024, 3, 7, 0, 1, 40));  // the old day counted from the last change, the new day from midnight
  EXPECT_EQ(r.Take(), Expand("Changed EM1381-1439 Day EM0-1 Minute Tick"));
  // Minutes 1381 to 1439 make 59 entries for the old day, and minutes 0 and 1 make 2 for the new
  // one. Index 59 is therefore midnight.
  ASSERT_EQ(r.exactTimes.size(), 59u + 2u);
  EXPECT_NEAR(r.exactTimes[0], At(2024, 3, 6, 23, 1, 5), 1e-9);
  EXPECT_NEAR(r.exactTimes[58], At(2024, 3, 6, 23, 59, 5), 1e-9);
  EXPECT_DOUBLE_EQ(r.exactTimes[59], At(2024, 3, 7, 0, 0));
  EXPECT_NEAR(r.exactTimes[60], At(2024, 3, 7, 0, 1), 1e-9);
}

TEST_F(ClockTest, TheTickFlagTurnsOverEverySecondAndTheFieldsFollowTheTime) {
  TXVLClock& clock = StartClockAt(At(2024, 3, 10, 0, 15, 2, 250));  // a Sunday
  // The source counts the days of the week from Monday as 1, so Sunday is 7. Reminder records
  // count from Sunday instead.
  EXPECT_EQ(clock.DayOfWeek(), 7);
  EXPECT_EQ(clock.Hour12(), 12);
  EXPECT_EQ(clock.MSec(), 250);
  // UTC runs one hour behind in the fixture, so a quarter past midnight is still the day before
  // there.
  EXPECT_NEAR(clock.Utc(), At(2024, 3, 9, 23, 15, 2, 250), 1e-9);
  Recorder r;
  r.Listen();
  for (int s = 3; s <= 5; ++s) TickAt(At(2024, 3, 10, 0, 15, s));
  // The flag flips with each tick, beginning with true. No minute passes between these ticks, so
  // nothing else is announced.
  EXPECT_EQ(r.ticks, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(r.Take(), Expand("Tick Tick Tick"));

  TickAt(At(2024, 3, 11, 13, 0, 0));  // Monday afternoon
  EXPECT_EQ(clock.DayOfWeek(), 1);
  EXPECT_EQ(clock.Hour(), 13);
  EXPECT_EQ(clock.Hour12(), 1);
  EXPECT_EQ(clock.MinuteOfDay(), 780);
  EXPECT_DOUBLE_EQ(clock.Current(), At(2024, 3, 11, 13, 0, 0));
}

TEST_F(ClockTest, AChangedSystemTimeTicksAtOnce) {
  StartClockAt(At(2024, 3, 6, 10, 5, 0));
  Recorder r;
  r.Listen();
  SetLocal(At(2024, 3, 6, 10, 7, 0));
  // The loop's timer is not advanced here, so the aspects can come from this message alone.
  ui::SendMessage(vl::GetAppEngine()->GetHandle(), ui::WM_TIMECHANGE);
  EXPECT_EQ(r.Take(), Expand("Changed EM606-607 Minute Tick"));
}

// A handler that pumps messages lets the next timer event in while the catch-up still runs.
TEST_F(ClockTest, ATickThatArrivesDuringTheCatchUpDoesNotReplayIt) {
  StartClockAt(At(2024, 3, 6, 23, 58, 0));
  Recorder r;
  r.Listen();
  bool nested = false;
  r.action = [&](vl::IXNotification* n) {
    auto* e = vl::AspectOf<vl::TXTimeExactMinuteAspect>(n);
    // Minute 1439 is the first one replayed after 23:58, so the nested tick arrives before the
    // date has turned over. The flag keeps it to a single nested call.
    if (e && e->Minute() == 1439 && !nested) {
      nested = true;
      SetLocal(At(2024, 3, 7, 0, 3, 0));  // time goes on meanwhile
      VLClock().TimerTick();
    }
  };
  TickAt(At(2024, 3, 7, 0, 1, 0));
  ASSERT_TRUE(nested);
  // One "Tick" and no minute past 1 show that the nested call announced nothing and that the
  // running catch-up kept the goal it started with.
  EXPECT_EQ(r.Take(), Expand("Changed EM1439 Day EM0-1 Minute Tick"));
  TickAt(At(2024, 3, 7, 0, 3, 0));  // the next tick catches up, without the old day
  EXPECT_EQ(r.Take(), Expand("Changed EM2-3 Minute Tick"));
}

TEST_F(ClockTest, AHandlerThatRaisesDoesNotMakeLaterTicksReplayTheMinute) {
  StartClockAt(At(2024, 3, 6, 10, 5, 0));
  Recorder r;
  r.Listen();
  r.action = [](vl::IXNotification* n) {
    if (vl::AspectOf<vl::TXTimeExactMinuteAspect>(n)) throw std::runtime_error("handler failed");
  };
  SetLocal(At(2024, 3, 6, 10, 7, 0));
  // Calls the tick directly so that the exception reaches this check without passing through the
  // loop.
  EXPECT_THROW(VLClock().TimerTick(), std::runtime_error);
  r.action = nullptr;
  // Drops what the failed tick had logged before the exception.
  r.Take();
  TickAt(At(2024, 3, 6, 10, 7, 30));
  // Minute 607 was never announced, yet it is not made up for: the source had moved on to it
  // before the handler failed.
  EXPECT_EQ(r.Take(), Expand("Tick"));
  TickAt(At(2024, 3, 6, 10, 8, 0));
  EXPECT_EQ(r.Take(), Expand("Changed EM608 Minute Tick"));
}

// ---- Gear -------------------------------------------------------------------------------------------------

class GearTest : public ClockFixture {
 protected:
  void SetUp() override {
    ClockFixture::SetUp();
    // The gear tests start at minute 10 * 60 + 59 = 659, one minute before a full hour.
    StartClockAt(At(2024, 3, 6, 10, 59, 0));
  }
  void TearDown() override {
    // The gear's events are attached to the time source, so it is freed before the base class
    // finalizes that source.
    gear_.reset();
    ClockFixture::TearDown();
  }
  // Makes the gear on first use, so a test can reset gear_ and get a new one without any events by
  // calling this again.
  TXClockGear& Gear() {
    if (!gear_) gear_ = rtl::MakeOwned<TXClockGear>(nullptr);
    return *gear_;
  }
  void SetAll() {
    Gear().SetOnExactMinute([this](rtl::TObject* s, rtl::TDateTime dt, uint16_t m) {
      EXPECT_EQ(s, gear_.get());
      log.push_back("EM" + std::to_string(m));
      times.push_back(dt);
    });
    Gear().SetOnMinute([this](rtl::TObject*) { log.push_back("Minute"); });
    Gear().SetOnHour([this](rtl::TObject*) { log.push_back("Hour"); });
    Gear().SetOnDay([this](rtl::TObject*) { log.push_back("Day"); });
    Gear().SetOnChanged([this](rtl::TObject*) { log.push_back("Changed"); });
    Gear().SetOnTick([this](rtl::TObject*, bool t) { log.push_back(t ? "Tick1" : "Tick0"); });
  }
  // Counts the attached observer pairs; tests compare it with an earlier count, as the source may
  // have others.
  int Pairs() { return VLClock().Observable()->Pairs().Count(); }

  rtl::Owned<TXClockGear> gear_;
  std::vector<std::string> log;
  std::vector<rtl::TDateTime> times;
};

TEST_F(GearTest, StartFiresTheDayTheCurrentMinuteTheMinuteTheChangeAndTheTick) {
  // Without OnChanged and OnTick; then with every event. OnHour never fires on start.
  Gear().SetOnExactMinute([this](rtl::TObject*, rtl::TDateTime dt, uint16_t m) {
    log.push_back("EM" + std::to_string(m));
    times.push_back(dt);
  });
  Gear().SetOnMinute([this](rtl::TObject*) { log.push_back("Minute"); });
  Gear().SetOnDay([this](rtl::TObject*) { log.push_back("Day"); });
  Gear().Start();
  // Start sends the present state at once, without waiting for a tick. With all events set, the
  // change comes near the end, whereas a tick sends it first.
  EXPECT_EQ(log, (std::vector<std::string>{"Day", "EM659", "Minute"}));
  EXPECT_EQ(times, std::vector<rtl::TDateTime>{At(2024, 3, 6, 10, 59, 0)});

  log.clear();
  gear_.reset();
  SetAll();
  Gear().Start();
  EXPECT_EQ(log, (std::vector<std::string>{"Day", "EM659", "Minute", "Changed", "Tick0"}));
}

TEST_F(GearTest, AStartedGearFollowsTheTimeSourceAndAnUnstartedOneStaysSilent) {
  SetAll();
  // The source does tick here and its flag turns to true, which is why the next tick reports
  // Tick0.
  TickAt(At(2024, 3, 6, 11, 0, 0));
  EXPECT_TRUE(log.empty()) << "not started";
  Gear().Start();
  log.clear();
  TickAt(At(2024, 3, 6, 11, 2, 0));
  EXPECT_EQ(log, (std::vector<std::string>{"Changed", "EM661", "EM662", "Minute", "Tick0"}));
  log.clear();
  TickAt(At(2024, 3, 7, 0, 0, 0));
  EXPECT_EQ(log.front(), "Changed");
  // "Changed" is at index 0 and minutes 663 to 1439 fill 1 to 777, so "Day" is at 1 + 1439 - 662 =
  // 778.
  EXPECT_EQ(log[1 + 1439 - 662], "Day");
  EXPECT_EQ(std::vector<std::string>(log.end() - 4, log.end()),
            (std::vector<std::string>{"EM0", "Hour", "Minute", "Tick1"}));
}

TEST_F(GearTest, EventsAttachWhenSetAndDetachWhenClearedOrDestroyed) {
  const int before = Pairs();
  SetAll();
  EXPECT_EQ(Pairs(), before + 6);
  Gear().SetOnMinute([this](rtl::TObject*) { log.push_back("Minute again"); });  // replaced: still one pair
  EXPECT_EQ(Pairs(), before + 6);
  Gear().Start();
  log.clear();
  Gear().SetOnExactMinute(nullptr);
  Gear().SetOnTick(nullptr);
  EXPECT_EQ(Pairs(), before + 4);
  TickAt(At(2024, 3, 6, 11, 0, 0));
  // Minute 660 and the tick did pass, but their events were cleared, so neither shows up.
  EXPECT_EQ(log, (std::vector<std::string>{"Changed", "Hour", "Minute again"}));
  gear_.reset();
  EXPECT_EQ(Pairs(), before);
  TickAt(At(2024, 3, 6, 11, 1, 0));  // nothing left to call
}

TEST_F(GearTest, EventsSetThroughTheTypeInformationAttachToo) {
  const rtl::PropInfo* p = rtl::GetPropInfo(&Gear(), u"OnTick");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Kind, rtl::TypeKind::Method);
  int ticks = 0;
  // The type-erased value must hold exactly a TXTickEvent, so the lambda is wrapped in one first.
  p->SetMethod(&Gear(), std::any(TXTickEvent([&](rtl::TObject*, bool) { ++ticks; })));
  EXPECT_TRUE(p->IsAssigned(&Gear()));
  Gear().Start();
  TickAt(At(2024, 3, 6, 10, 59, 1));
  // One call comes from Start and one from the tick.
  EXPECT_EQ(ticks, 2);
  std::vector<std::string> names;
  for (const rtl::PropInfo* q : TXClockGear::StaticClass().Properties())
    if (q->Kind == rtl::TypeKind::Method) names.push_back(rtl::StringToUtf8(q->Name));
  EXPECT_EQ(names, (std::vector<std::string>{"OnExactMinute", "OnMinute", "OnHour", "OnDay", "OnChanged",
                                             "OnTick"}));
}

}  // namespace
}  // namespace zentick::test
