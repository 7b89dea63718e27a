/*
 * Gathers the class registration of the visual layer behind one function. RegisterVisualClasses
 * calls one module's registration function after another in a fixed sequence, and a few of those
 * deal with style hooks rather than plain classes. It keeps no state and reports no result.
 * TVisualScope runs it after the platform's own widget and control classes are registered and
 * before the widgets start.
 */
#include "framework/visual/register.h"

#include "framework/visual/appwizard.h"
#include "framework/visual/bitmaputils.h"
#include "framework/visual/buttons.h"
#include "framework/visual/commandframes.h"
#include "framework/visual/composer.h"
#include "framework/visual/controlbases.h"
#include "framework/visual/formstylehook.h"
#include "framework/visual/gears.h"
#include "framework/visual/grouppanels.h"
#include "framework/visual/hititems.h"
#include "framework/visual/imagecontrols.h"
#include "framework/visual/imagefiler.h"
#include "framework/visual/images.h"
#include "framework/visual/labels.h"
#include "framework/visual/maps.h"
#include "framework/visual/panels.h"
#include "framework/visual/progress.h"
#include "framework/visual/resample.h"
#include "framework/visual/skindata.h"
#include "framework/visual/skinpanels.h"
#include "framework/visual/skins.h"
#include "framework/visual/sprites.h"
#include "framework/visual/visualforms.h"

namespace vl {
void RegisterVisualClasses() {
  gears::RegisterGearClasses();
  RegisterFilterClasses();
  RegisterImageClasses();
  RegisterImageFilerClasses();
  RegisterSkinClasses();
  RegisterSkinDataClasses();
  RegisterControlBaseClasses();
  RegisterButtonClasses();
  RegisterPanelClasses();
  RegisterLabelClasses();
  RegisterComposerClasses();
  RegisterSkinPanelClasses();
  RegisterGroupPanelClasses();
  RegisterImageControlClasses();
  RegisterProgressClasses();
  RegisterCommandFrameClasses();
  RegisterFormClasses();
  RegisterFormStyleHook();
  RegisterHitClasses();
  RegisterMapClasses();
  RegisterSpriteClasses();
  // TXCollectionBitmap is handed to the registry here by its class object, not through a
  // registration function like its neighbours.
  rtl::RegisterClasses({&TXCollectionBitmap::StaticClass()});
  RegisterAppWizardClasses();
}
}  // namespace vl
