// PNG through libpng's simplified interface, which reports damage by return value rather than by jumping.
#include <png.h>

#include <cstring>
#include <memory>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/ui/graphics/codecs.h"
#include "platform/ui/graphics/pictures.h"

namespace ui::codecs {

bool IsPng(const uint8_t* data, size_t size) { return size >= 8 && png_sig_cmp(data, 0, 8) == 0; }

namespace {

// Reads the header and checks the size against the picture limits; false (with nothing held) when refused.
bool BeginRead(png_image& image, const uint8_t* data, size_t size) {
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!IsPng(data, size) || !png_image_begin_read_from_memory(&image, data, size)) return false;
  if (!PictureSizeAllowed(image.width, image.height)) {
    png_image_free(&image);
    return false;
  }
  return true;
}

bool FinishRead(png_image& image, void* pixels) {
  if (png_image_finish_read(&image, nullptr, pixels, 0, nullptr)) return true;
  png_image_free(&image);
  return false;
}

// Splits n B, G, R, A pixels into the colour and alpha planes; returns how many it did (the rest is left to
// the plain loop).
using SplitFn = size_t (*)(const uint8_t* src, size_t n, uint8_t* colour, uint8_t* alpha);

[[maybe_unused]] size_t SplitNone(const uint8_t*, size_t, uint8_t*, uint8_t*) { return 0; }

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ZT_PNG_SSSE3 1
// Sixteen pixels a step: each four are shuffled into twelve colour bytes and four alpha bytes.
__attribute__((target("ssse3"))) size_t SplitSsse3(const uint8_t* src, size_t n, uint8_t* colour,
                                                   uint8_t* alpha) {
  const __m128i toColour = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  const __m128i toAlpha = _mm_setr_epi8(3, 7, 11, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  size_t i = 0;
  for (; i + 16 <= n; i += 16, src += 64, colour += 48, alpha += 16) {
    const __m128i p0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    const __m128i p1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16));
    const __m128i p2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 32));
    const __m128i p3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 48));
    const __m128i c0 = _mm_shuffle_epi8(p0, toColour), c1 = _mm_shuffle_epi8(p1, toColour);
    const __m128i c2 = _mm_shuffle_epi8(p2, toColour), c3 = _mm_shuffle_epi8(p3, toColour);
    auto* out = reinterpret_cast<__m128i*>(colour);
    _mm_storeu_si128(out, _mm_or_si128(c0, _mm_slli_si128(c1, 12)));
    _mm_storeu_si128(out + 1, _mm_or_si128(_mm_srli_si128(c1, 4), _mm_slli_si128(c2, 8)));
    _mm_storeu_si128(out + 2, _mm_or_si128(_mm_srli_si128(c2, 8), _mm_slli_si128(c3, 4)));
    const __m128i a01 = _mm_unpacklo_epi32(_mm_shuffle_epi8(p0, toAlpha), _mm_shuffle_epi8(p1, toAlpha));
    const __m128i a23 = _mm_unpacklo_epi32(_mm_shuffle_epi8(p2, toAlpha), _mm_shuffle_epi8(p3, toAlpha));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(alpha), _mm_unpacklo_epi64(a01, a23));
  }
  return i;
}
#endif

SplitFn ChooseSplit() {
#if defined(ZT_PNG_SSSE3)
  if (__builtin_cpu_supports("ssse3")) return SplitSsse3;
#endif
  return SplitNone;
}

void SplitPlanes(const uint8_t* src, size_t n, uint8_t* colour, uint8_t* alpha) {
  static const SplitFn split = ChooseSplit();
  const size_t done = split(src, n, colour, alpha);
  src += done * 4;
  colour += done * 3;
  for (size_t i = done; i < n; ++i, src += 4, colour += 3) {
    colour[0] = src[0];
    colour[1] = src[1];
    colour[2] = src[2];
    alpha[i] = src[3];
  }
}

}  // namespace

bool DecodePng(const uint8_t* data, size_t size, Bgra& out) {
  out = Bgra{};
  png_image image;
  if (!BeginRead(image, data, size)) return false;
  const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  image.format = PNG_FORMAT_BGRA;
  Bgra result;
  result.width = static_cast<int>(image.width);
  result.height = static_cast<int>(image.height);
  result.alpha = alpha;
  result.pixels.resize(size_t{image.width} * image.height * 4);
  if (!FinishRead(image, result.pixels.data())) return false;
  out = std::move(result);
  return true;
}

bool DecodePngPlanes(const uint8_t* data, size_t size, int& width, int& height, std::vector<uint8_t>& colour,
                     std::vector<uint8_t>& alpha) {
  width = height = 0;
  colour.clear();
  alpha.clear();
  png_image image;
  if (!BeginRead(image, data, size)) return false;
  const size_t n = size_t{image.width} * image.height;
  if ((image.format & PNG_FORMAT_FLAG_ALPHA) == 0) {
    // The colour plane is what the decoder writes.
    image.format = PNG_FORMAT_BGR;
    colour.resize(n * 3);
    if (!FinishRead(image, colour.data())) {
      colour.clear();
      return false;
    }
  } else {
    image.format = PNG_FORMAT_BGRA;
    auto pixels = std::make_unique_for_overwrite<uint8_t[]>(n * 4);
    if (!FinishRead(image, pixels.get())) return false;
    colour.resize(n * 3);
    alpha.resize(n);
    SplitPlanes(pixels.get(), n, colour.data(), alpha.data());
  }
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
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
