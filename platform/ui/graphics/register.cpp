/*
 * Hands the class objects of the drawing types and image formats to the rtl class registry in one
 * call, then has the picture classes registered.
 */
#include "platform/ui/graphics/register.h"

#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/pictures.h"

namespace ui {
void RegisterGraphicsClasses() {
  rtl::RegisterClasses({&TFont::StaticClass(), &TPen::StaticClass(), &TBrush::StaticClass(),
                        &TBitmap::StaticClass(), &TPngImage::StaticClass(), &TJPEGImage::StaticClass(),
                        &TIcon::StaticClass(), &TPicture::StaticClass()});
  RegisterPictureClasses();
}
}  // namespace ui
