#include "uninstaller/ui/treeviews.h"

#include <filesystem>

#include "platform/rtl/exceptions.h"

namespace xu {

namespace fs = std::filesystem;

RTL_DEFINE_CLASS(TXCustomTreeView) {}

void TXCustomTreeView::CreateWnd() {
  // The check boxes are the window's style; there is no visual theme to set on this desktop.
  SetCheckBoxStyle(checkBoxes_);
  ui::TCustomTreeView::CreateWnd();
}

RTL_DEFINE_CLASS(TXMultiShellTreeView) {}

TXMultiShellTreeView::TXMultiShellTreeView(rtl::TComponent* owner) : ui::TXShellTreeView(owner) {}

void TXMultiShellTreeView::AddRoot(const String& path) {
  roots_.push_back(path);
  AddRootNode(path);
}

void TXMultiShellTreeView::AddRootNode(const String& path) {
  // Only an absolute path parses; a link is not taken for the folder it points to.
  const fs::path parsed(rtl::StringToUtf8(path));
  if (!parsed.is_absolute()) return;
  const String full = rtl::Utf8ToString(parsed.lexically_normal().string());
  std::error_code ec;
  if (!fs::is_directory(fs::symlink_status(parsed, ec)) || ec) return;
  String text = full;
  while (text.size() > 1 && text.back() == u'/') text.pop_back();
  ui::TTreeNode* node = AddFolderNode(nullptr, text);
  node->Expand(false);
  SetSelected(node);
}

void TXMultiShellTreeView::Refresh() {
  ClearNodes();
  for (const String& path : std::vector<String>(roots_)) AddRootNode(path);
}

void TXMultiShellTreeView::ClearRoots() {
  roots_.clear();
  ClearNodes();
}

int TXMultiShellTreeView::RootCount() const {
  int count = 0;
  for (ui::TTreeNode* n = Items()->GetFirstNode(); n; n = n->GetNextSibling()) ++count;
  return count;
}

bool TXMultiShellTreeView::SelectedIsFolder() const {
  const ui::TShellFolder* folder = SelectedFolder();
  return folder && folder->IsFolder() && !folder->IsLink();
}

void TXMultiShellTreeView::DeleteSelectedNode() {
  try {
    if (ui::TTreeNode* node = Selected()) Items()->Delete(node);
  } catch (const rtl::Exception&) {
  }
}

void TXMultiShellTreeView::RootChanged() {
  StoreRoot(u"rfDesktop");
  // The roots are absolute, so the desktop's folder object is the file system's root.
  String error;
  try {
    ui::TShellFolder desktop(u"/", {ui::otFolders});
    if (!desktop.IsFolder()) error = u"The desktop folder cannot be opened";
  } catch (const rtl::Exception& e) {
    error = e.Message();
  }
  ClearNodes();
  for (const String& path : std::vector<String>(roots_)) AddRootNode(path);
  if (!error.empty()) throw rtl::Exception(error);
}

}  // namespace xu
