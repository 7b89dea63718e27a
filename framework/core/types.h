// Small value types: nesting counter, procedure and method values, pairs, time stamps, 32-bit bit sets.
#pragma once

#include <compare>
#include <cstdint>
#include <initializer_list>

#include "platform/rtl/datetime.h"
#include "platform/rtl/strings.h"

namespace vl {

// Begin/end nesting; the bracket is open while the count is above zero.
struct TXUpdateCounter {
  int Count = 0;
  void Begin() { ++Count; }
  void End() { --Count; }
  bool IsOpen() const { return Count > 0; }
};

// A plain procedure or a parameterless method of an object; compares by entry and object.
struct TXAnyProcedure {
  using Thunk = void (*)(void* data);
  Thunk Code = nullptr;
  void* Data = nullptr;

  static TXAnyProcedure FromProcedure(void (*proc)()) {
    return TXAnyProcedure{reinterpret_cast<Thunk>(proc), nullptr};
  }
  template <auto Method, class C>
  static TXAnyProcedure FromMethod(C* obj) {
    return TXAnyProcedure{[](void* d) { (static_cast<C*>(d)->*Method)(); }, obj};
  }
  void Invoke() const {
    if (!Code) return;
    if (Data)
      Code(Data);
    else
      reinterpret_cast<void (*)()>(Code)();
  }
  explicit operator bool() const { return Code != nullptr; }
  friend bool operator==(const TXAnyProcedure&, const TXAnyProcedure&) = default;
};

// Orders by entry, then by object (only equality is used).
struct TXAnyProcedureComparer {
  int operator()(const TXAnyProcedure& a, const TXAnyProcedure& b) const;
};

// A method pointer over an argument list: the object plus an entry, comparable by both.
template <class... Args>
struct TXMethod {
  using Thunk = void (*)(void* data, Args... args);
  Thunk Code = nullptr;
  void* Data = nullptr;

  template <auto Method, class C>
  static TXMethod Of(C* obj) {
    return TXMethod{[](void* d, Args... a) { (static_cast<C*>(d)->*Method)(a...); }, obj};
  }
  void operator()(Args... a) const {
    if (Code) Code(Data, a...);
  }
  explicit operator bool() const { return Code != nullptr; }
  friend bool operator==(const TXMethod&, const TXMethod&) = default;
};

// Orders method pointers by entry, then by object (only equality is used).
struct TXMethodComparer {
  template <class M>
  int operator()(const M& a, const M& b) const {
    auto ca = reinterpret_cast<uintptr_t>(a.Code), cb = reinterpret_cast<uintptr_t>(b.Code);
    if (ca != cb) return ca < cb ? -1 : 1;
    auto da = reinterpret_cast<uintptr_t>(a.Data), db = reinterpret_cast<uintptr_t>(b.Data);
    return da == db ? 0 : (da < db ? -1 : 1);
  }
};

// A text-to-text function of an object (the path-macro expanders).
struct TXConstMonadicFunction {
  using Thunk = rtl::String (*)(void* data, const rtl::String& arg);
  Thunk Code = nullptr;
  void* Data = nullptr;

  template <auto Method, class C>
  static TXConstMonadicFunction Of(C* obj) {
    return TXConstMonadicFunction{
        [](void* d, const rtl::String& s) { return (static_cast<C*>(d)->*Method)(s); }, obj};
  }
  rtl::String operator()(const rtl::String& s) const { return Code ? Code(Data, s) : s; }
  friend bool operator==(const TXConstMonadicFunction&, const TXConstMonadicFunction&) = default;
};

template <class K, class V>
struct TXPair {
  K Key{};
  V Value{};
  TXPair() = default;
  TXPair(K key, V value) : Key(std::move(key)), Value(std::move(value)) {}
};

// 8-byte time stamp: milliseconds since midnight and days since 0001-01-01 plus one.
struct TXTimeStamp {
  int32_t Time = 0;
  int32_t Date = 0;
  friend bool operator==(const TXTimeStamp&, const TXTimeStamp&) = default;
};
static_assert(sizeof(TXTimeStamp) == 8);
TXTimeStamp MakeTimeStamp(rtl::TDateTime value);
rtl::TDateTime TimeStampToDateTime(const TXTimeStamp& stamp);

// 32-bit bit sets; bit numbers of 32 or more are ignored.
uint32_t SetBitState(uint32_t set, unsigned bit, bool on);
uint32_t SetBitsState(uint32_t set, std::initializer_list<unsigned> bits, bool on);
bool IsBitSet(uint32_t set, unsigned bit);

}  // namespace vl
