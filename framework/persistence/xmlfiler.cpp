/*
 * Moves one object's published properties to and from an XML stream. Init puts the object in a
 * group, and loading and saving fetch it back through FirstObject, so Init has to come first.
 * Without a group both transfer nothing yet still return true from the guarded body.
 */
#include "framework/persistence/xmlfiler.h"

#include "framework/core/errors.h"
#include "framework/persistence/xmldoc.h"

namespace vl {

RTL_DEFINE_CLASS(TXCustomXMLFilerGroup) {}
RTL_DEFINE_CLASS(TXCustomXMLFiler) {}
RTL_DEFINE_CLASS(TXMLFiler) {}

rtl::TObject* TXCustomXMLFiler::FirstObject() const {
  return Groups().Count() > 0 ? Groups().GetGroup(0)->Obj() : nullptr;
}

// Rewinds first, so the whole stream is parsed wherever the caller left its position.
bool TXCustomXMLFiler::LoadFromStream(rtl::TStream& stream, IXProgress* progress, bool raise) {
  TXProgressRange end(progress);
  return Guarded(rmFirstWins, errRead, raise, [&] {
    stream.SetPosition(0);
    if (rtl::TObject* obj = FirstObject()) LoadPublishedFromXMLStream(obj, stream);
    return true;
  });
}

// The qualified call bypasses virtual dispatch, so a descendant's LoadFromStream override does not
// run here.
bool TXCustomXMLFiler::ImportFromStream(rtl::TStream& stream, IXProgress* progress, bool raise) {
  return TXCustomXMLFiler::LoadFromStream(stream, progress, raise);
}

// Unlike loading, this does not rewind: output starts at the stream's current position, in compact
// form.
bool TXCustomXMLFiler::SaveToStream(rtl::TStream& stream, IXProgress* progress, bool raise) {
  TXProgressRange end(progress);
  return Guarded(rmFirstWins, errWrite, raise, [&] {
    if (rtl::TObject* obj = FirstObject()) SavePublishedToXMLStream(obj, stream, false);
    return true;
  });
}

void TXMLFiler::Init(rtl::TObject* obj, uint32_t mode, const TXFilerParams& params) {
  TXCustomXMLFiler::Init(obj, mode, params);
  Groups().AddGroup<TXCustomXMLFilerGroup>(this, obj, nullptr);
}

void RegisterXMLFilerClasses() {
  rtl::RegisterClasses(
      {&TXCustomXMLFilerGroup::StaticClass(), &TXCustomXMLFiler::StaticClass(), &TXMLFiler::StaticClass()});
}

}  // namespace vl
