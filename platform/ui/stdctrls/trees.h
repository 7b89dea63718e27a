// Tree views on Qt's tree widget. The nodes are ours (text, data, image indexes, expanded state, the
// children flag) and live without a window; the window shows them. Selecting, expanding and collapsing
// ask the view first (OnChanging, OnExpanding, OnCollapsing, also when the program does it) and then tell
// it (OnChange); a node's deletion is told before it goes, so that the owner of its data can free it.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/stdctrls/appearance.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace ui {

class TCustomTreeView;
class TTreeNodes;

class TTreeNode {
 public:
  TTreeNode(const TTreeNode&) = delete;
  TTreeNode& operator=(const TTreeNode&) = delete;
  ~TTreeNode();

  const rtl::String& Text() const { return text_; }
  void SetText(const rtl::String& value);
  // The program's data; not owned by the node.
  void* Data() const { return data_; }
  void SetData(void* value) { data_ = value; }
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int value) { imageIndex_ = value; }
  int SelectedIndex() const { return selectedIndex_; }
  void SetSelectedIndex(int value) { selectedIndex_ = value; }

  // The parent node; null for a top-level node.
  TTreeNode* Parent() const;
  int Count() const { return static_cast<int>(children_.size()); }
  TTreeNode* Item(int index) const;
  // The place among its siblings, and the depth (0 at the top).
  int Index() const;
  int Level() const;
  TTreeNode* GetFirstChild() const { return children_.empty() ? nullptr : children_.front().get(); }
  TTreeNode* GetNextSibling() const;
  // The next node depth first; null after the last.
  TTreeNode* GetNext() const;

  // Whether the node shows an expand button: set by adding a child, cleared by deleting the last one, or
  // set by the program for children that come on expanding.
  bool HasChildren() const { return hasChildren_; }
  void SetHasChildren(bool value);
  bool Expanded() const { return expanded_; }
  void SetExpanded(bool value);
  void Expand(bool recurse);
  void Collapse(bool recurse);
  bool Selected() const;
  void SetSelected(bool value);

  // Deletes the node and its children.
  void Delete();
  void DeleteChildren();
  TTreeNodes* Owner() const { return owner_; }
  TCustomTreeView* TreeView() const;

 private:
  friend class TTreeNodes;
  friend class TCustomTreeView;
  explicit TTreeNode(TTreeNodes* owner, TTreeNode* parent) : owner_(owner), parent_(parent) {}

  TTreeNodes* owner_;
  TTreeNode* parent_;  // the hidden root for top-level nodes
  std::vector<std::unique_ptr<TTreeNode>> children_;
  rtl::String text_;
  void* data_ = nullptr;
  int imageIndex_ = -1;
  int selectedIndex_ = -1;
  bool hasChildren_ = false;
  bool expanded_ = false;
  QTreeWidgetItem* item_ = nullptr;  // the window's item while the view has its window
};

class TTreeNodes {
 public:
  explicit TTreeNodes(TCustomTreeView* owner);
  TTreeNodes(const TTreeNodes&) = delete;
  TTreeNodes& operator=(const TTreeNodes&) = delete;
  ~TTreeNodes();

  // A node after the last sibling of sibling (at the top level when sibling is null).
  TTreeNode* Add(TTreeNode* sibling, const rtl::String& text) { return AddObject(sibling, text, nullptr); }
  TTreeNode* AddObject(TTreeNode* sibling, const rtl::String& text, void* data);
  // A node after the last child of parent (at the top level when parent is null).
  TTreeNode* AddChild(TTreeNode* parent, const rtl::String& text) {
    return AddChildObject(parent, text, nullptr);
  }
  TTreeNode* AddChildObject(TTreeNode* parent, const rtl::String& text, void* data);
  void Delete(TTreeNode* node);
  void Clear();
  // Every node, depth first.
  int Count() const;
  TTreeNode* Item(int index) const;
  TTreeNode* GetFirstNode() const { return root_->GetFirstChild(); }
  // Changes between the brackets show at once when the last one ends.
  void BeginUpdate();
  void EndUpdate();
  TCustomTreeView* Owner() const { return owner_; }

 private:
  friend class TTreeNode;
  friend class TCustomTreeView;

  TCustomTreeView* owner_;
  std::unique_ptr<TTreeNode> root_;
  int updateCount_ = 0;
};

using TTVChangedEvent = std::function<void(rtl::TObject* sender, TTreeNode* node)>;
using TTVChangingEvent = std::function<void(rtl::TObject* sender, TTreeNode* node, bool& allowChange)>;
using TTVExpandingEvent = std::function<void(rtl::TObject* sender, TTreeNode* node, bool& allow)>;

class TCustomTreeView : public TWinControl {
  RTL_CLASS(TCustomTreeView, TWinControl)

 public:
  explicit TCustomTreeView(rtl::TComponent* owner);
  ~TCustomTreeView() override;
  void BeforeDestruction() override;

  TTreeNodes* Items() const { return items_.get(); }
  // The selected node; null for none. Setting it asks OnChanging, then tells OnChange.
  TTreeNode* Selected() const { return selected_; }
  void SetSelected(TTreeNode* node);
  void FullExpand();
  void FullCollapse();

  // Names cannot be edited in the view while set.
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value) { readOnly_ = value; }
  bool ShowLines() const { return showLines_; }
  void SetShowLines(bool value) { showLines_ = value; }
  // Top-level nodes get expand buttons.
  bool ShowRoot() const { return showRoot_; }
  void SetShowRoot(bool value);
  bool ShowButtons() const { return showButtons_; }
  void SetShowButtons(bool value);
  // The selection disappears while the view has no focus.
  bool HideSelection() const { return hideSelection_; }
  void SetHideSelection(bool value);
  // A right click selects the node under the mouse.
  bool RightClickSelect() const { return rightClickSelect_; }
  void SetRightClickSelect(bool value) { rightClickSelect_ = value; }

  TTVChangedEvent OnChange, OnDeletion;
  TTVChangingEvent OnChanging;
  TTVExpandingEvent OnExpanding, OnCollapsing;

 protected:
  QWidget* CreateNativeWidget() override;
  void DestroyWnd() override;
  void FontChanged() override;
  void ColorChanged() override;
  LRESULT DialogCode() const override;
  virtual bool CanChange(TTreeNode* node);
  virtual void Change(TTreeNode* node);
  virtual bool CanExpand(TTreeNode* node);
  virtual bool CanCollapse(TTreeNode* node);
  // The node is about to be deleted (OnDeletion).
  virtual void Delete(TTreeNode* node);
  // The window's item for the node was made: derived views give it what the node alone does not carry.
  virtual void DecorateItem(TTreeNode* node, QTreeWidgetItem* item) {}
  // Items carry check boxes (set before the window is made, or items made later get them).
  bool CheckBoxStyle() const { return checkBoxStyle_; }
  void SetCheckBoxStyle(bool value) { checkBoxStyle_ = value; }

 private:
  friend class TTreeNode;
  friend class TTreeNodes;
  QTreeWidget* Tree() const;
  // Makes the window's item for the node and its children (in the given tree, or the window's).
  void MakeItem(TTreeNode* node, QTreeWidget* tree = nullptr);
  void ForgetItems(TTreeNode* node);
  // The user acted in the window.
  void NativeCurrentChanged(QTreeWidgetItem* item);
  void NativeExpanded(QTreeWidgetItem* item, bool expanded);
  void SelectInWindow(TTreeNode* node);
  // The node is going: the selection leaves it (told once the deletion is done).
  bool Unselect(TTreeNode* node);

  std::unique_ptr<TTreeNodes> items_;
  TTreeNode* selected_ = nullptr;
  bool readOnly_ = false;
  bool showLines_ = true;
  bool showRoot_ = true;
  bool showButtons_ = true;
  bool hideSelection_ = true;
  bool rightClickSelect_ = false;
  bool checkBoxStyle_ = false;
  bool syncing_ = false;  // the window is being set by the program: its signals are not the user's
};

class TTreeView : public TCustomTreeView {
  RTL_CLASS(TTreeView, TCustomTreeView)

 public:
  explicit TTreeView(rtl::TComponent* owner) : TCustomTreeView(owner) {}
};

}  // namespace ui
