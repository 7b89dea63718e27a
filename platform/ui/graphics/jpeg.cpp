// JPEG through libjpeg's IJG interface. Its errors jump back to the call that started the work; everything
// that must be released then lives in a context on the heap, reached through a pointer set before the jump
// point.
#include <QImage>

#include <csetjmp>
#include <cstdio>
#include <memory>

#include <jpeglib.h>

#include "platform/ui/graphics/codecs.h"
#include "platform/ui/graphics/pictures.h"

namespace ui::codecs {

namespace {

// Progressive files of endless scans keep a decoder busy for minutes on a few kilobytes.
constexpr int kMaxScans = 1000;
constexpr long kMaxDecoderMemory = 1L << 30;

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

void OnError(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1); }
// Warnings mean corrupt data (a truncated file among them, which libjpeg would fill with grey): refused.
void OnMessage(j_common_ptr cinfo, int level) {
  if (level < 0) OnError(cinfo);
}

void OnProgress(j_common_ptr cinfo) {
  if (cinfo->is_decompressor) {
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > kMaxScans) OnError(cinfo);
  }
}

struct Decoder {
  ErrorManager err;
  jpeg_decompress_struct cinfo;
  jpeg_progress_mgr progress;
  QImage image;
  ~Decoder() { jpeg_destroy_decompress(&cinfo); }
};

struct Encoder {
  ErrorManager err;
  jpeg_compress_struct cinfo;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  QImage rgb;
  ~Encoder() {
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
  }
};

bool RunDecode(Decoder* d, const uint8_t* data, size_t size) {
  if (setjmp(d->err.jump)) return false;
  jpeg_create_decompress(&d->cinfo);
  d->cinfo.mem->max_memory_to_use = kMaxDecoderMemory;
  d->progress.progress_monitor = OnProgress;
  d->cinfo.progress = &d->progress;
  jpeg_mem_src(&d->cinfo, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(&d->cinfo, TRUE) != JPEG_HEADER_OK) return false;
  if (!PictureSizeAllowed(d->cinfo.image_width, d->cinfo.image_height)) return false;
  // CMYK has no conversion to BGRX; such files are refused.
  if (d->cinfo.jpeg_color_space == JCS_CMYK || d->cinfo.jpeg_color_space == JCS_YCCK) return false;
  d->cinfo.out_color_space = JCS_EXT_BGRX;
  jpeg_start_decompress(&d->cinfo);
  if (d->cinfo.output_components != 4) return false;
  d->image = QImage(static_cast<int>(d->cinfo.output_width), static_cast<int>(d->cinfo.output_height),
                    QImage::Format_RGB32);
  if (d->image.isNull()) return false;
  while (d->cinfo.output_scanline < d->cinfo.output_height) {
    JSAMPROW row = d->image.scanLine(static_cast<int>(d->cinfo.output_scanline));
    if (jpeg_read_scanlines(&d->cinfo, &row, 1) != 1) return false;  // the data ran out
  }
  jpeg_finish_decompress(&d->cinfo);
  return true;
}

bool RunEncode(Encoder* e, int quality) {
  if (setjmp(e->err.jump)) return false;
  jpeg_create_compress(&e->cinfo);
  jpeg_mem_dest(&e->cinfo, &e->buffer, &e->size);
  e->cinfo.image_width = static_cast<JDIMENSION>(e->rgb.width());
  e->cinfo.image_height = static_cast<JDIMENSION>(e->rgb.height());
  e->cinfo.input_components = 4;
  e->cinfo.in_color_space = JCS_EXT_BGRX;
  jpeg_set_defaults(&e->cinfo);
  jpeg_set_quality(&e->cinfo, quality, TRUE);
  jpeg_start_compress(&e->cinfo, TRUE);
  while (e->cinfo.next_scanline < e->cinfo.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(e->rgb.constScanLine(static_cast<int>(e->cinfo.next_scanline)));
    jpeg_write_scanlines(&e->cinfo, &row, 1);
  }
  jpeg_finish_compress(&e->cinfo);
  return true;
}

}  // namespace

bool DecodeJpeg(const uint8_t* data, size_t size, QImage& out) {
  out = QImage();
  if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return false;
  auto d = std::make_unique<Decoder>();
  d->cinfo.err = jpeg_std_error(&d->err.pub);
  d->err.pub.error_exit = OnError;
  d->err.pub.emit_message = OnMessage;
  if (!RunDecode(d.get(), data, size)) return false;
  out = std::move(d->image);
  return true;
}

std::string EncodeJpeg(const QImage& image, int quality) {
  if (image.isNull()) Fail("Empty picture");
  auto e = std::make_unique<Encoder>();
  // Transparent pixels are flattened onto white, as a bitmap without alpha would show them.
  e->rgb = QImage(image.size(), QImage::Format_RGB32);
  e->rgb.fill(Qt::white);
  {
    QImage src = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < src.height(); ++y) {
      const auto* s = reinterpret_cast<const QRgb*>(src.constScanLine(y));
      auto* d = reinterpret_cast<QRgb*>(e->rgb.scanLine(y));
      for (int x = 0; x < src.width(); ++x) {
        const int a = qAlpha(s[x]), k = 255 - a;
        d[x] = qRgb(qRed(s[x]) + k, qGreen(s[x]) + k, qBlue(s[x]) + k);
      }
    }
  }
  e->cinfo.err = jpeg_std_error(&e->err.pub);
  e->err.pub.error_exit = OnError;
  e->err.pub.emit_message = OnMessage;
  if (!RunEncode(e.get(), quality)) Fail("JPEG encoding failed");
  return std::string(reinterpret_cast<const char*>(e->buffer), e->size);
}

}  // namespace ui::codecs
