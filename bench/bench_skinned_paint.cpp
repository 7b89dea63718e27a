// Painting a form of 40 skinned controls (10 push buttons, 10 check boxes, 5 panels, 10 group boxes, 5
// progress bars) into an image, against the same form of plain Qt widgets (QPushButton, QCheckBox, QFrame,
// QGroupBox, QProgressBar), both rendered offscreen with QWidget::render. Target: at most 1.5x.
#include <benchmark/benchmark.h>

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

#include "bench/offscreen_app.h"
#include "framework/visual/buttons.h"
#include "framework/visual/panels.h"
#include "framework/visual/progress.h"
#include "framework/visual/register.h"
#include "platform/ui/stdctrls/register.h"
#include "platform/ui/widgets/forms.h"
#include "platform/ui/widgets/register.h"

namespace {

// The form, the plain window and both target images share this size, so the two benchmarks paint
// the same area.
constexpr int kWidth = 640, kHeight = 400;

void RegisterOnce() {
  static const bool registered = [] {
    ui::RegisterWidgetClasses();
    ui::RegisterStdCtrlClasses();
    vl::RegisterVisualClasses();
    return true;
  }();
  (void)registered;
}

// The place of control i of kind k: one row of ten per kind, group boxes and panels sharing a row.
QRect Place(int row, int column, int width, int height) {
  // Row 3, column 5 gives x = 8 + 5 * 62 = 318 and y = 8 + 3 * 78 = 242. A control 58 wide leaves
  // a gap of 4 to the next, and column 9 ends at 566 + 58 = 624, inside the 640 of the form.
  // Heights must stay below 78 or rows overlap; the tallest used is 70.
  return QRect(8 + column * 62, 8 + row * 78, width, height);
}

struct Skinned {
  Skinned() {
    bench::StartOffscreenWidgets();
    RegisterOnce();
    form->SetBounds(0, 0, kWidth, kHeight);
    auto put = [&](ui::TControl* c, QRect r) {
      c->SetParent(form.get());
      c->SetBounds(r.x(), r.y(), r.width(), r.height());
    };
    for (int i = 0; i < 10; ++i) {
      auto* button = rtl::New<vl::TXButton>(form.get());
      button->SetCaption(u"Button");
      put(button, Place(0, i, 58, 25));
      auto* box = rtl::New<vl::TXCheckBox>(form.get());
      box->SetCaption(u"Check");
      // Even indices are checked, so five boxes paint a mark and five don't. Plain does the same,
      // and the two must stay in step for the ratio to mean anything.
      box->SetChecked(i % 2 == 0);
      put(box, Place(1, i, 58, 20));
      auto* group = rtl::New<vl::TXGroupBox>(form.get());
      group->SetCaption(u"Group");
      put(group, Place(2, i, 58, 70));
    }
    for (int i = 0; i < 5; ++i) {
      auto* panel = rtl::New<vl::TXPanel>(form.get());
      panel->SetCaption(u"Panel");
      put(panel, Place(3, i, 58, 40));
      auto* bar = rtl::New<vl::TXProgressBar>(form.get());
      // The bars stand at 0, 20, 40, 60 and 80, so both empty and partly filled bars are painted.
      // They take columns 5 to 9 of row 3, to the right of the panels.
      bar->SetPosition(20 * i);
      put(bar, Place(3, 5 + i, 58, 17));
    }
    form->Show();
    // Events left pending by Show are handled here, before the timed loop, so they don't count
    // towards the first render.
    ui::RunUntilIdle();
  }
  rtl::Owned<ui::TForm> form = rtl::MakeOwned<ui::TForm>(nullptr);
};

struct Plain {
  Plain() {
    bench::StartOffscreenWidgets();
    window.resize(kWidth, kHeight);
    // The children are deleted by their parent window, as Qt does for any child widget, so no
    // pointers are kept.
    for (int i = 0; i < 10; ++i) {
      (new QPushButton("Button", &window))->setGeometry(Place(0, i, 58, 25));
      auto* box = new QCheckBox("Check", &window);
      box->setChecked(i % 2 == 0);
      box->setGeometry(Place(1, i, 58, 20));
      (new QGroupBox("Group", &window))->setGeometry(Place(2, i, 58, 70));
    }
    for (int i = 0; i < 5; ++i) {
      auto* panel = new QFrame(&window);
      // A QFrame has no frame by default and would draw next to nothing beside a skinned panel, so
      // a raised one is asked for.
      panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
      panel->setGeometry(Place(3, i, 58, 40));
      auto* bar = new QProgressBar(&window);
      // QProgressBar writes its percentage by default; that text is turned off. Its default range
      // is 0 to 100, so the values below are percentages.
      bar->setTextVisible(false);
      bar->setValue(20 * i);
      bar->setGeometry(Place(3, 5 + i, 58, 17));
    }
    window.show();
    ui::RunUntilIdle();
  }
  QWidget window;
};

void BM_SkinnedFormPaint(benchmark::State& state) {
  Skinned s;
  QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) s.form->Peer()->render(&image);
  // 40 is the number of controls on the form: 3 * 10 from the first loop and 2 * 5 from the
  // second. Change it together with those loops, here and in the reference.
  state.SetItemsProcessed(state.iterations() * 40);
}
// A fixed count makes both benchmarks paint the same number of frames instead of letting the
// library choose one for each.
BENCHMARK(BM_SkinnedFormPaint)->Iterations(300);

void BM_PlainQtFormReference(benchmark::State& state) {
  Plain p;
  QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) p.window.render(&image);
  state.SetItemsProcessed(state.iterations() * 40);
}
BENCHMARK(BM_PlainQtFormReference)->Iterations(300);

}  // namespace
