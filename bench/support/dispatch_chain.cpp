#include "bench/support/dispatch_chain.h"

#include "platform/ui/types.h"

namespace bench_reference {

Chain::~Chain() = default;
void Chain::WndProc(ui::TMessage& m) { Dispatch(m); }
void Chain::Dispatch(ui::TMessage& m) { Mouse(m); }
void Chain::Mouse(ui::TMessage& m) {
  ui::TPoint p = ui::PointOfLParam(m.LParam);
  Move(p.X, p.Y);
}
void Chain::Move(int x, int y) { sum += x + y; }

namespace {
// The last call is an override, as the control's handler is.
struct DerivedChain : Chain {
  void Move(int x, int y) override { sum += x + y; }
};
}  // namespace

Chain* MakeChain() { return new DerivedChain; }

}  // namespace bench_reference
