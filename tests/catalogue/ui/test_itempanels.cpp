// Item panels: layout in columns and stacked, selection across groups, mouse hits, and removal by request.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QWidget>

#include <string>
#include <vector>

#include "catalogue/ui/itempanels.h"
#include "platform/ui/loop.h"
#include "tests/platform/ui/form_test.h"

namespace vl {
namespace {

using ui::test::FormTest;

// The right half of a panel is a part of its own (hit 7 for the left button, 9 for the right and for hover).
class TPartPanel : public TXIPanel {
  // The bounds fix the layout numbers used below: at a width of 160 the parts begin at x = 80, so
  // a click at 120 meets a part and one at 10 gets hit 0, the panel itself.
  RTL_CLASS(TPartPanel, TXIPanel)
 public:
  explicit TPartPanel(rtl::TComponent* owner) : TXIPanel(owner) { SetBounds(0, 0, 160, 100); }
  uint32_t HitAtHot(int x, int y) override { return x >= Width() / 2 ? 9 : 0; }
  uint32_t HitAtLeft(int x, int y) override { return x >= Width() / 2 ? 7 : 0; }
  uint32_t HitAtRight(int x, int y) override { return x >= Width() / 2 ? 9 : 0; }
};
RTL_DEFINE_CLASS(TPartPanel) {}

// Records each handler call as a short string, so that a test can compare the order of events as
// well as their number. A panel is named group.index, so "sel 1.0" is the first panel of the
// second group. The data objects are owned here and not by the panels, which lets a hide event
// still be matched after its panel has been taken out.
struct ItemPanelsTest : FormTest {
  TXIPanelsBox* box = nullptr;
  TXICustomPanels* host = nullptr;
  std::vector<std::string> events;
  std::vector<rtl::Owned<TXObject>> data;

  void SetUp() override {
    FormTest::SetUp();
    form->SetBounds(10, 10, 700, 500);
    box = Make<TXIPanelsBox>(form, 0, 0, 300, 400);
    // Without a border the client width equals the width set next, 500, and the column counts in
    // the tests rest on that.
    box->SetBorderStyle(ui::bsNone);
    box->SetWidth(500);
    host = box->Groups();
    // Has to be set before the first AddPanel, since the host makes its panels through it.
    host->PanelClass = [](rtl::TComponent* owner) -> TXIPanel* { return rtl::New<TPartPanel>(owner); };
    // The position is looked up when the event fires, so it is the panel's place at that moment; a
    // sender found in no group gives "?". The handlers below each take a copy of this local
    // function, because they outlive SetUp.
    auto name = [this](rtl::TObject* o) {
      for (int g = 0; g < host->GroupCount(); ++g) {
        const int i = host->Group(g)->IndexOf(dynamic_cast<TXIPanel*>(o));
        if (i >= 0) return std::to_string(g) + "." + std::to_string(i);
      }
      return std::string("?");
    };
    host->OnItemSelected = [this, name](rtl::TObject* o) { events.push_back("sel " + name(o)); };
    host->OnItemDeselected = [this, name](rtl::TObject* o) { events.push_back("desel " + name(o)); };
    host->OnItemClick = [this, name](rtl::TObject* o) { events.push_back("click " + name(o)); };
    host->OnItemDblClick = [this, name](rtl::TObject* o) { events.push_back("dbl " + name(o)); };
    host->OnItemMouseBtnLeft = [this, name](rtl::TObject* o, uint32_t hit, int, int) {
      events.push_back("left " + name(o) + " " + std::to_string(hit));
    };
    host->OnItemMouseBtnRight = [this, name](rtl::TObject* o, uint32_t hit, int, int) {
      events.push_back("right " + name(o) + " " + std::to_string(hit));
    };
    // This handler gets the data object of the panel, not the panel, so it is matched by address
    // against the fixture's list.
    host->OnItemHide = [this](rtl::TObject* o) {
      for (size_t i = 0; i < data.size(); ++i)
        if (data[i].get() == o) events.push_back("hide data " + std::to_string(i));
    };
  }

  // The data list keeps growing across calls: after two calls with 2 panels each, the second
  // group's panels hold data 2 and 3.
  TXIPanelList* GroupWith(int panels) {
    TXIPanelList* group = host->AddGroup();
    for (int i = 0; i < panels; ++i) {
      data.push_back(rtl::MakeOwned<TXObject>());
      host->AddPanel(group, data.back().get());
    }
    return group;
  }
};

TEST(ItemPanelLayout, ColumnsThatFitAndTheirPlaces) {
  // 500 / 160 leaves three whole columns with 20 pixels over. A box narrower than one panel still
  // gets one column, and so does a panel width of 0, which must not be divided by.
  EXPECT_EQ(FitColumns(500, 160), 3);
  EXPECT_EQ(FitColumns(100, 160), 1);
  EXPECT_EQ(FitColumns(500, 0), 1);
  struct Case {
    int index, columns, left, top;
  };
  // The last argument of PlacePanel is the space above the first row. Index 4 in 3 columns is
  // column 1 of row 1: left 1 * 160 = 160, top 20 + 1 * 100 = 120.
  for (const Case& c : {Case{0, 3, 0, 20}, Case{2, 3, 320, 20}, Case{3, 3, 0, 120}, Case{4, 3, 160, 120}}) {
    const TXIPanelPlace p = PlacePanel(c.index, c.columns, 160, 100, 20);
    EXPECT_EQ(p.Left, c.left) << c.index;
    EXPECT_EQ(p.Top, c.top) << c.index;
  }
}

TEST_F(ItemPanelsTest, PanelsFillTheColumnsThatFitAndTheGroupTakesTheirHeight) {
  ASSERT_EQ(box->ClientWidth(), 500);
  TXIPanelList* group = GroupWith(5);
  EXPECT_EQ(host->EffectiveColumns(), 3);
  const int header = group->GroupPanel()->HeaderHeight();
  // Five panels in three columns make two rows, hence a group height of the header plus 200.
  const std::vector<std::pair<int, int>> places = {
      {0, header}, {160, header}, {320, header}, {0, header + 100}, {160, header + 100}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(group->Panel(i)->Left(), places[i].first) << i;
    EXPECT_EQ(group->Panel(i)->Top(), places[i].second) << i;
  }
  EXPECT_EQ(group->GroupPanel()->Height(), header + 200);

  // Removing panels lays the rest out again; a group without panels shrinks to its header.
  host->DeletePanel(group, 0);
  // Four panels remain and have moved up by one index; they still need two rows, so the height
  // stays.
  EXPECT_EQ(group->Panel(0)->Left(), 0);
  EXPECT_EQ(group->Panel(2)->Left(), 320);
  EXPECT_EQ(group->GroupPanel()->Height(), header + 200);
  host->DeletePanel(group, 3);
  EXPECT_EQ(group->GroupPanel()->Height(), header + 100) << "three panels fill one row";
  while (group->Count() > 0) host->DeletePanel(group, 0);
  EXPECT_EQ(group->GroupPanel()->Height(), header);
  TXIPanelList* empty = host->AddGroup();
  EXPECT_EQ(empty->GroupPanel()->Height(), empty->GroupPanel()->HeaderHeight());
  // The next group starts no higher than the bottom edge of the one before, even when both are
  // without panels.
  EXPECT_GE(empty->GroupPanel()->Top(), group->GroupPanel()->Top() + group->GroupPanel()->Height());
}

TEST_F(ItemPanelsTest, OneColumnStacksPanelsAtTheBoxWidth) {
  host->SetColumns(1);
  host->SetFullWidth(true);
  TXIPanelList* group = GroupWith(2);
  // Stacked panels are placed by their own heights, not by a common row height: the third starts
  // at 100 + 40 = 140 below the header, and the total is 100 + 40 + 100 = 240.
  group->Panel(1)->SetHeight(40);
  host->Relayout();
  TXIPanel* third = host->AddPanel(group, nullptr);
  const int header = group->GroupPanel()->HeaderHeight();
  EXPECT_EQ(group->Panel(0)->Top(), header);
  EXPECT_EQ(group->Panel(1)->Top(), header + 100);
  EXPECT_EQ(third->Top(), header + 140);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(group->Panel(i)->Width(), 500) << i;
  EXPECT_EQ(group->GroupPanel()->Height(), header + 240);
}

TEST_F(ItemPanelsTest, SelectionStaysInOneGroupUnlessMultiSelect) {
  TXIPanelList* first = GroupWith(2);
  TXIPanelList* second = GroupWith(2);
  first->Panel(0)->SetSelected(true);
  EXPECT_EQ(host->SelectedGroup(), 0);
  EXPECT_TRUE(first->GroupPanel()->Selected());
  first->Panel(1)->SetSelected(true);   // a sibling replaces it
  second->Panel(1)->SetSelected(true);  // another group's panel takes the selection from the first group
  // The old panel is always deselected before the new one is selected, within a group and across
  // groups.
  EXPECT_EQ(events, (std::vector<std::string>{"sel 0.0", "desel 0.0", "sel 0.1", "desel 0.1", "sel 1.1"}));
  EXPECT_FALSE(first->GroupPanel()->Selected());
  EXPECT_TRUE(second->GroupPanel()->Selected());
  EXPECT_EQ(host->SelectedGroup(), 1);
  EXPECT_EQ(second->SelectedIndex(), 1);
  EXPECT_EQ(second->Panel(1)->Color(), host->PanelSelectedColor);
  EXPECT_EQ(first->Panel(1)->Color(), host->PanelColor);

  events.clear();
  host->SelectPanel(second, 1);   // already selected: nothing
  host->SelectPanel(second, -1);  // only deselects
  EXPECT_EQ(events, (std::vector<std::string>{"desel 1.1"}));
  EXPECT_EQ(second->SelectedIndex(), -1);

  // Nothing is selected at this point, and with multi-select on the second selection adds to the
  // first, so no "desel" appears.
  events.clear();
  host->SetMultiSelect(true);
  second->Panel(0)->SetSelected(true);
  second->Panel(1)->SetSelected(true);
  EXPECT_EQ(events, (std::vector<std::string>{"sel 1.0", "sel 1.1"}));
  EXPECT_TRUE(second->Panel(0)->Selected());
}

TEST_F(ItemPanelsTest, ClicksOnThePanelAndOnItsParts) {
  TXIPanelList* group = GroupWith(1);
  // The form must be showing for the panel to have a native widget that mouse events can be sent
  // to.
  ShowActive();
  QWidget* w = group->Panel(0)->Peer();
  ASSERT_NE(w, nullptr);
  Click(w, Qt::LeftButton, QPoint(10, 10));
  Click(w, Qt::LeftButton, QPoint(120, 10));
  Click(w, Qt::RightButton, QPoint(10, 10));  // no part there: nothing
  Click(w, Qt::RightButton, QPoint(120, 10));
  // The double click is sent as a single event with no press before it, so it adds just "dbl" to
  // the list. The point (20, 20) lies in the left half, outside the parts.
  const QPointF p(20, 20), g = w->mapToGlobal(p);
  QMouseEvent dbl(QEvent::MouseButtonDblClick, p, g, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &dbl);
  EXPECT_EQ(events,
            (std::vector<std::string>{"sel 0.0", "click 0.0", "left 0.0 7", "right 0.0 9", "dbl 0.0"}));
}

TEST_F(ItemPanelsTest, ARemovalRequestIsDeferredAndHappensOnce) {
  TXIPanelList* group = GroupWith(3);
  TXIPanel* middle = group->Panel(1);
  // Taken now, because the panel is gone once the loop has run and the pointer may not be used
  // after that.
  const uint32_t id = middle->Id();
  middle->RequestRemove();
  middle->RequestRemove();
  EXPECT_EQ(group->Count(), 3) << "removed later, so that a panel may ask from its own handler";
  // Carries out the posted removal. Two requests were made, yet a single hide event follows, for
  // data 1, the middle panel's.
  ui::RunUntilIdle();
  EXPECT_EQ(events, (std::vector<std::string>{"hide data 1"}));
  ASSERT_EQ(group->Count(), 2);
  EXPECT_EQ(host->FindPanel(id), nullptr);
  // A request for a panel that is in no group any more is answered and changes nothing.
  EXPECT_EQ(ui::SendMessage(host->Handle(), WM_XIREMOVEPANEL, id, 0), 1);
  EXPECT_EQ(group->Count(), 2);
  EXPECT_EQ(group->Panel(1)->Left(), 160);  // laid out again: the third took the middle's place
}

TEST_F(ItemPanelsTest, PanelsKeepTheirDataAliveAndClearFreesEverything) {
  TXIPanelList* group = host->AddGroup();
  auto shared = std::make_shared<int>(5);
  host->AddPanel(group, nullptr, shared);
  // One reference is the local one, the other is held for the panel; Clear has to give the second
  // back.
  EXPECT_EQ(shared.use_count(), 2);
  // A weak reference turns null when its object is destroyed, so the test can see that the group
  // panel was freed without touching it.
  rtl::Weak<TXCustomGroupPanel> groupPanel = group->GroupPanel();
  host->Clear();
  EXPECT_EQ(shared.use_count(), 1);
  EXPECT_EQ(groupPanel.Get(), nullptr);
  EXPECT_EQ(host->GroupCount(), 0);
}

}  // namespace
}  // namespace vl
