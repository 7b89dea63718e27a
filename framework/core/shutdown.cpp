/*
 * Frees the process-wide objects by one finalizer call after another. A new finalizer belongs
 * above those whose objects it still uses, and the error table stays last.
 */
#include "framework/core/shutdown.h"

#include "framework/core/app.h"
#include "framework/core/appinfo.h"
#include "framework/core/codetrek.h"
#include "framework/core/errors.h"
#include "framework/core/language.h"
#include "framework/core/locale.h"
#include "framework/core/random.h"
#include "framework/core/system.h"

namespace vl {

void FinalizeFramework() {
  FinalizeAppInfo();
  FinalizeSystem();
  FinalizeAppObjects();
  FinalizeLanguage();
  FinalizeCodeTrek();
  FinalizeLocale();
  FinalizeRandom();
  ErrorTable().Shutdown();
}

}  // namespace vl
