// What a window shows, rendered offscreen over black (so that nothing left unpainted passes for a colour),
// and the colour of one of its pixels.
#pragma once

#include <QImage>
#include <QWidget>

#include "platform/ui/widgets/controls.h"

namespace vl::test {

inline QImage Shot(ui::TWinControl* control) {
  QWidget* peer = control->Peer();
  QImage img(peer->size(), QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::black);
  peer->render(&img);
  return img;
}

inline ui::TColor ColorAt(const QImage& img, int x, int y) {
  const QRgb p = img.pixel(x, y);
  return ui::RGB(static_cast<uint8_t>(qRed(p)), static_cast<uint8_t>(qGreen(p)),
                 static_cast<uint8_t>(qBlue(p)));
}

}  // namespace vl::test
