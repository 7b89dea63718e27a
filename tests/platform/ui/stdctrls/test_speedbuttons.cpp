// The flat tool button: its frame comes with the mouse, a press sinks it, a click fires once, and its
// glyph is drawn with its alpha in the middle.
#include <QImage>

#include "platform/ui/stdctrls/speedbuttons.h"
#include "tests/platform/ui/form_test.h"

namespace ui::test {
namespace {

TColor At(const QImage& img, int x, int y) {
  const QRgb p = img.pixel(x, y);
  return RGB(static_cast<uint8_t>(qRed(p)), static_cast<uint8_t>(qGreen(p)), static_cast<uint8_t>(qBlue(p)));
}

using SpeedButtonTest = FormTest;

TEST_F(SpeedButtonTest, AFlatButtonShowsItsFrameOnlyUnderTheMouse) {
  form->SetColor(clWhite);
  auto* button = Make<TSpeedButton>(form, 10, 10, 20, 20);
  button->SetFlat(true);
  // A 4 by 4 glyph: opaque green left half, clear right half.
  TBitmap glyph;
  glyph.SetSize(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 2; ++x) {
      uint8_t* p = glyph.ScanLine(y) + x * 4;
      p[1] = p[3] = 255;
    }
  button->SetGlyph(&glyph);
  int clicks = 0;
  button->OnClick = [&](rtl::TObject*) { ++clicks; };
  ShowActive();
  auto shot = [&] { return form->Peer()->grab().toImage().copy(10, 10, 20, 20); };

  QImage img = shot();
  EXPECT_EQ(At(img, 0, 0), clWhite) << "no frame";
  EXPECT_EQ(At(img, 8, 8), clLime) << "the glyph in the middle";
  EXPECT_EQ(At(img, 10, 8), clWhite) << "its clear half shows the form";
  button->Perform(CM_MOUSEENTER);
  EXPECT_TRUE(button->ShowsFrame());
  img = shot();
  EXPECT_EQ(At(img, 0, 0), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(At(img, 19, 19), ColorToRGB(clBtnShadow));
  button->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(5, 5));
  EXPECT_TRUE(button->Pressed());
  img = shot();
  EXPECT_EQ(At(img, 0, 0), ColorToRGB(clBtnShadow)) << "pressed in";
  EXPECT_EQ(At(img, 9, 9), clLime) << "the glyph sinks by a pixel";
  button->Perform(WM_LBUTTONUP, 0, MakeLParam(5, 5));
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(button->Pressed());
  button->Perform(CM_MOUSELEAVE);
  EXPECT_FALSE(button->ShowsFrame());
  // Not flat: always framed, on its own face.
  button->SetFlat(false);
  img = shot();
  EXPECT_EQ(At(img, 0, 0), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(At(img, 10, 8), ColorToRGB(clBtnFace));
  button->SetGlyph(nullptr);
  EXPECT_TRUE(button->Glyph()->Empty());
}

}  // namespace
}  // namespace ui::test
