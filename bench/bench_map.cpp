// The hit map: painting a 207 x 61 map whose base picture and two areas show three state pictures (normal,
// hot, on), against drawing the same three pictures, the same parts, with QPainter::drawImage directly.
// Target: at most 1.5x the direct drawing.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <cstdlib>

#include "bench/offscreen_app.h"
#include "framework/visual/maps.h"
#include "framework/visual/register.h"
#include "platform/ui/widgets/forms.h"
#include "platform/ui/widgets/register.h"

namespace {

constexpr int kWidth = 207, kHeight = 61;
const ui::TRect kHotArea{10, 10, 60, 50}, kOnArea{120, 5, 200, 40};

// A picture with a gradient and an alpha channel, as skins have them.
QImage Picture(int seed) {
  QImage image(kWidth, kHeight, QImage::Format_ARGB32);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      image.setPixel(x, y,
                     qRgba((x * 3 + seed) & 0xFF, (y * 4 + seed) & 0xFF, (x ^ y) & 0xFF, 128 + (x & 0x7F)));
  return image;
}

// Pictures are decoded by the class named in their image object.
void RegisterOnce() {
  static const bool registered = [] {
    ui::RegisterWidgetClasses();
    vl::RegisterVisualClasses();
    return true;
  }();
  (void)registered;
}

struct Map {
  Map() {
    bench::StartOffscreenWidgets();
    RegisterOnce();
    const char16_t* names[] = {u"Off_clock", u"Hot_clock", u"On_clock"};
    for (int i = 0; i < 3; ++i) {
      pictures[i] = Picture(i * 40);
      auto png = rtl::MakeOwned<ui::TPngImage>();
      png->SetFromImage(pictures[i].convertToFormat(QImage::Format_ARGB32_Premultiplied));
      vl::TXImageItem* item = data->Images()->Add();
      item->SetName(names[i]);
      item->Data()->LoadFrom(png.get());
      pictures[i] = pictures[i].convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    data->Areas()->Add()->SetHit(vl::xhtCaption);
    vl::TXHitAreaItem* hot = data->Areas()->Add();
    hot->SetAreaRect(kHotArea);
    hot->IncludeState(vl::xsnHot);
    vl::TXHitAreaItem* on = data->Areas()->Add();
    on->SetAreaRect(kOnArea);
    on->SetHit(vl::xhtCustom);
    on->IncludeState(vl::xsnOn);
    form->SetBounds(0, 0, kWidth, kHeight);
    map->SetParent(form.get());
    map->SetBounds(0, 0, kWidth, kHeight);
    map->SetMapData(data.get());
  }
  rtl::Owned<vl::TXMapDataObject> data = rtl::MakeOwned<vl::TXMapDataObject>();
  rtl::Owned<ui::TForm> form = rtl::MakeOwned<ui::TForm>(nullptr);
  vl::TXMap* map = rtl::New<vl::TXMap>(form.get());
  QImage pictures[3];
};

QRect Q(const ui::TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

void PaintMap(Map& m, QImage& target) {
  QPainter painter(&target);
  ui::TCanvas canvas;
  canvas.Bind(&painter);
  m.map->Perform(ui::WM_PAINT, reinterpret_cast<ui::WPARAM>(&canvas));
  canvas.Unbind();
}

void PaintDirectly(Map& m, QImage& target) {
  QPainter painter(&target);
  painter.drawImage(0, 0, m.pictures[0]);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(Q(kHotArea), m.pictures[1], Q(kHotArea));
  painter.drawImage(Q(kOnArea), m.pictures[2], Q(kOnArea));
}

void BM_MapPaint(benchmark::State& state) {
  Map m;
  // Both ways must draw the same pixels, or the figures compare nothing.
  QImage ours(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied), direct = ours;
  ours.fill(Qt::transparent);
  direct.fill(Qt::transparent);
  PaintMap(m, ours);
  PaintDirectly(m, direct);
  if (ours != direct) {
    state.SkipWithError("the map does not draw what the reference draws");
    return;
  }
  for (auto _ : state) PaintMap(m, ours);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MapPaint)->Iterations(1000);

void BM_DrawImageReference(benchmark::State& state) {
  Map m;
  QImage target(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  target.fill(Qt::transparent);
  for (auto _ : state) PaintDirectly(m, target);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrawImageReference)->Iterations(1000);

}  // namespace
