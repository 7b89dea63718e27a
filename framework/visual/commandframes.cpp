#include "framework/visual/commandframes.h"

namespace vl {

RTL_DEFINE_CLASS(TXCommandFrame) {}

void RegisterCommandFrameClasses() { rtl::RegisterClasses({&TXCommandFrame::StaticClass()}); }

}  // namespace vl
