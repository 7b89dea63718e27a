// The pictures of the built-in skin, drawn with QPainter from the layout below. Every size and position
// that the skin's package needs (the map, its areas, the clock's place, the face's points and cells) is
// named once here, and the drawing follows it.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <vector>

namespace skinart {

// The clock window's picture and the clock face on it.
constexpr int kMapWidth = 207, kMapHeight = 61;
constexpr QPoint kClockPos{5, 5};
constexpr int kFaceWidth = 196, kFaceHeight = 40;
// Areas of the map after the whole-map caption area: the menu button and the web link.
constexpr QRect kMenuArea{8, 47, 50, 11};
constexpr QRect kWebArea{120, 47, 80, 11};
constexpr const char* kWebAddress = "https://zentick.example/";

// Cells of the face's strips and the points they are drawn at, in the order of the style's points: hour
// tens, hour ones, tick, minute tens, minute ones, day of the week, day of the month, month.
constexpr int kDigitW = 24, kDigitH = 32, kTickW = 10;
constexpr int kWeekDayW = 58, kDayW = 22, kMonthW = 32, kLabelH = 14;
inline const std::vector<QPoint>& FacePoints() {
  static const std::vector<QPoint> points = {{8, 4},  {35, 4},  {60, 4},   {71, 4},
                                             {98, 4}, {133, 6}, {133, 21}, {157, 21}};
  return points;
}

struct Picture {
  QString name;  // the image's name in the skin (also the PNG's file name)
  QImage image;
};

// "Off_Face", "Hot_Face", "Press_Face": the map in its normal, hot and pressed states.
std::vector<Picture> MapPictures();
// "Bg", "Digits", "Tick", "WeekDays", "Days", "Months", in the style's image order.
std::vector<Picture> FacePictures();
// The frames of one sprite, named NAME_0, NAME_1, ...
struct Sprite {
  QString name;
  std::vector<Picture> frames;
};
std::vector<Sprite> Sprites();
// The program's icon at a size.
QImage Icon(int size);

}  // namespace skinart
