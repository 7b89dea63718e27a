/*
 * Picks a compiled-in PNG for the requested size, scales it down if it is larger, and wraps the
 * result in an icon owned by the caller.
 */
#include "clock/app/programicon.h"

#include "framework/visual/resample.h"
#include "platform/rtl/streams.h"
#include "platform/ui/graphics/pictures.h"

namespace zentick {

namespace {
// Must stay ascending, because the search takes the first size that is large enough.
constexpr int kDrawnSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
}  // namespace

rtl::Owned<ui::TIcon> LoadProgramIcon(rtl::StringView name, int size) {
  if (name != u"MAINICON" || size < 1 || size > 256) return nullptr;
  int drawn = 256;
  for (int s : kDrawnSizes)
    if (s >= size) {
      drawn = s;
      break;
    }
  const std::string_view png = ProgramIconPng(drawn);
  if (png.empty()) return nullptr;
  rtl::TMemoryStream bytes;
  bytes.WriteBuffer(png.data(), int64_t(png.size()));
  bytes.SetPosition(0);
  auto picture = rtl::MakeOwned<ui::TPngImage>();
  picture->LoadFromStream(bytes);
  // A request for 20 picks the 22 picture and resamples it; a request for 32 uses its picture
  // unchanged.
  if (drawn != size) {
    auto resampled = rtl::MakeOwned<ui::TPngImage>();
    resampled->Resize(size, size);
    resampled->CreateAlpha();
    vl::xFilters::ResamplePng(*picture, *resampled, size, *vl::LanczosKernel(), size);
    picture = std::move(resampled);
  }
  auto icon = rtl::MakeOwned<ui::TIcon>();
  icon->SetImages({picture.get()});
  return icon;
}

}  // namespace zentick
