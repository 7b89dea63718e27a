// Clean-up that runs however a scope is left, and the one way to let errors pass unseen.
#pragma once

#include <exception>
#include <utility>

namespace rtl {

// Runs its routine when the scope ends, by return or by exception; Dismiss() cancels it (for undoing what
// only a failure leaves behind). When the scope is left by an exception, an error of the routine itself is
// dropped: the first error is the one the caller hears of. Otherwise the routine's error passes on.
template <class F>
class ScopeExit {
 public:
  explicit ScopeExit(F fn) : fn_(std::move(fn)) {}
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;
  ~ScopeExit() noexcept(false) {
    if (!active_) return;
    if (std::uncaught_exceptions() > unwinding_) {
      try {
        fn_();
      } catch (...) {
      }
    } else {
      fn_();
    }
  }
  void Dismiss() noexcept { active_ = false; }

 private:
  F fn_;
  int unwinding_ = std::uncaught_exceptions();
  bool active_ = true;
};

// auto guard = rtl::OnScopeExit([&] { EndUpdate(); });
template <class F>
[[nodiscard]] ScopeExit<F> OnScopeExit(F fn) {
  return ScopeExit<F>(std::move(fn));
}

// Runs fn and drops whatever it raises. For the places where a failure must not stop what follows (a
// clean-up, a best-effort step); each use says why.
template <class F>
void IgnoreErrors(F&& fn) noexcept {
  try {
    std::forward<F>(fn)();
  } catch (...) {
  }
}

}  // namespace rtl
