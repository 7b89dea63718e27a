/*
 * Shows the file system as a tree whose folders are read only when they are opened. Each folder
 * node carries a pointer to a TShellFolder, a snapshot of one path that folders_ owns, and
 * FolderOf looks that pointer up before anything uses it. The first CanExpand of a node lists its
 * children through ListShellItems and AddFolderNode, and listed_ remembers that this was done.
 * Delete takes a node out of both collections. Symbolic links are shown but not followed.
 */
#include "platform/ui/stdctrls/shellctrls.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QTreeWidgetItem>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/ui/widgets/peer.h"

namespace ui {

namespace fs = std::filesystem;

namespace {

fs::path ToPath(const rtl::String& s) { return fs::path(rtl::StringToUtf8(s)); }

// Trailing slashes go, but a lone "/" stays: "a/b/" becomes "a/b".
rtl::String FromPath(const fs::path& p) {
  std::string text = p.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return rtl::Utf8ToString(text);
}

bool Listed(const fs::directory_entry& entry, TShellObjectTypes types, bool& isFolder) {
  std::error_code ec;
  // The status is that of the entry itself, so a link to a folder counts as a non-folder. Entries
  // whose status cannot be read are left out, and isFolder is then not set.
  const fs::file_status st = entry.symlink_status(ec);
  if (ec) return false;
  if (!types.Contains(otHidden) && entry.path().filename().string().starts_with('.')) return false;
  isFolder = fs::is_directory(st);
  return isFolder ? types.Contains(otFolders) : types.Contains(otNonFolders);
}

// Walks a folder's listed children; the visitor returns false to stop. A link is never walked.
template <class Visit>
void EachItem(const fs::path& folder, TShellObjectTypes types, Visit visit) {
  std::error_code ec;
  // A missing or unreadable path sets ec and ends here without a visit. An error later in the walk
  // ends it too, after the items already visited.
  if (fs::is_symlink(fs::symlink_status(folder, ec)) || ec) return;
  fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    bool isFolder = false;
    if (Listed(*it, types, isFolder) && !visit(it->path(), isFolder)) return;
  }
}

QFileIconProvider& IconProvider() {
  // Made on first use and not at program start, then shared by the views.
  static QFileIconProvider provider;
  return provider;
}

}  // namespace

// ---- TShellFolder ----------------------------------------------------------------------------------------

TShellFolder::TShellFolder(rtl::String path, TShellObjectTypes types) : path_(std::move(path)) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(ToPath(path_), ec);
  exists_ = !ec && fs::exists(st);
  isLink_ = fs::is_symlink(st);
  isFolder_ = fs::is_directory(st);
  // The visitor returns false at the first listed item, so a large folder is not read through.
  // With otNonFolders among the types, a plain file is enough to set the flag.
  if (isFolder_)
    EachItem(ToPath(path_), types, [this](const fs::path&, bool) { return !(subFolders_ = true); });
}

std::vector<rtl::String> ListShellItems(const rtl::String& folder, TShellObjectTypes types) {
  std::vector<std::pair<bool, std::string>> items;  // (not a folder, name): folders sort first
  EachItem(ToPath(folder), types, [&](const fs::path& p, bool isFolder) {
    items.emplace_back(!isFolder, p.string());
    return true;
  });
  // The directory walk has no set order. Names are compared without case, and the exact bytes
  // settle ties: a folder "b" comes first, then "A.txt", then "a.txt".
  std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    const QString x = QString::fromStdString(a.second), y = QString::fromStdString(b.second);
    const int c = x.compare(y, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a.second < b.second;
  });
  std::vector<rtl::String> paths;
  paths.reserve(items.size());
  for (auto& [notFolder, path] : items) paths.push_back(rtl::Utf8ToString(path));
  return paths;
}

// ---- TXCustomShellTreeView -------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXCustomShellTreeView) {}

RTL_DEFINE_CLASS(TXShellTreeView) {
  b.Boolean(u"UseShellImages", &TXShellTreeView::UseShellImages, &TXShellTreeView::SetUseShellImages, true);
  b.Boolean(u"AutoRefresh", &TXShellTreeView::AutoRefresh, &TXShellTreeView::SetAutoRefresh, true);
  b.Boolean(u"AutoContextMenus", &TXShellTreeView::AutoContextMenus, &TXShellTreeView::SetAutoContextMenus,
            true);
}

TXCustomShellTreeView::TXCustomShellTreeView(rtl::TComponent* owner) : TCustomTreeView(owner) {}

TXCustomShellTreeView::~TXCustomShellTreeView() = default;

void TXCustomShellTreeView::SetRoot(const rtl::String& value) {
  root_ = value;
  // While the component is loading only the value is kept.
  if (!IsLoading()) RootChanged();
}

TShellFolder* TXCustomShellTreeView::FolderOf(const TTreeNode* node) const {
  // Only data this view made is taken for a folder object.
  auto it = node ? folders_.find(node->Data()) : folders_.end();
  return it == folders_.end() ? nullptr : it->second.get();
}

rtl::String TXCustomShellTreeView::Path() const {
  TShellFolder* folder = SelectedFolder();
  return folder ? folder->PathName() : rtl::String();
}

TTreeNode* TXCustomShellTreeView::AddFolderNode(TTreeNode* parent, const rtl::String& path) {
  auto folder = std::make_unique<TShellFolder>(path, objectTypes_);
  TShellFolder* raw = folder.get();
  // The root node shows its whole path, the others only the last part.
  const rtl::String text = parent ? FromPath(ToPath(path).filename()) : path;
  // Known before its node is made, so that the window's item gets its icon.
  folders_[raw] = std::move(folder);
  TTreeNode* node = nullptr;
  try {
    node = Items()->AddChildObject(parent, text, raw);
  } catch (...) {
    folders_.erase(raw);
    throw;
  }
  // Lets the node be expanded although its children are not listed yet.
  node->SetHasChildren(raw->SubFolders());
  return node;
}

bool TXCustomShellTreeView::CanExpand(TTreeNode* node) {
  rtl::Weak<TXCustomShellTreeView> self(this);
  // self is tested after the inherited call, so no member is touched if the view was destroyed
  // during it.
  if (!TCustomTreeView::CanExpand(node) || !self) return false;
  if (!listed_.contains(node)) ListChildren(node);
  return true;
}

void TXCustomShellTreeView::ListChildren(TTreeNode* node) {
  TShellFolder* folder = FolderOf(node);
  if (!folder) return;
  // Marked before the checks below, so a link or a plain file is not looked at again on the next
  // attempt to expand.
  listed_.insert(node);
  if (!folder->IsFolder() || folder->IsLink()) {
    node->SetHasChildren(false);
    return;
  }
  Items()->BeginUpdate();
  for (const rtl::String& path : ListShellItems(folder->PathName(), objectTypes_)) AddFolderNode(node, path);
  Items()->EndUpdate();
  // The folder may have been emptied since its node was made.
  if (node->Count() == 0) node->SetHasChildren(false);
}

void TXCustomShellTreeView::Delete(TTreeNode* node) {
  // The inherited call comes first, while the node's folder object still exists. Erasing the node
  // from listed_ matters because a new node at the same address would otherwise count as listed.
  TCustomTreeView::Delete(node);
  listed_.erase(node);
  folders_.erase(node->Data());
}

void TXCustomShellTreeView::DecorateItem(TTreeNode* node, QTreeWidgetItem* item) {
  // Without a folder object, or with shell images off, the item is left as it is. A link gets the
  // general file icon, chosen without consulting its path.
  if (!useShellImages_) return;
  const TShellFolder* folder = FolderOf(node);
  if (!folder) return;
  const QFileInfo info(ToQString(folder->PathName()));
  item->setIcon(0,
                folder->IsLink() ? IconProvider().icon(QFileIconProvider::File) : IconProvider().icon(info));
}

}  // namespace ui
