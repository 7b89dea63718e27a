/*
 * Translates the platform's text flags into Qt's, then measures the text and, unless only its size
 * is asked for, paints it. Accelerator prefixes and ellipses are settled on the string before
 * measuring, so the size returned is that of the text as shown. The rectangle is changed under
 * DT_CALCRECT alone.
 */
#include "platform/ui/stdctrls/drawtext.h"

#include <QFontMetrics>
#include <QPainter>

#include "platform/ui/stdctrls/appearance.h"

namespace ui {

namespace {

// The text without its accelerator prefixes ("&&" stays one "&").
QString WithoutPrefixes(const QString& s) {
  QString out;
  out.reserve(s.size());
  for (qsizetype i = 0; i < s.size(); ++i) {
    // Skips the "&" and takes the next character as it is: "&File" gives "File" and "a&&b" gives
    // "a&b". A lone "&" at the end stays.
    if (s[i] == u'&' && i + 1 < s.size()) ++i;
    out += s[i];
  }
  return out;
}

// A line cut to the width with an ellipsis: at its end, at a word, or (for a path) before its last part.
QString Elide(const QFontMetrics& m, const QString& line, int width, uint32_t flags) {
  if (m.horizontalAdvance(line) <= width) return line;
  if (flags & DT_PATH_ELLIPSIS) {
    const qsizetype slash = std::max(line.lastIndexOf(u'\\'), line.lastIndexOf(u'/'));
    // The last part keeps its slash: "dir\sub\a.txt" splits into "dir\sub" and "\a.txt", and only
    // the first is shortened. With a slash just at the start, or a last part that fills the width
    // by itself, the whole line is cut in the middle.
    if (slash > 0) {
      const QString tail = line.mid(slash);
      const int room = width - m.horizontalAdvance(tail);
      if (room > 0) return m.elidedText(line.left(slash), Qt::ElideMiddle, room) + tail;
    }
    return m.elidedText(line, Qt::ElideMiddle, width);
  }
  return m.elidedText(line, Qt::ElideRight, width);
}

}  // namespace

int DrawText(TCanvas& canvas, rtl::StringView text, TRect& rect, uint32_t flags) {
  const QFont font = canvas.Font()->ToQFont();
  const QFontMetrics metrics(font);
  QString s = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
  const bool single = flags & DT_SINGLELINE;
  const bool wrap = (flags & DT_WORDBREAK) && !single;
  int qflags = 0;
  if (flags & DT_EXPANDTABS) qflags |= Qt::TextExpandTabs;
  if (single) qflags |= Qt::TextSingleLine;
  if (wrap) qflags |= Qt::TextWordWrap;
  // DT_RIGHT wins over DT_CENTER when both are set, as DT_BOTTOM does over DT_VCENTER below.
  qflags |= (flags & DT_RIGHT) ? Qt::AlignRight : (flags & DT_CENTER) ? Qt::AlignHCenter : Qt::AlignLeft;
  if (single && (flags & DT_BOTTOM))
    qflags |= Qt::AlignBottom;
  else if (single && (flags & DT_VCENTER))
    qflags |= Qt::AlignVCenter;
  else
    qflags |= Qt::AlignTop;
  const bool prefixes = !(flags & DT_NOPREFIX);
  // Wrapped text is not cut, whatever ellipsis flags are set.
  const bool elide = (flags & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) && !wrap;
  if (elide) {
    // Cut lines lose their accelerator underline.
    if (prefixes) s = WithoutPrefixes(s);
    QStringList lines = single ? QStringList{s} : s.split(u'\n');
    for (QString& line : lines) line = Elide(metrics, line, std::max(0, rect.Width()), flags);
    s = lines.join(u'\n');
  } else if (prefixes) {
    qflags |= (flags & DT_HIDEPREFIX) ? Qt::TextHideMnemonic : Qt::TextShowMnemonic;
  }
  if (s.isEmpty()) {
    if (flags & DT_CALCRECT) {
      rect.Right = rect.Left;
      rect.Bottom = rect.Top;
    }
    return 0;
  }
  const QRect area(rect.Left, rect.Top, rect.Width(), rect.Height());
  // Measured where a line may run on as far as it needs (unless it wraps).
  const QRect room(rect.Left, rect.Top, wrap ? std::max(1, rect.Width()) : 1 << 20, 1 << 20);
  // Only the width and height of this rectangle are used, so the horizontal alignment is left out.
  const QRect bound = metrics.boundingRect(room, qflags & ~(Qt::AlignRight | Qt::AlignHCenter), s);
  if (flags & DT_CALCRECT) {
    rect.Right = rect.Left + bound.width();
    rect.Bottom = rect.Top + bound.height();
    return bound.height();
  }
  QPainter* painter = canvas.PainterForStandIn();
  if (!painter) return bound.height();
  painter->save();
  // Intersecting keeps a clip already set on the canvas in force.
  if (!(flags & DT_NOCLIP)) painter->setClipRect(area, Qt::IntersectClip);
  painter->setFont(font);
  if (canvas.Brush()->Style() != bsClear) {
    // The brush fills just the area the aligned text takes up, not the whole rectangle.
    const QRect placed = metrics.boundingRect(area, qflags, s);
    painter->fillRect(placed, ToQColor(canvas.Brush()->Color()));
  }
  painter->setPen(ToQColor(canvas.Font()->Color()));
  painter->drawText(area, qflags, s);
  painter->restore();
  return bound.height();
}

}  // namespace ui
