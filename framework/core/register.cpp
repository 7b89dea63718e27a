/*
 * Fills the class registry by calling each unit's own registration routine in turn, the run-time
 * library's first. A new unit with streamable classes joins by adding its call to this list.
 */
#include "framework/core/register.h"

#include "framework/core/app.h"
#include "framework/core/appinfo.h"
#include "framework/core/aspects.h"
#include "framework/core/classes.h"
#include "framework/core/collections.h"
#include "framework/core/engine.h"
#include "framework/core/filerable.h"
#include "framework/core/language.h"
#include "framework/core/locale.h"
#include "framework/core/streamobjects.h"
#include "framework/core/streams_x.h"
#include "framework/core/strings_x.h"
#include "framework/core/system.h"
#include "framework/core/workers.h"
#include "platform/rtl/register.h"

namespace vl {
void RegisterCoreClasses() {
  rtl::RegisterRtlClasses();
  RegisterClassesUnit();
  RegisterCollectionClasses();
  RegisterStringsClasses();
  RegisterAspectClasses();
  RegisterEngineClasses();
  RegisterLocaleClasses();
  RegisterAppClasses();
  RegisterStreamClasses();
  // Hands the classes of streamobjects.cpp to rtl::RegisterClasses as one list; a class added to
  // that unit belongs in that list.
  RegisterStreamObjectClasses();
  RegisterWorkerClasses();
  RegisterFilerableClasses();
  RegisterLanguageClasses();
  RegisterSystemClasses();
  RegisterAppInfoClasses();
}
}  // namespace vl
