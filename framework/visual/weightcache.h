// A small cache of values that are costly to build, remembering for each entry how long its build took. When
// full, the entry that took longest is the one given up, and a new value costlier than every kept one is
// handed out but not kept: the cache favours keeping many cheap entries over one dear one.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <tuple>
#include <vector>

#include "framework/core/app.h"
#include "platform/rtl/datetime.h"

namespace vl {

struct TXCacheAlgorithm {
  int64_t Hits = 0;
  rtl::TDateTime LastAccess = 0;
  int64_t Cost = 0;  // stopwatch ticks of the build; the only member that decides anything
  int64_t Reserved = 0;
};
static_assert(sizeof(TXCacheAlgorithm) == 32);

// Orders records by cost: -1, 0 or 1.
struct TXCacheLTEComparer {
  int operator()(const TXCacheAlgorithm& a, const TXCacheAlgorithm& b) const {
    return a.Cost < b.Cost ? -1 : a.Cost > b.Cost ? 1 : 0;
  }
};

template <class K, class V>
class TXObjectCache {
 public:
  using Factory = std::function<void(const K& key, V& value)>;
  using Comparer = std::function<int(const TXCacheAlgorithm&, const TXCacheAlgorithm&)>;
  // Seams for tests: the stopwatch (ticks) and the clock of LastAccess.
  using Ticks = std::function<int64_t()>;
  using Clock = std::function<rtl::TDateTime()>;

  // A capacity of 1 or more limits the entries; 0 or less means no limit.
  TXObjectCache(int capacity, Comparer comparer, Factory factory, Ticks ticks = nullptr,
                Clock clock = nullptr)
      : capacity_(capacity),
        comparer_(std::move(comparer)),
        factory_(std::move(factory)),
        ticks_(ticks ? std::move(ticks) : Ticks(SteadyTicks)),
        clock_(clock ? std::move(clock) : Clock(AppNow)) {}

  int Capacity() const { return capacity_; }
  int Count() const { return static_cast<int>(entries_.size()); }
  const K& KeyAt(int i) const { return std::get<0>(entries_[size_t(i)]); }
  const TXCacheAlgorithm& RecordAt(int i) const { return std::get<1>(entries_[size_t(i)]); }

  void GetOrCreate(const K& key, V& value) {
    for (auto& [k, record, v] : entries_) {
      if (k == key) {
        ++record.Hits;
        record.LastAccess = clock_();
        value = v;
        return;
      }
    }
    const int64_t start = ticks_();
    V fresh{};
    factory_(key, fresh);
    TXCacheAlgorithm record{0, 0, ticks_() - start, 0};
    record.Hits = 1;
    record.LastAccess = clock_();
    value = fresh;
    if (capacity_ < 1 || Count() != capacity_) {
      entries_.emplace_back(key, record, std::move(fresh));
      return;
    }
    SortByCost();
    if (comparer_(std::get<1>(entries_.back()), record) >= 0) {
      entries_.pop_back();
      entries_.emplace_back(key, record, std::move(fresh));
    }
  }

  void SetCapacity(int capacity) {
    if (capacity == capacity_) return;
    capacity_ = capacity;
    if (capacity > 0 && capacity < Count()) {
      SortByCost();
      entries_.resize(size_t(capacity));
    }
  }

  void Clear() { entries_.clear(); }

 private:
  static int64_t SteadyTicks() { return std::chrono::steady_clock::now().time_since_epoch().count(); }
  void SortByCost() {
    std::stable_sort(entries_.begin(), entries_.end(), [this](const Entry& a, const Entry& b) {
      return comparer_(std::get<1>(a), std::get<1>(b)) < 0;
    });
  }

  using Entry = std::tuple<K, TXCacheAlgorithm, V>;
  int capacity_;
  Comparer comparer_;
  Factory factory_;
  Ticks ticks_;
  Clock clock_;
  std::vector<Entry> entries_;
};

}  // namespace vl
