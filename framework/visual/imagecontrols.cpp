/*
 * Shows an image object in a graphic control with optional bevels, and in a variant that paints
 * from a private copy. The setters store a changed value and then ask for a new size, a repaint or
 * both. SetImage hands the picture to the virtual SetImageObject, which is where the variant makes
 * its copy. CanAutoSize works out the control's size from the picture, the icon size and the
 * bevels, and Paint draws from the same fields. One kernel, made by InitializeImageControls,
 * serves every control that resamples.
 */
#include "framework/visual/imagecontrols.h"

#include <vector>

#include "framework/visual/bitmaputils.h"
#include "platform/ui/stdctrls/styles.h"

namespace vl {

namespace {
rtl::Owned<TXLanczosKernel> g_kernel;

// The two colours of a bevel of that cut: top and left, bottom and right.
void BevelColours(ui::TBevelCut cut, ui::TColor& topLeft, ui::TColor& bottomRight) {
  // The active style's shades of the system colours, when it draws.
  ui::TCustomStyleServices& style = ui::ActiveStyle();
  const bool styled = style.Enabled();
  const ui::TColor shadow = styled ? style.GetSystemColor(ui::clBtnShadow) : ui::clBtnShadow;
  const ui::TColor highlight = styled ? style.GetSystemColor(ui::clBtnHighlight) : ui::clBtnHighlight;
  // A raised bevel is light at top left and dark at bottom right, a lowered one the reverse; any
  // other cut gets the shadow colour on all sides.
  topLeft = cut == ui::bvRaised ? highlight : shadow;
  bottomRight = cut == ui::bvLowered ? highlight : shadow;
}

// The size of the picture as shown: an icon's at the entry that best fits the wanted size.
void ShownSize(TXImageObject* image, int iconSize, int& width, int& height) {
  width = image->Width();
  height = image->Height();
  // The natural size set above stands for pictures that are no icons, for no wanted size, and
  // further down for an icon directory that cannot be read or offers no match.
  if (iconSize <= 0 || !image->IsIcon()) return;
  rtl::TMemoryStream* data = image->DataStream();
  std::vector<ui::TIconDirEntry> entries;
  if (!ui::ReadIconDirectory(data->Memory(), static_cast<size_t>(data->Size()), entries) || entries.empty())
    return;
  const int best = ui::ChooseIconEntry(entries, iconSize, iconSize);
  if (best < 0 || best >= static_cast<int>(entries.size())) return;
  width = entries[size_t(best)].Width;
  height = entries[size_t(best)].Height;
}
}  // namespace

void InitializeImageControls() {
  // A second call keeps the kernel there is, so pointers already handed out by ImageKernel stay
  // valid.
  if (g_kernel) return;
  g_kernel = rtl::MakeOwned<TXLanczosKernel>();
  g_kernel->SetRadius(3.0f);
}

// Pointers taken from ImageKernel earlier dangle after this, so nothing may still be painting with
// one.
void FinalizeImageControls() { g_kernel.reset(); }

const TXLanczosKernel* ImageKernel() { return g_kernel.get(); }

// ---- Image -----------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXImage) {
  b.Boolean(u"AutoSize", &TXImage::AutoSize, &TXImage::SetAutoSize, false);
  // The defaults from here on repeat the field initialisers in the class; change both together.
  b.Enum(u"BevelStyle", &TXImage::BevelStyle, &TXImage::SetBevelStyle, EnumInfo(ui::bvNone), ui::bvNone);
  b.Enum(u"ImageBevelStyle", &TXImage::ImageBevelStyle, &TXImage::SetImageBevelStyle, EnumInfo(ui::bvNone),
         ui::bvNone);
  b.Enum(u"Position", &TXImage::Position, &TXImage::SetPosition, EnumInfo(ipDefault), ipDefault);
  b.Boolean(u"Resample", &TXImage::Resample, &TXImage::SetResample, false);
  b.Integer(u"BgColor", &TXImage::BgColor, &TXImage::SetBgColor, ui::clBtnFace);
}

TXImage::TXImage(rtl::TComponent* owner) : TXGraphicControl(owner) {}

void TXImage::SetIconSize(int32_t value) {
  if (value == iconSize_) return;
  iconSize_ = value;
  AdjustSize();
}

void TXImage::SetBevelStyle(ui::TBevelCut value) {
  if (value == bevelStyle_) return;
  bevelStyle_ = value;
  // A bevel adds 2 to each dimension in CanAutoSize, so switching one on or off can change the
  // size as well as the look.
  AdjustSize();
  Invalidate();
}

void TXImage::SetImageBevelStyle(ui::TBevelCut value) {
  if (value == imageBevelStyle_) return;
  imageBevelStyle_ = value;
  AdjustSize();
  Invalidate();
}

void TXImage::SetPosition(TXImagePosition value) {
  if (value == position_) return;
  // The position plays no part in CanAutoSize, so a repaint is enough.
  position_ = value;
  Invalidate();
}

void TXImage::SetResample(bool value) {
  if (value == resample_) return;
  resample_ = value;
  Invalidate();
}

void TXImage::SetBgColor(ui::TColor value) {
  if (value == bgColor_) return;
  bgColor_ = value;
  Invalidate();
}

void TXImage::SetImage(TXImageObject* image) {
  // Must come before AdjustSize, because CanAutoSize measures whatever Image() returns by then.
  SetImageObject(image);
  if (AutoSize()) AdjustSize();
  Invalidate();
}

void TXImage::SelectImage(TXImageCollection* images) {
  if (!images || images->Count() == 0) {
    SetImage(nullptr);
    return;
  }
  TXImageObject* best = images->GetItem(0)->Data();
  if (iconSize_ > 0) {
    for (int i = 1; i < images->Count(); ++i) {
      TXImageObject* candidate = images->GetItem(i)->Data();
      // Moves on only while the best so far is too wide and the candidate is still wide enough.
      // With widths 256, 48, 32, 16 and an icon size of 32 it goes from 256 to 48 to 32 and stays
      // there, which relies on the order from large to small.
      if (best->Width() > iconSize_ && candidate->Width() >= iconSize_) best = candidate;
    }
  }
  SetImage(best);
}

void TXImage::Loaded() {
  TXGraphicControl::Loaded();
  // CanAutoSize refuses while the control is loading, so the size is worked out here, once the
  // base class has finished.
  if (AutoSize()) AdjustSize();
}

bool TXImage::CanAutoSize(int& newWidth, int& newHeight) {
  if (IsLoading()) return false;
  TXImageObject* image = Image();
  if (!image) return TXGraphicControl::CanAutoSize(newWidth, newHeight);
  // Each bevel is one pixel wide on every side: a 32 by 32 picture with both bevels makes the
  // control 36 by 36.
  const int border = (bevelStyle_ != ui::bvNone ? 2 : 0) + (imageBevelStyle_ != ui::bvNone ? 2 : 0);
  int width = 0, height = 0;
  ShownSize(image, iconSize_, width, height);
  newWidth = width + border;
  newHeight = height + border;
  return true;
}

void TXImage::Dispatch(ui::TMessage& m) {
  if (m.Msg == ui::WM_ERASEBKGND) {
    // An opaque picture covers everything: nothing to erase.
    if (TXImageObject* image = Image(); image && !image->IsTransparentClass()) {
      m.Result = 1;
      return;
    }
  }
  TXGraphicControl::Dispatch(m);
}

void TXImage::Paint() {
  ui::TCanvas& canvas = *Canvas();
  canvas.Brush()->SetStyle(ui::bsSolid);
  canvas.Brush()->SetColor(bgColor_);
  ui::TRect target = ClientRect();
  if (bevelStyle_ != ui::bvNone) {
    ui::TColor topLeft, bottomRight;
    BevelColours(bevelStyle_, topLeft, bottomRight);
    DrawBevelFrame(canvas, target, topLeft, bottomRight);
    // Keeps the picture off the bevel's one-pixel line: a 100 by 80 client area leaves 98 by 78.
    target = ui::Rect(target.Left + 1, target.Top + 1, target.Right - 1, target.Bottom - 1);
  }
  TXImageObject* image = Image();
  if (!image) return;
  // A null kernel means plain stretching. ipDefault draws at natural size and does not use the
  // kernel, so Resample has no effect there.
  const TXFilterKernel* kernel = resample_ ? ImageKernel() : nullptr;
  switch (position_) {
    case ipDefault: DrawImageObject(canvas, target.Left, target.Top, image); break;
    case ipBestFit:
      // The picture's own bevel is drawn in this position only, since it has to follow the fitted
      // rectangle.
      if (imageBevelStyle_ == ui::bvNone) {
        DrawImageObjectBestFit(canvas, target, image, kernel);
      } else {
        ui::TColor topLeft, bottomRight;
        BevelColours(imageBevelStyle_, topLeft, bottomRight);
        DrawImageObjectFramed(canvas, target, image, topLeft, bottomRight, kernel);
      }
      break;
    default: DrawImageObjectResampled(canvas, target, image, kernel); break;
  }
}

// ---- Contained image -------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXContainedImage) {}

TXContainedImage::TXContainedImage(rtl::TComponent* owner)
    : TXImage(owner), own_(rtl::MakeOwned<TXImageObject>()) {}

// Calls the base version, which just drops the link. The body runs before the members are
// destroyed, so the link is gone before own_ is freed.
TXContainedImage::~TXContainedImage() { TXImage::SetImageObject(nullptr); }

void TXContainedImage::SetImageObject(TXImageObject* image) {
  if (!image) {
    own_->Clear();
    TXImage::SetImageObject(nullptr);
    return;
  }
  // Passing OwnImage() back in skips the copy, so the picture is not assigned to itself.
  if (image != own_.get()) own_->Assign(image);
  // The link points to the copy and not to the caller's picture, which may therefore change or be
  // freed without affecting what is shown.
  TXImage::SetImageObject(own_.get());
}

void RegisterImageControlClasses() {
  rtl::RegisterClasses({&TXImage::StaticClass(), &TXContainedImage::StaticClass()});
}

}  // namespace vl
