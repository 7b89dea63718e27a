/*
 * Passes the class descriptors of the collection, component, list and memory stream types to the
 * registry, then leaves the file stream classes to their own routine.
 */
#include "platform/rtl/register.h"

#include "platform/rtl/filestreams.h"
#include "platform/rtl/objects.h"
#include "platform/rtl/streams.h"

namespace rtl {
void RegisterRtlClasses() {
  RegisterClasses({&TCollectionItem::StaticClass(), &TComponent::StaticClass(), &TStringList::StaticClass(),
                   &TObjectList::StaticClass(), &TComponentList::StaticClass(),
                   &TMemoryStream::StaticClass()});
  RegisterFileStreamClasses();
}
}  // namespace rtl
