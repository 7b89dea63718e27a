#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/rtl/strings.h"
#include "platform/ui/graphics/codecs.h"
#include "platform/ui/graphics/pictures.h"
#include "tests/support/temp_dir.h"

namespace ui {
namespace {

// ---- fixtures -----------------------------------------------------------------------------------------

void Put16(std::string& s, uint32_t v) {
  s.push_back(char(v & 0xFF));
  s.push_back(char(v >> 8 & 0xFF));
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

// A picture with every kind of pixel: a colour gradient, opaque, half and fully transparent areas.
QImage Sample(int w = 7, int h = 5) {
  QImage image(w, h, QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int a = x == 0 ? 0 : x == 1 ? 128 : 255;
      image.setPixel(x, y, qRgba(x * 255 / w, y * 255 / h, (x + y) * 20 % 256, a));
    }
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

std::string Save(const TGraphic& g) {
  rtl::TMemoryStream s;
  g.SaveToStream(s);
  return std::string(reinterpret_cast<const char*>(s.Memory()), size_t(s.Size()));
}

template <class G>
rtl::Owned<G> Load(const std::string& bytes, TSize want = {32, 32}) {
  auto g = rtl::MakeOwned<G>();
  if constexpr (std::is_same_v<G, TIcon>) g->SetRequestedSize(want);
  rtl::TMemoryStream s;
  s.WriteBuffer(bytes.data(), int64_t(bytes.size()));
  s.SetPosition(0);
  g->LoadFromStream(s);
  return g;
}

std::string PngOf(const QImage& image) {
  auto png = rtl::MakeOwned<TPngImage>();
  png->SetFromImage(image);
  return Save(*png);
}

// An icon file of hand-made DIB entries: `rows` gives palette indices (or raw pixel bytes for 24 bits), the
// mask marks transparent pixels.
struct DibEntry {
  int w, h, bits;
  std::vector<uint32_t> palette;  // 0x00RRGGBB
  std::vector<uint32_t> pixels;   // index or 0x00RRGGBB, top row first
  std::vector<bool> clear;        // top row first
};

std::string DibBody(const DibEntry& e) {
  std::string b;
  Put32(b, 40);
  Put32(b, uint32_t(e.w));
  Put32(b, uint32_t(e.h * 2));
  Put16(b, 1);
  Put16(b, uint32_t(e.bits));
  b.append(24, '\0');
  for (uint32_t c : e.palette) Put32(b, c);
  if (e.bits <= 8) b.append(((size_t(1) << e.bits) - e.palette.size()) * 4, '\0');  // the table is full size
  const size_t stride = ((size_t(e.w) * e.bits + 31) / 32) * 4, maskStride = ((size_t(e.w) + 31) / 32) * 4;
  for (int y = e.h - 1; y >= 0; --y) {
    std::string row(stride, '\0');
    for (int x = 0; x < e.w; ++x) {
      const uint32_t v = e.pixels[size_t(y * e.w + x)];
      if (e.bits == 24) {
        row[size_t(x) * 3] = char(v & 0xFF), row[size_t(x) * 3 + 1] = char(v >> 8 & 0xFF);
        row[size_t(x) * 3 + 2] = char(v >> 16 & 0xFF);
      } else {
        const size_t bit = size_t(x) * e.bits;
        row[bit / 8] = char(uint8_t(row[bit / 8]) | v << (8 - e.bits - bit % 8));
      }
    }
    b += row;
  }
  for (int y = e.h - 1; y >= 0; --y) {
    std::string row(maskStride, '\0');
    for (int x = 0; x < e.w; ++x)
      if (e.clear[size_t(y * e.w + x)])
        row[size_t(x) / 8] = char(uint8_t(row[size_t(x) / 8]) | 0x80 >> (x % 8));
    b += row;
  }
  return b;
}

std::string IcoOf(const std::vector<std::pair<TIconDirEntry, std::string>>& entries) {
  std::string s;
  Put16(s, 0);
  Put16(s, 1);
  Put16(s, uint32_t(entries.size()));
  uint32_t offset = uint32_t(6 + 16 * entries.size());
  for (const auto& [e, body] : entries) {
    s.push_back(char(e.Width & 0xFF));
    s.push_back(char(e.Height & 0xFF));
    s.push_back(char(e.ColorCount));
    s.push_back(0);
    Put16(s, 1);
    Put16(s, e.BitCount);
    Put32(s, uint32_t(body.size()));
    Put32(s, offset);
    offset += uint32_t(body.size());
  }
  for (const auto& [e, body] : entries) s += body;
  return s;
}

TIconDirEntry Dir(int w, int h, int bits, int colours = 0) {
  TIconDirEntry e;
  e.Width = w, e.Height = h, e.BitCount = uint16_t(bits), e.ColorCount = uint8_t(colours);
  return e;
}

// ---- the writers and readers agree ------------------------------------------------------------------------

TEST(Pictures, EachClassReadsWhatItWrites) {
  const QImage sample = Sample();
  {  // bitmap: 32 bits with alpha, pixel for pixel
    TBitmap bmp;
    bmp.SetImage(sample);
    auto back = Load<TBitmap>(Save(bmp));
    EXPECT_EQ(back->Image(), sample);
  }
  {  // PNG: the straight colours survive, and the alpha rows
    auto png = Load<TPngImage>(PngOf(sample));
    ASSERT_EQ(png->Width(), 7);
    EXPECT_TRUE(png->HasAlpha());
    EXPECT_EQ(png->TransparencyMode(), ptmPartial);
    EXPECT_EQ(png->AlphaScanline(2)[0], 0);
    EXPECT_EQ(png->AlphaScanline(2)[1], 128);
    EXPECT_EQ(png->Scanline(3)[3 * 4 + 2], 4 * 255 / 7);  // red of (4, 3)
    EXPECT_EQ(png->Pixels(), sample);
  }
  {  // JPEG: within its loss, flattened on white where transparent
    TBitmap src;
    QImage opaque(32, 16, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 32; ++x) opaque.setPixel(x, y, qRgb(x * 8, y * 16, 100));
    src.SetImage(opaque);
    TJPEGImage jpeg;
    jpeg.Assign(&src);
    auto back = Load<TJPEGImage>(Save(jpeg));
    ASSERT_EQ(back->Width(), 32);
    ASSERT_EQ(back->Height(), 16);
    const QImage px = back->Pixels();
    int worst = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 32; ++x) {
        const QRgb a = px.pixel(x, y), b = opaque.pixel(x, y);
        worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                          std::abs(qBlue(a) - qBlue(b))});
      }
    EXPECT_LE(worst, 12);
  }
  {  // icon: 32-bit entries and a PNG-compressed 256-pixel one, chosen by size
    TBitmap a, b, c;
    a.SetImage(Sample(16, 16));
    b.SetImage(Sample(32, 32));
    c.SetImage(Sample(256, 256));
    TIcon icon;
    icon.SetImages({&a, &b, &c});
    const std::string bytes = Save(icon);
    EXPECT_EQ(Load<TIcon>(bytes, {16, 16})->Pixels(), a.Image());
    EXPECT_EQ(Load<TIcon>(bytes, {32, 32})->Pixels(), b.Image());
    EXPECT_EQ(Load<TIcon>(bytes, {256, 256})->Pixels(), c.Image());
  }
}

// Files of every colour type, as another writer makes them: the picture's colour and alpha rows hold what
// the decoder gives as straight B, G, R, A pixels, and alpha rows exist when the file has alpha or a
// transparent colour. Pixel counts around sixteen, which the rows are split by at a time.
TEST(Pictures, PngRowsHoldTheDecodedPixelsOfEveryColourType) {
  auto fileOf = [](const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "PNG"));
    return bytes.toStdString();
  };
  const QImage::Format formats[] = {
      QImage::Format_ARGB32,   QImage::Format_RGB32, QImage::Format_Grayscale8, QImage::Format_Grayscale16,
      QImage::Format_Indexed8, QImage::Format_Mono,  QImage::Format_RGBA64,     QImage::Format_RGB888};
  const QSize sizes[] = {{1, 1}, {15, 1}, {16, 1}, {17, 1}, {4, 4}, {7, 5}, {33, 3}};
  for (QImage::Format format : formats)
    for (QSize size : sizes) {
      SCOPED_TRACE(std::to_string(format) + " " + std::to_string(size.width()) + "x" +
                   std::to_string(size.height()));
      const std::string file = fileOf(
          Sample(size.width(), size.height()).convertToFormat(QImage::Format_ARGB32).convertToFormat(format));
      codecs::Bgra want;
      ASSERT_TRUE(codecs::DecodePng(reinterpret_cast<const uint8_t*>(file.data()), file.size(), want));
      auto png = Load<TPngImage>(file);
      ASSERT_EQ(png->Width(), want.width);
      ASSERT_EQ(png->Height(), want.height);
      EXPECT_EQ(png->HasAlpha(), want.alpha);
      for (int y = 0; y < want.height; ++y)
        for (int x = 0; x < want.width; ++x) {
          const uint8_t* px = &want.pixels[(size_t(y) * want.width + x) * 4];
          const uint8_t* c = png->Scanline(y) + x * 3;
          ASSERT_TRUE(c[0] == px[0] && c[1] == px[1] && c[2] == px[2]) << x << "," << y;
          if (want.alpha) {
            ASSERT_EQ(png->AlphaScanline(y)[x], px[3]) << x << "," << y;
          }
        }
    }
}

TEST(Pictures, LoadedFilesAreSavedByteForByte) {
  std::string png = PngOf(Sample());
  EXPECT_EQ(Save(*Load<TPngImage>(png)), png);
  TBitmap src;
  src.SetImage(Sample(16, 16));
  TJPEGImage jpeg;
  jpeg.Assign(&src);
  const std::string jpg = Save(jpeg);
  EXPECT_EQ(Save(*Load<TJPEGImage>(jpg)), jpg);
  const std::string ico =
      IcoOf({{Dir(2, 1, 1, 2), DibBody({2, 1, 1, {0x000000, 0xFFFFFF}, {0, 1}, {false, false}})}});
  EXPECT_EQ(Save(*Load<TIcon>(ico)), ico);
  // A PNG changed through its rows is encoded afresh.
  auto p = Load<TPngImage>(png);
  p->Scanline(0)[0] = 7;
  EXPECT_NE(Save(*p), png);
  EXPECT_EQ(Load<TPngImage>(Save(*p))->Scanline(0)[0], 7);
}

TEST(Pictures, IconEntriesOfEveryDepthWithTheirMasks) {
  // clang-format off
  const DibEntry one{2, 2, 1, {0x000000, 0xFFFFFF}, {1, 0, 0, 1}, {false, false, true, false}};
  const DibEntry four{3, 1, 4, {0xFF0000, 0x00FF00, 0x0000FF}, {2, 1, 0}, {false, false, false}};
  const DibEntry eight{2, 1, 8, std::vector<uint32_t>(256, 0x123456), {255, 0}, {false, true}};
  const DibEntry twentyFour{2, 1, 24, {}, {0xAABBCC, 0x010203}, {true, false}};
  // clang-format on
  auto pixel = [](const std::string& ico, int x, int y) { return Load<TIcon>(ico)->Pixels().pixel(x, y); };
  const std::string i1 = IcoOf({{Dir(2, 2, 1), DibBody(one)}});
  EXPECT_EQ(pixel(i1, 0, 0), qRgba(255, 255, 255, 255));
  EXPECT_EQ(pixel(i1, 1, 0), qRgba(0, 0, 0, 255));
  EXPECT_EQ(pixel(i1, 0, 1), 0u);  // masked
  const std::string i4 = IcoOf({{Dir(3, 1, 4), DibBody(four)}});
  EXPECT_EQ(pixel(i4, 0, 0), qRgba(0, 0, 255, 255));
  EXPECT_EQ(pixel(i4, 2, 0), qRgba(255, 0, 0, 255));
  const std::string i8 = IcoOf({{Dir(2, 1, 8), DibBody(eight)}});
  EXPECT_EQ(pixel(i8, 0, 0), qRgba(0x12, 0x34, 0x56, 255));
  EXPECT_EQ(pixel(i8, 1, 0), 0u);
  const std::string i24 = IcoOf({{Dir(2, 1, 24), DibBody(twentyFour)}});
  EXPECT_EQ(pixel(i24, 0, 0), 0u);
  EXPECT_EQ(pixel(i24, 1, 0), qRgba(1, 2, 3, 255));
}

TEST(Pictures, IconEntryChoice) {
  auto sizes = [](std::initializer_list<int> s) {
    std::vector<TIconDirEntry> list;
    for (int n : s) list.push_back(Dir(n, n, 32));
    return list;
  };
  EXPECT_EQ(ChooseIconEntry(sizes({16, 32, 48}), 40, 40), 1);
  EXPECT_EQ(ChooseIconEntry(sizes({16, 48}), 40, 40), 0);
  EXPECT_EQ(ChooseIconEntry(sizes({48, 16, 32}), 32, 32), 2);
  EXPECT_EQ(ChooseIconEntry(sizes({32, 16}), 16, 16), 1);
  // More colours than the display shows are passed over, fewer than the best so far too.
  std::vector<TIconDirEntry> depth{Dir(32, 32, 4, 16), Dir(32, 32, 8), Dir(32, 32, 32)};
  EXPECT_EQ(ChooseIconEntry(depth, 32, 32), 2);
  EXPECT_EQ(ChooseIconEntry(depth, 32, 32, 256), 0);  // the 8-bit entry counts 0x10000 colours
  EXPECT_EQ(ChooseIconEntry({}, 32, 32), -1);
}

TEST(Pictures, BitmapFilesOfEveryDepth) {
  auto file = [](int bits, int32_t height, uint32_t compression, const std::string& extra,
                 const std::string& rows, uint32_t colours = 0) {
    std::string s = "BM";
    Put32(s, 0);
    Put32(s, 0);
    Put32(s, uint32_t(14 + 40 + extra.size()));
    Put32(s, 40);
    Put32(s, 2);
    Put32(s, uint32_t(height));
    Put16(s, 1);
    Put16(s, uint32_t(bits));
    Put32(s, compression);
    s.append(12, '\0');
    Put32(s, colours);
    Put32(s, 0);
    return s + extra + rows;
  };
  std::string pal;
  Put32(pal, 0x00FF0000);
  Put32(pal, 0x000000FF);
  // 8 bits with a two-colour table, bottom-up: the first row in the file is the bottom one.
  const QImage p8 = Load<TBitmap>(file(8, 2, 0, pal, std::string("\1\0\0\0\0\1\0\0", 8), 2))->Image();
  EXPECT_EQ(p8.pixel(0, 1), qRgb(0, 0, 255));
  EXPECT_EQ(p8.pixel(1, 0), qRgb(0, 0, 255));
  EXPECT_EQ(p8.pixel(0, 0), qRgb(255, 0, 0));
  // 24 bits top-down.
  const QImage p24 = Load<TBitmap>(file(24, -1, 0, "", std::string("\1\2\3\4\5\6\0\0", 8)))->Image();
  EXPECT_EQ(p24.pixel(0, 0), qRgb(3, 2, 1));
  EXPECT_EQ(p24.pixel(1, 0), qRgb(6, 5, 4));
  // 16 bits, 5-6-5 bit fields.
  std::string masks;
  Put32(masks, 0xF800);
  Put32(masks, 0x07E0);
  Put32(masks, 0x001F);
  std::string row;
  Put16(row, 0xF800);
  Put16(row, 0x07E0);
  const QImage p16 = Load<TBitmap>(file(16, 1, 3, masks, row))->Image();
  EXPECT_EQ(p16.pixel(0, 0), qRgb(255, 0, 0));
  EXPECT_EQ(p16.pixel(1, 0), qRgb(0, 255, 0));
  // 32 bits whose fourth byte is never set: opaque.
  const QImage p32 = Load<TBitmap>(file(32, 1, 0, "", std::string("\1\2\3\0\4\5\6\0", 8)))->Image();
  EXPECT_EQ(p32.pixel(1, 0), qRgb(6, 5, 4));
  // Refused: a palette index beyond the table, run-length data, a picture past the limit.
  EXPECT_THROW(Load<TBitmap>(file(8, 1, 0, pal, std::string("\5\0\0\0", 4), 2)), EInvalidGraphic);
  EXPECT_THROW(Load<TBitmap>(file(8, 1, 1, pal, std::string("\0\0\0\0", 4), 2)), EInvalidGraphic);
  std::string huge = file(24, 1, 0, "", std::string(8, '\0'));
  huge[18] = 0x01, huge[19] = 0x40, huge[20] = 0;  // width 16385
  EXPECT_THROW(Load<TBitmap>(huge), EInvalidGraphic);
}

TEST(Pictures, SizeLimits) {
  EXPECT_TRUE(PictureSizeAllowed(16384, 16384));
  EXPECT_FALSE(PictureSizeAllowed(16385, 1));
  EXPECT_FALSE(PictureSizeAllowed(1, 16385));
  EXPECT_FALSE(PictureSizeAllowed(0, 5));
  EXPECT_FALSE(PictureSizeAllowed(-1, 5));
  // A PNG header naming 20,000 pixels a side is refused before any pixel is read.
  std::string png = PngOf(Sample(2, 2));
  png[16] = 0, png[17] = 0, png[18] = 0x4E, png[19] = 0x20;  // IHDR width 20000
  EXPECT_THROW(Load<TPngImage>(png), EInvalidGraphic);
}

// Every tenth truncation and every bit of the first bytes flipped: damage ends in EInvalidGraphic, and what
// still loads is a whole picture within the limits. A file cut only after its pixels (a PNG without its end
// chunk) may still load, with every pixel.
template <class G>
void Damage(const std::string& file, size_t headerBytes) {
  SCOPED_TRACE(rtl::StringToUtf8(G::StaticClass().Name()));
  const QImage whole = Load<G>(file)->Pixels();
  for (size_t n = 0; n < file.size(); n += 10) {
    SCOPED_TRACE(n);
    try {
      EXPECT_EQ(Load<G>(file.substr(0, n))->Pixels(), whole);
    } catch (const EInvalidGraphic&) {
    }
  }
  for (size_t i = 0; i < std::min(headerBytes, file.size()); ++i)
    for (int bit = 0; bit < 8; ++bit) {
      std::string bad = file;
      bad[i] = char(bad[i] ^ (1 << bit));
      try {
        auto g = Load<G>(bad);
        EXPECT_TRUE(PictureSizeAllowed(g->Width(), g->Height()));
        (void)g->Pixels();
      } catch (const EInvalidGraphic&) {
      }
    }
}

TEST(Pictures, DamagedFilesFailSoftly) {
  TBitmap bmp;
  bmp.SetImage(Sample(9, 9));
  Damage<TBitmap>(Save(bmp), 14 + 108);
  Damage<TPngImage>(PngOf(Sample(9, 9)), 64);
  TJPEGImage jpeg;
  jpeg.Assign(&bmp);
  Damage<TJPEGImage>(Save(jpeg), 64);
  TBitmap small;
  small.SetImage(Sample(8, 8));
  TIcon icon;
  icon.SetImages({&small, &bmp});
  Damage<TIcon>(Save(icon), 6 + 32 + 40);
  // Icon directories that do not fit: no entries, an entry past the end.
  EXPECT_THROW(Load<TIcon>(std::string("\0\0\1\0\0\0", 6)), EInvalidGraphic);
  std::string past = IcoOf({{Dir(2, 1, 1), DibBody({2, 1, 1, {0, 0xFFFFFF}, {0, 1}, {false, false}})}});
  past[18] = char(0xF0);  // offset beyond the file
  EXPECT_THROW(Load<TIcon>(past), EInvalidGraphic);
}

TEST(Pictures, FailedLoadLeavesAnEmptyPicture) {
  auto png = Load<TPngImage>(PngOf(Sample()));
  rtl::TMemoryStream junk;
  junk.WriteBuffer("junk", 4);
  junk.SetPosition(0);
  EXPECT_THROW(png->LoadFromStream(junk), EInvalidGraphic);
  EXPECT_TRUE(png->Empty());
  EXPECT_TRUE(png->Pixels().isNull());
}

TEST(Pictures, ClassTableAndPictureFiles) {
  EXPECT_EQ(FindGraphicClass(u"TPngImage"), &TPngImage::StaticClass());
  EXPECT_EQ(FindGraphicClass(u"TBitmap"), &TBitmap::StaticClass());
  EXPECT_EQ(FindGraphicClass(u"TJPEGImage"), &TJPEGImage::StaticClass());
  EXPECT_EQ(FindGraphicClass(u"TIcon"), &TIcon::StaticClass());
  // Only picture classes: no metafiles, nothing else of the class registry.
  EXPECT_EQ(FindGraphicClass(u"TMetafile"), nullptr);
  EXPECT_EQ(FindGraphicClass(u"TFont"), nullptr);
  EXPECT_EQ(GraphicClassOfExtension(u".JPEG"), &TJPEGImage::StaticClass());
  EXPECT_EQ(GraphicClassOfExtension(u"wmf"), nullptr);

  zt::test::TempDir dir;
  const std::string png = PngOf(Sample());
  const rtl::String path = rtl::S(dir.Path() + "/a.PNG");
  std::ofstream(dir.Path() + "/a.PNG", std::ios::binary) << png;
  TPicture picture;
  picture.LoadFromFile(path);
  ASSERT_NE(picture.Graphic(), nullptr);
  EXPECT_EQ(&picture.Graphic()->ClassType(), &TPngImage::StaticClass());
  EXPECT_EQ(picture.Width(), 7);
  std::ofstream(dir.Path() + "/b.wmf", std::ios::binary) << png;
  EXPECT_THROW(picture.LoadFromFile(rtl::S(dir.Path() + "/b.wmf")), EInvalidGraphic);
  EXPECT_EQ(picture.Width(), 7);  // kept
  TPicture copy;
  copy.Assign(&picture);
  EXPECT_EQ(Save(*copy.Graphic()), png);
}

TEST(Pictures, DrawingBlendsByAlpha) {
  auto png = Load<TPngImage>(PngOf(Sample()));
  TBitmap target;
  target.SetSize(7, 5);
  target.Canvas()->Brush()->SetColor(clWhite);
  target.Canvas()->FillRect(Rect(0, 0, 7, 5));
  target.Canvas()->Draw(0, 0, *png);
  const QImage out = target.Image();
  EXPECT_EQ(out.pixel(0, 0), qRgb(255, 255, 255));   // fully transparent
  EXPECT_EQ(out.pixel(3, 2), Sample().pixel(3, 2));  // opaque
  EXPECT_NEAR(qRed(out.pixel(1, 0)), (36 * 128 + 255 * 127) / 255, 2);
}

// What the writers produce opens in another reader (Pillow) with the same size and pixels.
TEST(Pictures, WrittenFilesOpenInPillow) {
  // Debian's interpreter, where Debian's python3-pil is installed.
  const std::string python = std::ifstream("/usr/bin/python3").good() ? "/usr/bin/python3" : "python3";
  if (std::system((python + " -c 'import PIL' >/dev/null 2>&1").c_str()) != 0)
    GTEST_SKIP() << "python3-pil is not installed";
  zt::test::TempDir dir;
  auto write = [&](const std::string& name, const std::string& bytes, const QImage& expected) {
    std::ofstream(dir.Path() + "/" + name, std::ios::binary) << bytes;
    const QImage straight = expected.convertToFormat(QImage::Format_RGBA8888);
    std::ofstream raw(dir.Path() + "/" + name + ".rgba", std::ios::binary);
    for (int y = 0; y < straight.height(); ++y)
      raw.write(reinterpret_cast<const char*>(straight.constScanLine(y)), straight.width() * 4);
  };
  // Fully transparent pixels carry no colour.
  QImage sample = Sample(21, 13);
  TBitmap bmp;
  bmp.SetImage(sample);
  write("a.bmp", Save(bmp), sample);
  write("a.png", PngOf(sample), sample);
  TBitmap a, b;
  a.SetImage(Sample(16, 16));
  b.SetImage(Sample(256, 256));
  TIcon icon;
  icon.SetImages({&a, &b});
  write("a.ico", Save(icon), b.Image());  // Pillow opens the largest entry
  TJPEGImage jpeg;
  TBitmap opaque;
  QImage o(40, 24, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 40; ++x) o.setPixel(x, y, qRgb(x * 6, y * 10, 90));
  opaque.SetImage(o);
  jpeg.Assign(&opaque);
  write("a.jpg", Save(jpeg), o);
  const std::string script = dir.Path() + "/check.py";
  std::ofstream(script) << R"(import sys
from PIL import Image
folder = sys.argv[1]
for name, tolerance in (('a.bmp', 0), ('a.png', 0), ('a.ico', 0), ('a.jpg', 12)):
    im = Image.open(folder + '/' + name).convert('RGBA')
    want = open(folder + '/' + name + '.rgba', 'rb').read()
    got = im.tobytes()
    assert len(got) == len(want), (name, im.size)
    for i in range(0, len(got), 4):
        if want[i + 3] == 0 and got[i + 3] == 0:
            continue
        for k in range(4):
            assert abs(got[i + k] - want[i + k]) <= tolerance, (name, i // 4, got[i:i + 4], want[i:i + 4])
print('ok')
)";
  EXPECT_EQ(std::system((python + " " + script + " " + dir.Path()).c_str()), 0);
}

}  // namespace
}  // namespace ui
