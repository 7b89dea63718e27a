/*
 * Adapts the shell tree of several roots to the interface through which the wizard's finish page
 * shows left-overs; calls pass straight to the view. The wizard form asks the factory for its tree
 * while it is being built, so UseShellLeftoverTree must run before that.
 */
#include "uninstaller/app/lefttree.h"

#include "uninstaller/ui/treeviews.h"

namespace xu {

namespace {

// The finish page's tree over the shell tree of several roots.
class TXShellLeftoverTree : public IXLeftoverTree {
 public:
  explicit TXShellLeftoverTree(ui::TCustomForm* owner) : view_(rtl::New<TXMultiShellTreeView>(owner)) {
    view_->SetName(u"FilesTree");
    view_->SetObjectTypes(ui::otFolders | ui::otNonFolders);
    view_->SetUseShellImages(true);
    // The tree is brought up to date by the wizard, through Refresh or DeleteSelectedNode after a
    // delete.
    view_->SetAutoRefresh(false);
    view_->SetHideSelection(false);
    view_->SetRightClickSelect(true);
    view_->SetReadOnly(true);
    view_->SetShowRoot(false);
  }
  ui::TControl* Control() override { return view_; }
  void AddRoot(const String& path) override { view_->AddRoot(path); }
  void Refresh() override { view_->Refresh(); }
  void FullExpand() override { view_->FullExpand(); }
  String SelectedPath() const override { return view_->SelectedPath(); }
  bool SelectedIsFolder() const override { return view_->SelectedIsFolder(); }
  void DeleteSelectedNode() override { view_->DeleteSelectedNode(); }
  void ClearRoots() override { view_->ClearRoots(); }
  int RootCount() const override { return view_->RootCount(); }

 private:
  // Valid only as long as the form's components: TXUninstallDlg drops this adapter in
  // BeforeDestruction, before they go.
  TXMultiShellTreeView* view_;  // the form owns it
};

}  // namespace

void UseShellLeftoverTree() {
  SetLeftoverTreeFactory([](ui::TCustomForm* owner) { return std::make_unique<TXShellLeftoverTree>(owner); });
}

}  // namespace xu
