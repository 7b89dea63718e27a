#include "platform/ui/widgets/register.h"

#include "platform/ui/widgets/extctrls.h"
#include "platform/ui/widgets/forms.h"
#include "platform/ui/widgets/pictures.h"

namespace ui {
void RegisterWidgetClasses() {
  rtl::RegisterClasses(
      {&TFont::StaticClass(), &TPen::StaticClass(), &TBrush::StaticClass(), &TBitmap::StaticClass(),
       &TControl::StaticClass(), &TGraphicControl::StaticClass(), &TWinControl::StaticClass(),
       &TCustomControl::StaticClass(), &TScrollingWinControl::StaticClass(), &TCustomForm::StaticClass(),
       &TForm::StaticClass(), &TFrame::StaticClass(), &TTimer::StaticClass(), &TPngImage::StaticClass(),
       &TJPEGImage::StaticClass(), &TIcon::StaticClass(), &TPicture::StaticClass()});
  RegisterPictureClasses();
}
}  // namespace ui
