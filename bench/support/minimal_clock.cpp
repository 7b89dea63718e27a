// The reference program of the start-up and idle benchmarks: a minimal Qt Widgets program showing one
// frameless 207 x 61 window, centred, that repaints once a second.
#include <QApplication>
#include <QPainter>
#include <QTime>
#include <QTimer>
#include <QWidget>

namespace {
class Face : public QWidget {
 public:
  Face() : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool) {
    setFixedSize(207, 61);
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    timer->start(1000);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(16, 24, 32));
    p.setPen(QColor(120, 220, 255));
    QFont f = p.font();
    f.setPixelSize(32);
    p.setFont(f);
    p.drawText(rect(), Qt::AlignCenter, QTime::currentTime().toString("HH:mm"));
  }
};
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  Face face;
  face.show();
  return app.exec();
}
