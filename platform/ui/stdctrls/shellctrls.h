// The shell tree view: a tree of the file system whose nodes each own a shell-folder object (the item's
// full path, whether it is a folder, whether it has subfolders). Expanding a node lists its children the
// first time (folders, and files when the object types include non-folders) with the desktop's file icons.
// A symbolic link is shown as a leaf and never listed, so that nothing below a root leads out of it.
// The view only shows: it runs and deletes nothing by itself.
#pragma once

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/ui/stdctrls/trees.h"

namespace ui {

RTL_ENUM(TShellObjectType, uint8_t, otFolders, otNonFolders, otHidden)
RTL_SET(TShellObjectTypes, TShellObjectType)

// One file-system item, owned by its node. Looked up once, when made: a symbolic link is never a folder.
class TShellFolder {
 public:
  // The children flag counts the items that the object types list.
  TShellFolder(rtl::String path, TShellObjectTypes types);

  // The full path, without a trailing separator (except for the file system's root).
  const rtl::String& PathName() const { return path_; }
  bool Exists() const { return exists_; }
  bool IsFolder() const { return isFolder_; }
  bool IsLink() const { return isLink_; }
  bool SubFolders() const { return subFolders_; }

 private:
  rtl::String path_;
  bool exists_ = false;
  bool isFolder_ = false;
  bool isLink_ = false;
  bool subFolders_ = false;
};

// The children of a folder that the object types list, folders first, each part by name; empty for a link
// or a folder that cannot be read.
std::vector<rtl::String> ListShellItems(const rtl::String& folder, TShellObjectTypes types);

class TXCustomShellTreeView : public TCustomTreeView {
  RTL_CLASS(TXCustomShellTreeView, TCustomTreeView)

 public:
  explicit TXCustomShellTreeView(rtl::TComponent* owner);
  ~TXCustomShellTreeView() override;

  // The kinds of item that expanding lists (folders by default).
  TShellObjectTypes ObjectTypes() const { return objectTypes_; }
  void SetObjectTypes(TShellObjectTypes value) { objectTypes_ = value; }
  // Nodes show the desktop's icons of their items.
  bool UseShellImages() const { return useShellImages_; }
  void SetUseShellImages(bool value) { useShellImages_ = value; }
  // Folder changes are not watched here: the setting is kept for the form, and the owner refreshes.
  bool AutoRefresh() const { return autoRefresh_; }
  void SetAutoRefresh(bool value) { autoRefresh_ = value; }
  // No shell context menu exists here; the setting is kept for the form and shows nothing.
  bool AutoContextMenus() const { return autoContextMenus_; }
  void SetAutoContextMenus(bool value) { autoContextMenus_ = value; }

  // The tree's root; setting it runs RootChanged (not while the view is being loaded).
  const rtl::String& Root() const { return root_; }
  void SetRoot(const rtl::String& value);

  // The node's shell-folder object; null for a node of someone else's making.
  TShellFolder* FolderOf(const TTreeNode* node) const;
  // The selected node's object and its path (empty when nothing is selected).
  TShellFolder* SelectedFolder() const { return FolderOf(Selected()); }
  rtl::String Path() const;

  // Adds a node for the item under parent (at the top when null), owning a new shell-folder object for it,
  // with its icons and its children flag. The text is the item's name, or its full path at the top.
  TTreeNode* AddFolderNode(TTreeNode* parent, const rtl::String& path);
  // Clears every node (their objects go with them).
  void ClearNodes() { Items()->Clear(); }

 protected:
  // Lists a node's children when it is first expanded.
  bool CanExpand(TTreeNode* node) override;
  void Delete(TTreeNode* node) override;
  void DecorateItem(TTreeNode* node, QTreeWidgetItem* item) override;
  // The root was set (not while loading).
  virtual void RootChanged() {}
  // Stores the root without running RootChanged.
  void StoreRoot(const rtl::String& value) { root_ = value; }

 private:
  void ListChildren(TTreeNode* node);

  std::unordered_map<const void*, std::unique_ptr<TShellFolder>> folders_;  // by node data
  std::unordered_set<const TTreeNode*> listed_;
  TShellObjectTypes objectTypes_{otFolders};
  bool useShellImages_ = true;
  bool autoRefresh_ = true;
  bool autoContextMenus_ = true;
  rtl::String root_;
};

class TXShellTreeView : public TXCustomShellTreeView {
  RTL_CLASS(TXShellTreeView, TXCustomShellTreeView)

 public:
  explicit TXShellTreeView(rtl::TComponent* owner) : TXCustomShellTreeView(owner) {}
};

}  // namespace ui
