// BMP files for TBitmap, and the pixel conversions the picture classes share.
#include <QImage>

#include <cstring>

#include "platform/ui/graphics/codecs.h"
#include "platform/ui/graphics/pictures.h"

namespace ui::codecs {

namespace {

int32_t I32(const uint8_t* p) { return static_cast<int32_t>(U32(p)); }

constexpr uint32_t kBiRgb = 0, kBiBitfields = 3, kBiAlphaBitfields = 6;

// A channel of a bit-field pixel scaled to 8 bits; an empty mask gives `empty`.
struct Field {
  uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
  explicit Field(uint32_t m) : mask(m) {
    if (!m) return;
    while (!(m & 1)) m >>= 1, ++shift;
    while (m & 1) m >>= 1, ++bits;
  }
  uint8_t Get(uint32_t v, uint8_t empty) const {
    if (!mask) return empty;
    const uint32_t x = (v & mask) >> shift;
    if (bits >= 8) return uint8_t(x >> (bits - 8));
    return uint8_t(x * 255 / ((1u << bits) - 1));
  }
};

}  // namespace

bool DecodeBmp(const uint8_t* data, size_t size, QImage& out) {
  out = QImage();
  if (size < 14 + 12 || data[0] != 'B' || data[1] != 'M') return false;
  return DecodeDib(data + 14, size - 14, U32(data + 10), 14, false, out);
}

// The device-independent bitmap of a BMP file or an icon entry: info header, colour table, pixels. For a BMP
// file `pixelOffset` counts from the start of the file (`fileHeader` bytes before the info header); an icon
// entry's pixels follow its colour table and its height counts the mask rows too.
bool DecodeDib(const uint8_t* dib, size_t size, uint32_t pixelOffset, size_t fileHeader, bool icon,
               QImage& out) {
  out = QImage();
  if (size < 12) return false;
  const uint32_t headerSize = U32(dib);
  if (headerSize < 12 || headerSize > size) return false;
  int64_t width, height;
  uint16_t planes, bits;
  uint32_t compression = kBiRgb, colours = 0;
  uint32_t masks[4] = {0, 0, 0, 0};
  if (headerSize == 12) {
    width = U16(dib + 4);
    height = static_cast<int16_t>(U16(dib + 6));
    planes = U16(dib + 8);
    bits = U16(dib + 10);
  } else {
    if (headerSize < 40) return false;
    width = I32(dib + 4);
    height = I32(dib + 8);
    planes = U16(dib + 12);
    bits = U16(dib + 14);
    compression = U32(dib + 16);
    colours = U32(dib + 32);
  }
  if (planes != 1) return false;
  const bool topDown = height < 0;
  if (topDown) height = -height;
  if (icon) height /= 2;
  if (width <= 0 || height <= 0 || !PictureSizeAllowed(width, height)) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  size_t tableAt = headerSize;
  if (compression == kBiBitfields || compression == kBiAlphaBitfields) {
    if (bits != 16 && bits != 32) return false;
    const int n = compression == kBiAlphaBitfields ? 4 : 3;
    // The masks follow a 40-byte header, or are part of a longer one.
    if (headerSize == 40) {
      if (size < 40 + 4u * n) return false;
      for (int i = 0; i < n; ++i) masks[i] = U32(dib + 40 + 4 * i);
      tableAt += 4u * n;
    } else {
      if (headerSize < 40 + 4u * n) return false;
      for (int i = 0; i < n; ++i) masks[i] = U32(dib + 40 + 4 * i);
    }
    if (headerSize >= 56) masks[3] = U32(dib + 52);
  } else if (compression != kBiRgb) {
    return false;  // run-length and embedded formats are not read
  } else if (bits == 16) {
    masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
  } else if (bits == 32) {
    masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF, masks[3] = 0xFF000000;
  }
  // Colour table.
  const int entrySize = headerSize == 12 ? 3 : 4;
  uint32_t paletteSize = 0;
  if (bits <= 8) {
    paletteSize = colours ? colours : 1u << bits;
    if (paletteSize > (1u << bits)) return false;
  }
  if (tableAt + uint64_t{paletteSize} * entrySize > size) return false;
  QRgb palette[256] = {};
  for (uint32_t i = 0; i < paletteSize; ++i) {
    const uint8_t* e = dib + tableAt + i * entrySize;
    palette[i] = qRgb(e[2], e[1], e[0]);
  }
  // Pixels.
  uint64_t pixelsAt;
  if (icon) {
    pixelsAt = tableAt + uint64_t{paletteSize} * entrySize;
  } else {
    if (pixelOffset < fileHeader) return false;
    pixelsAt = pixelOffset - fileHeader;
  }
  const uint64_t stride = ((uint64_t(width) * bits + 31) / 32) * 4;
  const uint64_t maskStride = ((uint64_t(width) + 31) / 32) * 4;
  if (pixelsAt > size || stride * uint64_t(height) > size - pixelsAt) return false;
  const uint8_t* pixels = dib + pixelsAt;
  const uint8_t* mask = nullptr;
  if (icon && bits != 32) {
    // Pictures of fewer bits take their transparency from the mask; 32-bit ones may leave it out.
    const uint64_t maskAt = pixelsAt + stride * uint64_t(height);
    if (maskStride * uint64_t(height) > size - maskAt) return false;
    mask = dib + maskAt;
  }

  QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32);
  if (image.isNull()) return false;
  const Field r(masks[0]), g(masks[1]), b(masks[2]), a(masks[3]);
  bool anyAlpha = false;
  for (int64_t y = 0; y < height; ++y) {
    const int64_t fileRow = topDown ? y : height - 1 - y;
    const uint8_t* src = pixels + fileRow * stride;
    auto* dst = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y)));
    for (int64_t x = 0; x < width; ++x) {
      QRgb c;
      if (bits <= 8) {
        const uint64_t bit = uint64_t(x) * bits;
        const unsigned index = (src[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        if (index >= paletteSize) return false;
        c = palette[index];
      } else if (bits == 24) {
        const uint8_t* p = src + x * 3;
        c = qRgb(p[2], p[1], p[0]);
      } else {
        const uint32_t v = bits == 16 ? U16(src + x * 2) : U32(src + x * 4);
        const uint8_t alpha = a.Get(v, 255);
        anyAlpha |= alpha != 0;
        c = qRgba(r.Get(v, 0), g.Get(v, 0), b.Get(v, 0), alpha);
      }
      if (mask) {
        const uint8_t* m = mask + fileRow * maskStride;
        if (m[x / 8] & (0x80 >> (x % 8))) c = 0;
      }
      dst[x] = c;
    }
  }
  // Many writers leave the fourth byte of 32-bit pixels at 0: such a picture is opaque (or, in an icon,
  // masked).
  if (masks[3] && !anyAlpha) {
    const uint8_t* maskBits = nullptr;
    if (icon) {
      const uint64_t maskAt = pixelsAt + stride * uint64_t(height);
      if (maskStride * uint64_t(height) <= size - maskAt) maskBits = dib + maskAt;
    }
    for (int64_t y = 0; y < height; ++y) {
      const int64_t fileRow = topDown ? y : height - 1 - y;
      auto* dst = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y)));
      for (int64_t x = 0; x < width; ++x) {
        const bool clear = maskBits && (maskBits[fileRow * maskStride + x / 8] & (0x80 >> (x % 8)));
        dst[x] = clear ? 0 : (dst[x] | 0xFF000000u);
      }
    }
  }
  out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  return !out.isNull();
}

// A 32-bit file with straight alpha and its bit fields in a V4 header, which readers take as B, G, R, A.
std::string EncodeBmp(const QImage& image) {
  const QImage src = image.convertToFormat(QImage::Format_ARGB32);
  const uint32_t w = uint32_t(src.width()), h = uint32_t(src.height());
  const uint32_t pixelBytes = w * h * 4, offset = 14 + 108;
  std::string s;
  s.reserve(offset + pixelBytes);
  s += "BM";
  Put32(s, offset + pixelBytes);
  Put32(s, 0);
  Put32(s, offset);
  Put32(s, 108);
  Put32(s, w);
  Put32(s, h);
  Put16(s, 1);
  Put16(s, 32);
  Put32(s, kBiBitfields);
  Put32(s, pixelBytes);
  Put32(s, 3780);  // 96 pixels per inch
  Put32(s, 3780);
  Put32(s, 0);
  Put32(s, 0);
  Put32(s, 0x00FF0000);
  Put32(s, 0x0000FF00);
  Put32(s, 0x000000FF);
  Put32(s, 0xFF000000);
  Put32(s, 0x73524742);     // 'sRGB'
  s.append(36 + 12, '\0');  // end points and gamma, unused for sRGB
  for (int y = int(h) - 1; y >= 0; --y) {
    const auto* row = reinterpret_cast<const QRgb*>(src.constScanLine(y));
    for (uint32_t x = 0; x < w; ++x) Put32(s, row[x]);
  }
  return s;
}

Bgra Unpremultiplied(const QImage& image) {
  Bgra out;
  const QImage src = image.convertToFormat(QImage::Format_ARGB32);
  out.width = src.width();
  out.height = src.height();
  out.alpha = true;
  out.pixels.resize(size_t(out.width) * out.height * 4);
  for (int y = 0; y < out.height; ++y)
    std::memcpy(&out.pixels[size_t(y) * out.width * 4], src.constScanLine(y), size_t(out.width) * 4);
  return out;
}

QImage Premultiplied(const Bgra& picture) {
  QImage image(picture.width, picture.height, QImage::Format_ARGB32);
  if (image.isNull()) return image;
  for (int y = 0; y < picture.height; ++y)
    std::memcpy(image.scanLine(y), &picture.pixels[size_t(y) * picture.width * 4], size_t(picture.width) * 4);
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace ui::codecs

namespace ui {

void TBitmap::LoadFromStream(rtl::TStream& stream) {
  const std::string bytes = codecs::ReadRest(stream);
  QImage image;
  if (!codecs::DecodeBmp(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image)) {
    SetImage(QImage());
    codecs::Fail("Bitmap image is not valid");
  }
  SetImage(image);
}

void TBitmap::SaveToStream(rtl::TStream& stream) const {
  const std::string bytes = codecs::EncodeBmp(Image());
  stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

}  // namespace ui
