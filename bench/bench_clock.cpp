// The clock's worst catch-up: the last tick at the start of one day, the next at the last minute of the next
// day, so one tick announces 1,439 minutes of the old day, the day and 1,440 minutes of the new one. With
// 1,000 reminders, each of those 2,879 minutes is looked up in the day's alarm index.
//
// BM_AlarmIndexLookups and BM_Reference_MultimapLookups make the same look-ups (first alarm of the minute,
// then every alarm of that minute) in the alarm index and in a std::multimap of the same alarms; their ratio
// is the figure (at most 2). BM_WholeCatchUp is one such tick through a clock gear whose day event rebuilds
// the index and whose exact-minute event looks the minute up.
#include <benchmark/benchmark.h>

#include <map>
#include <vector>

#include "clock/core/clocksource.h"
#include "clock/core/reminders.h"
#include "platform/rtl/datetime.h"
#include "platform/ui/startup.h"

namespace {

using namespace zentick;

class FixedTime : public rtl::TimeSource {
 public:
  rtl::TDateTime local = 0;
  rtl::TDateTime Now() const override { return local; }
  rtl::TDateTime UtcNow() const override { return local; }
  uint64_t TickCount() const override { return 0; }
};

FixedTime g_time;

constexpr int kReminders = 1000;

// 1,000 reminders: one in ten hourly, the others daily, spread over the day; 3,300 alarms in all.
rtl::Owned<TReminderList> MakeReminders() {
  auto list = rtl::MakeOwned<TReminderList>();
  for (int i = 0; i < kReminders; ++i) {
    TReminderData d;
    d.RepeatKind = i % 10 == 0 ? rrHourly : rrDaily;
    d.Title = u"Reminder";
    d.Year = 2024;
    d.Month = 3;
    d.Day = 6;
    d.DayOfWeek = 4;
    const int minute = (i * 997) % 1440;
    d.Hour = static_cast<uint16_t>(minute / 60);
    d.Minute = static_cast<uint16_t>(minute % 60);
    list->AddReminder(d);
  }
  list->RebuildDaySchedule();
  return list;
}

// The minutes of the worst catch-up, in the order the tick announces them.
std::vector<uint16_t> CatchUpMinutes() {
  std::vector<uint16_t> m;
  for (int k = 1; k <= 1439; ++k) m.push_back(static_cast<uint16_t>(k));
  for (int k = 0; k <= 1439; ++k) m.push_back(static_cast<uint16_t>(k));
  return m;
}

struct Setup {
  Setup() {
    ui::StartApplication(0, nullptr, ui::TApplicationKind::Core);  // benchmark_main has no start-up of ours
    rtl::SetTimeSource(&g_time);
    g_time.local = rtl::EncodeDate(2024, 3, 6) + rtl::EncodeTime(12, 0, 0, 0);
    InitializeVLClock();
  }
  ~Setup() {
    FinalizeVLClock();
    rtl::SetTimeSource(nullptr);
  }
};

void BM_AlarmIndexLookups(benchmark::State& state) {
  Setup setup;
  auto list = MakeReminders();
  const TAlarmList& alarms = *list->AlarmList();
  const std::vector<uint16_t> minutes = CatchUpMinutes();
  int64_t found = 0;
  for (auto _ : state) {
    for (uint16_t m : minutes) {
      int i = 0;
      if (!alarms.FindMinute(m, i)) continue;
      for (; i < alarms.Count() && alarms.Alarm(i)->MinOfDay == m; ++i) {
        benchmark::DoNotOptimize(alarms.Alarm(i)->Item);
        ++found;
      }
    }
  }
  state.counters["lookups"] = benchmark::Counter(static_cast<double>(minutes.size()));
  state.counters["alarms"] = benchmark::Counter(static_cast<double>(alarms.Count()));
  benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_AlarmIndexLookups);

void BM_Reference_MultimapLookups(benchmark::State& state) {
  Setup setup;
  auto list = MakeReminders();
  const TAlarmList& alarms = *list->AlarmList();
  std::multimap<uint16_t, TReminderItem*> index;
  for (int i = 0; i < alarms.Count(); ++i) index.emplace(alarms.Alarm(i)->MinOfDay, alarms.Alarm(i)->Item);
  const std::vector<uint16_t> minutes = CatchUpMinutes();
  int64_t found = 0;
  for (auto _ : state) {
    for (uint16_t m : minutes) {
      auto [from, to] = index.equal_range(m);
      for (auto it = from; it != to; ++it) {
        benchmark::DoNotOptimize(it->second);
        ++found;
      }
    }
  }
  state.counters["lookups"] = benchmark::Counter(static_cast<double>(minutes.size()));
  benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_Reference_MultimapLookups);

void BM_WholeCatchUp(benchmark::State& state) {
  Setup setup;
  auto list = MakeReminders();
  auto gear = rtl::MakeOwned<TXClockGear>(nullptr);
  int64_t matches = 0;
  gear->SetOnDay([&](rtl::TObject*) { list->RebuildDaySchedule(); });
  gear->SetOnExactMinute([&](rtl::TObject*, rtl::TDateTime, uint16_t m) {
    const TAlarmList& alarms = *list->AlarmList();
    int i = 0;
    if (!alarms.FindMinute(m, i)) return;
    for (; i < alarms.Count() && alarms.Alarm(i)->MinOfDay == m; ++i) ++matches;
  });
  gear->Start();
  TXVLClock& clock = VLClock();
  // Every alarm is met twice, but for those at minute 0, which the old day does not repeat.
  int atMidnight = 0;
  for (int i = 0; i < list->AlarmList()->Count(); ++i)
    atMidnight += list->AlarmList()->Alarm(i)->MinOfDay == 0;
  const int64_t expected = 2 * list->AlarmList()->Count() - atMidnight;
  rtl::TDateTime day = rtl::EncodeDate(2024, 3, 10);
  for (auto _ : state) {
    state.PauseTiming();
    g_time.local = day;  // the last tick at the start of a day
    clock.TimerTick();
    g_time.local = day + 1 + 1439 * kOneMinute;  // the next at the last minute of the next day
    matches = 0;
    state.ResumeTiming();
    clock.TimerTick();
    state.PauseTiming();
    if (matches != expected) state.SkipWithError("wrong number of alarms found");
    day += 2;
    state.ResumeTiming();
  }
  state.counters["minutes"] = benchmark::Counter(2879);
}
BENCHMARK(BM_WholeCatchUp)->Unit(benchmark::kMicrosecond);

}  // namespace
