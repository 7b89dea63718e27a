// Draws the built-in skin's pictures and turns its score into MIDI, into a folder of the build:
//   skinart OUT_DIR SCORE_FILE
// Writes one PNG per picture, the program's icon at several sizes, the tune as "zentick.mid", a preview of
// the whole clock ("preview.png", for looking at only) and "skin.json", the layout that the skin's package
// is made from.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tools/skinart/art.h"
#include "tools/skinart/score.h"

namespace {

using namespace skinart;

QJsonObject Rect(const QRect& r) {
  return {{"x", r.x()}, {"y", r.y()}, {"width", r.width()}, {"height", r.height()}};
}

bool Save(const QDir& dir, const QString& name, const QImage& img) {
  if (img.save(dir.filePath(name + ".png"), "PNG")) return true;
  std::fprintf(stderr, "skinart: cannot write %s\n", qPrintable(dir.filePath(name + ".png")));
  return false;
}

// The clock as it looks at 21:47 on Thursday 17 December, the tick lit.
QImage Preview(const QImage& map, const std::vector<Picture>& face) {
  QImage out = map.copy();
  QPainter p(&out);
  p.translate(kClockPos);
  p.drawImage(0, 0, face[0].image);
  const auto& pt = FacePoints();
  auto cell = [&](int image, int cells, int index, QPoint at) {
    const QImage& strip = face[static_cast<size_t>(image)].image;
    const int w = strip.width() / cells;
    p.drawImage(at, strip, QRect(index * w, 0, w, strip.height()));
  };
  cell(3, 7, 3, pt[5]);
  cell(4, 31, 16, pt[6]);
  cell(5, 12, 11, pt[7]);
  cell(1, 10, 2, pt[0]);
  cell(1, 10, 1, pt[1]);
  cell(1, 10, 4, pt[3]);
  cell(1, 10, 7, pt[4]);
  cell(2, 2, 0, pt[2]);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: skinart OUT_DIR SCORE_FILE\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QDir out(QString::fromLocal8Bit(argv[1]));
  if (!out.mkpath(".")) {
    std::fprintf(stderr, "skinart: cannot make %s\n", argv[1]);
    return 1;
  }

  QJsonObject manifest;
  const auto map = MapPictures();
  const auto face = FacePictures();
  const auto sprites = Sprites();
  bool ok = true;

  QJsonArray mapImages;
  for (const Picture& pic : map) {
    ok &= Save(out, pic.name, pic.image);
    mapImages.append(pic.name);
  }
  manifest["map"] = QJsonObject{
      {"width", kMapWidth},
      {"height", kMapHeight},
      {"images", mapImages},
      {"clockX", kClockPos.x()},
      {"clockY", kClockPos.y()},
      {"areas",
       QJsonArray{
           QJsonObject{{"hit", "xhtCaption"}, {"rect", Rect(QRect(0, 0, kMapWidth, kMapHeight))}},
           QJsonObject{
               {"hit", "xhtCustom"}, {"command", "menu"}, {"hint", "Menu"}, {"rect", Rect(kMenuArea)}},
           QJsonObject{
               {"hit", "xhtWeb"}, {"args", kWebAddress}, {"hint", kWebAddress}, {"rect", Rect(kWebArea)}}}}};

  const int cells[] = {1, 10, 2, 7, 31, 12};
  QJsonArray faceImages;
  for (size_t i = 0; i < face.size(); ++i) {
    ok &= Save(out, face[i].name, face[i].image);
    faceImages.append(QJsonObject{{"name", face[i].name}, {"cells", cells[i]}});
  }
  QJsonArray points;
  for (const QPoint& pt : FacePoints()) points.append(QJsonObject{{"x", pt.x()}, {"y", pt.y()}});
  manifest["clockStyle"] = QJsonObject{{"mode", "clkDigital"},
                                       {"width", kFaceWidth},
                                       {"height", kFaceHeight},
                                       {"points", points},
                                       {"images", faceImages}};

  // Where each sprite lives (the movement's published properties): the bee roams the screen, the butterfly
  // drifts around, the sparkle sits on the clock's top right corner and follows it.
  const QJsonObject movements[] = {
      {{"Interval", 60},
       {"PosType", "xpoRandom"},
       {"MoveX", 2},
       {"MoveY", 1},
       {"BounceVert", true},
       {"BounceHorz", true}},
      {{"Interval", 80},
       {"PosType", "xpoRandom"},
       {"MoveX", -1},
       {"MoveY", 1},
       {"BounceVert", false},
       {"BounceHorz", false}},
      {{"Interval", 0}, {"PosType", "xpoCtrlRightTop"}, {"PosX", -16}, {"PosY", -8}},
  };
  const int frameIntervals[] = {70, 160, 220};
  QJsonArray spriteList;
  for (size_t i = 0; i < sprites.size(); ++i) {
    QJsonArray frames;
    for (const Picture& f : sprites[i].frames) {
      ok &= Save(out, f.name, f.image);
      frames.append(f.name);
    }
    spriteList.append(QJsonObject{{"images", sprites[i].name},
                                  {"frames", frames},
                                  {"frameInterval", frameIntervals[i]},
                                  {"movement", movements[i]}});
  }
  manifest["sprites"] = spriteList;

  manifest["links"] = QJsonArray{
      QJsonObject{{"name", "Zentick Home"}, {"value", "https://zentick.example/"}},
      QJsonObject{{"name", "More Clock Skins"}, {"value", "https://skins.zentick.example/"}},
      QJsonObject{{"name", "Help and Questions"}, {"value", "https://zentick.example/help"}},
      QJsonObject{{"name", "Write to Us"}, {"value", "mailto:hello@zentick.example"}},
  };
  manifest["sound"] = QJsonObject{{"fileName", "zentick.mid"}, {"dataClass", ".mid"}};
  // The fields of the reminder record: a yearly reminder (repeat kind 5) on 21 June at 09:00, which plays
  // the skin's music; its first date is a Sunday (day of the week 1 in the record's counting).
  manifest["reminders"] = QJsonArray{
      QJsonObject{{"id", 1},
                  {"title", "Summer starts today"},
                  {"note", "The longest days of the year are here: https://zentick.example/summer"},
                  {"year", 2026},
                  {"month", 6},
                  {"day", 21},
                  {"dayOfWeek", 1},
                  {"hour", 9},
                  {"minute", 0},
                  {"enabled", true},
                  {"playMusic", true},
                  {"repeatKind", 5}}};

  QJsonArray icons;
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    ok &= Save(out, QString("zentick-%1").arg(size), Icon(size));
    icons.append(size);
  }
  manifest["icons"] = icons;
  ok &= Save(out, "preview", Preview(map[0].image, face));

  std::ifstream scoreFile(argv[2]);
  if (!scoreFile) {
    std::fprintf(stderr, "skinart: cannot read %s\n", argv[2]);
    return 1;
  }
  std::stringstream score;
  score << scoreFile.rdbuf();
  try {
    const std::string midi = ScoreToMidi(score.str());
    std::ofstream(out.filePath("zentick.mid").toStdString(), std::ios::binary) << midi;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "skinart: %s: %s\n", argv[2], e.what());
    return 1;
  }

  QFile json(out.filePath("skin.json"));
  ok &= json.open(QIODevice::WriteOnly) && json.write(QJsonDocument(manifest).toJson()) > 0;
  return ok ? 0 : 1;
}
