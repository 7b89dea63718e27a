#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QScrollBar>
#include <QWidget>

#include <string>

#include "platform/rtl/textform.h"
#include "platform/ui/widgets/forms.h"

namespace ui {
namespace {

class TSwatch : public TGraphicControl {
 public:
  explicit TSwatch(rtl::TComponent* owner) : TGraphicControl(owner) {}

 protected:
  void Paint() override {
    Canvas()->Brush()->SetColor(Color());
    Canvas()->FillRect(ClientRect());
  }
};

// A scroll box that counts the realignments of its client rectangle, as the skinned one fires OnScroll.
class TWatchedBox : public TScrollBox {
 public:
  explicit TWatchedBox(rtl::TComponent* owner) : TScrollBox(owner) {}
  int adjusted = 0;

 protected:
  void AdjustClientRect(TRect& r) override {
    TScrollBox::AdjustClientRect(r);
    ++adjusted;
  }
};

template <class T = TSwatch>
T* Child(TWinControl* parent, TRect bounds) {
  auto* c = rtl::New<T>(parent);
  c->SetBoundsRect(bounds);
  c->SetParent(parent);
  return c;
}

WPARAM Code(WPARAM code, int thumb = 0) { return (static_cast<WPARAM>(thumb) << 16) | code; }
WPARAM Wheel(int delta, WPARAM keys = 0) {
  return (static_cast<WPARAM>(static_cast<uint16_t>(delta)) << 16) | keys;
}

TEST(Scrolling, ABoxShowsTheBarsItsContentNeedsInsideItsBorder) {
  auto box = rtl::MakeOwned<TScrollBox>(nullptr);
  box->SetBounds(0, 0, 100, 80);
  EXPECT_EQ(box->ClientRect(), Rect(0, 0, 96, 76)) << "a single border is two pixels";
  auto* child = Child(box.get(), Bounds(0, 0, 50, 60));
  EXPECT_FALSE(box->VertScrollBar()->IsScrollBarVisible());
  EXPECT_FALSE(box->HorzScrollBar()->IsScrollBarVisible());

  // Taller than the box: a vertical bar, which takes its width from the client area.
  child->SetHeight(200);
  const int sb = ScrollBarSize();
  EXPECT_TRUE(box->VertScrollBar()->IsScrollBarVisible());
  EXPECT_FALSE(box->HorzScrollBar()->IsScrollBarVisible());
  EXPECT_EQ(box->VertScrollBar()->Range(), 200);
  EXPECT_EQ(box->ClientRect(), Rect(0, 0, 96 - sb, 76));

  // Wider than what the vertical bar leaves: both bars.
  child->SetWidth(90);
  EXPECT_TRUE(box->HorzScrollBar()->IsScrollBarVisible());
  EXPECT_EQ(box->ClientRect(), Rect(0, 0, 96 - sb, 76 - sb));
  EXPECT_EQ(box->HorzScrollBar()->ScrollRange(), 90 - (96 - sb));

  // No border, no content beyond the box: no bars, the whole box is client area.
  box->SetBorderStyle(bsNone);
  child->SetBounds(0, 0, 50, 50);
  EXPECT_FALSE(box->VertScrollBar()->IsScrollBarVisible());
  EXPECT_FALSE(box->HorzScrollBar()->IsScrollBarVisible());
  EXPECT_EQ(box->ClientRect(), Rect(0, 0, 100, 80));

  // A bar that may not show stays away however large the content.
  box->VertScrollBar()->SetVisible(false);
  child->SetHeight(500);
  EXPECT_FALSE(box->VertScrollBar()->IsScrollBarVisible());
  EXPECT_EQ(box->VertScrollBar()->ScrollRange(), 0);
}

TEST(Scrolling, ScrollMessagesMoveTheChildrenByTheScrolledAmount) {
  auto box = rtl::MakeOwned<TScrollBox>(nullptr);
  box->SetBounds(0, 0, 100, 80);
  auto* child = Child(box.get(), Bounds(0, 0, 50, 200));
  auto* marker = Child(box.get(), Bounds(10, 100, 5, 5));
  TControlScrollBar* v = box->VertScrollBar();
  ASSERT_EQ(v->ScrollRange(), 200 - 76);

  struct Step {
    WPARAM param;
    int position;
  };
  const Step steps[] = {
      {Code(SB_BOTTOM), 124},
      {Code(SB_TOP), 0},
      {Code(SB_LINEDOWN), 8},
      {Code(SB_PAGEDOWN), 8 + 76 * 9 / 10},
      {Code(SB_PAGEUP), 8},
      {Code(SB_LINEUP), 0},
      {Code(SB_LINEUP), 0},          // not before the start
      {Code(SB_THUMBTRACK, 50), 0},  // without Tracking the content waits for the thumb to be let go
      {Code(SB_THUMBPOSITION, 50), 50},
      {Code(SB_THUMBPOSITION, 999), 124},  // not past the end
      {Code(SB_ENDSCROLL), 124},
  };
  for (const Step& s : steps) {
    box->Perform(WM_VSCROLL, s.param);
    EXPECT_EQ(v->Position(), s.position) << (s.param & 0xFFFF);
    EXPECT_EQ(child->Top(), -s.position);
    EXPECT_EQ(marker->Top(), 100 - s.position);
  }
  v->SetTracking(true);
  box->Perform(WM_VSCROLL, Code(SB_THUMBTRACK, 30));
  EXPECT_EQ(v->Position(), 30);

  // The wheel scrolls three lines a notch, up for a positive turn; parts of a notch add up.
  box->Perform(WM_MOUSEWHEEL, Wheel(-WHEEL_DELTA));
  EXPECT_EQ(v->Position(), 54);
  box->Perform(WM_MOUSEWHEEL, Wheel(WHEEL_DELTA / 2));
  box->Perform(WM_MOUSEWHEEL, Wheel(WHEEL_DELTA / 2));
  EXPECT_EQ(v->Position(), 30);
  // A smooth bar's line is a tenth of its page.
  v->SetSmooth(true);
  box->Perform(WM_VSCROLL, Code(SB_LINEDOWN));
  EXPECT_EQ(v->Position(), 30 + 76 * 9 / 10 / 10);

  // Content that shrinks brings the position back within the new range; gone, it hides the bar.
  v->SetPosition(124);
  child->SetHeight(100);
  EXPECT_EQ(v->Position(), 105 - 76);  // the marker's bottom is the content's end now
  EXPECT_EQ(child->Top(), -(105 - 76));
  child->Hide();
  marker->Hide();
  EXPECT_FALSE(v->IsScrollBarVisible());
  EXPECT_EQ(v->Position(), 0);
  EXPECT_EQ(child->Top(), 0);
  EXPECT_EQ(marker->Top(), 100);
  // The wheel of a box with nothing to scroll goes on to its parent.
  auto outer = rtl::MakeOwned<TScrollBox>(nullptr);
  outer->SetBounds(0, 0, 100, 80);
  box->SetParent(outer.get());
  Child(outer.get(), Bounds(0, 0, 10, 400));
  box->Perform(WM_MOUSEWHEEL, Wheel(-WHEEL_DELTA));
  EXPECT_EQ(outer->VertScrollBar()->Position(), 24);
  box->SetParent(nullptr);
}

TEST(Scrolling, AlignedChildrenAlignOverTheScrolledAreaAndEveryScrollRealignsIt) {
  auto box = rtl::MakeOwned<TWatchedBox>(nullptr);
  box->SetBorderStyle(bsNone);
  box->SetBounds(0, 0, 100, 80);
  auto* tall = Child(box.get(), Bounds(0, 20, 10, 280));
  auto* header = Child(box.get(), Bounds(0, 0, 10, 20));
  header->SetAlign(alTop);
  const int sb = ScrollBarSize();
  EXPECT_EQ(header->BoundsRect(), Rect(0, 0, 100 - sb, 20));
  box->adjusted = 0;
  box->VertScrollBar()->SetPosition(40);
  EXPECT_GE(box->adjusted, 1) << "scrolling realigns the client rectangle";
  EXPECT_EQ(header->BoundsRect(), Rect(0, -40, 100 - sb, -20));
  EXPECT_EQ(tall->Top(), -20);

  // ScrollInView scrolls as little as shows the control whole.
  auto* low = Child(box.get(), Bounds(0, 200, 10, 30));
  box->ScrollInView(low);
  EXPECT_EQ(low->BoundsRect().Bottom, 80);
  EXPECT_EQ(box->VertScrollBar()->Position(), 40 + 230 - 80);
  box->ScrollInView(header);
  EXPECT_EQ(header->Top(), 0);
  EXPECT_EQ(box->VertScrollBar()->Position(), 0);
}

TEST(Scrolling, QtsBarsSitInTheFrameAndTheirRequestsComeBackAsMessages) {
  auto form = rtl::MakeOwned<TForm>(nullptr);
  form->SetBounds(0, 0, 200, 150);
  auto* box = Child<TScrollBox>(form.get(), Bounds(10, 10, 100, 80));
  box->SetColor(clWhite);
  auto* panel = Child<TScrollBox>(box, Bounds(0, 0, 50, 200));
  panel->SetBorderStyle(bsNone);
  form->Show();
  const int sb = ScrollBarSize();

  QScrollBar* vbar = nullptr;
  for (QScrollBar* b : box->Peer()->findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly))
    if (b->orientation() == Qt::Vertical) vbar = b;
  ASSERT_NE(vbar, nullptr);
  EXPECT_TRUE(vbar->isVisibleTo(box->Peer()));
  EXPECT_EQ(vbar->geometry(), QRect(2 + 96 - sb, 2, sb, 76));
  EXPECT_EQ(vbar->maximum(), 200 - 76);
  EXPECT_EQ(vbar->pageStep(), 76);

  vbar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(box->VertScrollBar()->Position(), 8);
  EXPECT_EQ(vbar->value(), 8);
  vbar->triggerAction(QAbstractSlider::SliderToMaximum);
  EXPECT_EQ(box->VertScrollBar()->Position(), 124);
  // The child's window moved with it, inside the border.
  EXPECT_EQ(panel->Peer()->geometry(), QRect(2, 2 - 124, 50, 200));
  // A message moves the bar's thumb too.
  box->Perform(WM_VSCROLL, Code(SB_TOP));
  EXPECT_EQ(vbar->value(), 0);
  // Dragging the thumb: without Tracking the content moves when it is let go, with Tracking as it moves.
  vbar->setSliderDown(true);
  vbar->setSliderPosition(50);
  EXPECT_EQ(box->VertScrollBar()->Position(), 0);
  EXPECT_EQ(vbar->sliderPosition(), 50) << "the thumb stays under the pointer";
  vbar->setSliderDown(false);
  EXPECT_EQ(box->VertScrollBar()->Position(), 50);
  box->VertScrollBar()->SetTracking(true);
  vbar->setSliderDown(true);
  vbar->setSliderPosition(60);
  EXPECT_EQ(box->VertScrollBar()->Position(), 60);
  vbar->setSliderDown(false);
  EXPECT_EQ(vbar->value(), 60);
  box->Perform(WM_VSCROLL, Code(SB_TOP));
  // A wheel turn over the child scrolls the box.
  panel->Perform(WM_MOUSEWHEEL, Wheel(-WHEEL_DELTA));
  EXPECT_EQ(box->VertScrollBar()->Position(), 24);

  // The sunken border is painted around the client area.
  QImage img(100, 80, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::black);
  box->Peer()->render(&img);
  const auto at = [&img](int x, int y) {
    const QRgb px = img.pixel(x, y);
    return RGB(static_cast<uint8_t>(qRed(px)), static_cast<uint8_t>(qGreen(px)),
               static_cast<uint8_t>(qBlue(px)));
  };
  EXPECT_EQ(at(0, 0), ColorToRGB(clBtnShadow));
  EXPECT_EQ(at(1, 1), ColorToRGB(cl3DDkShadow));
  EXPECT_EQ(at(99, 40), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(at(60, 40), clWhite);  // the client area beside the child

  // A new window gets new bars in the same state.
  box->RecreateWnd();
  form->Show();
  int bars = 0;
  for (QScrollBar* b : box->Peer()->findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly)) {
    bars += 1;
    if (b->orientation() == Qt::Vertical) {
      EXPECT_EQ(b->value(), 24);
    }
  }
  EXPECT_EQ(bars, 2);
}

TEST(Scrolling, ABoxWithTheKeyboardScrollsWithTheArrowsAndPageKeys) {
  auto form = rtl::MakeOwned<TForm>(nullptr);
  form->SetBounds(0, 0, 200, 150);
  auto* box = Child<TScrollBox>(form.get(), Bounds(10, 10, 100, 80));
  Child(box, Bounds(0, 0, 50, 200));
  box->SetTabStop(true);
  form->Show();
  QApplication::setActiveWindow(form->Peer());
  box->SetFocus();
  RunUntilIdle();
  ASSERT_TRUE(box->Focused());
  TControlScrollBar* v = box->VertScrollBar();
  const int page = (80 - 4) * 9 / 10;
  struct Step {
    int key;
    int position;
  } steps[] = {{Qt::Key_Down, 8},  {Qt::Key_PageDown, 8 + page},
               {Qt::Key_End, 124}, {Qt::Key_Up, 116},
               {Qt::Key_Home, 0},  {Qt::Key_Left, 0}};  // no horizontal bar
  for (const Step& s : steps) {
    QKeyEvent down(QEvent::KeyPress, s.key, Qt::NoModifier);
    QCoreApplication::sendEvent(QApplication::focusWidget(), &down);
    EXPECT_EQ(v->Position(), s.position) << std::hex << s.key;
  }
  // The arrows stay with the box instead of moving the focus on.
  EXPECT_TRUE(box->Focused());
}

TEST(Scrolling, TheBarsAndTheBorderArePublished) {
  auto box = rtl::MakeOwned<TScrollBox>(nullptr);
  box->SetName(u"Box");
  EXPECT_TRUE(box->AutoScroll());
  rtl::TextFormOptions strict;
  strict.Strict = true;
  rtl::ReadComponentText(
      u"object Box: TScrollBox\n"
      u"  Width = 100\n  Height = 80\n  BorderStyle = bsNone\n  AutoScroll = False\n"
      u"  VertScrollBar.Range = 300\n  VertScrollBar.Tracking = True\nend\n",
      box.get(), strict);
  EXPECT_EQ(box->BorderStyle(), bsNone);
  EXPECT_FALSE(box->AutoScroll());
  EXPECT_EQ(box->VertScrollBar()->Range(), 300);
  EXPECT_TRUE(box->VertScrollBar()->Tracking());
  EXPECT_TRUE(box->VertScrollBar()->IsScrollBarVisible()) << "a range set by hand shows the bar too";
  const std::string text = rtl::ComponentToText(box.get());
  EXPECT_NE(text.find("AutoScroll = False"), std::string::npos) << text;
  EXPECT_NE(text.find("Range = 300"), std::string::npos) << text;
}

}  // namespace
}  // namespace ui
