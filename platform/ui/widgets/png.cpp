// PNG through libpng's simplified interface, which reports damage by return value rather than by jumping.
#include <png.h>

#include <cstring>
#include <memory>

#include "platform/ui/widgets/codecs.h"
#include "platform/ui/widgets/pictures.h"

namespace ui::codecs {

bool IsPng(const uint8_t* data, size_t size) { return size >= 8 && png_sig_cmp(data, 0, 8) == 0; }

bool DecodePng(const uint8_t* data, size_t size, Bgra& out) {
  out = Bgra{};
  if (!IsPng(data, size)) return false;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) return false;
  if (!PictureSizeAllowed(image.width, image.height)) {
    png_image_free(&image);
    return false;
  }
  const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  image.format = PNG_FORMAT_BGRA;
  Bgra result;
  result.width = static_cast<int>(image.width);
  result.height = static_cast<int>(image.height);
  result.alpha = alpha;
  result.pixels.resize(size_t{image.width} * image.height * 4);
  if (!png_image_finish_read(&image, nullptr, result.pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  out = std::move(result);
  return true;
}

std::string EncodePng(const Bgra& picture) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_BGRA;
  // Pictures are encoded while a program starts (the standard images, resampled sizes); a somewhat larger
  // file made several times faster is the better trade there.
  image.flags = PNG_IMAGE_FLAG_FAST;
  std::vector<uint8_t> rows;
  const void* pixels = picture.pixels.data();
  if (!picture.alpha) {
    image.format = PNG_FORMAT_BGR;
    rows.resize(size_t(picture.width) * picture.height * 3);
    for (size_t i = 0, n = size_t(picture.width) * picture.height; i < n; ++i)
      std::memcpy(&rows[i * 3], &picture.pixels[i * 4], 3);
    pixels = rows.data();
  }
  // One pass into a buffer of the largest size the picture can take; asking for the size first would encode
  // it twice.
  png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
  auto buffer = std::make_unique_for_overwrite<uint8_t[]>(size);
  if (!png_image_write_to_memory(&image, buffer.get(), &size, 0, pixels, 0, nullptr))
    Fail("PNG encoding failed");
  return std::string(reinterpret_cast<const char*>(buffer.get()), size);
}

}  // namespace ui::codecs
