// Runs calls later from the message loop, inside whatever modal loop runs then.
#pragma once

#include <functional>
#include <vector>

#include "platform/ui/loop.h"

namespace vl::dialogs {

class Later {
 public:
  Later() {
    handle_ = ui::AllocateHWnd([this](ui::TMessage& m) {
      if (m.Msg != kCall) return;
      std::function<void()> call = std::move(calls_.at(static_cast<size_t>(m.WParam)));
      call();
    });
  }
  ~Later() { ui::DeallocateHWnd(handle_); }
  void Post(std::function<void()> call) {
    calls_.push_back(std::move(call));
    ui::PostMessage(handle_, kCall, calls_.size() - 1);
  }

 private:
  static constexpr ui::UINT kCall = ui::WM_APP + 1;
  ui::HWND handle_ = 0;
  std::vector<std::function<void()>> calls_;
};

}  // namespace vl::dialogs
