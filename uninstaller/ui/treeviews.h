// The uninstaller's tree views: the base with a check-box option, and the shell tree of several root
// folders that the wizard's finish page shows the left-overs in. The shell tree deletes nothing by itself:
// DeleteSelectedNode only takes the node out of the view, after its owner has deleted the item.
#pragma once

#include <vector>

#include "platform/ui/stdctrls/shellctrls.h"
#include "uninstaller/base/base.h"

namespace xu {

class TXCustomTreeView : public ui::TCustomTreeView {
  RTL_CLASS(TXCustomTreeView, ui::TCustomTreeView)

 public:
  explicit TXCustomTreeView(rtl::TComponent* owner) : ui::TCustomTreeView(owner) {}

  // Nodes carry check boxes once the window is made.
  bool CheckBoxes() const { return checkBoxes_; }
  void SetCheckBoxes(bool value) { checkBoxes_ = value; }

 protected:
  void CreateWnd() override;

 private:
  bool checkBoxes_ = false;
};

// A shell tree of root folders, in the order added. The finish page sets: ObjectTypes folders and
// non-folders, UseShellImages, AutoRefresh off, HideSelection off, RightClickSelect, ReadOnly, ShowRoot off.
class TXMultiShellTreeView : public ui::TXShellTreeView {
  RTL_CLASS(TXMultiShellTreeView, ui::TXShellTreeView)

 public:
  explicit TXMultiShellTreeView(rtl::TComponent* owner);

  // Appends the path to the roots, then adds its node (AddRootNode).
  void AddRoot(const String& path);
  // Adds a top-level node for an existing folder, expanded one level and selected; anything else adds
  // nothing.
  void AddRootNode(const String& path);
  // Clears the nodes and adds every root again, in order; roots that are gone add nothing.
  void Refresh();
  // Forgets every root and clears the nodes.
  void ClearRoots();
  const std::vector<String>& Roots() const { return roots_; }
  // The roots that have a node.
  int RootCount() const;

  // The selected node's full path; empty when nothing is selected.
  String SelectedPath() const { return Path(); }
  bool SelectedIsFolder() const;
  // Takes the selected node out of the view (nothing on disk changes); errors are ignored.
  void DeleteSelectedNode();

 protected:
  // The root is the desktop; the nodes are the roots' again. An error is raised after the nodes are made.
  void RootChanged() override;

 private:
  std::vector<String> roots_;
};

}  // namespace xu
