#include "framework/visual/register.h"

#include "framework/visual/appwizard.h"
#include "framework/visual/bitmaputils.h"
#include "framework/visual/gears.h"
#include "framework/visual/imagefiler.h"
#include "framework/visual/images.h"
#include "framework/visual/resample.h"

namespace vl {
void RegisterVisualClasses() {
  gears::RegisterGearClasses();
  RegisterFilterClasses();
  RegisterImageClasses();
  RegisterImageFilerClasses();
  rtl::RegisterClasses({&TXCollectionBitmap::StaticClass()});
  RegisterAppWizardClasses();
}
}  // namespace vl
