// Tree views: nodes without a window, the window's items following them, selection and expansion asked
// and told (by the program and by the user), deletion told so that data can be freed, and handlers that
// free the form.
#include <QTreeWidget>

#include <string>
#include <vector>

#include "platform/ui/stdctrls/trees.h"
#include "tests/platform/ui/form_test.h"

namespace ui::test {
namespace {

// A null node gives "none", so a selection that is cleared logs as "change none".
std::string Name(const TTreeNode* n) { return n ? rtl::StringToUtf8(n->Text()) : "none"; }

// The handlers write to one log, so the tests can check the order between asking, telling and
// deleting, not just that each happened.
struct TreeTest : FormTest {
  TTreeView* tree = nullptr;
  std::vector<std::string> log;
  // The last test calls this again after its form has been freed, so it has to build the tree and
  // set all handlers anew.
  void SetUp() override {
    FormTest::SetUp();
    tree = Make<TTreeView>(form, 10, 10, 200, 200);
    tree->OnChanging = [this](rtl::TObject*, TTreeNode* n, bool&) { log.push_back("changing " + Name(n)); };
    tree->OnChange = [this](rtl::TObject*, TTreeNode* n) { log.push_back("change " + Name(n)); };
    tree->OnDeletion = [this](rtl::TObject*, TTreeNode* n) { log.push_back("delete " + Name(n)); };
  }
  // Gives the widget of the moment. RecreateWnd replaces it, so tests call this each time instead
  // of keeping the pointer.
  QTreeWidget* Native() const { return qobject_cast<QTreeWidget*>(tree->NativeWidget()); }
  // The window's items, depth first, indented by level.
  static void Dump(QTreeWidgetItem* item, int level, std::vector<std::string>& out) {
    // One space per level and a "+" when expanded: an open a with a child a1 gives "a+", " a1".
    out.push_back(std::string(static_cast<size_t>(level), ' ') + item->text(0).toStdString() +
                  (item->isExpanded() ? "+" : ""));
    for (int i = 0; i < item->childCount(); ++i) Dump(item->child(i), level + 1, out);
  }
  // Reads the native items, not the nodes, so it needs the window to exist.
  std::vector<std::string> Items() const {
    std::vector<std::string> out;
    for (int i = 0; i < Native()->topLevelItemCount(); ++i) Dump(Native()->topLevelItem(i), 0, out);
    return out;
  }
};

TEST_F(TreeTest, NodesLiveWithoutAWindow) {
  TTreeNodes* items = tree->Items();
  TTreeNode* a = items->Add(nullptr, u"a");
  TTreeNode* a1 = items->AddChild(a, u"a1");
  TTreeNode* a2 = items->AddChildObject(a, u"a2", &log);
  // Add takes a node only to name the level: b becomes a sibling of a, without a parent, while
  // AddChild puts the new node below.
  TTreeNode* b = items->Add(a, u"b");
  items->AddChild(a1, u"a11");
  EXPECT_EQ(items->Count(), 5);
  std::vector<std::string> order;
  // Item numbers the nodes depth first, not in order of creation: a11 was added last but comes
  // third.
  for (int i = 0; i < items->Count(); ++i) order.push_back(Name(items->Item(i)));
  EXPECT_EQ(order, (std::vector<std::string>{"a", "a1", "a11", "a2", "b"}));
  EXPECT_EQ(a2->Parent(), a);
  EXPECT_EQ(a2->Data(), &log);
  EXPECT_EQ(a2->Index(), 1);
  EXPECT_EQ(a1->Item(0)->Level(), 2);
  EXPECT_EQ(b->Parent(), nullptr);
  EXPECT_TRUE(a->HasChildren());
  EXPECT_FALSE(b->HasChildren());
  // With five nodes the valid numbers are 0 to 4.
  EXPECT_THROW(items->Item(5), rtl::EListError);
  // Selecting asks, then tells; a refusal keeps the selection.
  a2->SetSelected(true);
  EXPECT_EQ(tree->Selected(), a2);
  // Replaces the logging handler, so from here each question shows as "refuse" and is answered no.
  tree->OnChanging = [this](rtl::TObject*, TTreeNode* n, bool& allow) {
    log.push_back("refuse " + Name(n));
    allow = false;
  };
  tree->SetSelected(b);
  EXPECT_EQ(tree->Selected(), a2);
  EXPECT_EQ(log, (std::vector<std::string>{"changing a2", "change a2", "refuse b"}));
  // Deleting tells of every node that goes, children first, and the selection goes with its node.
  log.clear();
  // a2, the selected node, goes with its parent. The loss of the selection is told once, after the
  // deletions, and is not asked about: the refusing handler is still set, yet no "refuse" appears
  // in the log.
  a->Delete();
  EXPECT_EQ(log,
            (std::vector<std::string>{"delete a11", "delete a1", "delete a2", "delete a", "change none"}));
  EXPECT_EQ(tree->Selected(), nullptr);
  EXPECT_EQ(items->Count(), 1);
  TTreeNode* b1 = items->AddChild(b, u"b1");
  EXPECT_TRUE(b->HasChildren());
  // AddChild turned HasChildren on for b, and deleting the last child turns it off again.
  b1->Delete();
  EXPECT_FALSE(b->HasChildren());
  // Everything above, events included, has worked without a window being made.
  EXPECT_FALSE(tree->HandleAllocated());
}

TEST_F(TreeTest, TheWindowShowsTheNodesAndKeepsThemWhenMadeAgain) {
  TTreeNodes* items = tree->Items();
  TTreeNode* a = items->Add(nullptr, u"a");
  items->AddChild(a, u"a1");
  a->Expand(false);
  TTreeNode* b = items->Add(nullptr, u"b");
  // Marks b as expandable although it has no nodes below it yet; the window must show the
  // indicator all the same.
  b->SetHasChildren(true);
  ShowActive();
  EXPECT_EQ(Items(), (std::vector<std::string>{"a+", " a1", "b"}));
  EXPECT_EQ(Native()->topLevelItem(1)->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
  // Changes after the window exists reach it.
  TTreeNode* b1 = items->AddChild(b, u"b1");
  b1->SetText(u"B1");
  b->Expand(false);
  tree->SetSelected(b1);
  EXPECT_EQ(Items(), (std::vector<std::string>{"a+", " a1", "b+", " B1"}));
  EXPECT_EQ(Native()->currentItem()->text(0), "B1");
  a->Collapse(false);
  a->DeleteChildren();
  // The new window can be filled only from the nodes, so text, expansion and selection must all be
  // kept there. The child of a deleted just before must not return.
  tree->RecreateWnd();
  EXPECT_EQ(Items(), (std::vector<std::string>{"a", "b+", " B1"}));
  EXPECT_EQ(Native()->currentItem()->text(0), "B1");
  items->Clear();
  EXPECT_EQ(Native()->topLevelItemCount(), 0);
  EXPECT_EQ(tree->Selected(), nullptr);
}

TEST_F(TreeTest, TheUsersSelectionAndExpansionAreAskedAndTold) {
  TTreeNodes* items = tree->Items();
  TTreeNode* a = items->Add(nullptr, u"a");
  TTreeNode* b = items->Add(nullptr, u"b");
  b->SetHasChildren(true);
  // Children come when the node expands.
  tree->OnExpanding = [&](rtl::TObject*, TTreeNode* n, bool& allow) {
    log.push_back("expanding " + Name(n));
    // Adding only when there are none keeps a second expansion from doubling the children. The
    // node is filled while the question is being asked, in time for the expansion that follows.
    if (n->Count() == 0) items->AddChild(n, n->Text() + u"1");
  };
  ShowActive();
  tree->SetFocus();
  // Changing the native widget directly stands for the user's action; the node selection has to
  // follow it.
  Native()->setCurrentItem(Native()->topLevelItem(0));
  EXPECT_EQ(tree->Selected(), a);
  Press(Qt::Key_Down);
  EXPECT_EQ(tree->Selected(), b);
  EXPECT_EQ(log, (std::vector<std::string>{"changing a", "change a", "changing b", "change b"}));
  log.clear();
  Native()->expandItem(Native()->topLevelItem(1));
  EXPECT_TRUE(b->Expanded());
  EXPECT_EQ(Items(), (std::vector<std::string>{"a", "b+", " b1"}));
  // A refused change or expansion puts the window back.
  tree->OnChanging = [&](rtl::TObject*, TTreeNode*, bool& allow) { allow = false; };
  // These two handlers do not log, so the final check on the log sees only the "expanding b" from
  // before.
  tree->OnExpanding = [&](rtl::TObject*, TTreeNode*, bool& allow) { allow = false; };
  Native()->setCurrentItem(Native()->topLevelItem(0));
  EXPECT_EQ(tree->Selected(), b);
  EXPECT_EQ(Native()->currentItem()->text(0), "b");
  // Gives a something to expand, so that the refusal is what keeps it closed.
  items->AddChild(a, u"a1");
  Native()->expandItem(Native()->topLevelItem(0));
  EXPECT_FALSE(a->Expanded());
  EXPECT_FALSE(Native()->topLevelItem(0)->isExpanded());
  a->Expand(false);
  EXPECT_FALSE(a->Expanded()) << "the program's expansion is asked too";
  EXPECT_EQ(log, (std::vector<std::string>{"expanding b"}));
}

TEST_F(TreeTest, ARightClickSelectsOnlyWhenAsked) {
  TTreeNode* a = tree->Items()->Add(nullptr, u"a");
  tree->Items()->Add(nullptr, u"b");
  tree->SetSelected(a);
  ShowActive();
  QWidget* viewport = Native()->viewport();
  // The row's centre is in the viewport's coordinates, so the clicks go to the viewport, not to
  // the tree widget itself.
  const QPoint onB = Native()->visualItemRect(Native()->topLevelItem(1)).center();
  Click(viewport, Qt::RightButton, onB);
  EXPECT_EQ(tree->Selected(), a);
  tree->SetRightClickSelect(true);
  Click(viewport, Qt::RightButton, onB);
  EXPECT_EQ(Name(tree->Selected()), "b");
}

TEST_F(TreeTest, TheViewsEndDeletesEveryNodeAndAHandlerMayFreeTheForm) {
  // Focus alone selects the first node (as the platform's tree does), and so does the Down key after it.
  for (bool byKey : {false, true}) {
    SCOPED_TRACE(byKey ? "by key" : "by focus");
    log.clear();
    tree->Items()->Add(nullptr, u"a");
    tree->Items()->AddChild(tree->Items()->GetFirstNode(), u"a1");
    tree->Items()->Add(nullptr, u"b");
    // The member is set to null before the form is freed, so the fixture never holds a pointer to
    // a freed form.
    auto freeForm = [this](rtl::TObject*, TTreeNode*) { rtl::Free(std::exchange(form, nullptr)); };
    rtl::Weak<TForm> alive(form);
    // Set before the window is shown, so the selection that comes with the focus already frees the
    // form. In the other round the form must survive that first selection, and the handler is set
    // only afterwards.
    if (!byKey) tree->OnChange = freeForm;
    ShowActive();
    if (byKey) {
      ASSERT_EQ(Name(tree->Selected()), "a");
      tree->OnChange = freeForm;
      Press(Qt::Key_Down);
    }
    // Lets pending messages run, which must not touch the freed tree.
    RunUntilIdle();
    EXPECT_FALSE(alive);
    // "change" is absent for the last selection because the freeing handler took the logging one's
    // place. The nodes go from the last top-level one to the first, each child before its parent:
    // b, a1, a.
    if (byKey)
      EXPECT_EQ(log, (std::vector<std::string>{"changing a", "change a", "changing b", "delete b",
                                               "delete a1", "delete a"}));
    else
      EXPECT_EQ(log, (std::vector<std::string>{"changing a", "delete b", "delete a1", "delete a"}));
    // Makes a new form and tree, since this round's are gone.
    SetUp();
  }
}

}  // namespace
}  // namespace ui::test
