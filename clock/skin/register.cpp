/*
 * Adds the skin's classes to the class registry in one call. TXClockStyle, which a pack also
 * holds, is not in this list: RegisterClockUiClasses adds it, so having the whole pack registered
 * takes both calls.
 */
#include "clock/skin/register.h"

#include "clock/skin/clockform.h"
#include "clock/skin/containers.h"
#include "clock/skin/engine.h"
#include "clock/skin/filer.h"
#include "clock/skin/pack.h"

namespace zentick {
void RegisterClockSkinClasses() {
  rtl::RegisterClasses({&TXNameValueItem::StaticClass(), &TXNameValueCollection::StaticClass(),
                        &TXSoundObject::StaticClass(), &TXSoundBox::StaticClass(), &TXClockMap::StaticClass(),
                        &TXClockPack::StaticClass(), &TXClockPackFilerGroup::StaticClass(),
                        &TXClockPackFiler::StaticClass(), &TXClockPackEngine::StaticClass(),
                        &TClockForm::StaticClass(), &TXClockMapControl::StaticClass()});
}
}  // namespace zentick
