#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

#include <string>
#include <vector>

#include "platform/rtl/textform.h"
#include "platform/ui/widgets/forms.h"

namespace ui {
namespace {

// A windowed container that counts its alignment passes and keeps a padding of its own.
class TBox : public TCustomControl {
 public:
  explicit TBox(rtl::TComponent* owner) : TCustomControl(owner) {}
  int passes = 0;
  int padding = 0;

 protected:
  void AdjustClientRect(TRect& r) override {
    r = {r.Left + padding, r.Top + padding, r.Right - padding, r.Bottom - padding};
  }
  void AlignControls(TControl* control, TRect& rect) override {
    ++passes;
    TCustomControl::AlignControls(control, rect);
  }
};

// A graphic control whose content has a size of its own, as a label's text has.
class TFixed : public TGraphicControl {
 public:
  explicit TFixed(rtl::TComponent* owner) : TGraphicControl(owner) {}
  int contentWidth = 30, contentHeight = 12;

 protected:
  bool CanAutoSize(int& w, int& h) override {
    w = contentWidth;
    h = contentHeight;
    return true;
  }
  void Paint() override {
    Canvas()->Brush()->SetColor(Color());
    Canvas()->FillRect(ClientRect());
  }
};

template <class T = TFixed>
T* Child(TWinControl* parent, TRect bounds, TAlign align = alNone) {
  auto* c = rtl::New<T>(parent);
  c->SetBoundsRect(bounds);
  c->SetAlign(align);
  c->SetParent(parent);
  return c;
}

TEST(Layout, AlignedChildrenFillTheClientRectangleTopBottomLeftRightThenClient) {
  auto box = rtl::MakeOwned<TBox>(nullptr);
  box->SetBounds(0, 0, 200, 150);
  box->padding = 5;     // the rectangle the children share is the padded one
  box->DisableAlign();  // placed as designed first, as a form's reading does
  // Made in another order than they are placed; within one kind the nearer to the edge goes first.
  auto* client = Child(box.get(), Bounds(0, 0, 10, 10), alClient);
  auto* right = Child(box.get(), Bounds(0, 0, 25, 10), alRight);
  auto* lowerTop = Child(box.get(), Bounds(0, 50, 10, 10), alTop);
  auto* upperTop = Child(box.get(), Bounds(0, 20, 10, 20), alTop);
  auto* bottom = Child(box.get(), Bounds(0, 0, 10, 30), alBottom);
  auto* left = Child(box.get(), Bounds(0, 0, 40, 10), alLeft);
  auto* free = Child(box.get(), Bounds(70, 70, 10, 10));
  box->EnableAlign();

  EXPECT_EQ(upperTop->BoundsRect(), Rect(5, 5, 195, 25));
  EXPECT_EQ(lowerTop->BoundsRect(), Rect(5, 25, 195, 35));
  EXPECT_EQ(bottom->BoundsRect(), Rect(5, 115, 195, 145));
  EXPECT_EQ(left->BoundsRect(), Rect(5, 35, 45, 115));
  EXPECT_EQ(right->BoundsRect(), Rect(170, 35, 195, 115));
  EXPECT_EQ(client->BoundsRect(), Rect(45, 35, 170, 115));
  EXPECT_EQ(free->BoundsRect(), Bounds(70, 70, 10, 10));

  // A hidden control gives its room away; shown again it takes it back.
  upperTop->Hide();
  EXPECT_EQ(lowerTop->BoundsRect(), Rect(5, 5, 195, 15));
  EXPECT_EQ(client->BoundsRect(), Rect(45, 15, 170, 115));
  upperTop->Show();
  EXPECT_EQ(lowerTop->BoundsRect(), Rect(5, 25, 195, 35));

  // The parent's new size reaches every aligned child.
  box->SetBounds(0, 0, 300, 200);
  EXPECT_EQ(right->BoundsRect(), Rect(270, 35, 295, 165));
  EXPECT_EQ(client->BoundsRect(), Rect(45, 35, 270, 165));

  // The control whose change asked for the alignment goes first among equals: moved to the top, it is on top.
  lowerTop->SetTop(5);
  EXPECT_EQ(lowerTop->BoundsRect(), Rect(5, 5, 295, 15));
  EXPECT_EQ(upperTop->BoundsRect(), Rect(5, 15, 295, 35));
}

TEST(Layout, ChangesInsideNestedBurstsRealignOnceAtTheEnd) {
  auto box = rtl::MakeOwned<TBox>(nullptr);
  box->SetBounds(0, 0, 100, 100);
  auto* top = Child(box.get(), Bounds(0, 0, 10, 20), alTop);
  auto* other = Child(box.get(), Bounds(0, 0, 10, 10));
  box->passes = 0;
  box->DisableAlign();
  box->DisableAlign();
  top->SetHeight(30);
  other->Hide();
  other->SetAlign(alBottom);
  box->SetWidth(120);
  box->EnableAlign();
  EXPECT_EQ(box->passes, 0) << "an inner burst ends without aligning";
  EXPECT_EQ(top->BoundsRect(), Rect(0, 0, 100, 30));
  box->EnableAlign();
  EXPECT_EQ(box->passes, 1);
  EXPECT_EQ(top->BoundsRect(), Rect(0, 0, 120, 30));
  // Without changes nothing is aligned again; an extra EnableAlign is harmless.
  box->EnableAlign();
  EXPECT_EQ(box->passes, 1);
  EXPECT_FALSE(box->AlignDisabled());
}

TEST(Layout, AnchoredControlsKeepTheirDistancesToTheAnchoredEdges) {
  struct Case {
    TAnchors anchors;
    TRect after;  // the parent grows from 200 x 100 to 300 x 160
  };
  const Case cases[] = {
      {{akLeft, akTop}, Bounds(20, 10, 40, 30)},
      {{akRight, akBottom}, Bounds(120, 70, 40, 30)},
      {{akLeft, akRight, akTop}, Bounds(20, 10, 140, 30)},
      {{akLeft, akTop, akRight, akBottom}, Bounds(20, 10, 140, 90)},
      // Neither edge of an axis: the middle keeps its proportion (40 of 200 becomes 60 of 300).
      {TAnchors{}, Bounds(40, 25, 40, 30)},
  };
  for (const Case& c : cases) {
    auto box = rtl::MakeOwned<TBox>(nullptr);
    box->SetBounds(0, 0, 200, 100);
    auto* child = Child(box.get(), Bounds(20, 10, 40, 30));
    child->SetAnchors(c.anchors);
    box->SetBounds(0, 0, 300, 160);
    EXPECT_EQ(child->BoundsRect(), c.after) << c.anchors.Bits();
    // The distances are the original ones: shrinking back gives the first place again.
    box->SetBounds(0, 0, 200, 100);
    EXPECT_EQ(child->BoundsRect(), Bounds(20, 10, 40, 30)) << c.anchors.Bits();
  }
  // A control moved by the program keeps its new distances.
  auto box = rtl::MakeOwned<TBox>(nullptr);
  box->SetBounds(0, 0, 200, 100);
  auto* child = Child(box.get(), Bounds(20, 10, 40, 30));
  child->SetAnchors({akRight, akBottom});
  child->SetLeft(150);
  box->SetBounds(0, 0, 210, 100);
  EXPECT_EQ(child->Left(), 160);
}

TEST(Layout, AlignmentSetsTheAnchorsAndTurnsABarsSize) {
  auto box = rtl::MakeOwned<TBox>(nullptr);
  box->SetBounds(0, 0, 200, 100);
  auto* bar = Child(box.get(), Bounds(0, 0, 10, 24), alTop);
  EXPECT_EQ(bar->Anchors(), (TAnchors{akLeft, akTop, akRight}));
  bar->SetAlign(alLeft);  // a top bar 24 high becomes a side bar 24 wide
  EXPECT_EQ(bar->BoundsRect(), Rect(0, 0, 24, 100));
  EXPECT_EQ(bar->Anchors(), (TAnchors{akLeft, akTop, akBottom}));
  bar->SetAlign(alNone);
  EXPECT_EQ(bar->Anchors(), (TAnchors{akLeft, akTop}));
  EXPECT_EQ(bar->BoundsRect(), Rect(0, 0, 24, 100));
}

TEST(Layout, AutoSizeTakesTheContentsSizeExceptWhereTheAlignmentGivesIt) {
  auto box = rtl::MakeOwned<TBox>(nullptr);
  box->SetBounds(0, 0, 200, 100);
  auto* loose = Child(box.get(), Bounds(5, 5, 80, 80));
  loose->SetAutoSize(true);
  EXPECT_EQ(loose->BoundsRect(), Bounds(5, 5, 30, 12));
  loose->SetBounds(5, 5, 100, 100);  // any size asked for becomes the content's
  EXPECT_EQ(loose->BoundsRect(), Bounds(5, 5, 30, 12));

  // Aligned to the top: the height is the content's, the width the parent's; the next bar starts below it.
  auto* top = Child(box.get(), Bounds(0, 0, 10, 40), alTop);
  auto* below = Child(box.get(), Bounds(0, 50, 10, 10), alTop);
  top->SetAutoSize(true);
  EXPECT_EQ(top->BoundsRect(), Rect(0, 0, 200, 12));
  EXPECT_EQ(below->BoundsRect(), Rect(0, 12, 200, 22));
  top->contentHeight = 20;
  top->SetAutoSize(false);
  top->SetAutoSize(true);
  EXPECT_EQ(below->Top(), 20);

  // A container sized by its children: their extent plus its frame.
  auto* inner = Child<TBox>(box.get(), Bounds(100, 50, 10, 10));
  Child(inner, Bounds(4, 6, 20, 10));
  Child(inner, Bounds(10, 2, 30, 8));
  inner->SetAutoSize(true);
  EXPECT_EQ(inner->BoundsRect(), Bounds(100, 50, 40, 16));
}

// A form that draws a frame of its own: 4 pixels on three sides and a 20-pixel caption.
class TFramedForm : public TForm {
 public:
  explicit TFramedForm(rtl::TComponent* owner) : TForm(owner) { SetBorderStyle(bsNone); }
  std::vector<std::string> log;

  void Dispatch(TMessage& m) override {
    switch (m.Msg) {
      case WM_NCCALCSIZE: {
        TForm::Dispatch(m);
        auto* r = reinterpret_cast<TRect*>(m.LParam);
        *r = {r->Left + 4, r->Top + 20, r->Right - 4, r->Bottom - 4};
        return;
      }
      case WM_NCPAINT: {
        log.push_back("ncpaint");
        auto* canvas = reinterpret_cast<TCanvas*>(m.WParam);
        canvas->Brush()->SetColor(clRed);
        canvas->FillRect(Rect(0, 0, Width(), Height()));
        return;
      }
      case WM_PAINT: log.push_back("paint"); break;
      default: break;
    }
    TForm::Dispatch(m);
  }
};

// A graphic control that records where it is pressed.
class TPad : public TFixed {
 public:
  explicit TPad(rtl::TComponent* owner) : TFixed(owner) {}
  std::vector<TPoint> presses;

 protected:
  void MouseDown(TMouseButton, TShiftState, int x, int y) override { presses.push_back({x, y}); }
};

TColor PixelAt(const QImage& img, int x, int y) {
  const QRgb px = img.pixel(x, y);
  return RGB(static_cast<uint8_t>(qRed(px)), static_cast<uint8_t>(qGreen(px)),
             static_cast<uint8_t>(qBlue(px)));
}

void PressAt(QWidget* w, QPoint p) {
  QMouseEvent e(QEvent::MouseButtonPress, QPointF(p), QPointF(w->mapToGlobal(p)), Qt::LeftButton,
                Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
  QMouseEvent up(QEvent::MouseButtonRelease, QPointF(p), QPointF(w->mapToGlobal(p)), Qt::LeftButton,
                 Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &up);
}

TEST(NonClientArea, AFramelessFormsClientAreaLiesInsideTheFrameItPaints) {
  auto form = rtl::MakeOwned<TFramedForm>(nullptr);
  form->SetBounds(100, 100, 120, 90);
  form->FrameChanged();  // the frame's answer is new: the form asks for it again
  form->SetColor(clWhite);
  EXPECT_EQ(form->ClientRect(), Rect(0, 0, 112, 66));
  EXPECT_EQ(form->ClientOffset(), Point(4, 20));

  auto* fill = Child<TBox>(form.get(), Bounds(0, 0, 1, 1), alClient);
  fill->SetColor(clBlue);
  fill->SetAlign(alRight);
  fill->SetWidth(30);
  auto* pad = Child<TPad>(form.get(), Bounds(0, 0, 20, 10));
  pad->SetColor(clLime);
  form->Show();

  // Children sit in client coordinates; their windows are offset by the frame.
  EXPECT_EQ(fill->BoundsRect(), Rect(82, 0, 112, 66));
  EXPECT_EQ(fill->Peer()->geometry(), QRect(86, 20, 30, 66));
  const QPoint origin = form->Peer()->mapToGlobal(QPoint(0, 0));
  EXPECT_EQ(form->ClientOrigin(), Point(origin.x() + 4, origin.y() + 20));
  EXPECT_EQ(form->ClientToScreen(Point(10, 5)), Point(origin.x() + 14, origin.y() + 25));
  EXPECT_EQ(fill->ClientOrigin(), Point(origin.x() + 86, origin.y() + 20));

  form->log.clear();
  QImage img(120, 90, QImage::Format_ARGB32_Premultiplied);
  form->Peer()->render(&img);
  ASSERT_GE(form->log.size(), 2u);
  EXPECT_EQ(form->log[0], "ncpaint");
  EXPECT_EQ(form->log[1], "paint");
  EXPECT_EQ(PixelAt(img, 1, 1), clRed);      // the frame
  EXPECT_EQ(PixelAt(img, 50, 88), clRed);    // the bottom edge
  EXPECT_EQ(PixelAt(img, 5, 21), clLime);    // the pad at client (0, 0)
  EXPECT_EQ(PixelAt(img, 50, 50), clWhite);  // the client background
  EXPECT_EQ(PixelAt(img, 100, 50), clBlue);  // the aligned child

  // The mouse reaches the client in client coordinates; a press on the frame is the border's.
  PressAt(form->Peer(), QPoint(10, 25));
  PressAt(form->Peer(), QPoint(10, 5));
  EXPECT_EQ(pad->presses, std::vector<TPoint>{Point(6, 5)});
  EXPECT_EQ(form->Perform(WM_NCHITTEST, 0, MakeLParam(origin.x() + 2, origin.y() + 50)), HTBORDER);
  EXPECT_EQ(form->Perform(WM_NCHITTEST, 0, MakeLParam(origin.x() + 10, origin.y() + 50)), HTCLIENT);

  // Setting the client size sets the window's with the frame around it.
  form->SetClientSize(200, 100);
  EXPECT_EQ(form->Width(), 208);
  EXPECT_EQ(form->Height(), 124);
  EXPECT_EQ(fill->BoundsRect(), Rect(170, 0, 200, 100));
}

TEST(Opacity, AlphaBlendNeedsACompositorAndSteppingOnlySetsTheValue) {
  for (bool compositor : {true, false}) {
    ScopedCompositorProbe probe([compositor] { return compositor; });
    auto form = rtl::MakeOwned<TForm>(nullptr);
    EXPECT_FALSE(form->AlphaBlend());
    EXPECT_EQ(form->AlphaBlendValue(), 255);
    form->SetAlphaBlendValue(128);  // remembered, not applied while blending is off
    form->HandleNeeded();
    EXPECT_DOUBLE_EQ(form->Peer()->windowOpacity(), 1.0);
    form->SetAlphaBlend(true);
    EXPECT_NEAR(form->Peer()->windowOpacity(), compositor ? 128 / 255.0 : 1.0, 0.01);
    for (int v = 255; v >= 0; v -= 51) {
      form->SetAlphaBlendValue(v);
      EXPECT_NEAR(form->Peer()->windowOpacity(), compositor ? v / 255.0 : 1.0, 0.01) << v;
    }
    form->SetAlphaBlendValue(300);
    EXPECT_EQ(form->AlphaBlendValue(), 255);
    // A new window keeps the setting.
    form->SetAlphaBlendValue(51);
    form->RecreateWnd();
    EXPECT_NEAR(form->Peer()->windowOpacity(), compositor ? 0.2 : 1.0, 0.01);
    form->SetAlphaBlend(false);
    EXPECT_DOUBLE_EQ(form->Peer()->windowOpacity(), 1.0);
  }
}

// The screen's pixels per inch in place for one test.
class ScopedPixelsPerInch {
 public:
  explicit ScopedPixelsPerInch(int ppi) { SetLogicalPixelsPerInch(ppi); }
  ~ScopedPixelsPerInch() { SetLogicalPixelsPerInch(0); }
};

// A dialog designed at 96 pixels per inch: a caption bar, a button anchored to the bottom-right corner and a
// list that fills the rest; shown at the screen's resolution as the programs show theirs.
struct TDialog {
  rtl::Owned<TForm> form = rtl::MakeOwned<TForm>(nullptr);
  TFixed* caption;
  TFixed* button;
  TBox* list;

  TDialog() {
    form->SetBounds(0, 0, 300, 200);
    caption = Child(form.get(), Bounds(0, 0, 300, 20), alTop);
    caption->SetParentFont(false);
    caption->Font()->SetHeight(-11);
    button = Child(form.get(), Bounds(215, 170, 75, 23));
    button->SetAnchors({akRight, akBottom});
    list = Child<TBox>(form.get(), Bounds(10, 30, 280, 130));
    list->SetAnchors({akLeft, akTop, akRight, akBottom});
    form->ScaleBy(LogicalPixelsPerInch(), kLogicalDpi);
  }
};

TEST(Dpi, AFormWithAlignedAndAnchoredChildrenLaysOutAtTheScreensResolution) {
  struct Case {
    int ppi;
    TRect form, caption, button, list;
    int fontHeight;
  };
  const Case cases[] = {
      {96, Bounds(0, 0, 300, 200), Rect(0, 0, 300, 20), Bounds(215, 170, 75, 23), Bounds(10, 30, 280, 130),
       -11},
      {144, Bounds(0, 0, 450, 300), Rect(0, 0, 450, 30), Rect(323, 255, 435, 290), Rect(15, 45, 435, 240),
       -17},
  };
  for (const Case& c : cases) {
    ScopedPixelsPerInch ppi(c.ppi);
    EXPECT_EQ(Screen()->PixelsPerInch(), c.ppi);
    EXPECT_EQ(TFont().Size(), 8) << "the default font is 8 points at any resolution";
    EXPECT_EQ(TFont().Height(), -MulDiv(8, c.ppi, 72));
    TDialog d;
    EXPECT_EQ(d.form->BoundsRect(), c.form) << c.ppi;
    EXPECT_EQ(d.caption->BoundsRect(), c.caption) << c.ppi;
    EXPECT_EQ(d.button->BoundsRect(), c.button) << c.ppi;
    EXPECT_EQ(d.list->BoundsRect(), c.list) << c.ppi;
    EXPECT_EQ(d.caption->Font()->Height(), c.fontHeight) << c.ppi;
    // The anchors took the scaled distances: the corner button stays 10 scaled pixels from the corner.
    d.form->SetBounds(0, 0, c.form.Width() + 50, c.form.Height() + 40);
    EXPECT_EQ(d.button->BoundsRect(), OffsetRect(c.button, 50, 40)) << c.ppi;
    EXPECT_EQ(d.list->Width(), c.list.Width() + 50) << c.ppi;
    EXPECT_EQ(d.caption->Width(), c.form.Width() + 50) << c.ppi;
  }
  TFont f;
  EXPECT_EQ(f.Height(), -11);  // the screen's value is back
}

TEST(Layout, AlignAndAnchorsArePublished) {
  auto box = rtl::MakeOwned<TBox>(nullptr);
  box->SetName(u"Box");
  rtl::TextFormOptions strict;
  strict.Strict = true;
  rtl::ReadComponentText(u"object Box: TBox\n  Align = alBottom\n  Anchors = [akRight, akBottom]\nend\n",
                         box.get(), strict);
  EXPECT_EQ(box->Align(), alBottom);
  EXPECT_EQ(box->Anchors(), (TAnchors{akRight, akBottom}));
  const std::string text = rtl::ComponentToText(box.get());
  EXPECT_NE(text.find("Align = alBottom"), std::string::npos) << text;
  EXPECT_NE(text.find("Anchors = [akRight, akBottom]"), std::string::npos) << text;
  box->SetAlign(alNone);
  box->SetAnchors({akLeft, akTop});
  const std::string plain = rtl::ComponentToText(box.get());
  EXPECT_EQ(plain.find("Align"), std::string::npos) << plain;
  EXPECT_EQ(plain.find("Anchors"), std::string::npos) << plain;
}

TEST(Layout, AFormBeingReadAlignsOnceAtTheEndInTheOrderItsTextGives) {
  auto box = rtl::MakeOwned<TBox>(nullptr);
  box->SetName(u"Box");
  box->SetBounds(0, 0, 200, 100);
  auto* a = Child(box.get(), Bounds(0, 0, 10, 10));
  a->SetName(u"A");
  auto* b = Child(box.get(), Bounds(0, 0, 10, 10));
  b->SetName(u"B");
  box->passes = 0;
  // Set one by one, A would take the top first; read, B is above it as the text places it.
  rtl::TextFormOptions strict;
  strict.Strict = true;
  rtl::ReadComponentText(
      u"object Box: TCustomControl\n"
      u"  object A: TGraphicControl\n    Align = alTop\n    Top = 50\n  end\n"
      u"  object B: TGraphicControl\n    Align = alTop\n    Top = 20\n    Height = 15\n  end\n"
      u"end\n",
      box.get(), strict);
  EXPECT_EQ(box->passes, 1);
  EXPECT_EQ(b->BoundsRect(), Rect(0, 0, 200, 15));
  EXPECT_EQ(a->BoundsRect(), Rect(0, 15, 200, 25));
}

}  // namespace
}  // namespace ui
