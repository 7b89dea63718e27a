// File formats of the picture classes, for the picture classes only. Decoders check every size, count and
// offset against the data and the picture limits and report damage by returning false.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/rtl/streams.h"

class QImage;

namespace ui::codecs {

// Little-endian fields of the file headers.
inline uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t U32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void Put16(std::string& s, uint32_t v) {
  s.push_back(char(v & 0xFF));
  s.push_back(char(v >> 8 & 0xFF));
}
inline void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

// The rest of the stream from its position; raises EInvalidGraphic beyond what any picture may take.
std::string ReadRest(rtl::TStream& stream);
[[noreturn]] void Fail(const char* what);

// Straight (not premultiplied) B, G, R, A pixels, rows without padding.
struct Bgra {
  int width = 0;
  int height = 0;
  bool alpha = false;  // the file has an alpha channel or a transparent colour
  std::vector<uint8_t> pixels;
};
bool IsPng(const uint8_t* data, size_t size);
bool DecodePng(const uint8_t* data, size_t size, Bgra& out);
// The same pixels as planes: B, G, R bytes, and alpha bytes only when the file has alpha (or a transparent
// colour); alpha is left empty otherwise.
bool DecodePngPlanes(const uint8_t* data, size_t size, int& width, int& height, std::vector<uint8_t>& colour,
                     std::vector<uint8_t>& alpha);
std::string EncodePng(const Bgra& picture);

// The decoded picture as Format_RGB32.
bool DecodeJpeg(const uint8_t* data, size_t size, QImage& out);
std::string EncodeJpeg(const QImage& image, int quality);

// The decoded picture as Format_ARGB32_Premultiplied.
bool DecodeBmp(const uint8_t* data, size_t size, QImage& out);
bool DecodeDib(const uint8_t* dib, size_t size, uint32_t pixelOffset, size_t fileHeader, bool icon,
               QImage& out);
std::string EncodeBmp(const QImage& image);

// One entry of an icon file, as Format_ARGB32_Premultiplied.
bool DecodeIconImage(const uint8_t* data, size_t size, QImage& out);
std::string EncodeIcon(const std::vector<QImage>& images);

// Straight BGRA pixels of a premultiplied image and back.
Bgra Unpremultiplied(const QImage& image);
QImage Premultiplied(const Bgra& picture);

}  // namespace ui::codecs
