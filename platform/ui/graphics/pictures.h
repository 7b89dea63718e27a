// The picture classes beside the bitmap: PNG, JPEG and icon pictures that keep the file bytes they were
// loaded from and decode them for drawing, the picture that holds one of them, and the table of picture
// classes by name and by file extension.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/graphics/graphics.h"

namespace ui {

// Pictures larger than this are refused as damaged: they come from skins and downloaded catalogue entries.
constexpr int kMaxPictureSide = 16384;
constexpr int64_t kMaxPicturePixels = int64_t{256} << 20;
bool PictureSizeAllowed(int64_t width, int64_t height);

RTL_ENUM(TPngTransparencyMode, uint8_t, ptmNone, ptmBit, ptmPartial)

// An RGB picture of 8 bits a channel, with an optional alpha channel kept apart from the colours. Colour rows
// hold B, G, R per pixel; alpha rows one byte per pixel.
class TPngImage : public TGraphic {
  RTL_CLASS(TPngImage, TGraphic)

 public:
  TPngImage() = default;
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  bool Transparent() const override { return !alpha_.empty(); }
  void LoadFromStream(rtl::TStream& stream) override;
  // The bytes it was loaded from while unchanged, else a fresh encoding.
  void SaveToStream(rtl::TStream& stream) const override;
  QImage Pixels() const override;
  void Assign(rtl::TPersistent* source) override;

  // New size, black and (with alpha) fully transparent; refused above the picture limits.
  void Resize(int width, int height);
  bool HasAlpha() const { return !alpha_.empty(); }
  // Adds an opaque alpha channel when there is none.
  void CreateAlpha();
  TPngTransparencyMode TransparencyMode() const;
  uint8_t* Scanline(int row);
  const uint8_t* Scanline(int row) const;
  // Null without an alpha channel.
  uint8_t* AlphaScanline(int row);
  const uint8_t* AlphaScanline(int row) const;
  // Takes the pixels of a premultiplied image, with an alpha channel.
  void SetFromImage(const QImage& image);

 private:
  void Modified();
  void CheckRow(int row) const;

  int width_ = 0;
  int height_ = 0;
  std::vector<uint8_t> colour_;
  std::vector<uint8_t> alpha_;
  rtl::RawByteString bytes_;  // the file as loaded; empty once the pixels change
};

// A JPEG picture through libjpeg. Loaded files are kept byte for byte; pictures assigned from others are
// compressed at CompressionQuality.
class TJPEGImage : public TGraphic {
  RTL_CLASS(TJPEGImage, TGraphic)

 public:
  TJPEGImage();
  ~TJPEGImage() override;
  int Width() const override;
  int Height() const override;
  void LoadFromStream(rtl::TStream& stream) override;
  void SaveToStream(rtl::TStream& stream) const override;
  QImage Pixels() const override;
  void Assign(rtl::TPersistent* source) override;
  int CompressionQuality() const { return quality_; }
  void SetCompressionQuality(int value) { quality_ = value < 1 ? 1 : value > 100 ? 100 : value; }
  // The decoded picture as a bitmap (made on first need).
  TBitmap* Bitmap() const;

 private:
  std::unique_ptr<QImage> image_;
  mutable rtl::Owned<TBitmap> bitmap_;
  rtl::RawByteString bytes_;
  int quality_ = 90;
};

// One image of an icon file as its directory lists it.
struct TIconDirEntry {
  int Width = 0;   // 256 where the file says 0
  int Height = 0;  // 256 where the file says 0
  uint8_t ColorCount = 0;
  uint8_t Reserved = 0;
  uint16_t Planes = 0;
  uint16_t BitCount = 0;
  uint32_t BytesInRes = 0;
  uint32_t ImageOffset = 0;
};

// The directory of an icon file; false when the header or any entry does not fit the data.
bool ReadIconDirectory(const uint8_t* data, size_t size, std::vector<TIconDirEntry>& entries);
// The entry that fits the wanted size best on a display of that many colours (0x7FFFFFFF for true colour):
// a later entry wins when it has at least the colours of the best so far, no more than the display shows, and
// its size is at least as close without growing past the wanted size unless the best already does.
int ChooseIconEntry(const std::vector<TIconDirEntry>& entries, int wantWidth, int wantHeight,
                    int64_t displayColours = 0x7FFFFFFF);

// An icon file (ICO): entries of 1, 4, 8, 24 or 32 bits with their masks, or PNG-compressed. Loaded files
// are kept byte for byte; the entry drawn is the one that best fits RequestedSize (32 by 32 unless set).
class TIcon : public TGraphic {
  RTL_CLASS(TIcon, TGraphic)

 public:
  TIcon();
  ~TIcon() override;
  int Width() const override;
  int Height() const override;
  bool Transparent() const override { return true; }
  void LoadFromStream(rtl::TStream& stream) override;
  void SaveToStream(rtl::TStream& stream) const override;
  QImage Pixels() const override;
  void Assign(rtl::TPersistent* source) override;
  TSize RequestedSize() const { return requested_; }
  // Takes effect at the next load.
  void SetRequestedSize(TSize value) { requested_ = value; }
  // Makes an icon of these pictures: 32-bit entries with their masks, PNG-compressed from 256 pixels a side.
  void SetImages(const std::vector<const TGraphic*>& images);

 private:
  std::unique_ptr<QImage> image_;
  rtl::RawByteString bytes_;
  TSize requested_{32, 32};
};

// A picture of any registered class.
class TPicture : public TGraphicsObject {
  RTL_CLASS(TPicture, TGraphicsObject)

 public:
  TPicture() = default;
  ~TPicture() override;
  TGraphic* Graphic() const { return graphic_.get(); }
  // Takes a copy of the graphic, of its class; null empties the picture.
  void SetGraphic(TGraphic* value);
  // Takes the graphic over.
  void SetGraphic(rtl::Owned<TGraphic> value);
  int Width() const { return graphic_ ? graphic_->Width() : 0; }
  int Height() const { return graphic_ ? graphic_->Height() : 0; }
  // The class comes from the file's extension; an unknown one or damaged data raises EInvalidGraphic.
  void LoadFromFile(const rtl::String& fileName);
  void Assign(rtl::TPersistent* source) override;

 private:
  rtl::Owned<TGraphic> graphic_;
};

// The picture classes known by class name (for stored pictures) and by file extension (for files).
void RegisterGraphicClass(rtl::TClass cls, rtl::StringView extensions = {});
// Null when the name is not a registered picture class.
rtl::TClass FindGraphicClass(rtl::StringView className);
// Extension without the dot, any case; null when none is registered.
rtl::TClass GraphicClassOfExtension(rtl::StringView extension);
// A new empty picture of a registered class.
rtl::Owned<TGraphic> NewGraphic(rtl::TClass cls);
// Registers the bitmap, PNG, JPEG and icon classes (done by RegisterWidgetClasses).
void RegisterPictureClasses();

}  // namespace ui
