/*
 * Gives the aspect classes their runtime class records and registers them with the platform
 * library. The classes themselves are declared in the header, and the definitions here add nothing
 * to them. RegisterAspectClasses passes the address of each class record to the library in a
 * single call. A new aspect therefore needs its declaration, a definition here and an entry in
 * that call.
 */
#include "framework/core/aspects.h"

namespace vl {

// The empty bodies publish no properties, so values such as a tick or a position are reached only
// through the C++ getters of the aspect that carries them.
RTL_DEFINE_CLASS(TXCustomAspect) {}
RTL_DEFINE_CLASS(TXObjectStateAspect) {}
RTL_DEFINE_CLASS(TXDestroyingAspect) {}
RTL_DEFINE_CLASS(TXSystemAspect) {}
RTL_DEFINE_CLASS(TXSystemTimeChangedAspect) {}
RTL_DEFINE_CLASS(TXTimeAspect) {}
RTL_DEFINE_CLASS(TXTimeExactMinuteAspect) {}
RTL_DEFINE_CLASS(TXTimeMinuteAspect) {}
RTL_DEFINE_CLASS(TXTimeHourAspect) {}
RTL_DEFINE_CLASS(TXTimeDayAspect) {}
RTL_DEFINE_CLASS(TXTimeChangedAspect) {}
RTL_DEFINE_CLASS(TXTimeTickAspect) {}
RTL_DEFINE_CLASS(TXRequestActionAspect) {}
RTL_DEFINE_CLASS(TXActionAspect) {}
RTL_DEFINE_CLASS(TXChangedAspect) {}
RTL_DEFINE_CLASS(TXSizeChangedAspect) {}
RTL_DEFINE_CLASS(TXMovingAspect) {}
RTL_DEFINE_CLASS(TXMovedAspect) {}
RTL_DEFINE_CLASS(TXShownAspect) {}
RTL_DEFINE_CLASS(TXHiddenAspect) {}
RTL_DEFINE_CLASS(TXFocusChangedAspect) {}
RTL_DEFINE_CLASS(TXOperationAspect) {}
RTL_DEFINE_CLASS(TXCustomOperationTerminatedAspect) {}
RTL_DEFINE_CLASS(TXOperationTerminatedAspect) {}
RTL_DEFINE_CLASS(TXProgressAspect) {}
RTL_DEFINE_CLASS(TXProgressSectionChangedAspect) {}
RTL_DEFINE_CLASS(TXProgressStyleChangedAspect) {}
RTL_DEFINE_CLASS(TXProgressChangedAspect) {}

void RegisterAspectClasses() {
  // The list holds the same 28 classes as the definitions above, in the same order, with an
  // ancestor ahead of its descendants. Keep the two in step when adding or removing an aspect.
  rtl::RegisterClasses({
      &TXCustomAspect::StaticClass(),
      &TXObjectStateAspect::StaticClass(),
      &TXDestroyingAspect::StaticClass(),
      &TXSystemAspect::StaticClass(),
      &TXSystemTimeChangedAspect::StaticClass(),
      &TXTimeAspect::StaticClass(),
      &TXTimeExactMinuteAspect::StaticClass(),
      &TXTimeMinuteAspect::StaticClass(),
      &TXTimeHourAspect::StaticClass(),
      &TXTimeDayAspect::StaticClass(),
      &TXTimeChangedAspect::StaticClass(),
      &TXTimeTickAspect::StaticClass(),
      &TXRequestActionAspect::StaticClass(),
      &TXActionAspect::StaticClass(),
      &TXChangedAspect::StaticClass(),
      &TXSizeChangedAspect::StaticClass(),
      &TXMovingAspect::StaticClass(),
      &TXMovedAspect::StaticClass(),
      &TXShownAspect::StaticClass(),
      &TXHiddenAspect::StaticClass(),
      &TXFocusChangedAspect::StaticClass(),
      &TXOperationAspect::StaticClass(),
      &TXCustomOperationTerminatedAspect::StaticClass(),
      &TXOperationTerminatedAspect::StaticClass(),
      &TXProgressAspect::StaticClass(),
      &TXProgressSectionChangedAspect::StaticClass(),
      &TXProgressStyleChangedAspect::StaticClass(),
      &TXProgressChangedAspect::StaticClass(),
  });
}

}  // namespace vl
