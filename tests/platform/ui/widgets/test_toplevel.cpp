/*
 * Checks how a form appears as a top-level Qt widget: its region, layered picture, window flags,
 * icon and frame buttons. The tests act on the form through its methods and window messages, then
 * read the result from the QWidget behind Peer() or from an image rendered from it. A
 * ScopedCompositorProbe decides whether a compositor is reported, so both layered modes can be
 * tested on any desktop.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QRegion>
#include <QWidget>

#include <vector>

#include "platform/ui/loop.h"
#include "platform/ui/widgets/forms.h"
#include "platform/ui/widgets/toplevel.h"

namespace ui {
namespace {

// A bitmap whose pixels are premultiplied from straight colours and alphas given per column.
rtl::Owned<TBitmap> Columns(const std::vector<QRgb>& straight, int height) {
  QImage image(static_cast<int>(straight.size()), height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, straight[static_cast<size_t>(x)]);
  auto b = rtl::MakeOwned<TBitmap>();
  // Premultiplying scales each colour by its alpha: red 255 at alpha 200 is stored as red 200.
  b->SetImage(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
  return b;
}

QImage Render(TWinControl& c) {
  QImage img(c.Width(), c.Height(), QImage::Format_ARGB32_Premultiplied);
  // QImage leaves new pixels uninitialised, so without this fill, places the widget does not paint
  // would hold random values.
  img.fill(Qt::transparent);
  // Passing DrawChildren alone leaves out DrawWindowBackground, so Qt does not add the widget's
  // background and transparent pixels stay transparent.
  c.Peer()->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
  return img;
}

TEST(TopLevel, RegionOfAlphaKeepsThePixelsFromTheThreshold) {
  // Alphas 0, 1, 127, 128, 255, 0, 255 in one row.
  const auto b = Columns({qRgba(9, 9, 9, 0), qRgba(9, 9, 9, 1), qRgba(9, 9, 9, 127), qRgba(9, 9, 9, 128),
                          qRgba(9, 9, 9, 255), qRgba(9, 9, 9, 0), qRgba(9, 9, 9, 255)},
                         2);
  // A threshold of 1 keeps every pixel that is not fully transparent. The expected values below
  // put kShapeAlphaThreshold between the two middle alphas: 127 is out, 128 is in.
  const TRegion any = RegionOfAlpha(*b, 1), shape = RegionOfAlpha(*b, kShapeAlphaThreshold);
  const std::vector<bool> inAny{false, true, true, true, true, false, true},
      inShape{false, false, false, true, true, false, true};
  for (int x = 0; x < 7; ++x) {
    EXPECT_EQ(any.Contains(x, 1), inAny[static_cast<size_t>(x)]) << x;
    EXPECT_EQ(shape.Contains(x, 1), inShape[static_cast<size_t>(x)]) << x;
  }
  // With no pixel at the threshold the region is empty, not the whole bitmap.
  EXPECT_TRUE(RegionOfAlpha(*Columns({qRgba(1, 2, 3, 0)}, 3), 1).IsEmpty());
}

TEST(TopLevel, AWindowRegionMasksTheWindowAndAnEmptyOneHidesAllOfIt) {
  auto form = rtl::MakeOwned<TForm>(nullptr);
  form->SetBounds(0, 0, 40, 30);
  form->Show();
  QWidget* w = form->Peer();
  const TRegion left = TRegion::FromRects({TRect{0, 0, 10, 30}}, TRect{0, 0, 40, 30});
  ASSERT_TRUE(SetWindowRgn(form->Handle(), &left, true));
  EXPECT_TRUE(w->mask().contains(QPoint(5, 5)));
  EXPECT_FALSE(w->mask().contains(QPoint(20, 5)));

  const TRegion empty;
  ASSERT_TRUE(SetWindowRgn(form->Handle(), &empty, true));
  // Qt takes an empty mask to mean no mask at all. An empty region therefore has to become a
  // non-empty mask that lies outside the window's 40 by 30 pixels.
  EXPECT_FALSE(w->mask().isEmpty()) << "an empty mask would show the whole window";
  EXPECT_FALSE(w->mask().intersects(QRect(0, 0, 40, 30)));

  // A null region, unlike an empty one, removes the mask and shows the whole window again.
  ASSERT_TRUE(SetWindowRgn(form->Handle(), nullptr, true));
  EXPECT_TRUE(w->mask().isEmpty());

  HWND plain = AllocateHWnd([](TMessage&) {});
  // A handle from AllocateHWnd belongs to no form here, and setting a region on it must report
  // failure.
  EXPECT_FALSE(SetWindowRgn(plain, &left, true));
  DeallocateHWnd(plain);
}

TEST(TopLevel, ALayeredWindowBlendsWithACompositorAndIsCutToItsShapeWithout) {
  // Red, mostly opaque, then mostly transparent, then transparent.
  const auto picture = Columns({qRgba(255, 0, 0, 200), qRgba(255, 0, 0, 100), qRgba(255, 0, 0, 0)}, 4);
  for (bool compositor : {true, false}) {
    SCOPED_TRACE(compositor ? "with a compositor" : "without one");
    // Declared before the form, so the probe is in place when the form chooses its mode and is
    // still there when the form is destroyed.
    ScopedCompositorProbe probe([compositor] { return compositor; });
    auto form = rtl::MakeOwned<TForm>(nullptr);
    form->SetBorderStyle(bsNone);
    form->Show();
    form->UpdateLayered(*picture);
    ASSERT_TRUE(form->Layered());
    EXPECT_EQ(form->ClientWidth(), 3);
    EXPECT_EQ(form->ClientHeight(), 4);
    QWidget* w = form->Peer();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->testAttribute(Qt::WA_TranslucentBackground), compositor);
    EXPECT_EQ(form->LayeredMode(), compositor ? TLayeredMode::PerPixelAlpha : TLayeredMode::Shape);
    // Blended, the window keeps all of its area; cut to shape, only the mostly opaque pixels are left.
    EXPECT_EQ(w->mask().isEmpty(), compositor);
    // Of the alphas 200, 100 and 0 only the first reaches the shape threshold, so only column 0
    // stays in the mask.
    if (!compositor) {
      EXPECT_TRUE(w->mask().contains(QPoint(0, 2)));
      EXPECT_FALSE(w->mask().contains(QPoint(1, 2)));
      EXPECT_FALSE(w->mask().contains(QPoint(2, 2)));
    }

    // Blended, the window keeps the premultiplied pixel; cut to shape, a pixel shows its own colour.
    EXPECT_EQ(Render(*form).pixel(0, 1), compositor ? qRgba(200, 0, 0, 200) : qRgba(255, 0, 0, 255));

    // A new picture of another size replaces the old one and its shape.
    form->UpdateLayered(*Columns({qRgba(0, 0, 255, 255), qRgba(0, 0, 255, 255)}, 1));
    EXPECT_EQ(form->ClientWidth(), 2);
    EXPECT_EQ(form->ClientHeight(), 1);
    // Column 1 was cut away from the first picture, so finding it in the mask proves that the
    // shape was rebuilt. With a compositor there is no mask, and an empty region contains no
    // point.
    EXPECT_EQ(w->mask().contains(QPoint(1, 0)), !compositor);
    // An opaque pixel is the same premultiplied or straight, so both modes expect one value.
    EXPECT_EQ(Render(*form).pixel(1, 0), qRgba(0, 0, 255, 255));
  }
}

TEST(TopLevel, StayOnTopAndToolWindowsKeepTheirFlagsThroughALayeredSwitch) {
  ScopedCompositorProbe probe([] { return false; });
  auto form = rtl::MakeOwned<TForm>(nullptr);
  form->SetBorderStyle(bsNone);
  form->SetFormStyle(fsStayOnTop);
  form->SetShowInTaskBar(false);
  form->Show();
  // The form is already visible here, so the switch to a layered window has to carry over flags
  // that are in use.
  form->UpdateLayered(*Columns({qRgba(1, 1, 1, 255)}, 1));
  const Qt::WindowFlags f = form->Peer()->windowFlags();
  EXPECT_TRUE(f & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(f & Qt::FramelessWindowHint);
  // Qt::Tool is made of several bits that other window types share, so the whole type field is
  // compared instead of testing for a bit.
  EXPECT_EQ(f & Qt::WindowType_Mask, Qt::Tool);
  // Qt hides a widget when its window flags change, so a switch that did not show it again would
  // fail here.
  EXPECT_TRUE(form->Peer()->isVisible());
}

// A window without an icon of its own shows the program's, also after losing one it had; an explicit empty
// icon would make the task bar show a generic picture.
TEST(TopLevel, AFormWithoutAnIconOfItsOwnShowsTheProgramsIcon) {
  auto picture = [](QRgb colour, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    auto bitmap = rtl::MakeOwned<TBitmap>();
    bitmap->SetImage(image);
    auto icon = rtl::MakeOwned<TIcon>();
    icon->SetImages({bitmap.get()});
    return icon;
  };
  // The temporary icon is freed at the end of this statement, yet the checks below still expect
  // its colour: the application must not depend on the object passed in.
  Application()->SetIcon(picture(qRgb(200, 0, 0), 32).get());
  auto form = rtl::MakeOwned<TForm>(nullptr);
  form->HandleNeeded();
  // Asks the widget anew on each call and samples the middle of a 16 pixel picture, away from
  // edges that scaling could blend.
  auto colourOf = [&] { return form->Peer()->windowIcon().pixmap(16).toImage().pixel(8, 8); };
  EXPECT_EQ(colourOf(), qRgb(200, 0, 0));

  form->Icon()->Assign(picture(qRgb(0, 0, 200), 16).get());
  EXPECT_EQ(colourOf(), qRgb(0, 0, 200));
  // Assigning an icon without images is how the form loses its own icon.
  form->Icon()->Assign(rtl::MakeOwned<TIcon>().get());
  EXPECT_EQ(colourOf(), qRgb(200, 0, 0));
  // The application object is shared by the tests of this process, so its icon is taken away
  // again.
  Application()->SetIcon(nullptr);
}

TEST(TopLevel, APressOnAFramesButtonsClosesMinimisesOrMaximisesTheForm) {
  auto form = rtl::MakeOwned<TForm>(nullptr);
  form->SetBorderStyle(bsNone);
  form->Show();
  form->Perform(WM_NCLBUTTONDOWN, HTMAXBUTTON, MakeLParam(1, 1));
  EXPECT_EQ(form->WindowState(), wsMaximized);
  // The same button toggles: pressed on a maximised form, it restores it.
  form->Perform(WM_NCLBUTTONDOWN, HTMAXBUTTON, MakeLParam(1, 1));
  EXPECT_EQ(form->WindowState(), wsNormal);
  form->Perform(WM_NCLBUTTONDOWN, HTMINBUTTON, MakeLParam(1, 1));
  EXPECT_EQ(form->WindowState(), wsMinimized);
  form->SetWindowState(wsNormal);
  bool asked = false;
  // One assignment both records that the question was asked and allows the close.
  form->OnCloseQuery = [&](rtl::TObject*, bool& canClose) { asked = canClose = true; };
  form->Perform(WM_NCLBUTTONDOWN, HTCLOSE, MakeLParam(1, 1));
  EXPECT_TRUE(asked);
  // Closing only hides the form; the test still owns it and may read it.
  EXPECT_FALSE(form->Visible());
}

}  // namespace
}  // namespace ui
