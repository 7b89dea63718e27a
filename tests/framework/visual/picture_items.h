// Pictures of one colour, stored as PNG image objects, for the tests of what draws from image objects and
// image collections.
#pragma once

#include <gtest/gtest.h>

#include "framework/visual/images.h"

namespace vl::test {

inline rtl::Owned<TXImageObject> ColourPng(int w, int h, ui::TColor colour) {
  ui::TBitmap b;
  b.SetSize(w, h);
  b.Canvas()->Brush()->SetColor(colour);
  b.Canvas()->FillRect(ui::Rect(0, 0, w, h));
  auto png = rtl::MakeOwned<ui::TPngImage>();
  png->Assign(&b);
  auto o = rtl::MakeOwned<TXImageObject>();
  EXPECT_TRUE(o->LoadFrom(png.get()));
  return o;
}

inline TXImageItem* AddColourPicture(TXImageCollection& images, const String& name, ui::TColor colour, int w,
                                     int h) {
  TXImageItem* item = images.Add();
  item->SetName(name);
  EXPECT_TRUE(item->Data()->LoadFrom(ColourPng(w, h, colour).get()));
  return item;
}

}  // namespace vl::test
