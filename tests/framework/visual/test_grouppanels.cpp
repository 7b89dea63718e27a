// Group panels: rolling up and down, the check box, selection, the header's clicks and the height rules.
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <string>
#include <vector>

#include "framework/visual/grouppanels.h"
#include "framework/visual/windowutils.h"
#include "tests/platform/ui/form_test.h"

namespace vl {
namespace {

using ui::test::FormTest;

struct GroupPanelTest : FormTest {
  std::vector<std::string> events;
  template <class T>
  T* MakeGroup(int height = 100) {
    auto* g = Make<T>(form, 10, 10, 200, height);
    g->SetOnSelect([this](rtl::TObject*) { events.push_back("select"); });
    g->SetOnDeselect([this](rtl::TObject*) { events.push_back("deselect"); });
    g->SetOnCheckChanged([this](rtl::TObject*) { events.push_back("check"); });
    g->SetOnRollUpChanged([this](rtl::TObject*) { events.push_back("roll"); });
    return g;
  }
};

TEST_F(GroupPanelTest, RollingUpAndDownRestoresTheHeightItHadBefore) {
  auto* g = MakeGroup<TXGroupPanel>(100);
  const int header = ScaleByDpi(21);
  ASSERT_EQ(g->HeaderHeight(), header);
  EXPECT_EQ(g->FullHeight(), 100);
  g->SetRollUpState(true);
  EXPECT_EQ(g->Height(), header);
  EXPECT_EQ(g->FullHeight(), 100);
  g->SetRollUpState(false);
  EXPECT_EQ(g->Height(), 100);
  // Resized while rolled down: the new height is the one restored.
  g->SetHeight(160);
  EXPECT_EQ(g->FullHeight(), 160);
  g->SetRollUpState(true);
  g->SetRollUpState(false);
  EXPECT_EQ(g->Height(), 160);
  // The full height set while rolled up waits for rolling down.
  g->SetRollUpState(true);
  g->SetContentHeight(50);
  EXPECT_EQ(g->Height(), header);
  EXPECT_EQ(g->FullHeight(), 50 + header);
  g->SetRollUpState(false);
  EXPECT_EQ(g->Height(), 50 + header);
  g->SetFullHeight(90);
  EXPECT_EQ(g->Height(), 90);
  // Never lower than the header.
  g->SetHeight(3);
  EXPECT_EQ(g->Height(), header);
  EXPECT_EQ(events, (std::vector<std::string>{"roll", "roll", "roll", "roll", "roll", "roll"}));
}

TEST_F(GroupPanelTest, ASingleGroupPanelCollapsesCompletely) {
  auto* g = MakeGroup<TXISingleGroupPanel>(80);
  EXPECT_EQ(g->HeaderHeight(), 0);
  EXPECT_FALSE(g->ParentBackground());
  EXPECT_EQ(g->BevelOuter(), ui::bvNone);
  g->SetRollUpState(true);
  EXPECT_EQ(g->Height(), 0);
  g->SetRollUpState(false);
  EXPECT_EQ(g->Height(), 80);
}

TEST_F(GroupPanelTest, EventsFireOnlyOnChange) {
  auto* g = MakeGroup<TXGroupPanel>();
  g->SetChecked(false);
  g->SetSelected(false);
  g->SetRollUpState(false);
  EXPECT_TRUE(events.empty());
  g->SetChecked(true);
  g->SetChecked(true);
  g->SetSelected(true);
  g->SetSelected(true);
  g->SetSelected(false);
  g->SetRollUpState(true);
  g->SetRollUpState(true);
  EXPECT_EQ(events, (std::vector<std::string>{"check", "select", "deselect", "roll"}));
  // The header shows the state: the box ticked, the down arrow while rolled up.
  TXGroupToolPanel* header = g->ToolPanel();
  EXPECT_TRUE(header->CheckBox()->Checked());
  ASSERT_NE(ArrowDownBitmap(), nullptr);
  ui::TBitmap* glyph = header->RollButton()->Glyph();
  EXPECT_EQ(glyph->Width(), ArrowDownBitmap()->Width());
  EXPECT_EQ(glyph->Image(), ArrowDownBitmap()->Image());
  g->SetRollUpState(false);
  EXPECT_EQ(glyph->Image(), ArrowUpBitmap()->Image());
  EXPECT_NE(ArrowUpBitmap()->Image(), ArrowDownBitmap()->Image());
}

TEST_F(GroupPanelTest, TheHeaderSelectsRollsAndChecks) {
  auto* g = MakeGroup<TXGroupPanel>(120);
  TXGroupToolPanel* header = g->ToolPanel();
  EXPECT_EQ(header->Name(), u"SubPanel");
  EXPECT_FALSE(header->CheckBox()->Visible()) << "ShowCheckBox is off";
  g->SetShowCheckBox(true);
  EXPECT_TRUE(header->CheckBox()->Visible());
  ShowActive();
  // Laid out across the panel: the roll button at the right, as far from the edge as from the top.
  EXPECT_EQ(header->BoundsRect(), ui::Rect(0, 0, 200, ScaleByDpi(21)));
  ui::TSpeedButton* roll = header->RollButton();
  EXPECT_EQ(roll->BoundsRect(),
            ui::Bounds(200 - ScaleByDpi(17) - ScaleByDpi(2), ScaleByDpi(2), ScaleByDpi(17), ScaleByDpi(17)));
  EXPECT_EQ(header->TitleBorder()->Left(), header->CheckBox()->BoundsRect().Right + ScaleByDpi(4));
  g->SetWidth(300);
  EXPECT_EQ(header->Width(), 300);
  EXPECT_EQ(roll->Left(), 300 - ScaleByDpi(17) - ScaleByDpi(2));

  // A click on the strip selects; a double click on it rolls.
  Click(header->Peer(), Qt::LeftButton, QPoint(100, 10));
  EXPECT_TRUE(g->Selected());
  header->Perform(ui::WM_LBUTTONDBLCLK, 0, ui::MakeLParam(100, 10));
  EXPECT_TRUE(g->RollUpState());
  // The roll button rolls back down.
  const ui::TPoint at{roll->Left() + 5, roll->Top() + 5};
  Click(header->Peer(), Qt::LeftButton, QPoint(at.X, at.Y));
  EXPECT_FALSE(g->RollUpState());
  EXPECT_EQ(g->Height(), 120);
  // The check box checks the panel, once.
  header->CheckBox()->SetChecked(true);
  EXPECT_TRUE(g->Checked());
  EXPECT_EQ(events, (std::vector<std::string>{"select", "roll", "roll", "check"}));

  // A look at it, rolled down and up.
  g->SetCaption(u"Content");
  header->SetCaption(u"Group");
  form->Peer()->grab().toImage().save("/tmp/skp/grouppanel_down.png");
  g->SetRollUpState(true);
  form->Peer()->grab().toImage().save("/tmp/skp/grouppanel_up.png");
}

}  // namespace
}  // namespace vl
