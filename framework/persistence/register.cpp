/*
 * Registers the persistence layer's classes in one call: the core classes first, then one
 * registration function for each unit of the layer. The record container's function, for one, is
 * defined in rstream.cpp and registers seven classes.
 */
#include "framework/persistence/register.h"

#include "framework/core/register.h"
#include "framework/persistence/filer.h"
#include "framework/persistence/lgfiler.h"
#include "framework/persistence/objectfiler.h"
#include "framework/persistence/rstream.h"
#include "framework/persistence/settings.h"
#include "framework/persistence/streamfiler.h"
#include "framework/persistence/tagfiler.h"
#include "framework/persistence/xmlfiler.h"

namespace vl {
void RegisterPersistenceClasses() {
  RegisterCoreClasses();
  RegisterRecordContainerClasses();
  RegisterFilerClasses();
  RegisterObjectFilerClasses();
  RegisterXMLFilerClasses();
  RegisterStreamFilerClasses();
  RegisterTagFilerClasses();
  RegisterSettingsClasses();
  RegisterLgFilerClasses();
}
}  // namespace vl
