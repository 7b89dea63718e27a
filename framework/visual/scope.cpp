/*
 * Brings the visual layer up when a TVisualScope is made and takes it down when it ends. Classes
 * are registered before the widgets start, and the shared drawing, skin panels and image controls
 * follow. On the way down the widgets finish before the skins, fonts, filters and hooks are
 * released.
 */
#include "framework/visual/scope.h"

#include "framework/visual/buttons.h"
#include "framework/visual/drawing.h"
#include "framework/visual/formstylehook.h"
#include "framework/visual/imagecontrols.h"
#include "framework/visual/panels.h"
#include "framework/visual/progress.h"
#include "framework/visual/register.h"
#include "framework/visual/resample.h"
#include "framework/visual/skindata.h"
#include "framework/visual/skinpanels.h"
#include "framework/visual/skins.h"
#include "framework/visual/windowutils.h"
#include "platform/ui/stdctrls/register.h"
#include "platform/ui/widgets/forms.h"
#include "platform/ui/widgets/register.h"

namespace vl {

// The framework_ member is constructed before this body runs and destroyed after the destructor's
// body, so the framework is there for each call in both.
TVisualScope::TVisualScope() {
  ui::RegisterWidgetClasses();
  ui::RegisterStdCtrlClasses();
  RegisterVisualClasses();
  ui::StartWidgets();
  InitializeSharedDrawing();
  InitializeSkinPanels();
  InitializeImageControls();
}

// The objects are made again on their next use.
TVisualScope::~TVisualScope() {
  FinalizeSharedDrawing();
  // The forms go first: they still hold their skins, fonts and pictures.
  ui::FinishWidgets();
  FinalizeSkins();
  FinalizeSkinList();
  FinalizeSkinFonts();
  FinalizeFilters();
  FinalizeWindowValues();
  FinalizeButtonHooks();
  FinalizeImageControls();
  FinalizeSkinPanels();
  FinalizePanelHooks();
  FinalizeProgressHooks();
  FinalizeFormStyleHook();
}

}  // namespace vl
