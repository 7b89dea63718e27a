// The left-over folder tree and the uninstaller's list and tree view bases.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTreeWidget>
#include <QUrl>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/ui/widgets/forms.h"
#include "tests/support/temp_dir.h"
#include "uninstaller/ui/listviews.h"
#include "uninstaller/ui/treeviews.h"

namespace xu {
namespace {

namespace fs = std::filesystem;

// The temporary stream closes at the end of the statement, so the one-byte file is complete before
// the next step. The parent folder has to exist already, since ofstream creates no folders.
void Touch(const std::string& path) { std::ofstream(path) << "x"; }

// The texts of a node's children, in order.
std::vector<String> Children(const ui::TTreeNode* node) {
  std::vector<String> texts;
  for (int i = 0; i < node->Count(); ++i) texts.push_back(node->Item(i)->Text());
  return texts;
}

// Follows the siblings of the first node, so nodes below the roots are left out even when they are
// expanded.
std::vector<String> RootTexts(const TXMultiShellTreeView& tree) {
  std::vector<String> texts;
  for (ui::TTreeNode* n = tree.Items()->GetFirstNode(); n; n = n->GetNextSibling())
    texts.push_back(n->Text());
  return texts;
}

// The tree is a plain pointer because it is created with the form as its owner. The form is
// declared after both folders and is therefore destroyed before them.
struct MultiShellTree : ::testing::Test {
  zt::test::TempDir dir{"zt-tree"};
  zt::test::TempDir outside{"zt-outside"};
  rtl::Owned<ui::TForm> form = rtl::MakeOwned<ui::TForm>(nullptr);
  TXMultiShellTreeView* tree = nullptr;

  void SetUp() override {
    tree = rtl::New<TXMultiShellTreeView>(form.get());
    tree->SetParent(form.get());
    // As the wizard's finish page sets it.
    tree->SetObjectTypes(ui::otFolders | ui::otNonFolders);
    // With automatic refresh off, the tests decide when the disk is read again by calling Refresh
    // themselves.
    tree->SetAutoRefresh(false);
    tree->SetHideSelection(false);
    tree->SetRightClickSelect(true);
    tree->SetReadOnly(true);
    tree->SetShowRoot(false);
  }
  // data/ with sub/deep.txt, b.txt, A.txt, .hidden and a link to a folder outside.
  String MakeData() {
    fs::create_directories(dir.Path("data/sub"));
    Touch(dir.Path("data/sub/deep.txt"));
    Touch(dir.Path("data/b.txt"));
    Touch(dir.Path("data/A.txt"));
    Touch(dir.Path("data/.hidden"));
    Touch(outside.Path("precious.txt"));
    // The target holds precious.txt, so that name would turn up in the tree if the link were
    // followed.
    fs::create_directory_symlink(outside.Path(), dir.Path("data/link"));
    return dir.RtlPath("data");
  }
};

TEST_F(MultiShellTree, ARootListsFoldersFirstThenFilesAndShowsALinkAsALeaf) {
  const String data = MakeData();
  // The slash at the end has to be dropped: the node's text and SelectedPath are both compared
  // with the path without it.
  tree->AddRoot(data + u"/");
  ASSERT_EQ(tree->RootCount(), 1);
  ui::TTreeNode* root = tree->Items()->GetFirstNode();
  EXPECT_EQ(root->Text(), data);
  EXPECT_TRUE(root->Expanded());
  EXPECT_EQ(tree->Selected(), root);
  EXPECT_EQ(tree->SelectedPath(), data);
  EXPECT_TRUE(tree->SelectedIsFolder());
  // The folder comes first, then the rest by name. The link is sorted among the files, and .hidden
  // is missing although files are asked for.
  EXPECT_EQ(Children(root), (std::vector<String>{u"sub", u"A.txt", u"b.txt", u"link"}));

  // The whole tree, expanded: nothing of the link's target is listed.
  tree->FullExpand();
  EXPECT_EQ(Children(root->Item(0)), std::vector<String>{u"deep.txt"});
  ui::TTreeNode* link = root->Item(3);
  EXPECT_FALSE(link->HasChildren());
  EXPECT_EQ(link->Count(), 0);
  tree->SetSelected(link);
  EXPECT_EQ(tree->SelectedPath(), data + u"/link");
  EXPECT_FALSE(tree->SelectedIsFolder());

  // Folders only.
  tree->SetObjectTypes({ui::otFolders});
  tree->Refresh();
  // The link goes together with the files, so it counts as a non-folder even though its target is
  // a directory. The root is fetched again because a node pointer from before Refresh may no
  // longer be valid.
  EXPECT_EQ(Children(tree->Items()->GetFirstNode()), std::vector<String>{u"sub"});
}

TEST_F(MultiShellTree, AMissingRootIsKeptAndAppearsOnRefreshOnceItExists) {
  const String later = dir.RtlPath("later");
  tree->AddRoot(later);
  tree->AddRoot(u"relative/path");
  // Both paths are remembered, the missing one and the relative one, but neither gets a node.
  // Roots therefore counts what was added and RootCount what is shown.
  EXPECT_EQ(tree->Roots().size(), 2u);
  EXPECT_EQ(tree->RootCount(), 0);
  EXPECT_EQ(tree->SelectedPath(), u"");

  fs::create_directory(dir.Path("later"));
  tree->Refresh();
  // The relative path still has no node after the refresh; the folder that now exists has one.
  EXPECT_EQ(RootTexts(*tree), std::vector<String>{later});

  // A root that is a link or a file is no folder to show.
  Touch(dir.Path("file"));
  fs::create_directory_symlink(outside.Path(), dir.Path("rootlink"));
  tree->AddRoot(dir.RtlPath("file"));
  tree->AddRoot(dir.RtlPath("rootlink"));
  // The single node is still the one for "later": the file and the link add nothing to the view.
  EXPECT_EQ(tree->RootCount(), 1);
}

TEST_F(MultiShellTree, RefreshAfterOneOfTwoRootsIsDeletedLeavesTheOtherAndClearRootsForgetsBoth) {
  fs::create_directories(dir.Path("one/inner"));
  fs::create_directories(dir.Path("two"));
  tree->AddRoot(dir.RtlPath("one"));
  tree->AddRoot(dir.RtlPath("two"));
  EXPECT_EQ(RootTexts(*tree), (std::vector<String>{dir.RtlPath("one"), dir.RtlPath("two")}));
  // Adding a root selects it, so the selection has moved from "one" to "two".
  EXPECT_EQ(tree->SelectedPath(), dir.RtlPath("two"));

  fs::remove_all(dir.Path("one"));
  tree->Refresh();
  EXPECT_EQ(RootTexts(*tree), std::vector<String>{dir.RtlPath("two")});
  // The entry for the deleted folder outlives its node. It would show again after a refresh if the
  // folder came back, which is why the next step needs ClearRoots.
  EXPECT_EQ(tree->Roots().size(), 2u);

  tree->ClearRoots();
  // Both folders are on disk at the next refresh, so an empty tree proves that the paths were
  // forgotten and not merely hidden.
  fs::create_directories(dir.Path("one"));
  tree->Refresh();
  EXPECT_EQ(tree->RootCount(), 0);
}

TEST_F(MultiShellTree, DeletingTheSelectedNodeTakesItOutOfTheViewOnly) {
  const String data = MakeData();
  tree->AddRoot(data);
  ui::TTreeNode* root = tree->Items()->GetFirstNode();
  // Index 1 is A.txt, because the folder sub takes index 0.
  tree->SetSelected(root->Item(1));
  EXPECT_EQ(tree->SelectedPath(), data + u"/A.txt");
  tree->DeleteSelectedNode();
  EXPECT_EQ(Children(root), (std::vector<String>{u"sub", u"b.txt", u"link"}));
  EXPECT_TRUE(fs::exists(dir.Path("data/A.txt")));
  // The selection becomes empty after the deletion and does not move on to a neighbouring node.
  EXPECT_EQ(tree->SelectedPath(), u"");
  tree->DeleteSelectedNode();  // nothing selected: nothing happens

  // A node the program added with data of its own is no shell folder.
  int own = 7;
  // The data pointer leads to a plain int, so the tree has to recognise its own nodes before it
  // treats their data as shell data. For a foreign node the path is empty.
  tree->SetSelected(tree->Items()->AddChildObject(root, u"own", &own));
  EXPECT_EQ(tree->SelectedPath(), u"");
  EXPECT_FALSE(tree->SelectedIsFolder());
}

TEST_F(MultiShellTree, SettingTheRootRebuildsTheRootsNodesInTheWindow) {
  fs::create_directories(dir.Path("a/x"));
  fs::create_directories(dir.Path("b"));
  form->SetBounds(0, 0, 300, 300);
  tree->SetBounds(0, 0, 280, 280);
  form->Show();
  tree->AddRoot(dir.RtlPath("a"));
  tree->AddRoot(dir.RtlPath("b"));
  tree->SetRoot(u"somewhere");
  // The text given to SetRoot is not kept: Root still answers rfDesktop, and the two added roots
  // stay in place.
  EXPECT_EQ(tree->Root(), u"rfDesktop");
  EXPECT_EQ(tree->RootCount(), 2);
  // The static cast checks no type, and the assertion after it catches just a null widget.
  // NativeWidget must really be a QTreeWidget here.
  auto* native = static_cast<QTreeWidget*>(tree->NativeWidget());
  ASSERT_NE(native, nullptr);
  ASSERT_EQ(native->topLevelItemCount(), 2);
  // The one child is the folder x below "a", so the rebuilt native items carry the children as
  // well as the roots.
  EXPECT_EQ(native->topLevelItem(0)->childCount(), 1);
  EXPECT_FALSE(native->rootIsDecorated());
}

TEST(UninstallerTreeView, TheCheckBoxOptionGivesTheItemsCheckBoxes) {
  auto form = rtl::MakeOwned<ui::TForm>(nullptr);
  for (bool checkBoxes : {false, true}) {
    auto* tree = rtl::New<TXCustomTreeView>(form.get());
    tree->SetCheckBoxes(checkBoxes);
    // The node is added before the tree has a parent, so the option must also hold for items older
    // than the shown window.
    tree->Items()->Add(nullptr, u"node");
    tree->SetParent(form.get());
    form->Show();
    auto* native = static_cast<QTreeWidget*>(tree->NativeWidget());
    ASSERT_NE(native, nullptr);
    // Qt draws a check box when this role holds a valid value. Unchecked is valid too, so an
    // invalid variant is what tells "no box" from "box not ticked".
    EXPECT_EQ(native->topLevelItem(0)->data(0, Qt::CheckStateRole).isValid(), checkBoxes);
  }
}

// ---- list views ----------------------------------------------------------------------------------------

class TProbeList : public TXCustomDropListView {
 public:
  // The using line below makes the inherited ColumnClick public, so a test can click a header
  // without sending mouse events.
  explicit TProbeList(rtl::TComponent* owner) : TXCustomDropListView(owner) {}
  using TXCustomDropListView::ColumnClick;
};

std::vector<String> Captions(const ui::TCustomListView& list) {
  std::vector<String> v;
  for (int i = 0; i < list.ItemCount(); ++i) v.push_back(list.Item(i)->Caption());
  return v;
}

struct Row {
  String caption;
  int32_t key;
};

TEST(UninstallerListView, ThreeClicksOnAColumnSortAscendingDescendingThenByTheSortKey) {
  auto form = rtl::MakeOwned<ui::TForm>(nullptr);
  auto* list = rtl::New<TProbeList>(form.get());
  list->AddColumn(u"Name");
  list->AddColumn(u"Size");
  list->AddColumn(u"Not sortable");
  std::vector<Row> rows = {{u"b", 3}, {u"c", 1}, {u"a", 2}};
  // Each item keeps the address of its row for OnSortKey to read, so the vector must not grow
  // after this loop.
  for (Row& r : rows) list->AddItem(r.caption, &r);
  // The key comes typed from the program's own rows, never from reading whatever the data points at.
  list->OnSortKey = [](const ui::TListItem& item) { return static_cast<const Row*>(item.Data())->key; };
  // Sort items are matched to columns by index: columns 0 and 1 get one, column 2 has none. Item 0
  // is left without a compare routine for the last part of the test.
  for (int i = 0; i < 2; ++i) list->SortItems()->Add();
  std::vector<ui::LPARAM> params;
  list->SortItems()->Item(1)->OnCompare = [&](TXListSortItem*, int column, ui::TListItem* a, ui::TListItem* b,
                                              ui::LPARAM param) {
    EXPECT_EQ(column, 1);
    params.push_back(param);
    // The high word is the direction as a signed 16-bit number: 0xFFFF0001 gives 0xFFFF, which is
    // -1, and 0x00010001 gives 1. Going through uint32_t keeps sign bits out of the shift.
    const int direction = static_cast<int16_t>(static_cast<uint32_t>(param) >> 16);
    return a->Caption().compare(b->Caption()) * direction;
  };
  list->SetColumnSort(true);

  struct Step {
    TXSortState state;
    std::vector<String> order;
    int image;
    uint32_t param;
  };
  // In the third state the order comes from the keys c=1, a=2, b=3, the header image is cleared
  // with -1, and the parameter returns to its ascending value.
  const std::vector<Step> steps = {
      {ssAscending, {u"a", u"b", u"c"}, 0, 0x00010001u},
      {ssDescending, {u"c", u"b", u"a"}, 1, 0xFFFF0001u},
      {ssNone, {u"c", u"a", u"b"}, -1, 0x00010001u},
  };
  for (const Step& step : steps) {
    params.clear();
    list->ColumnClick(list->Column(1));
    EXPECT_EQ(list->SortColumn(), 1);
    EXPECT_EQ(list->SortState(), step.state);
    EXPECT_EQ(Captions(*list), step.order);
    EXPECT_EQ(list->Column(1)->ImageIndex(), step.image);
    EXPECT_EQ(static_cast<uint32_t>(list->SortParam()), step.param);
    // Without a sort state the rows are ordered by OnSortKey, so no call of the compare routine is
    // demanded.
    if (step.state != ssNone) {
      ASSERT_FALSE(params.empty());
      EXPECT_EQ(static_cast<uint32_t>(params.front()), step.param);
    }
  }

  // A column without a sort item, or with sorting off, changes nothing.
  list->ColumnClick(list->Column(2));
  EXPECT_EQ(list->SortColumn(), 1);
  list->SetColumnSort(false);
  list->ColumnClick(list->Column(1));
  EXPECT_EQ(list->SortState(), ssNone);
  EXPECT_EQ(Captions(*list), (std::vector<String>{u"c", u"a", u"b"}));

  // A sort column without a compare routine keeps the order; no sort key keeps it by default too.
  list->SetColumnSort(true);
  list->ColumnClick(list->Column(0));
  // The state still advances to ascending although there is no routine to reorder the rows.
  EXPECT_EQ(list->SortState(), ssAscending);
  EXPECT_EQ(Captions(*list), (std::vector<String>{u"c", u"a", u"b"}));
  list->OnSortKey = nullptr;
  list->Sort();
  EXPECT_EQ(Captions(*list), (std::vector<String>{u"c", u"a", u"b"}));
}

TEST(UninstallerListView, DroppedFilesReachOnDropFilesOnlyWhileAccepted) {
  auto form = rtl::MakeOwned<ui::TForm>(nullptr);
  auto* list = rtl::New<TProbeList>(form.get());
  list->SetParent(form.get());
  form->Show();
  std::vector<std::vector<String>> drops;
  list->OnDropFiles = [&](rtl::TObject*, const std::vector<String>& files) { drops.push_back(files); };
  // Sends the enter and drop events straight to the viewport, the child widget on which a Qt
  // scroll area receives drops. sendEvent returns after the event is handled, so the mime data may
  // live on the stack.
  auto drop = [&] {
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile("/tmp/one.txt"), QUrl("https://example.org/x"),
                  QUrl::fromLocalFile("/tmp/two")});
    QDropEvent event(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QWidget* vp = static_cast<QAbstractScrollArea*>(list->NativeWidget())->viewport();
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(vp, &enter);
    QCoreApplication::sendEvent(vp, &event);
  };
  drop();
  EXPECT_TRUE(drops.empty());
  list->SetAcceptFiles(true);
  EXPECT_TRUE(list->NativeWidget()->acceptDrops());
  drop();
  // One drop makes one call with all its local files in order. The web address is left out because
  // it has no local path.
  EXPECT_EQ(drops, (std::vector<std::vector<String>>{{u"/tmp/one.txt", u"/tmp/two"}}));
}

}  // namespace
}  // namespace xu
