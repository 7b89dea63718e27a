// Icon files: the directory, the choice of an entry, entries as DIBs with masks or as PNG, and the writer.
#include <QImage>

#include <cstdlib>
#include <cstring>

#include "platform/ui/graphics/codecs.h"
#include "platform/ui/graphics/pictures.h"

namespace ui {

namespace {
using codecs::Put16;
using codecs::Put32;
using codecs::U16;
using codecs::U32;
constexpr size_t kHeader = 6, kEntry = 16;
}  // namespace

// All or nothing: the list is built aside and handed over only when each entry passes, so a
// failure leaves entries empty.
bool ReadIconDirectory(const uint8_t* data, size_t size, std::vector<TIconDirEntry>& entries) {
  entries.clear();
  if (size < kHeader || U16(data) != 0 || (U16(data + 2) != 1 && U16(data + 2) != 2)) return false;
  const uint16_t count = U16(data + 4);
  // Two entries, for example, need 6 + 32 = 38 bytes. Checking this first keeps the loop's reads
  // inside the data.
  if (count == 0 || kHeader + size_t{count} * kEntry > size) return false;
  std::vector<TIconDirEntry> list;
  for (uint16_t i = 0; i < count; ++i) {
    const uint8_t* e = data + kHeader + size_t{i} * kEntry;
    TIconDirEntry d;
    // A side is stored in one byte, where 0 stands for 256.
    d.Width = e[0] ? e[0] : 256;
    d.Height = e[1] ? e[1] : 256;
    d.ColorCount = e[2];
    d.Reserved = e[3];
    d.Planes = U16(e + 4);
    d.BitCount = U16(e + 6);
    d.BytesInRes = U32(e + 8);
    d.ImageOffset = U32(e + 12);
    // The offset is tested before the subtraction, which would otherwise wrap around.
    if (d.BytesInRes == 0 || d.ImageOffset > size || d.BytesInRes > size - d.ImageOffset) return false;
    list.push_back(d);
  }
  entries = std::move(list);
  return true;
}

int ChooseIconEntry(const std::vector<TIconDirEntry>& entries, int wantWidth, int wantHeight,
                    int64_t displayColours) {
  if (entries.empty()) return -1;
  auto colours = [](const TIconDirEntry& e) -> int64_t {
    const int64_t n = e.ColorCount | e.Reserved << 8;
    if (n) return n;
    return e.BitCount == 32 ? 0x7FFFFFFF : 0x10000;
  };
  // The first entry is the starting choice without any test, so a list that is not empty always
  // yields an index.
  int best = 0;
  int64_t bestColours = colours(entries[0]);
  for (int i = 1; i < static_cast<int>(entries.size()); ++i) {
    const TIconDirEntry& e = entries[size_t(i)];
    const int64_t c = colours(e);
    // More colours than the display has, or fewer than the best so far, rule an entry out whatever
    // its size.
    if (c > displayColours || c < bestColours) continue;
    const int dx = e.Width - wantWidth, dy = e.Height - wantHeight;
    const int ox = entries[size_t(best)].Width - wantWidth, oy = entries[size_t(best)].Height - wantHeight;
    // Both sides must be at least as close as the best's, and an oversized side no larger than the
    // best's. At a wanted 32, an entry of 16 replaces one of 48, but 48 does not replace 16.
    if (std::abs(dx) <= std::abs(ox) && (dx <= 0 || dx <= ox) && std::abs(dy) <= std::abs(oy) &&
        (dy <= 0 || dy <= oy)) {
      best = i;
      bestColours = c;
    }
  }
  return best;
}

namespace codecs {

bool DecodeIconImage(const uint8_t* data, size_t size, QImage& out) {
  out = QImage();
  if (IsPng(data, size)) {
    Bgra png;
    if (!DecodePng(data, size, png)) return false;
    out = Premultiplied(png);
    return !out.isNull();
  }
  return DecodeDib(data, size, 0, 0, true, out);
}

// Bodies are encoded first, because the directory in front of them needs their lengths and
// offsets.
std::string EncodeIcon(const std::vector<QImage>& images) {
  std::vector<std::string> bodies;
  for (const QImage& image : images) {
    if (image.isNull() || image.width() > 256 || image.height() > 256)
      Fail("Icon images are 1 to 256 pixels a side");
    const QImage src = image.convertToFormat(QImage::Format_ARGB32);
    const int w = src.width(), h = src.height();
    std::string b;
    // Images with a side of 256 are stored as PNG, smaller ones as a DIB with a mask.
    if (w == 256 || h == 256) {
      b = EncodePng(Unpremultiplied(image));
    } else {
      // One bit per pixel, padded to four bytes: a width of 33 takes 8 bytes a row.
      const uint32_t maskStride = ((uint32_t(w) + 31) / 32) * 4;
      Put32(b, 40);
      Put32(b, uint32_t(w));
      // The height counts the colour rows and the mask rows together.
      Put32(b, uint32_t(h) * 2);
      Put16(b, 1);
      Put16(b, 32);
      Put32(b, 0);
      Put32(b, uint32_t(w * h * 4) + maskStride * uint32_t(h));
      b.append(16, '\0');
      // Rows are written bottom up, and the mask below follows the same order.
      for (int y = h - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        for (int x = 0; x < w; ++x) Put32(b, row[x]);
      }
      // The mask marks fully transparent pixels, for readers that ignore the alpha.
      for (int y = h - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        std::string line(maskStride, '\0');
        // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
        for (int x = 0; x < w; ++x)
          if (qAlpha(row[x]) == 0)
            line[size_t(x / 8)] = char(uint8_t(line[size_t(x / 8)]) | (0x80 >> (x % 8)));
        b += line;
      }
    }
    bodies.push_back(std::move(b));
  }
  std::string s;
  Put16(s, 0);
  Put16(s, 1);
  Put16(s, uint32_t(images.size()));
  uint32_t offset = uint32_t(kHeader + kEntry * images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    s.push_back(char(images[i].width() & 0xFF));  // 256 is written as 0
    s.push_back(char(images[i].height() & 0xFF));
    s.push_back(0);
    s.push_back(0);
    Put16(s, 1);
    Put16(s, 32);
    Put32(s, uint32_t(bodies[i].size()));
    Put32(s, offset);
    offset += uint32_t(bodies[i].size());
  }
  // The order must be that of the directory, as the offsets were summed in it.
  for (const std::string& b : bodies) s += b;
  return s;
}

}  // namespace codecs
}  // namespace ui
