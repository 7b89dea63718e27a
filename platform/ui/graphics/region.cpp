/*
 * Wraps a QRegion behind an owning pointer and converts between Qt's rectangles and TRect, whose
 * right and bottom edges lie just outside the area. Copies are deep.
 */
#include "platform/ui/graphics/region.h"

#include <QRegion>

namespace ui {

TRegion::TRegion() : region_(std::make_unique<QRegion>()) {}
TRegion::~TRegion() = default;
TRegion::TRegion(const TRegion& other) : region_(std::make_unique<QRegion>(*other.region_)) {}
TRegion& TRegion::operator=(const TRegion& other) {
  *region_ = *other.region_;
  return *this;
}

TRegion TRegion::FromRects(const std::vector<TRect>& rects, const TRect& bounds) {
  std::vector<QRect> list;
  list.reserve(rects.size());
  for (const TRect& r : rects)
    if (!r.IsEmpty()) list.emplace_back(r.Left, r.Top, r.Width(), r.Height());
  TRegion out;
  // setRects takes the list as it stands, without sorting or merging, so the loop above must keep
  // the caller's banded order.
  out.region_->setRects(list.data(), static_cast<int>(list.size()));
  *out.region_ &= QRect(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
  return out;
}

bool TRegion::IsEmpty() const { return region_->isEmpty(); }
bool TRegion::Contains(int x, int y) const { return region_->contains(QPoint(x, y)); }

TRect TRegion::Bounds() const {
  const QRect b = region_->boundingRect();
  // QRect::right() is left + width - 1, so the exclusive edge is summed instead: left 10 and width
  // 5 give 15.
  return b.isEmpty() ? TRect{} : TRect{b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
}

std::vector<TRect> TRegion::Rects() const {
  std::vector<TRect> out;
  for (const QRect& r : *region_)
    out.push_back({r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
  return out;
}

}  // namespace ui
