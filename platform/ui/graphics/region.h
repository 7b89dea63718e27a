// A window region: a set of pixels made of rectangles (a QRegion underneath).
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/types.h"

class QRegion;

namespace ui {

class TRegion {
 public:
  TRegion();
  ~TRegion();
  TRegion(const TRegion& other);
  TRegion& operator=(const TRegion& other);
  // The union of the rectangles, clipped to the bounds. The rectangles come in bands as Qt keeps them: sorted
  // by top then left, not overlapping, those of one top of one height and none touching its neighbour on the
  // left or right (runs of one pixel row each are).
  static TRegion FromRects(const std::vector<TRect>& rects, const TRect& bounds);
  bool IsEmpty() const;
  bool Contains(int x, int y) const;
  TRect Bounds() const;
  // The rectangles the region is made of, disjoint.
  std::vector<TRect> Rects() const;
  const QRegion& Region() const { return *region_; }

 private:
  std::unique_ptr<QRegion> region_;
};

}  // namespace ui
