// The reference of the dispatch benchmark: a plain chain of four virtual calls, defined in a translation unit
// of its own, as the control's methods are, so that the calling loop sees only declarations and cannot fold
// the chain into one call.
#pragma once

#include <cstdint>

#include "platform/ui/loop.h"

namespace bench_reference {

struct Chain {
  virtual ~Chain();
  virtual void WndProc(ui::TMessage& m);
  virtual void Dispatch(ui::TMessage& m);
  virtual void Mouse(ui::TMessage& m);
  virtual void Move(int x, int y);
  int64_t sum = 0;
};

Chain* MakeChain();

}  // namespace bench_reference
