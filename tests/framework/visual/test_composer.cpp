// The composer: rows of labels on a parent, the scaled and unscaled gaps, fitting the parent's height, and
// the lifetime of the labels it made against that of their parent.
#include "framework/visual/composer.h"
#include "framework/visual/labels.h"
#include "framework/visual/skindata.h"
#include "framework/visual/windowutils.h"
#include "platform/ui/stdctrls/panels.h"
#include "tests/platform/ui/form_test.h"

namespace vl {
namespace {

struct ComposerTest : ui::test::FormTest {
  // The composer's controls in the order made.
  static std::vector<ui::TControl*> Made(TXComposer* c) {
    std::vector<ui::TControl*> out;
    for (int i = 0; i < c->CreatedControls()->Count(); ++i) out.push_back(c->CreatedControls()->GetItem(i));
    return out;
  }
};

TEST_F(ComposerTest, LaysItemsOutInRows) {
  // Owned by a windowed control, the composer starts on it.
  auto* composer = rtl::New<TXComposer>(form);
  EXPECT_EQ(composer->GetParent(), form);
  IXComposer* c = composer;
  EXPECT_FALSE(c->Start(form, {10, 20}, 0));
  c->Add(ComposableLabel(u"Version"))
      ->Add(ComposableLinkLabel(u"www.example.com", u"https://www.example.com/"))
      ->NewLine(30)
      ->Add(ComposableLabel(u"Bold", SkinFontBold()));
  const std::vector<ui::TControl*> made = Made(composer);
  ASSERT_EQ(made.size(), 3u);
  auto* first = dynamic_cast<TXLabel*>(made[0]);
  auto* link = dynamic_cast<TXLinkLabel*>(made[1]);
  auto* bold = dynamic_cast<TXLabel*>(made[2]);
  ASSERT_TRUE(first && link && bold);
  for (ui::TControl* m : made) {
    EXPECT_EQ(m->Parent(), form);
    EXPECT_EQ(m->Owner(), nullptr) << "the composer's list owns them";
  }
  // Side by side, each caption ending in a blank that takes its room.
  EXPECT_EQ(first->Caption(), u"Version ");
  EXPECT_GT(first->Width(), MeasureTextWidth(*first->Font(), u"Version"));
  EXPECT_EQ(first->BoundsRect().TopLeft(), (ui::TPoint{10, 25}));
  EXPECT_EQ(link->BoundsRect().TopLeft(), (ui::TPoint{10 + first->Width(), 25}));
  EXPECT_EQ(link->Link(), u"https://www.example.com/");
  EXPECT_EQ(link->Cursor(), ui::crHandPoint);
  // The next row starts at the origin's X.
  EXPECT_EQ(bold->BoundsRect().TopLeft(), (ui::TPoint{10, 55}));
  EXPECT_TRUE(bold->Font()->Style().Contains(ui::fsBold));
  // The widest row gives MaxX, whichever row came last.
  EXPECT_EQ(c->GetMaxX(), link->Left() + link->Width());
  EXPECT_EQ(composer->NextPosition(), (ui::TPoint{10 + bold->Width(), 50}));
}

TEST_F(ComposerTest, TheGapBelowARowScalesOnlyInAScaledLayout) {
  struct Case {
    int dpi, mode, gap, newLine5;
  };
  const Case cases[] = {
      {96, 0, 5, 5}, {144, 0, 5, 8}, {192, 0, 5, 10}, {96, 1, 5, 5}, {144, 1, 8, 8}, {192, 1, 10, 10},
  };
  auto* composer = rtl::New<TXComposer>(form);
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.dpi) + " mode " + std::to_string(k.mode));
    ui::SetLogicalPixelsPerInch(k.dpi);
    EXPECT_EQ(composer->Start(form, {0, 100}, k.mode), k.mode == 1);
    EXPECT_EQ(composer->GetScaledLayout(), k.mode == 1);
    composer->Add(ComposableLabel(u"a"))->NewLine5()->Add(ComposableLabel(u"b"));
    const std::vector<ui::TControl*> made = Made(composer);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0]->Top(), 100 + k.gap);
    EXPECT_EQ(made[1]->Top(), 100 + k.newLine5 + k.gap);
  }
  ui::SetLogicalPixelsPerInch(0);
}

TEST_F(ComposerTest, StartingAgainFreesTheLabelsMadeBefore) {
  auto* composer = rtl::New<TXComposer>(form);
  composer->Start(form, {4, 4}, 0);
  composer->Add(ComposableLabel(u"one"))->Add(ComposableLabel(u"two"))->NewLine15();
  std::vector<rtl::Weak<ui::TControl>> earlier;
  for (ui::TControl* m : Made(composer)) earlier.emplace_back(m);
  const int maxX = composer->GetMaxX();
  composer->Restart()->Add(ComposableLabel(u"three"));
  for (auto& w : earlier) EXPECT_FALSE(w.Get());
  EXPECT_EQ(form->ControlCount(), 1);
  EXPECT_EQ(Made(composer)[0]->BoundsRect().TopLeft(), (ui::TPoint{4, 9})) << "back at the origin";
  EXPECT_EQ(composer->GetMaxX(), maxX) << "Restart keeps the widest row";
  composer->Start(form, {0, 0}, 0);
  EXPECT_EQ(form->ControlCount(), 0);
  EXPECT_EQ(composer->GetMaxX(), 0);
}

TEST_F(ComposerTest, FitParentHeightGrowsTheFirstParentThatIsNotClientAligned) {
  auto* outer = Make<ui::TPanel>(form, 0, 0, 300, 40);
  outer->SetBorderWidth(3);
  auto* inner = Make<ui::TPanel>(outer, 0, 0, 100, 20);
  inner->SetAlign(ui::alClient);
  inner->SetBorderWidth(6);
  auto* host = Make<ui::TPanel>(inner, 0, 0, 100, 20);
  host->SetAlign(ui::alClient);
  ASSERT_GT(inner->Top(), 0);
  ASSERT_GT(host->Top(), inner->Top());
  auto* composer = rtl::New<TXComposer>(form);
  composer->Start(host, {5, 5}, 0);
  composer->Add(ComposableLabel(u"line"))->NewLine(40)->Add(ComposableLabel(u"line"))->NewLine(40);
  composer->FitParentHeight();
  EXPECT_EQ(outer->ClientHeight(), 85 + inner->Top() + host->Top());
  EXPECT_EQ(outer->Width(), 300);
}

TEST_F(ComposerTest, NothingIsMadeWithoutAWindowedParent) {
  auto* composer = rtl::New<TXComposer>(form);
  auto* graphic = Make<TXLabel>(form, 0, 0);
  composer->Start(graphic, {0, 0}, 0);
  composer->Add(ComposableLabel(u"x"))->Add(IPtr<IXComposableControlFactory>());
  EXPECT_EQ(composer->CreatedControls()->Count(), 0);
  EXPECT_EQ(form->ControlCount(), 1);
  // An owner that is not a windowed control is no parent either.
  auto* loose = rtl::New<TXComposer>(composer);
  EXPECT_EQ(loose->GetParent(), nullptr);
}

TEST_F(ComposerTest, TheParentAndTheComposerMayGoInEitherOrder) {
  // The composer goes first: its labels leave the parent.
  {
    auto composer = rtl::MakeOwned<TXComposer>(nullptr);
    composer->Start(form, {0, 0}, 0);
    composer->Add(ComposableLabel(u"a"))->Add(ComposableLinkLabel(u"b", u"b@mail.example"));
    EXPECT_EQ(form->ControlCount(), 2);
  }
  EXPECT_EQ(form->ControlCount(), 0);

  // The parent goes first: the labels stay the composer's, which frees them later.
  auto composer = rtl::MakeOwned<TXComposer>(nullptr);
  auto* panel = Make<ui::TPanel>(form, 0, 0, 100, 50);
  composer->Start(panel, {0, 0}, 0);
  composer->Add(ComposableLabel(u"a"))->Add(ComposableLabel(u"b"));
  rtl::Weak<ui::TControl> label = Made(composer.get())[0];
  rtl::Free(panel);
  EXPECT_EQ(composer->GetParent(), nullptr);
  ASSERT_TRUE(label.Get());
  EXPECT_EQ(label.Get()->Parent(), nullptr);
  composer->Add(ComposableLabel(u"c"));
  EXPECT_EQ(composer->CreatedControls()->Count(), 2);
  // A label freed by someone else leaves the list.
  rtl::Free(label.Get());
  EXPECT_EQ(composer->CreatedControls()->Count(), 1);
  composer.reset();
}

}  // namespace
}  // namespace vl
