/*
 * Hands the class objects of the user interface to the runtime's registry, two lists directly and
 * the rest through three helper functions.
 */
#include "uninstaller/ui/register.h"

#include "uninstaller/ui/colordata.h"
#include "uninstaller/ui/commandframes.h"
#include "uninstaller/ui/controls.h"
#include "uninstaller/ui/dialogs.h"
#include "uninstaller/ui/imagectrls.h"
#include "uninstaller/ui/listviews.h"
#include "uninstaller/ui/treeviews.h"
#include "uninstaller/ui/windata.h"

namespace xu {

void RegisterUninstallerUIClasses() {
  // Nothing here finds classes by itself, so a new class must be added to a list or to a helper by
  // hand.
  rtl::RegisterClasses({&TXColorData::StaticClass(), &TXuActiveColorData::StaticClass(),
                        &TXuFormColorData::StaticClass(), &TXSimpleGraphicControl::StaticClass(),
                        &TXuImage::StaticClass(), &TXMargins::StaticClass(), &TXWinData::StaticClass()});
  rtl::RegisterClasses({&TXCustomTreeView::StaticClass(), &TXMultiShellTreeView::StaticClass(),
                        &TXListSortItem::StaticClass(), &TXListSortCollection::StaticClass(),
                        &TXCustomListView::StaticClass(), &TXCustomDropListView::StaticClass()});
  RegisterCommandFrameClasses();
  RegisterControlClasses();
  RegisterDialogClasses();
}

}  // namespace xu
