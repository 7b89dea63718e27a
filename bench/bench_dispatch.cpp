// A mouse-move message from a control's Qt peer to the control's handler, against a plain chain of virtual
// calls of the same depth (window procedure, class table, mouse handler, handler), in the same run. The full
// path through Qt's event delivery is measured beside them for information.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

#include "bench/support/dispatch_chain.h"
#include "platform/ui/startup.h"
#include "platform/ui/widgets/forms.h"

using namespace ui;

namespace {

using bench_reference::Chain;
using bench_reference::MakeChain;

class TTracker : public TCustomControl {
 public:
  explicit TTracker(rtl::TComponent* owner) : TCustomControl(owner) {}
  int64_t sum = 0;

 protected:
  void MouseMove(TShiftState, int x, int y) override { sum += x + y; }
};

struct Setup {
  Setup() {
    static int argc = 1;
    static char name[] = "bench_dispatch";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    InstallWidgetsApplication();
    StartApplication(argc, argv, TApplicationKind::Widgets);
    StartWidgets();
    form = rtl::New<TForm>(nullptr);
    form->SetBounds(0, 0, 300, 200);
    tracker = rtl::New<TTracker>(form);
    tracker->SetBounds(10, 10, 200, 150);
    tracker->SetParent(form);
    form->Show();
  }
  TForm* form;
  TTracker* tracker;
};

Setup& S() {
  static Setup s;
  return s;
}

void BM_PerformMouseMove(benchmark::State& state) {
  TTracker* t = S().tracker;
  int i = 0;
  for (auto _ : state) {
    t->Perform(WM_MOUSEMOVE, 0, MakeLParam(i & 127, 5));
    ++i;
  }
  benchmark::DoNotOptimize(t->sum);
}
BENCHMARK(BM_PerformMouseMove);

void BM_Reference_VirtualChain(benchmark::State& state) {
  Chain* c = MakeChain();
  int i = 0;
  for (auto _ : state) {
    TMessage m{WM_MOUSEMOVE, 0, MakeLParam(i & 127, 5), 0};
    c->WndProc(m);
    ++i;
  }
  benchmark::DoNotOptimize(c->sum);
  delete c;
}
BENCHMARK(BM_Reference_VirtualChain);

void BM_Info_QtMouseMoveEventToHandler(benchmark::State& state) {
  QWidget* w = S().tracker->Peer();
  int i = 0;
  for (auto _ : state) {
    QPointF p(i & 127, 5);
    QMouseEvent e(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
    ++i;
  }
  benchmark::DoNotOptimize(S().tracker->sum);
}
BENCHMARK(BM_Info_QtMouseMoveEventToHandler);

}  // namespace
