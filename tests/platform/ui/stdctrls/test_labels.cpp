// Labels and the text drawing under them: sizing to the caption, the accelerator prefix, painting with its
// layout and transparency, and the accelerator that focuses another control.
#include <QFontMetrics>
#include <QImage>

#include "platform/ui/stdctrls/buttons.h"
#include "platform/ui/stdctrls/drawtext.h"
#include "platform/ui/stdctrls/labels.h"
#include "tests/platform/ui/form_test.h"

namespace ui::test {
namespace {

// Expected sizes are measured with the default font on the machine running the test, never written
// as pixels, so they hold whatever font is installed there.
int Advance(const QString& s) {
  TFont font;
  return QFontMetrics(font.ToQFont()).horizontalAdvance(s);
}
int LineHeight() {
  TFont font;
  return QFontMetrics(font.ToQFont()).height();
}

// One "&" marks the accelerator and takes no width unless DT_NOPREFIX is given, and "&&" stands
// for a single "&". In the word break case the width fits "aaa b" but not "aaa bbb", so each of
// the three words gets its own line. An empty text has no height at all.
TEST(DrawText, MeasuresAsThePlatformDoes) {
  struct Case {
    const char16_t* text;
    uint32_t flags;
    int width;  // of the rectangle given
    int expectWidth, expectHeight;
  } cases[] = {
      {u"Save", DT_SINGLELINE, 500, Advance("Save"), LineHeight()},
      {u"&Save", DT_SINGLELINE, 500, Advance("Save"), LineHeight()},
      {u"&Save", DT_SINGLELINE | DT_NOPREFIX, 500, Advance("&Save"), LineHeight()},
      {u"A&&B", 0, 500, Advance("A&B"), LineHeight()},
      {u"one\ntwo", 0, 500, std::max(Advance("one"), Advance("two")), 2 * LineHeight()},
      {u"aaa bbb ccc", DT_WORDBREAK, Advance("aaa b"), Advance("aaa"), 3 * LineHeight()},
      {u"", 0, 500, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(rtl::StringToUtf8(c.text));
    TCanvas canvas;
    // The rectangle starts away from the origin, so the checks can tell that measuring moves only
    // its right and bottom edges.
    TRect r = Rect(5, 7, 5 + c.width, 100);
    const int height = DrawText(canvas, c.text, r, c.flags | DT_CALCRECT);
    EXPECT_EQ(r.Left, 5);
    EXPECT_EQ(r.Top, 7);
    EXPECT_EQ(r.Width(), c.expectWidth);
    EXPECT_EQ(r.Height(), c.expectHeight);
    EXPECT_EQ(height, c.expectHeight);
  }
}

struct LabelTest : FormTest {
  QImage Shot() { return form->Peer()->grab().toImage(); }
  // The rows of the area that hold dark (text) pixels.
  static std::pair<int, int> InkRows(const QImage& img, const QRect& area, int below = 100) {
    // Both stay -1 when no pixel is dark enough, which callers use to tell "no text" from a row.
    int first = -1, last = -1;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        if (qGray(img.pixel(x, y)) < below) {
          // Rows are walked from the top, so the first hit is kept and the last is overwritten
          // until the end.
          if (first < 0) first = y;
          last = y;
        }
    return {first, last};
  }
};

// All sizes here are worked out without a window, as the last check confirms, so measuring can't
// depend on one.
TEST_F(LabelTest, SizesItselfToItsCaptionWithoutAWindow) {
  auto* label = Make<TLabel>(form, 100, 20);
  label->SetCaption(u"Hello");
  EXPECT_EQ(label->Width(), Advance("Hello"));
  EXPECT_EQ(label->Height(), LineHeight());
  // An empty caption keeps a line's height.
  label->SetCaption(u"");
  EXPECT_EQ(label->Height(), LineHeight());
  // Right-aligned, the right edge stays.
  label->SetCaption(u"Hi");
  label->SetAlignment(taRightJustify);
  // The edge is noted after the alignment is set. The longer caption then has to move Left by as
  // much as the width grows.
  const int right = label->Left() + label->Width();
  label->SetCaption(u"Hello world");
  EXPECT_EQ(label->Left() + label->Width(), right);
  // A bigger font, a bigger label.
  const int height = label->Height();
  label->Font()->SetHeight(-30);
  EXPECT_GT(label->Height(), height);
  // Without AutoSize the size is the program's.
  label->SetAutoSize(false);
  label->SetBounds(0, 0, 30, 10);
  label->SetCaption(u"A much longer caption");
  EXPECT_EQ(label->Width(), 30);
  EXPECT_EQ(label->Height(), 10);
  // Word wrap grows a narrow label down.
  auto* wrapped = Make<TLabel>(form, 0, 100);
  wrapped->SetWordWrap(true);
  // The width is set before the caption because it decides where the lines break. The height of 10
  // is only a start, and AutoSize replaces it with that of three lines.
  wrapped->SetBounds(0, 100, Advance("aaa b"), 10);
  wrapped->SetCaption(u"aaa bbb ccc");
  EXPECT_EQ(wrapped->Height(), 3 * LineHeight());
  EXPECT_FALSE(form->HandleAllocated());
}

// The label covers the columns from 20 to 139 and the rows from 20 to 109 of the form, and all
// pictures are taken of the form.
TEST_F(LabelTest, PaintsItsBackgroundUnlessTransparentAndPlacesTheTextByItsLayout) {
  form->SetColor(clWhite);
  auto* label = Make<TLabel>(form, 20, 20);
  label->SetAutoSize(false);
  label->SetBounds(20, 20, 120, 90);
  label->SetColor(clYellow);
  label->SetCaption(u"WWW");
  ShowActive();
  QImage img = Shot();
  // This pixel is near the lower left corner, clear of the text in the top line, so it shows the
  // background alone.
  EXPECT_EQ(img.pixelColor(22, 105), QColor(255, 255, 0));
  auto [top, bottom] = InkRows(img, QRect(20, 20, 120, 90));
  // Without this check a label that painted no text would pass the next one, since -1 is above any
  // line.
  ASSERT_GE(top, 0);
  EXPECT_LT(bottom, 20 + LineHeight());
  label->SetLayout(tlBottom);
  img = Shot();
  std::tie(top, bottom) = InkRows(img, QRect(20, 20, 120, 90));
  // At the bottom the last line starts at 110 less a line's height, and one pixel of play is
  // allowed.
  EXPECT_GT(top, 20 + 90 - LineHeight() - 1);
  label->SetLayout(tlCenter);
  img = Shot();
  std::tie(top, bottom) = InkRows(img, QRect(20, 20, 120, 90));
  // The middle of the label is at row 65. Letters don't fill their line evenly, so the ink may lie
  // up to half a line off.
  EXPECT_NEAR((top + bottom) / 2, 20 + 45, LineHeight() / 2);
  // With no background of its own the label shows the form's white at the same pixel.
  label->SetTransparent(true);
  img = Shot();
  EXPECT_EQ(img.pixelColor(22, 105), QColor(255, 255, 255));
  // A disabled label paints its text greyed.
  label->SetEnabled(false);
  img = Shot();
  // The same picture is read with two limits: nothing is darker than 100, but something is darker
  // than 200, so the text is there in grey.
  EXPECT_EQ(InkRows(img, QRect(20, 20, 120, 90)).first, -1);
  EXPECT_GE(InkRows(img, QRect(20, 20, 120, 90), 200).first, 0);
}

TEST_F(LabelTest, ItsAcceleratorFocusesItsFocusControl) {
  auto* button = Make<TButton>(form, 10, 10);
  auto* box = Make<TCheckBox>(form, 10, 50);
  auto* label = Make<TLabel>(form, 10, 100);
  label->SetCaption(u"&Name");
  label->SetFocusControl(box);
  ShowActive();
  // The button starts with the focus. Otherwise the move to the check box could not be told from
  // the box having had it all along.
  ASSERT_EQ(form->ActiveControl(), button);
  Press(Qt::Key_N, Qt::AltModifier, "n");
  EXPECT_EQ(form->ActiveControl(), box);
  EXPECT_FALSE(box->Checked()) << "the label only focuses";
  // Without the accelerator shown, or once the control is gone, nothing.
  button->SetFocus();
  label->SetShowAccelChar(false);
  Press(Qt::Key_N, Qt::AltModifier, "n");
  EXPECT_EQ(form->ActiveControl(), button);
  label->SetShowAccelChar(true);
  // The label must forget the box when that is freed. The accelerator is pressed once more
  // afterwards, and a pointer kept by the label would then lead to freed memory.
  rtl::Free(box);
  EXPECT_EQ(label->FocusControl(), nullptr);
  Press(Qt::Key_N, Qt::AltModifier, "n");
  EXPECT_EQ(form->ActiveControl(), button);
}

}  // namespace
}  // namespace ui::test
