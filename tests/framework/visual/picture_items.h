// Image items of one colour, stored as PNG image objects, for the tests of what draws from image collections.
#pragma once

#include <gtest/gtest.h>

#include "framework/visual/images.h"

namespace vl::test {

inline TXImageItem* AddColourPicture(TXImageCollection& images, const String& name, ui::TColor colour, int w,
                                     int h) {
  ui::TBitmap b;
  b.SetSize(w, h);
  b.Canvas()->Brush()->SetColor(colour);
  b.Canvas()->FillRect(ui::Rect(0, 0, w, h));
  auto png = rtl::MakeOwned<ui::TPngImage>();
  png->Assign(&b);
  TXImageItem* item = images.Add();
  item->SetName(name);
  EXPECT_TRUE(item->Data()->LoadFrom(png.get()));
  return item;
}

}  // namespace vl::test
