// One side of the sprite benchmark, run on the X desktop that bench_sprites starts: "ours" animates three
// 128 x 128 sprites of four half-transparent frames at 20 frames a second; "reference" is a minimal Qt
// program that repaints three translucent windows of the same size with the same frames at the same rate.
// Both run for the seconds given and end; the benchmark measures their CPU time.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "framework/visual/register.h"
#include "framework/visual/sprites.h"
#include "platform/ui/loop.h"
#include "platform/ui/startup.h"
#include "platform/ui/widgets/extctrls.h"
#include "platform/ui/widgets/forms.h"
#include "platform/ui/widgets/register.h"

namespace {

constexpr int kSize = 128, kFrames = 4, kIntervalMs = 50;

QImage Frame(int k) {
  QImage image(kSize, kSize, QImage::Format_ARGB32);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const int dx = x - kSize / 2, dy = y - kSize / 2;
      const int alpha = dx * dx + dy * dy < (kSize / 2) * (kSize / 2) ? 96 + ((x + k * 16) & 0x7F) : 0;
      image.setPixel(x, y, qRgba((x * 2 + k * 50) & 0xFF, (y * 2) & 0xFF, 200, alpha));
    }
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

int Ours(int argc, char** argv, int seconds) {
  ui::InstallWidgetsApplication();
  ui::StartApplication(argc, argv, ui::TApplicationKind::Widgets);
  ui::StartWidgets();
  // Frames are decoded by the picture class named in their image objects.
  ui::RegisterWidgetClasses();
  vl::RegisterVisualClasses();
  auto box = rtl::MakeOwned<vl::TXImagesBox>(nullptr);
  for (int k = 0; k < kFrames; ++k) {
    auto png = rtl::MakeOwned<ui::TPngImage>();
    png->SetFromImage(Frame(k));
    box->Images()->Add()->Data()->LoadFrom(png.get());
  }
  auto sprites = rtl::MakeOwned<vl::TXSpriteCollection>(nullptr);
  for (int i = 0; i < 3; ++i) {
    vl::TXSpriteItem* s = sprites->Add();
    s->Animation()->SetInterval(kIntervalMs);
    s->SetImages(box.get());
    s->Window()->SetBounds(20 + i * 150, 40, kSize, kSize);
    s->Show();
  }
  // The program's own loop, as the clock runs it, until a timer ends it.
  auto stop = rtl::MakeOwned<ui::TTimer>(nullptr);
  stop->SetInterval(static_cast<uint32_t>(seconds) * 1000);
  stop->SetOnTimer([](rtl::TObject*) { ui::PostQuitMessage(0); });
  ui::Run();
  stop.reset();
  sprites.reset();
  ui::FinishWidgets();
  return 0;
}

class TReferenceWindow : public QWidget {
 public:
  explicit TReferenceWindow(const std::vector<QImage>& frames) : frames_(frames) {
    setWindowFlags(Qt::FramelessWindowHint | Qt::Tool);
    setAttribute(Qt::WA_TranslucentBackground);
    resize(kSize, kSize);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] {
      frame_ = (frame_ + 1) % kFrames;
      update();
    });
    timer_.start(kIntervalMs);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, frames_[static_cast<size_t>(frame_)]);
  }

 private:
  const std::vector<QImage>& frames_;
  QTimer timer_;
  int frame_ = 0;
};

int Reference(int argc, char** argv, int seconds) {
  QApplication app(argc, argv);
  std::vector<QImage> frames;
  for (int k = 0; k < kFrames; ++k) frames.push_back(Frame(k));
  std::vector<std::unique_ptr<TReferenceWindow>> windows;
  for (int i = 0; i < 3; ++i) {
    windows.push_back(std::make_unique<TReferenceWindow>(frames));
    windows.back()->move(20 + i * 150, 40);
    windows.back()->show();
  }
  QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
  return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const int seconds = std::atoi(argv[2]);
  if (std::strcmp(argv[1], "ours") == 0) return Ours(argc, argv, seconds);
  if (std::strcmp(argv[1], "reference") == 0) return Reference(argc, argv, seconds);
  return 2;
}
