/*
 * Checks the drawn clock pictures pixel by pixel, and the score translator by the bytes and errors
 * it gives. The picture lists have a fixed order that the tests index into, so their sizes are
 * asserted first. Pictures are compared with one another, such as a strip's cell with the face
 * beneath it, and not with stored images. The score tests pass in short texts and look for MIDI
 * events in the result or a line number in the error.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <stdexcept>
#include <string>

#include "tools/skinart/art.h"
#include "tools/skinart/score.h"

namespace {

using namespace skinart;

// 0 is fully transparent, 255 fully opaque.
int Alpha(const QImage& img, int x, int y) { return qAlpha(img.pixel(x, y)); }

TEST(SkinArt, TheMapIsTheWindowsSizeWithTransparentCornersInThreeStates) {
  const auto map = MapPictures();
  ASSERT_EQ(map.size(), 3u);
  EXPECT_EQ(map[0].name, "Off_Face");
  for (const Picture& pic : map) {
    EXPECT_EQ(pic.image.size(), QSize(207, 61)) << pic.name.toStdString();
    // Rounded: the window's shape leaves the corners out and keeps the rest.
    for (QPoint corner : {QPoint(0, 0), QPoint(206, 0), QPoint(0, 60), QPoint(206, 60)})
      EXPECT_EQ(Alpha(pic.image, corner.x(), corner.y()), 0) << pic.name.toStdString();
    // (103, 30) is the exact centre of 207 by 61 pixels: 206 / 2 and 60 / 2.
    EXPECT_EQ(Alpha(pic.image, 103, 30), 255);
    EXPECT_EQ(Alpha(pic.image, 103, 53), 255);
  }
  // The states differ where the areas are, and only there.
  const QImage& off = map[0].image;
  const QImage& hot = map[1].image;
  // The union also covers any gap between the two areas. It serves only for the clock check below;
  // the pixel loop asks each area separately, so a change in the gap counts as elsewhere.
  const QRect areas = kMenuArea.united(kWebArea);
  // The loop compares the first two states and sets one of these flags for each differing pixel,
  // so a fault is reported once and not per pixel.
  bool differsInAreas = false, differsElsewhere = false;
  for (int y = 0; y < off.height(); ++y)
    for (int x = 0; x < off.width(); ++x)
      if (off.pixel(x, y) != hot.pixel(x, y))
        (QRect(kMenuArea).contains(x, y) || QRect(kWebArea).contains(x, y) ? differsInAreas
                                                                           : differsElsewhere) = true;
  EXPECT_TRUE(differsInAreas);
  EXPECT_FALSE(differsElsewhere);
  // The clock sits inside the map, above the areas.
  EXPECT_TRUE(QRect(0, 0, 207, 61).contains(QRect(kClockPos, QSize(kFaceWidth, kFaceHeight))));
  EXPECT_FALSE(QRect(kClockPos, QSize(kFaceWidth, kFaceHeight)).intersects(areas));
}

TEST(SkinArt, TheFacesStripsHoldTheirCellsAndEveryCellFitsTheFaceAtItsPoint) {
  const auto face = FacePictures();
  ASSERT_EQ(face.size(), 6u);
  EXPECT_EQ(face[0].image.size(), QSize(196, 40));
  // clang-format off
  const struct { const char* name; int cells; int point; } strips[] = {
    {"Digits", 10, 0}, {"Tick", 2, 2}, {"WeekDays", 7, 5}, {"Days", 31, 6}, {"Months", 12, 7},
  };
  // clang-format on
  const auto& points = FacePoints();
  ASSERT_EQ(points.size(), 8u);
  // The list begins with the bare face, so strip i is picture i + 1: "Digits" is face[1].
  for (size_t i = 0; i < 5; ++i) {
    const QImage& strip = face[i + 1].image;
    EXPECT_EQ(face[i + 1].name, strips[i].name);
    // A remainder would mean that the cells cannot all be equally wide, and cutting at c * width
    // would drift.
    EXPECT_EQ(strip.width() % strips[i].cells, 0) << strips[i].name;
    const QSize cell(strip.width() / strips[i].cells, strip.height());
    EXPECT_TRUE(QRect(0, 0, 196, 40).contains(QRect(points[static_cast<size_t>(strips[i].point)], cell)))
        << strips[i].name;
    // Each cell is the face at its point with something lit on it, except the tick's dark cell, which is
    // the face alone: the clock copies cells without blending.
    const QImage under = face[0].image.copy(QRect(points[static_cast<size_t>(strips[i].point)], cell));
    for (int c = 0; c < strips[i].cells; ++c) {
      int lit = 0;
      for (int y = 0; y < cell.height(); ++y)
        for (int x = 0; x < cell.width(); ++x) {
          // Since cells are copied without blending, their alpha replaces the face's and must
          // equal it.
          EXPECT_EQ(Alpha(strip, c * cell.width() + x, y), Alpha(under, x, y));
          // A pixel counts as lit when it is more than 40 grey levels brighter than the face: over
          // a grey of 30, 71 counts and 70 does not.
          lit += qGray(strip.pixel(c * cell.width() + x, y)) > qGray(under.pixel(x, y)) + 40;
        }
      // Point 2 belongs to the tick, whose second cell is the dark one.
      if (strips[i].point == 2 && c == 1)
        EXPECT_EQ(lit, 0);
      else
        EXPECT_GT(lit, 5) << strips[i].name << " cell " << c;
    }
  }
  // One digit strip serves all four digit points: the face looks the same under each of them.
  const QRect first(points[0], QSize(kDigitW, kDigitH));
  // Index 2 is left out because it is the tick's point, not a digit's.
  for (size_t p : {1u, 3u, 4u})
    EXPECT_EQ(face[0].image.copy(QRect(points[p], first.size())), face[0].image.copy(first)) << "point " << p;
}

TEST(SkinArt, ThreeSpritesOfSeveralFramesEachWithTransparentSurroundings) {
  const auto sprites = Sprites();
  ASSERT_EQ(sprites.size(), 3u);
  for (const Sprite& s : sprites) {
    ASSERT_GE(s.frames.size(), 2u);
    for (const Picture& f : s.frames) {
      // All frames of a sprite have the first one's size, so they can replace each other in place.
      EXPECT_EQ(f.image.size(), s.frames[0].image.size());
      EXPECT_EQ(Alpha(f.image, 0, 0), 0) << f.name.toStdString();
    }
    EXPECT_NE(s.frames[0].image, s.frames[1].image) << s.name.toStdString();
  }
}

TEST(Score, AScoreBecomesAMidiFileWithATempoTrackAndOneTrackPerVoice) {
  const std::string midi = ScoreToMidi(
      "tempo 120\nmeter 2/4\ntrack Tune program 10 channel 0 velocity 90\n| C4:q E4+G4:q | r:h |\n");
  // A MIDI header takes 14 bytes: tag (4), length (4), format (2), track count (2) and time
  // division (2). Bytes 9 and 11 are the low bytes of format and track count.
  ASSERT_GE(midi.size(), 14u);
  EXPECT_EQ(midi.substr(0, 4), "MThd");
  EXPECT_EQ(midi[9], 1) << "format 1";
  EXPECT_EQ(midi[11], 2) << "the tempo track and one voice";
  // 60,000,000 / 120 = 500,000 microseconds, which is 0x07A120.
  EXPECT_NE(midi.find(std::string("\xFF\x51\x03\x07\xA1\x20", 6)), std::string::npos)
      << "500000 us a quarter";
  EXPECT_NE(midi.find(std::string("\xC0\x0A", 2)), std::string::npos) << "program 10";
  // The note-on for channel 0 holds note 60 (0x3C) and velocity 90 (0x5A).
  EXPECT_NE(midi.find(std::string("\x90\x3C\x5A", 3)), std::string::npos) << "middle C at velocity 90";
  // The length is passed because the event ends in a zero byte, which would otherwise cut the
  // string short. Controller 120 (0x78) turns all sound off.
  EXPECT_NE(midi.find(std::string("\xB0\x78\x00", 3)), std::string::npos) << "silenced at its end";
}

TEST(Score, FaultsNameTheirLine) {
  // clang-format off
  const struct { const char* score; const char* line; } cases[] = {
    {"meter 3/4\ntrack A\n| C4:q C4:q |\n", "line 3"},
    {"track A\n| H4:q |\n", "line 2"},
    {"track A\n| C4 |\n", "line 2"},
    {"track A\n| C4:x |\n", "line 2"},
    {"track A\n| C11:q |\n", "line 2"},
    {"| C4:q |\n", "line 1"},
    {"track A program 200\n", "line 1"},
    {"tempo 5\n", "line 1"},
    {"jump\n", "line 1"},
  };
  // clang-format on
  for (const auto& c : cases) {
    try {
      ScoreToMidi(c.score);
      ADD_FAILURE() << "accepted: " << c.score;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.line), std::string::npos) << e.what();
    }
  }
  // A score with nothing but a comment is refused as well.
  EXPECT_THROW(ScoreToMidi("# nothing\n"), std::runtime_error);
}

}  // namespace
