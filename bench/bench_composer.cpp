// The composer laying out 200 rows of a label and a link label on a form (Start frees the rows of the run
// before), against the same 400 labels as QLabels, a row of two in each line of a QVBoxLayout, laid out by
// the layout and freed with their container. Target: at most 2x the Qt layout.
#include <benchmark/benchmark.h>

#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include "bench/offscreen_app.h"
#include "framework/visual/composer.h"
#include "framework/visual/labels.h"
#include "framework/visual/register.h"
#include "framework/visual/skindata.h"
#include "platform/ui/stdctrls/register.h"
#include "platform/ui/widgets/forms.h"
#include "platform/ui/widgets/register.h"

namespace {

constexpr int kRows = 200;

void Start() {
  static const bool started = [] {
    bench::StartOffscreenWidgets();
    ui::RegisterWidgetClasses();
    ui::RegisterStdCtrlClasses();
    vl::RegisterVisualClasses();
    return true;
  }();
  (void)started;
}

rtl::String RowText(int i) { return u"Line " + rtl::IntToStr(i) + u" of the product"; }

void BM_Composer(benchmark::State& state) {
  Start();
  auto form = rtl::MakeOwned<ui::TForm>(nullptr);
  form->SetBounds(0, 0, 600, 400);
  auto* composer = rtl::New<vl::TXComposer>(form.get());
  for (auto _ : state) {
    composer->Start(form.get(), {10, 10}, 0);
    for (int i = 0; i < kRows; ++i)
      composer->Add(vl::ComposableLabel(RowText(i)))
          ->Add(vl::ComposableLinkLabel(u"www.example.com", u"https://www.example.com/"))
          ->NewLine(20);
    benchmark::DoNotOptimize(composer->GetMaxX());
  }
  composer->Start(form.get(), {0, 0}, 0);
}

void BM_QtLayout(benchmark::State& state) {
  Start();
  QFont link = vl::SkinFontLink()->ToQFont();
  for (auto _ : state) {
    QWidget container;
    container.resize(600, 400);
    auto* rows = new QVBoxLayout(&container);
    for (int i = 0; i < kRows; ++i) {
      auto* row = new QHBoxLayout;
      rows->addLayout(row);
      row->addWidget(new QLabel(QString::fromStdU16String(RowText(i)) + " "));
      auto* label = new QLabel("www.example.com ");
      label->setFont(link);
      label->setCursor(Qt::PointingHandCursor);
      row->addWidget(label);
      row->addStretch();
    }
    rows->activate();
    benchmark::DoNotOptimize(rows->sizeHint());
  }
}

}  // namespace

BENCHMARK(BM_Composer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtLayout)->Unit(benchmark::kMillisecond);
