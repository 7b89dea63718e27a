/*
 * Paints the window map, the clock face with its strips of cells, the animated sprites and the
 * icon, each into a fresh transparent image. The face is built in a fixed order: the background is
 * finished first, then Strip copies a piece of it under each digit, tick and label cell. Lit
 * digits, labels and the star share Glow, which lays halos beneath a filled shape. Nothing is kept
 * between calls but constant colours and tables, so a picture depends on its arguments and the
 * layout constants. Text is drawn with Qt fonts, which need a QGuiApplication to exist first.
 */
#include "tools/skinart/art.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <array>
#include <cmath>

namespace skinart {

namespace {

// The face's light: an ice-blue glow on a deep night-blue glass.
const QColor kLit(0x9B, 0xE8, 0xFF);
const QColor kGlow(0x38, 0xC6, 0xFF);
const QColor kGlassTop(0x10, 0x27, 0x37);
const QColor kGlassBottom(0x06, 0x12, 0x1A);

// A new QImage has undefined pixels, so the fill is needed before anything translucent is painted
// on it.
QImage Blank(int w, int h) {
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  return img;
}

// Render hints belong to one painter, so each newly made painter has to be passed through here.
void Smooth(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
}

QFont Font(double pixels, bool bold = true, bool condensed = true, double spacing = 0) {
  QFont f(condensed ? "DejaVu Sans Condensed" : "DejaVu Sans");
  f.setPixelSize(1);
  f.setPointSizeF(pixels * 72.0 / 96.0);
  // Qt keeps the size that was set last, so the font ends up with whole pixels: 11.5 gives 12 and
  // 7.5 gives 8.
  f.setPixelSize(static_cast<int>(std::lround(pixels)));
  f.setBold(bold);
  f.setHintingPreference(QFont::PreferNoHinting);
  if (spacing != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
  return f;
}

// Draws a shape lit: a wide faint halo, a narrower one, then the shape itself.
void Glow(QPainter& p, const QPainterPath& shape, const QColor& core, const QColor& halo) {
  // A stroke is centred on the outline, so the widths 5 and 2.5 reach 2.5 and 1.25 pixels outside
  // it. The wide one goes first, and the fill drawn last covers the inner halves.
  for (auto [width, alpha] : {std::pair{5.0, 36}, std::pair{2.5, 80}}) {
    QColor c = halo;
    c.setAlpha(alpha);
    p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
  }
  // The gradient spans the bounding box of the whole path, so shapes joined in one path share one
  // run from light to plain colour.
  QLinearGradient g(shape.boundingRect().topLeft(), shape.boundingRect().bottomLeft());
  g.setColorAt(0, core.lighter(115));
  g.setColorAt(1, core);
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawPath(shape);
}

// ---- Seven-segment digits ----------------------------------------------------------------------------

// Segments a to g of a digit cell, leaning slightly forward like a watch display.
std::array<QPainterPath, 7> Segments(QPointF origin) {
  // L, R, T, M and B are the centre lines of the bars and t is their thickness. With T at 3 and B
  // at 29 the bars reach from 1.2 to 30.8, inside the cell height of 32.
  constexpr double L = 4, R = 20, T = 3, M = 16, B = 29, t = 3.6, gap = 1.0, lean = 0.09;
  // Shears around the middle bar, which stays in place: a point at y = 3 moves 1.17 to the right,
  // one at y = 29 moves 1.17 to the left.
  auto at = [&](double x, double y) { return origin + QPointF(x + (M - y) * lean, y); };
  // A six-sided bar with pointed ends. Its tips lie at x = 5 and 19 before the lean, the gap
  // keeping them off the upright bars.
  auto horizontal = [&](double y) {
    QPainterPath s;
    const double x0 = L + gap, x1 = R - gap;
    s.moveTo(at(x0, y));
    s.lineTo(at(x0 + t / 2, y - t / 2));
    s.lineTo(at(x1 - t / 2, y - t / 2));
    s.lineTo(at(x1, y));
    s.lineTo(at(x1 - t / 2, y + t / 2));
    s.lineTo(at(x0 + t / 2, y + t / 2));
    s.closeSubpath();
    return s;
  };
  // The upright counterpart. The ends are pulled in by the gap, so the bar from 16 to 29 has its
  // tips at 17 and 28.
  auto vertical = [&](double x, double y0, double y1) {
    QPainterPath s;
    y0 += gap;
    y1 -= gap;
    s.moveTo(at(x, y0));
    s.lineTo(at(x + t / 2, y0 + t / 2));
    s.lineTo(at(x + t / 2, y1 - t / 2));
    s.lineTo(at(x, y1));
    s.lineTo(at(x - t / 2, y1 - t / 2));
    s.lineTo(at(x - t / 2, y0 + t / 2));
    s.closeSubpath();
    return s;
  };
  // The order is a to g: top, upper right, lower right, bottom, lower left, upper left, middle.
  // LitDigit indexes the array by letter, so the order must match kDigitSegments.
  return {horizontal(T),     vertical(R, T, M), vertical(R, M, B), horizontal(B),
          vertical(L, M, B), vertical(L, T, M), horizontal(M)};
}

// Which of the segments a to g light each digit.
constexpr const char* kDigitSegments[10] = {"abcdef", "bc",     "abdeg", "abcdg",   "bcfg",
                                            "acdfg",  "acdefg", "abc",   "abcdefg", "abcdfg"};

// Fills all seven segments at alpha 16, without halos. The gaps keep the segments from
// overlapping, so the faint tint stays even.
void GhostDigit(QPainter& p, QPointF origin) {
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(kLit.red(), kLit.green(), kLit.blue(), 16));
  for (const QPainterPath& s : Segments(origin)) p.drawPath(s);
}

// The digit must be 0 to 9, as it indexes the table unchecked. For 1 the letters "bc" pick
// segments 1 and 2. They are joined in one path so that no segment's halo is painted over a
// neighbour's core.
void LitDigit(QPainter& p, QPointF origin, int digit) {
  const auto segments = Segments(origin);
  QPainterPath lit;
  for (const char* c = kDigitSegments[digit]; *c; ++c) lit.addPath(segments[*c - 'a']);
  Glow(p, lit, kLit, kGlow);
}

// The dots sit 0.6 right and left of the cell's middle, at x = 5.6 and 4.4, to follow the lean of
// the digits.
QPainterPath Colon(QPointF origin) {
  QPainterPath dots;
  dots.addEllipse(origin + QPointF(kTickW / 2.0 + 0.6, 11.5), 2.1, 2.1);
  dots.addEllipse(origin + QPointF(kTickW / 2.0 - 0.6, 22.5), 2.1, 2.1);
  return dots;
}

// A line of lit capitals in a cell of the label strips.
void Label(QPainter& p, const QRectF& cell, const QString& text, Qt::Alignment align) {
  // The text is turned into an outline because Glow strokes and fills paths.
  QPainterPath path;
  const QFont f = Font(11.5, true, true, 0.8);
  QFontMetricsF m(f);
  const double w = m.horizontalAdvance(text);
  // Left alignment is the default; the two tests below replace x for the others. One pixel is kept
  // free at the edge.
  double x = cell.left() + 1;
  if (align & Qt::AlignHCenter) x = cell.center().x() - w / 2;
  if (align & Qt::AlignRight) x = cell.right() - w - 1;
  // The baseline centres the capitals rather than the full line height: a cap height of 8 in a 14
  // pixel cell puts it 11 down, with 3 free above and below.
  path.addText(QPointF(x, cell.top() + (cell.height() + m.capHeight()) / 2), f, text);
  Glow(p, path, kLit, kGlow);
}

// A strip of cells. The clock copies cells onto its face as they are, alpha and all, so every cell carries
// the part of the face it covers at its point beneath what it shows.
QImage Strip(const QImage& face, QPoint at, int cells, int cellW, int cellH,
             const std::function<void(QPainter&, QPointF, int)>& draw) {
  QImage img = Blank(cells * cellW, cellH);
  QPainter p(&img);
  Smooth(p);
  for (int i = 0; i < cells; ++i) {
    p.save();
    // Halos can reach past a cell's edge; without the clip they would show in the neighbouring
    // cell.
    p.setClipRect(QRect(i * cellW, 0, cellW, cellH));
    // The same piece of the face, at one point, goes under each cell, since the cells are
    // alternatives for one place.
    p.drawImage(QPoint(i * cellW, 0), face, QRect(at, QSize(cellW, cellH)));
    draw(p, QPointF(i * cellW, 0), i);
    // Drops the clip along with the pens and brushes that draw has set, so the next cell starts
    // afresh.
    p.restore();
  }
  return img;
}

// ---- The window ----------------------------------------------------------------------------------------

enum class State { Off, Hot, Pressed };

// Only the menu button and the web link differ between the states; all else is drawn alike, so
// switching pictures changes nothing around them.
QImage Map(State state) {
  QImage img = Blank(kMapWidth, kMapHeight);
  QPainter p(&img);
  Smooth(p);
  // The half-pixel inset lets the one-pixel outline cover whole pixels instead of blurring over
  // two.
  const QRectF body(0.5, 0.5, kMapWidth - 1, kMapHeight - 1);
  // A graphite body with a soft sheen at the top.
  QLinearGradient bodyFill(0, 0, 0, kMapHeight);
  bodyFill.setColorAt(0.0, QColor(0x4B, 0x58, 0x65));
  bodyFill.setColorAt(0.45, QColor(0x2C, 0x35, 0x3F));
  bodyFill.setColorAt(1.0, QColor(0x1A, 0x20, 0x27));
  p.setPen(QPen(QColor(0x0A, 0x0E, 0x12), 1));
  p.setBrush(bodyFill);
  p.drawRoundedRect(body, 11, 11);
  QLinearGradient sheen(0, 0, 0, 12);
  sheen.setColorAt(0, QColor(255, 255, 255, 60));
  sheen.setColorAt(1, QColor(255, 255, 255, 0));
  // The pen itself carries the gradient, so this inner outline fades out within the top 12 pixels.
  p.setPen(QPen(QBrush(sheen), 1));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(body.adjusted(1, 1, -1, -1), 10, 10);

  // The well the face sits in: the face covers it but for a thin bevel.
  const QRectF well(kClockPos.x() - 1.5, kClockPos.y() - 1.5, kFaceWidth + 3, kFaceHeight + 3);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x03, 0x07, 0x0A));
  p.drawRoundedRect(well, 7, 7);
  p.setPen(QPen(QColor(255, 255, 255, 34), 1));
  p.setBrush(Qt::NoBrush);
  // A pale line just under the well, like light caught on its lower edge, makes the well look
  // sunken.
  p.drawLine(QPointF(well.left() + 6, well.bottom() + 0.5), QPointF(well.right() - 6, well.bottom() + 0.5));

  // The menu button.
  const double press = state == State::Pressed ? 1 : 0;
  QRectF button = QRectF(kMenuArea).adjusted(0.5, 0.5, -0.5, -0.5);
  QLinearGradient buttonFill(button.topLeft(), button.bottomLeft());
  const QColor top = state == State::Hot ? QColor(0x6A, 0x7C, 0x8B) : QColor(0x58, 0x66, 0x73);
  const QColor bottom = state == State::Hot ? QColor(0x43, 0x52, 0x5F) : QColor(0x38, 0x42, 0x4C);
  // Pressed turns the shading round, dark above and lighter below, and press moves the strokes and
  // texts one pixel down with it.
  buttonFill.setColorAt(0, state == State::Pressed ? bottom : top);
  buttonFill.setColorAt(1, state == State::Pressed ? top.darker(115) : bottom);
  p.setPen(QPen(QColor(0x0D, 0x12, 0x17), 1));
  p.setBrush(buttonFill);
  p.drawRoundedRect(button, 5, 5);
  const QColor ink = state == State::Off ? QColor(0xD9, 0xE3, 0xEA) : kLit;
  p.setPen(QPen(ink, 1.1, Qt::SolidLine, Qt::RoundCap));
  for (int i = 0; i < 3; ++i) {
    // The strokes lie at y = 50.2, 52.5 and 54.8, each one lower when pressed.
    const double y = kMenuArea.top() + 3.2 + i * 2.3 + press;
    p.drawLine(QPointF(kMenuArea.left() + 6, y), QPointF(kMenuArea.left() + 12, y));
  }
  p.setFont(Font(8, true, true, 0.6));
  // The text starts 14 pixels in, clear of the strokes, which end at 12.
  p.drawText(QRectF(kMenuArea).adjusted(14, press, 0, press), Qt::AlignVCenter | Qt::AlignLeft, "MENU");

  // The name, engraved between the button and the link.
  const QRectF brand(kMenuArea.right() + 2, kMenuArea.top(), kWebArea.left() - kMenuArea.right() - 4,
                     kMenuArea.height());
  p.setFont(Font(7.5, true, false, 1.6));
  // The dark copy, one pixel lower, must come first so that the pale letters lie on top; the pair
  // gives the engraved look.
  p.setPen(QColor(0, 0, 0, 120));
  p.drawText(brand.translated(0, 1), Qt::AlignCenter, "ZENTICK");
  p.setPen(QColor(255, 255, 255, 80));
  p.drawText(brand, Qt::AlignCenter, "ZENTICK");

  // The web link.
  QFont link = Font(8, false, true, 0.2);
  // Underline and lit colour appear in both the hot and the pressed state.
  link.setUnderline(state != State::Off);
  p.setFont(link);
  p.setPen(state == State::Off ? QColor(0xA9, 0xBD, 0xCB) : kLit);
  p.drawText(QRectF(kWebArea).adjusted(0, press, -4, press), Qt::AlignVCenter | Qt::AlignRight,
             "zentick.example");
  return img;
}

// ---- Sprites -------------------------------------------------------------------------------------------

QImage Bee(int frame) {
  // The frame must be 0 to 3, the size of the angle table.
  QImage img = Blank(34, 32);
  QPainter p(&img);
  Smooth(p);
  p.translate(0, 5);  // room above for the raised wings
  // Wings beat: the angle of the pair over the body, frame by frame.
  const double angles[] = {-40, -12, 18, -12};
  for (int side : {-1, 1}) {
    p.save();
    p.translate(15 + side * 2.5, 11);
    // Multiplying by side mirrors the pair: frame 0 turns the right wing by -48 degrees and the
    // left by 48, frame 2 by 10 and -10. Frames 1 and 3 are equal, so the beat returns the way it
    // came.
    p.rotate(angles[frame] * side - 8 * side);
    p.setPen(QPen(QColor(120, 170, 210, 160), 0.8));
    p.setBrush(QColor(225, 242, 255, 150));
    p.drawEllipse(QPointF(side * 3, -7), 4.5, 8);
    p.restore();
  }
  // Body: golden with dark bands, a round head, a tiny sting.
  p.save();
  // From here to the restore the origin is the body's centre, with the head at negative x and the
  // sting at positive x.
  p.translate(17, 17);
  p.rotate(-8);
  QPainterPath body;
  body.addEllipse(QPointF(0, 0), 10, 6.5);
  QLinearGradient gold(0, -6.5, 0, 6.5);
  gold.setColorAt(0, QColor(0xFF, 0xDF, 0x6B));
  gold.setColorAt(1, QColor(0xE8, 0xA3, 0x12));
  p.setPen(QPen(QColor(0x4A, 0x32, 0x05), 0.9));
  p.setBrush(gold);
  p.drawPath(body);
  // The bands are plain rectangles from -8 to 8, taller than the body's 6.5 either way; the clip
  // trims them to its outline.
  p.setClipPath(body);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x2B, 0x21, 0x12));
  for (double x : {-3.5, 1.5, 6.5}) p.drawRect(QRectF(x, -8, 2.6, 16));
  // The sting and head lie partly outside the body and would be cut off if the clip stayed on.
  p.setClipping(false);
  p.setBrush(QColor(0x2B, 0x21, 0x12));
  QPainterPath sting;
  sting.moveTo(9.6, -1.2);
  sting.lineTo(13.5, 0);
  sting.lineTo(9.6, 1.2);
  p.drawPath(sting);
  p.setBrush(QColor(0x33, 0x28, 0x18));
  p.drawEllipse(QPointF(-11, -1), 4.6, 4.4);
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(-12.4, -2.2), 1.4, 1.4);
  p.setPen(QPen(QColor(0x33, 0x28, 0x18), 0.8));
  p.drawLine(QPointF(-12.5, -4.5), QPointF(-15, -9));
  p.drawLine(QPointF(-10.5, -4.8), QPointF(-11.5, -9.5));
  p.restore();
  return img;
}

// The frame must be 0 to 3. Only the width of the wings changes with it.
QImage Butterfly(int frame) {
  QImage img = Blank(34, 30);
  QPainter p(&img);
  Smooth(p);
  // The wings close and open: their width over the frames.
  const double spread[] = {1.0, 0.62, 0.25, 0.62};
  p.translate(17, 15);
  for (int side : {-1, 1}) {
    p.save();
    // One wing is described, for the right side; a negative factor mirrors it. In frame 2 the
    // wing's point at x = 15 lands at 3.75.
    p.scale(side * spread[frame], 1);
    QPainterPath upper, lower;
    upper.moveTo(0, -1);
    upper.cubicTo(6, -16, 18, -14, 15, -3);
    upper.cubicTo(13, 1, 5, 1, 0, 0);
    lower.moveTo(0, 1);
    lower.cubicTo(9, 1, 14, 8, 9, 12);
    lower.cubicTo(5, 14, 1, 8, 0, 2);
    QRadialGradient wing(QPointF(3, -2), 16);
    wing.setColorAt(0, QColor(0xFF, 0xB3, 0xE0));
    wing.setColorAt(0.55, QColor(0xB0, 0x6C, 0xF2));
    wing.setColorAt(1, QColor(0x5B, 0x3C, 0xC4));
    p.setPen(QPen(QColor(0x2E, 0x1F, 0x5E), 0.9));
    p.setBrush(wing);
    p.drawPath(upper);
    p.drawPath(lower);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawEllipse(QPointF(11, -7), 1.8, 1.8);
    p.drawEllipse(QPointF(7, 8), 1.3, 1.3);
    p.restore();
  }
  // The body comes after the wings, outside their scaling, so it keeps its width and hides the
  // seam between them.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x2E, 0x24, 0x3A));
  p.drawRoundedRect(QRectF(-1.3, -7, 2.6, 16), 1.3, 1.3);
  p.setPen(QPen(QColor(0x2E, 0x24, 0x3A), 0.8));
  p.drawLine(QPointF(-0.5, -7), QPointF(-3.5, -12));
  p.drawLine(QPointF(0.5, -7), QPointF(3.5, -12));
  return img;
}

// The frame must be 0 to 3, as it picks both the size and the turn.
QImage Sparkle(int frame) {
  QImage img = Blank(22, 22);
  QPainter p(&img);
  Smooth(p);
  // A four-pointed star that swells and turns as it twinkles.
  const double size[] = {5, 8, 10, 7};
  const double turn[] = {0, 15, 30, 45};
  p.translate(11, 11);
  p.rotate(turn[frame]);
  QPainterPath star;
  // w places the curves' control points close to the centre, which pulls the sides in between the
  // tips: a radius of 10 gives 2.2.
  const double r = size[frame], w = r * 0.22;
  star.moveTo(0, -r);
  star.quadTo(w, -w, r, 0);
  star.quadTo(w, w, 0, r);
  star.quadTo(-w, w, -r, 0);
  star.quadTo(-w, -w, 0, -r);
  Glow(p, star, QColor(0xE8, 0xFA, 0xFF), kGlow);
  return img;
}

}  // namespace

std::vector<Picture> MapPictures() {
  return {{"Off_Face", Map(State::Off)}, {"Hot_Face", Map(State::Hot)}, {"Press_Face", Map(State::Pressed)}};
}

// The background must be complete before the strips are made, because their cells copy it, faint
// segments and reflection included. The numbers in pt follow the order of FacePoints.
std::vector<Picture> FacePictures() {
  const auto& pt = FacePoints();
  // The glass, with every cell's segments faintly visible as on a real display.
  QImage bg = Blank(kFaceWidth, kFaceHeight);
  {
    // The painter has its own block, so it has finished with bg before the strips read from it.
    QPainter p(&bg);
    Smooth(p);
    QLinearGradient glass(0, 0, 0, kFaceHeight);
    glass.setColorAt(0, kGlassTop);
    glass.setColorAt(1, kGlassBottom);
    p.setPen(Qt::NoPen);
    p.setBrush(glass);
    p.drawRoundedRect(QRectF(0, 0, kFaceWidth, kFaceHeight), 6, 6);
    // These are the four digit places; point 2 is the colon.
    for (int i : {0, 1, 3, 4}) GhostDigit(p, pt[i]);
    p.setBrush(QColor(kLit.red(), kLit.green(), kLit.blue(), 16));
    p.drawPath(Colon(pt[2]));
    // The line between the time and the date.
    const double x = (pt[4].x() + kDigitW + pt[5].x()) / 2.0;
    // The rule stands at x = 127.5, halfway between the last digit's end at 122 and the labels'
    // start at 133, and so fills one pixel column. It fades out at both ends.
    QLinearGradient rule(0, 6, 0, kFaceHeight - 6);
    rule.setColorAt(0, QColor(kLit.red(), kLit.green(), kLit.blue(), 0));
    rule.setColorAt(0.5, QColor(kLit.red(), kLit.green(), kLit.blue(), 70));
    rule.setColorAt(1, QColor(kLit.red(), kLit.green(), kLit.blue(), 0));
    p.setPen(QPen(QBrush(rule), 1));
    p.drawLine(QPointF(x, 6), QPointF(x, kFaceHeight - 6));
    // A reflection across the upper half of the glass.
    QLinearGradient shine(0, 0, 0, kFaceHeight / 2.0);
    shine.setColorAt(0, QColor(255, 255, 255, 26));
    shine.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(shine);
    p.drawRoundedRect(QRectF(1, 1, kFaceWidth - 2, kFaceHeight / 2.0), 5, 5);
  }
  // One strip serves all four digit places though its background comes from the first. That works
  // because the places share y = 4 and the glass shades only from top to bottom; a sideways change
  // in the face would show as seams.
  QImage digits =
      Strip(bg, pt[0], 10, kDigitW, kDigitH, [](QPainter& p, QPointF o, int i) { LitDigit(p, o, i); });
  // Cell 0 has the lit colon. Cell 1 gets nothing drawn on it and so shows the face's faint one.
  QImage tick = Strip(bg, pt[2], 2, kTickW, kDigitH, [](QPainter& p, QPointF o, int i) {
    if (i == 0) Glow(p, Colon(o), kLit, kGlow);
  });
  // The position in the list is the cell number, so Monday is cell 0 and January is cell 0 of the
  // months.
  static const char* kDays[] = {"MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN"};
  static const char* kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                  "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  QImage weekDays = Strip(bg, pt[5], 7, kWeekDayW, kLabelH, [](QPainter& p, QPointF o, int i) {
    Label(p, QRectF(o, QSizeF(kWeekDayW, kLabelH)), kDays[i], Qt::AlignLeft);
  });
  // Cells count from 0 but days from 1: cell 0 shows 1 and cell 30 shows 31.
  QImage days = Strip(bg, pt[6], 31, kDayW, kLabelH, [](QPainter& p, QPointF o, int i) {
    Label(p, QRectF(o, QSizeF(kDayW, kLabelH)), QString::number(i + 1), Qt::AlignLeft);
  });
  QImage months = Strip(bg, pt[7], 12, kMonthW, kLabelH, [](QPainter& p, QPointF o, int i) {
    Label(p, QRectF(o, QSizeF(kMonthW, kLabelH)), kMonths[i], Qt::AlignLeft);
  });
  return {{"Bg", bg},     {"Digits", digits}, {"Tick", tick}, {"WeekDays", weekDays},
          {"Days", days}, {"Months", months}};
}

std::vector<Sprite> Sprites() {
  std::vector<Sprite> out;
  const std::pair<const char*, QImage (*)(int)> kinds[] = {
      {"Bee", &Bee}, {"Butterfly", &Butterfly}, {"Sparkle", &Sparkle}};
  for (auto [name, draw] : kinds) {
    Sprite s{name, {}};
    // Four frames, named like Bee_0 to Bee_3. The count must match the four-entry tables in the
    // drawing functions, which are indexed without a check.
    for (int i = 0; i < 4; ++i) s.frames.push_back({QString("%1_%2").arg(name).arg(i), draw(i)});
    out.push_back(std::move(s));
  }
  return out;
}

QImage Icon(int size) {
  QImage img = Blank(size, size);
  QPainter p(&img);
  Smooth(p);
  // All that follows is laid out on a 64 by 64 grid; at size 32 the factor is 0.5 and the strokes
  // thin out in step.
  p.scale(size / 64.0, size / 64.0);
  QRadialGradient face(QPointF(26, 22), 40);
  face.setColorAt(0, QColor(0x1C, 0x3D, 0x55));
  face.setColorAt(1, QColor(0x07, 0x14, 0x1D));
  p.setPen(QPen(QColor(0xD6, 0xE4, 0xEE), 3.2));
  p.setBrush(face);
  p.drawEllipse(QPointF(32, 32), 28, 28);
  p.setPen(QPen(QColor(kLit.red(), kLit.green(), kLit.blue(), 150), 2, Qt::SolidLine, Qt::RoundCap));
  // Marks at 12, 3, 6 and 9. Sine for x and minus cosine for y make angle 0 point up and run
  // clockwise: h = 3 gives a line from (53, 32) to (56, 32).
  for (int h = 0; h < 12; h += 3) {
    const double a = h * M_PI / 6;
    p.drawLine(QPointF(32 + 21 * std::sin(a), 32 - 21 * std::cos(a)),
               QPointF(32 + 24 * std::sin(a), 32 - 24 * std::cos(a)));
  }
  QPainterPath hands;
  // Each hand starts with its own move to the centre, so the two stay separate lines.
  hands.moveTo(32, 32);
  hands.lineTo(32 + 13 * std::sin(-M_PI / 3), 32 - 13 * std::cos(-M_PI / 3));  // ten o'clock
  hands.moveTo(32, 32);
  hands.lineTo(32 + 19 * std::sin(M_PI / 3), 32 - 19 * std::cos(M_PI / 3));  // ten past
  // The hands are open lines with no area to fill, so the glow is made of strokes alone: a wide
  // faint one, then an opaque narrower one on top.
  for (auto [width, alpha] : {std::pair{8.0, 50}, std::pair{4.5, 255}}) {
    QColor c = alpha == 255 ? kLit : kGlow;
    c.setAlpha(alpha);
    p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(hands);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  // The hub goes last to cover the point where the hands meet.
  p.drawEllipse(QPointF(32, 32), 2.6, 2.6);
  return img;
}

}  // namespace skinart
