// Generic list and queue of the run-time library, with replaceable comparers.
#pragma once

#include <algorithm>
#include <deque>
#include <functional>
#include <vector>

#include "platform/rtl/exceptions.h"

namespace rtl {

// Three-way comparison; 0 means equal.
template <class T>
using TComparison = std::function<int(const T&, const T&)>;

// The comparison is picked at compile time from what T offers. A type with only == yields 0 or 1
// and never a negative result, so searching works but Sort leaves the order as it was.
template <class T>
int DefaultCompare(const T& a, const T& b) {
  if constexpr (requires { a < b; }) {
    return a < b ? -1 : (b < a ? 1 : 0);
  } else if constexpr (requires { a == b; }) {
    return a == b ? 0 : 1;
  } else {
    // IndexOf then finds a value only when it is passed a reference to the element inside the
    // list.
    return &a == &b ? 0 : 1;  // no comparison of its own: only the same element is equal
  }
}

template <class T>
class TList {
 public:
  // A null comparer is replaced here, so comparer_ can be called without a check.
  explicit TList(TComparison<T> comparer = nullptr)
      : comparer_(comparer ? std::move(comparer) : TComparison<T>(&DefaultCompare<T>)) {}
  virtual ~TList() = default;

  int Count() const { return static_cast<int>(items_.size()); }
  bool IsEmpty() const { return items_.empty(); }
  const T& operator[](int index) const { return items_[Checked(index)]; }
  T& operator[](int index) { return items_[Checked(index)]; }
  const T& GetItem(int index) const { return items_[Checked(index)]; }
  void SetItem(int index, T value) { items_[Checked(index)] = std::move(value); }
  int Add(T value) {
    items_.push_back(std::move(value));
    return Count() - 1;
  }
  void Insert(int index, T value) {
    // An index equal to Count() is allowed and appends.
    if (index < 0 || index > Count()) throw EListError(u"Argument out of range");
    items_.insert(items_.begin() + index, std::move(value));
  }
  void Delete(int index) { items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(Checked(index))); }
  // Searches from the front and returns the first match. Equality is whatever the comparer calls
  // 0, so a comparer that looks at one field also makes Contains and Remove match by that field.
  int IndexOf(const T& value) const {
    for (size_t i = 0; i < items_.size(); ++i)
      if (comparer_(items_[i], value) == 0) return static_cast<int>(i);
    return -1;
  }
  bool Contains(const T& value) const { return IndexOf(value) >= 0; }
  // Removes the first match only and returns the index it had, or -1 when nothing matched.
  int Remove(const T& value) {
    int i = IndexOf(value);
    if (i >= 0) Delete(i);
    return i;
  }
  void Clear() { items_.clear(); }
  void Exchange(int a, int b) { std::swap(items_[Checked(a)], items_[Checked(b)]); }
  void Move(int from, int to) {
    // Both indexes are checked before anything moves: a bad target must not lose the element.
    const size_t f = Checked(from), t = Checked(to);
    if (f == t) return;
    T v = std::move(items_[f]);
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(f));
    // The target is the index the element has afterwards: moving 0 to 2 in a, b, c, d gives b, c,
    // a, d. After the erase the last valid target equals the size, where insert appends.
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(t), std::move(v));
  }
  // The sort is stable, so elements that compare equal keep their relative order.
  void Sort() {
    std::stable_sort(items_.begin(), items_.end(),
                     [this](const T& a, const T& b) { return comparer_(a, b) < 0; });
  }
  const TComparison<T>& Comparer() const { return comparer_; }
  auto begin() { return items_.begin(); }
  auto end() { return items_.end(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 protected:
  size_t Checked(int index, bool allowEnd = false) const {
    // Negative values are rejected before the conversion to size_t, which would turn them into
    // huge indexes.
    if (index < 0 || index > Count() || (!allowEnd && index == Count()))
      throw EListError(u"Argument out of range");
    return static_cast<size_t>(index);
  }
  std::vector<T> items_;
  TComparison<T> comparer_;
};

template <class T>
class TQueue {
 public:
  virtual ~TQueue() = default;
  void Enqueue(T value) { items_.push_back(std::move(value)); }
  T Dequeue() {
    if (items_.empty()) throw EListError(u"Unbalanced stack or queue operation");
    // The element is moved out before pop_front destroys its slot.
    T v = std::move(items_.front());
    items_.pop_front();
    return v;
  }
  // The reference stays valid while more elements are enqueued, but not once this element is
  // dequeued or the queue cleared.
  const T& Peek() const {
    if (items_.empty()) throw EListError(u"Unbalanced stack or queue operation");
    return items_.front();
  }
  int Count() const { return static_cast<int>(items_.size()); }
  void Clear() { items_.clear(); }

 protected:
  std::deque<T> items_;
};

}  // namespace rtl
