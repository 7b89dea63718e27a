// Image controls: picking from a collection, auto size, the positions, the bevels, the shared kernel, and
// the link to a picture that someone else owns.
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <string>
#include <vector>

#include "framework/visual/imagecontrols.h"
#include "tests/framework/visual/picture_items.h"
#include "tests/framework/visual/shots.h"
#include "tests/platform/ui/form_test.h"

namespace vl {
namespace {

using ui::test::FormTest;

using test::ColorAt;

// A picture of two halves, red left and blue right, as a bitmap (opaque) image object.
rtl::Owned<TXImageObject> TwoHalves(int w, int h) {
  ui::TBitmap b;
  b.SetSize(w, h);
  b.Canvas()->Brush()->SetColor(ui::clRed);
  b.Canvas()->FillRect(ui::Rect(0, 0, w / 2, h));
  b.Canvas()->Brush()->SetColor(ui::clBlue);
  b.Canvas()->FillRect(ui::Rect(w / 2, 0, w, h));
  auto o = rtl::MakeOwned<TXImageObject>();
  // b is destroyed on return, so callers rely on the object keeping picture data of its own.
  EXPECT_TRUE(o->LoadFrom(&b));
  return o;
}

// Each test starts with a 40 by 20 image on a white form, so white in a shot means that the form
// shows through.
struct ImageTest : FormTest {
  TXImage* image = nullptr;
  rtl::Owned<TXImageCollection> images = rtl::MakeOwned<TXImageCollection>(nullptr);
  void SetUp() override {
    FormTest::SetUp();
    form->SetColor(ui::clWhite);
    image = Make<TXImage>(form, 10, 10, 40, 20);
  }
  // The image's area of the form.
  QImage Shot() {
    // Cropped to the control, so the tests' pixel positions count from its own top left corner.
    return test::Shot(form).copy(image->Left(), image->Top(), image->Width(), image->Height());
  }
};

// The cases describe a search that starts at the first picture and moves on only to narrower ones,
// so the rule in the name needs a collection stored from wide to narrow. At size 20 the widths 64,
// 48, 32, 16 give 32; stored the other way round, 16 stays although it is too narrow. Size 0 keeps
// the first.
TEST_F(ImageTest, SelectImagePicksTheNarrowestPictureAtLeastIconSizeWide) {
  struct Case {
    std::vector<int> widths;
    int iconSize;
    int want;  // the item shown; -1 for none
  };
  // clang-format off
  const Case cases[] = {
      {{64, 48, 32, 16}, 20, 2},
      {{64, 48, 32, 16}, 16, 3},
      {{64, 48, 32, 16}, 0, 0},
      {{64, 48, 32, 16}, 100, 0},  // none is narrower than the first
      {{16, 32, 48, 64}, 20, 0},   // stored small to large: the first stays
      {{}, 20, -1},
  };
  // clang-format on
  for (const Case& c : cases) {
    images->Clear();
    for (int w : c.widths) test::AddColourPicture(*images, u"p" + rtl::IntToStr(w), ui::clRed, w, w);
    image->SetIconSize(c.iconSize);
    image->SetImage(test::ColourPng(5, 5, ui::clLime).get());  // something to replace
    image->SelectImage(images.get());
    TXImageObject* want = c.want < 0 ? nullptr : images->GetItem(c.want)->Data();
    EXPECT_EQ(image->Image(), want) << c.iconSize << " " << c.widths.size();
  }
}

TEST_F(ImageTest, AutoSizeAddsTheBevelsToThePicturesSize) {
  auto picture = test::ColourPng(30, 20, ui::clRed);
  image->SetAutoSize(true);
  image->SetImage(picture.get());
  EXPECT_EQ(image->BoundsRect(), ui::Bounds(10, 10, 30, 20));
  struct Case {
    ui::TBevelCut outer, inner;
    int border;
  } cases[] = {{ui::bvRaised, ui::bvNone, 2},
               {ui::bvNone, ui::bvLowered, 2},
               {ui::bvSpace, ui::bvRaised, 4},
               {ui::bvNone, ui::bvNone, 0}};
  for (const Case& c : cases) {
    // A bevel other than bvNone takes one pixel on each side, so two of them add 4 to the width
    // and the height. The last case returns to 30 by 20, which shows that borders don't pile up.
    image->SetBevelStyle(c.outer);
    image->SetImageBevelStyle(c.inner);
    EXPECT_EQ(image->BoundsRect(), ui::Bounds(10, 10, 30 + c.border, 20 + c.border)) << c.border;
  }
  // An icon takes the size of its entry that best fits IconSize.
  std::vector<rtl::Owned<ui::TBitmap>> entries;
  // Holds bare pointers to bitmaps that entries keeps alive; when entries grows, the owners move
  // but the bitmaps stay put.
  std::vector<const ui::TGraphic*> list;
  for (int size : {16, 32, 48}) {
    entries.push_back(rtl::MakeOwned<ui::TBitmap>());
    entries.back()->SetSize(size, size);
    list.push_back(entries.back().get());
  }
  auto icon = rtl::MakeOwned<ui::TIcon>();
  icon->SetImages(list);
  auto iconObject = rtl::MakeOwned<TXImageObject>();
  ASSERT_TRUE(iconObject->LoadFrom(icon.get()));
  image->SetBevelStyle(ui::bvRaised);
  image->SetImage(iconObject.get());
  // 40 lies 8 away from both 32 and 48, and the smaller entry is the one expected: 32 plus 2 for
  // the raised bevel makes 34.
  image->SetIconSize(40);
  EXPECT_EQ(image->BoundsRect(), ui::Bounds(10, 10, 34, 34));
  image->SetIconSize(48);
  EXPECT_EQ(image->BoundsRect(), ui::Bounds(10, 10, 50, 50));
  // Without a picture the size stays.
  image->SetImage(nullptr);
  EXPECT_EQ(image->BoundsRect(), ui::Bounds(10, 10, 50, 50));
}

TEST_F(ImageTest, EveryPositionButDefaultAndBestFitStretches) {
  auto picture = TwoHalves(10, 10);
  image->SetImage(picture.get());
  ShowActive();
  image->SetPosition(ipStretch);
  const QImage stretched = Shot();
  // Both points lie outside the 10 by 10 area that an unstretched picture would cover in the
  // corner; the seam between the halves is now at x 20.
  EXPECT_EQ(ColorAt(stretched, 2, 18), ui::clRed);
  EXPECT_EQ(ColorAt(stretched, 37, 2), ui::clBlue);
  for (TXImagePosition p : {ipCenter, ipTile, ipCustom, ipFitWidth, ipFitHeight, ipColorOnly}) {
    image->SetPosition(p);
    EXPECT_EQ(Shot(), stretched) << int(p);
  }
  // At its natural size in the top-left corner.
  image->SetPosition(ipDefault);
  // Unstretched, the seam is at x 5 and the picture ends at x 9, so 7 is blue and 12 is the form's
  // white.
  QImage natural = Shot();
  EXPECT_EQ(ColorAt(natural, 7, 5), ui::clBlue);
  EXPECT_EQ(ColorAt(natural, 12, 5), ui::clWhite);
  // Fitted and centred on the background colour, never enlarged.
  image->SetPosition(ipBestFit);
  image->SetBgColor(ui::clYellow);
  QImage fitted = Shot();
  // The 10 by 10 picture in a 40 by 20 control starts at (40 - 10) / 2 = 15 and ends at 24, so 25
  // is background again. Enlarged to the full height it would reach from 10 to 29 and cover that
  // point.
  EXPECT_EQ(ColorAt(fitted, 2, 2), ui::clYellow);
  EXPECT_EQ(ColorAt(fitted, 15, 10), ui::clRed);
  EXPECT_EQ(ColorAt(fitted, 24, 10), ui::clBlue);
  EXPECT_EQ(ColorAt(fitted, 25, 10), ui::clYellow);
  // Resampled through the shared kernel.
  ASSERT_NE(ImageKernel(), nullptr);
  EXPECT_FLOAT_EQ(ImageKernel()->Radius(), 3.0f);
  image->SetResample(true);
  image->SetPosition(ipStretch);
  const QImage resampled = Shot();
  // Both points are far from the seam at x 20, because resampling blends the colours near it.
  EXPECT_EQ(ColorAt(resampled, 2, 10), ui::clRed);
  EXPECT_EQ(ColorAt(resampled, 37, 10), ui::clBlue);

  // A look at each position, with bevels.
  image->SetBounds(10, 10, 60, 50);
  image->SetBevelStyle(ui::bvLowered);
  image->SetImageBevelStyle(ui::bvRaised);
  image->SetResample(false);
  for (auto [p, name] : {std::pair{ipDefault, "default"}, {ipBestFit, "bestfit"}, {ipStretch, "stretch"}}) {
    image->SetPosition(p);
    Shot().save(QString("/tmp/skp/image_%1.png").arg(name));
  }
}

TEST_F(ImageTest, TheBevelsTakeTheirColoursFromTheirOwnCut) {
  auto picture = TwoHalves(10, 10);
  image->SetBounds(10, 10, 40, 40);
  image->SetImage(picture.get());
  image->SetPosition(ipBestFit);
  ShowActive();
  const ui::TColor light = ui::ColorToRGB(ui::clBtnHighlight), dark = ui::ColorToRGB(ui::clBtnShadow);
  const ui::TColor bg = ui::ColorToRGB(ui::clBtnFace);
  struct Case {
    ui::TBevelCut outer, inner;
    ui::TColor outerTopLeft, outerBottomRight;  // at (0, 0) and (39, 39)
    ui::TColor innerTopLeft, innerBottomRight;  // round the fitted picture: (14, 14) and (25, 25)
  };
  // clang-format off
  const Case cases[] = {
      {ui::bvNone,    ui::bvRaised,  bg,    bg,    light, dark},  // the picture's bevel without an outer one
      {ui::bvNone,    ui::bvLowered, bg,    bg,    dark,  light},
      {ui::bvRaised,  ui::bvNone,    light, dark,  bg,    bg},
      {ui::bvLowered, ui::bvSpace,   dark,  light, dark,  dark},
      {ui::bvSpace,   ui::bvRaised,  dark,  dark,  light, dark},
  };
  // clang-format on
  for (const Case& c : cases) {
    // The picture is centred in 40 by 40 and covers 15 to 24 both ways, so its bevel runs through
    // 14 and 25. Raised is light at the top left and dark at the bottom right, lowered the
    // reverse, and bvSpace dark at both.
    image->SetBevelStyle(c.outer);
    image->SetImageBevelStyle(c.inner);
    const QImage img = Shot();
    SCOPED_TRACE(std::to_string(c.outer) + "/" + std::to_string(c.inner));
    EXPECT_EQ(ColorAt(img, 0, 0), c.outerTopLeft);
    EXPECT_EQ(ColorAt(img, 39, 39), c.outerBottomRight);
    EXPECT_EQ(ColorAt(img, 14, 14), c.innerTopLeft);
    EXPECT_EQ(ColorAt(img, 25, 25), c.innerBottomRight);
    EXPECT_EQ(ColorAt(img, 15, 15), ui::clRed);
  }
}

TEST_F(ImageTest, APictureFreedWhileShownLeavesAnEmptyImage) {
  test::AddColourPicture(*images, u"a", ui::clRed, 30, 20);
  auto* contained = Make<TXContainedImage>(form, 60, 10, 40, 20);
  image->SetImage(images->GetItem(0)->Data());
  // The first control links to the collection's picture, while this one copies it into OwnImage;
  // deleting the item therefore empties the first and leaves this one.
  contained->SetImage(images->GetItem(0)->Data());
  ShowActive();
  EXPECT_EQ(ColorAt(Shot(), 5, 5), ui::clRed);
  EXPECT_EQ(contained->Image(), contained->OwnImage()) << "a copy of its own";
  images->Delete(0);
  EXPECT_EQ(image->Image(), nullptr);
  EXPECT_EQ(ColorAt(Shot(), 5, 5), ui::clWhite) << "the form shows through";
  EXPECT_EQ(image->Perform(ui::WM_ERASEBKGND), 0);
  // The copy stays; nil empties it.
  ASSERT_EQ(contained->Image(), contained->OwnImage());
  EXPECT_EQ(contained->Image()->Width(), 30);
  // Image then answers null, but the control's own object lives on with an empty stream.
  contained->SetImage(nullptr);
  EXPECT_EQ(contained->Image(), nullptr);
  EXPECT_EQ(contained->OwnImage()->DataStream()->Size(), 0);
}

// The answer is 1 when the control needs no background painted beneath it. It goes by the kind of
// picture: none gives 0, a bitmap 1, and a PNG 0 even when plain red is asked for.
TEST_F(ImageTest, AnOpaquePictureNeedsNoErase) {
  EXPECT_EQ(image->Perform(ui::WM_ERASEBKGND), 0);
  auto opaque = TwoHalves(4, 4);
  image->SetImage(opaque.get());
  EXPECT_EQ(image->Perform(ui::WM_ERASEBKGND), 1);
  auto png = test::ColourPng(4, 4, ui::clRed);  // may hold transparent pixels
  image->SetImage(png.get());
  EXPECT_EQ(image->Perform(ui::WM_ERASEBKGND), 0);
}

}  // namespace
}  // namespace vl
