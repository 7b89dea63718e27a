/*
 * Loads, saves and converts PNG, JPEG and icon pictures, and finds picture classes by name or file
 * extension. A load reads the rest of a stream, has a codec decode it, then keeps both the pixels
 * and the file bytes; a save writes those bytes back unchanged. The two must therefore agree: PNG
 * edits drop the bytes and a later save encodes afresh, while JPEG and icon pictures replace both
 * together. Different classes exchange pictures through Pixels(). An extension must be registered
 * before TPicture can load files that carry it.
 */
#include "platform/ui/graphics/pictures.h"

#include <QImage>

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/rtl/strings.h"
#include "platform/ui/graphics/codecs.h"

namespace ui {

bool PictureSizeAllowed(int64_t width, int64_t height) {
  // The sides are bounded before they are multiplied, so the product cannot overflow. A picture of
  // 16384 by 16384 has 268435456 pixels, exactly kMaxPicturePixels, and still passes.
  return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
         width * height <= kMaxPicturePixels;
}

namespace codecs {

// Compressed pictures are smaller than their pixels; no file of an allowed picture comes near this.
constexpr int64_t kMaxFileBytes = int64_t{1} << 30;

// Callers rely on this not returning: the code after a failed check goes on as if the check had
// held.
void Fail(const char* what) { throw EInvalidGraphic(rtl::S(what)); }

// Reads from the current position, not from the start, and leaves the stream at its end on both
// paths.
std::string ReadRest(rtl::TStream& stream) {
  const int64_t at = stream.Position();
  const int64_t rest = stream.Size() - at;
  if (rest > kMaxFileBytes) Fail("Picture file too large");
  if (auto* memory = dynamic_cast<rtl::TMemoryStream*>(&stream); memory && at >= 0 && rest > 0) {
    // Copied once, from where the bytes lie.
    std::string bytes(reinterpret_cast<const char*>(memory->Memory() + at), size_t(rest));
    // The copy above does not move the stream, so the position is advanced by hand to where
    // ReadBuffer would have left it.
    memory->Seek(at + rest, rtl::TSeekOrigin::soBeginning);
    return bytes;
  }
  // A position past the end makes rest negative; without the clamp the cast to size_t would ask
  // for an enormous string.
  std::string bytes(size_t(std::max<int64_t>(rest, 0)), '\0');
  stream.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  return bytes;
}

}  // namespace codecs

namespace {
const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }
void WriteAll(rtl::TStream& stream, const std::string& bytes) {
  stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}
}  // namespace

// ---- PNG -------------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TPngImage) {}

// The old picture is emptied first, so a failed load leaves an empty picture. The size is set only
// after decoding succeeds, which keeps it in step with the planes.
void TPngImage::LoadFromStream(rtl::TStream& stream) {
  width_ = height_ = 0;
  colour_.clear();
  alpha_.clear();
  bytes_.clear();
  std::string bytes = codecs::ReadRest(stream);
  int width = 0, height = 0;
  if (!codecs::DecodePngPlanes(Bytes(bytes), bytes.size(), width, height, colour_, alpha_))
    codecs::Fail("PNG image is not valid");
  width_ = width;
  height_ = height;
  bytes_ = std::move(bytes);
  // Changed, not Modified: the latter would throw away the file bytes just stored.
  Changed();
}

void TPngImage::SaveToStream(rtl::TStream& stream) const {
  if (!bytes_.empty()) return WriteAll(stream, bytes_);
  if (Empty()) codecs::Fail("Empty picture");
  codecs::Bgra png;
  png.width = width_;
  png.height = height_;
  png.alpha = HasAlpha();
  const size_t n = size_t(width_) * height_;
  png.pixels.resize(n * 4);
  // Weaves the two planes into B, G, R, A. Pixel 2 takes colour bytes 6 to 8 into 8 to 10, and its
  // alpha goes to byte 11.
  for (size_t i = 0; i < n; ++i) {
    std::memcpy(&png.pixels[i * 4], &colour_[i * 3], 3);
    png.pixels[i * 4 + 3] = png.alpha ? alpha_[i] : 255;
  }
  WriteAll(stream, codecs::EncodePng(png));
}

// Premultiplies while joining the planes. Adding 127 before dividing by 255 rounds to nearest:
// colour 201 at alpha 128 gives 25855 / 255 = 101, where plain division would give 100.
QImage TPngImage::Pixels() const {
  if (Empty()) return QImage();
  QImage image(width_, height_, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < height_; ++y) {
    const uint8_t* c = Scanline(y);
    const uint8_t* a = AlphaScanline(y);
    auto* d = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width_; ++x, c += 3) {
      const unsigned al = a ? a[x] : 255;
      // Rounded like Qt's own premultiplication, so drawing agrees with other pictures.
      d[x] = qRgba((c[2] * al + 127) / 255, (c[1] * al + 127) / 255, (c[0] * al + 127) / 255, al);
    }
  }
  return image;
}

void TPngImage::Assign(rtl::TPersistent* source) {
  if (auto* p = dynamic_cast<TPngImage*>(source)) {
    if (p == this) return;
    width_ = p->width_;
    height_ = p->height_;
    colour_ = p->colour_;
    alpha_ = p->alpha_;
    bytes_ = p->bytes_;
    Changed();
    return;
  }
  if (auto* g = dynamic_cast<TGraphic*>(source)) {
    SetFromImage(g->Pixels());
    // SetFromImage makes an alpha plane even for an opaque source, and the mere presence of that
    // plane makes this picture count as transparent.
    if (!g->Transparent()) alpha_.clear();
    return;
  }
  TGraphic::Assign(source);
}

// Must follow changes to the planes or the size; otherwise SaveToStream would write the old file
// instead of the new pixels.
void TPngImage::Modified() {
  bytes_.clear();
  Changed();
}

void TPngImage::Resize(int width, int height) {
  // One zero side makes both zero, so an empty picture is 0 by 0. Negative sides fall through to
  // the size check and are refused.
  if (width == 0 || height == 0) {
    width = height = 0;
  } else if (!PictureSizeAllowed(width, height)) {
    codecs::Fail("Picture size out of range");
  }
  const bool alpha = HasAlpha();
  width_ = width;
  height_ = height;
  colour_.assign(size_t(width) * height * 3, 0);
  alpha_.assign(alpha ? size_t(width) * height : 0, 0);
  Modified();
}

// Opaque alpha leaves the look unchanged, but the file bytes are still dropped. On an empty
// picture the plane gets no bytes, so HasAlpha stays false.
void TPngImage::CreateAlpha() {
  if (HasAlpha()) return;
  alpha_.assign(size_t(width_) * height_, 255);
  Modified();
}

// Scans until the first value between 1 and 254. A plane that is opaque throughout still reports
// ptmBit, because only a missing plane gives ptmNone.
TPngTransparencyMode TPngImage::TransparencyMode() const {
  if (alpha_.empty()) return ptmNone;
  for (uint8_t a : alpha_)
    if (a != 0 && a != 255) return ptmPartial;
  return ptmBit;
}

void TPngImage::CheckRow(int row) const {
  if (row < 0 || row >= height_) throw rtl::EInvalidOperation(u"Scan line index out of range");
}

// The caller may write through the pointer, so the file bytes are dropped in advance, even if it
// only reads; the const overload keeps them. Row 2 of a picture 10 pixels wide starts at byte 60.
uint8_t* TPngImage::Scanline(int row) {
  CheckRow(row);
  bytes_.clear();
  return &colour_[size_t(row) * width_ * 3];
}
const uint8_t* TPngImage::Scanline(int row) const {
  CheckRow(row);
  return &colour_[size_t(row) * width_ * 3];
}
uint8_t* TPngImage::AlphaScanline(int row) {
  CheckRow(row);
  // Returns before the bytes are dropped: without an alpha plane there is nothing to write to.
  if (alpha_.empty()) return nullptr;
  bytes_.clear();
  return &alpha_[size_t(row) * width_];
}
const uint8_t* TPngImage::AlphaScanline(int row) const {
  CheckRow(row);
  return alpha_.empty() ? nullptr : &alpha_[size_t(row) * width_];
}

void TPngImage::SetFromImage(const QImage& image) {
  const codecs::Bgra px = codecs::Unpremultiplied(image);
  const size_t n = size_t(px.width) * px.height;
  width_ = px.width;
  height_ = px.height;
  colour_.resize(n * 3);
  alpha_.resize(n);
  for (size_t i = 0; i < n; ++i) {
    std::memcpy(&colour_[i * 3], &px.pixels[i * 4], 3);
    alpha_[i] = px.pixels[i * 4 + 3];
  }
  Modified();
}

// ---- JPEG ------------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TJPEGImage) {}

// image_ is never null from here on; later code replaces the QImage it points to, so it is
// dereferenced unchecked. An empty picture is a null QImage.
TJPEGImage::TJPEGImage() : image_(std::make_unique<QImage>()) {}
TJPEGImage::~TJPEGImage() = default;
int TJPEGImage::Width() const { return image_->width(); }
int TJPEGImage::Height() const { return image_->height(); }

void TJPEGImage::LoadFromStream(rtl::TStream& stream) {
  *image_ = QImage();
  bytes_.clear();
  bitmap_.reset();
  std::string bytes = codecs::ReadRest(stream);
  QImage image;
  if (!codecs::DecodeJpeg(Bytes(bytes), bytes.size(), image)) codecs::Fail("JPEG image is not valid");
  *image_ = std::move(image);
  bytes_ = std::move(bytes);
  Changed();
}

void TJPEGImage::SaveToStream(rtl::TStream& stream) const {
  // Pixels and bytes are set together, so nothing is encoded here. A new CompressionQuality
  // therefore shows only after the next Assign from another picture class.
  if (bytes_.empty()) codecs::Fail("Empty picture");
  WriteAll(stream, bytes_);
}

QImage TJPEGImage::Pixels() const {
  return image_->isNull() ? QImage() : image_->convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Another JPEG is copied with its compressed bytes, avoiding a second lossy pass; quality_ keeps
// this object's own value.
void TJPEGImage::Assign(rtl::TPersistent* source) {
  if (auto* j = dynamic_cast<TJPEGImage*>(source)) {
    if (j == this) return;
    *image_ = *j->image_;
    bytes_ = j->bytes_;
    bitmap_.reset();
    Changed();
    return;
  }
  if (auto* g = dynamic_cast<TGraphic*>(source)) {
    bitmap_.reset();
    // Handled apart because EncodeJpeg raises an error on a null image.
    if (g->Empty()) {
      *image_ = QImage();
      bytes_.clear();
    } else {
      // Decoded back from the compressed bytes, so what is drawn is what a reload would show.
      std::string bytes = codecs::EncodeJpeg(g->Pixels(), quality_);
      QImage image;
      if (!codecs::DecodeJpeg(Bytes(bytes), bytes.size(), image)) codecs::Fail("JPEG encoding failed");
      *image_ = std::move(image);
      bytes_ = std::move(bytes);
    }
    Changed();
    return;
  }
  TGraphic::Assign(source);
}

// The bitmap stays owned by this object, and the next load or assignment destroys it, so callers
// must not hold the pointer across those.
TBitmap* TJPEGImage::Bitmap() const {
  if (!bitmap_) {
    bitmap_ = rtl::MakeOwned<TBitmap>();
    bitmap_->SetImage(*image_);
  }
  return bitmap_.get();
}

// ---- Icon ------------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TIcon) {}

TIcon::TIcon() : image_(std::make_unique<QImage>()) {}
TIcon::~TIcon() = default;
int TIcon::Width() const { return image_->width(); }
int TIcon::Height() const { return image_->height(); }

void TIcon::LoadFromStream(rtl::TStream& stream) {
  *image_ = QImage();
  bytes_.clear();
  std::string bytes = codecs::ReadRest(stream);
  std::vector<TIconDirEntry> entries;
  if (!ReadIconDirectory(Bytes(bytes), bytes.size(), entries)) codecs::Fail("Icon image is not valid");
  // Both sides must be positive for the request to count; 48 by 0 falls back to 32 by 32.
  const TSize want = requested_.cx > 0 && requested_.cy > 0 ? requested_ : TSize{32, 32};
  const TIconDirEntry& e = entries[size_t(ChooseIconEntry(entries, want.cx, want.cy))];
  QImage image;
  if (!codecs::DecodeIconImage(Bytes(bytes) + e.ImageOffset, e.BytesInRes, image))
    codecs::Fail("Icon image is not valid");
  *image_ = std::move(image);
  // The whole file is kept, not just the chosen entry, so saving preserves the other sizes.
  bytes_ = std::move(bytes);
  Changed();
}

void TIcon::SaveToStream(rtl::TStream& stream) const {
  if (bytes_.empty()) codecs::Fail("Empty picture");
  WriteAll(stream, bytes_);
}

QImage TIcon::Pixels() const { return *image_; }

void TIcon::Assign(rtl::TPersistent* source) {
  if (auto* i = dynamic_cast<TIcon*>(source)) {
    if (i == this) return;
    *image_ = *i->image_;
    bytes_ = i->bytes_;
    requested_ = i->requested_;
    Changed();
    return;
  }
  if (auto* g = dynamic_cast<TGraphic*>(source)) {
    SetImages({g});
    return;
  }
  TGraphic::Assign(source);
}

// Encodes to a file in memory and loads it back, so requested_ picks the image drawn just as for a
// file. The pixels are gathered before the load clears anything, so this icon may itself be in the
// list.
void TIcon::SetImages(const std::vector<const TGraphic*>& images) {
  std::vector<QImage> list;
  for (const TGraphic* g : images) list.push_back(g->Pixels());
  std::string bytes = codecs::EncodeIcon(list);
  rtl::TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  // ReadRest starts at the current position, which after the write is the end of the data.
  stream.SetPosition(0);
  LoadFromStream(stream);
}

// ---- Picture and the class table -------------------------------------------------------------------------

RTL_DEFINE_CLASS(TPicture) {}

TPicture::~TPicture() = default;

namespace {
struct GraphicTable {
  std::vector<rtl::TClass> classes;
  std::map<rtl::String, rtl::TClass> extensions;  // lower case, no dot
};
// Built on the first call, so registration also works from static initialisers, whatever their
// order.
GraphicTable& Table() {
  static GraphicTable table;
  return table;
}
}  // namespace

// Splits the list at semicolons and skips empty pieces. Registering a class again adds no
// duplicate, but an extension already taken passes to the newer class.
void RegisterGraphicClass(rtl::TClass cls, rtl::StringView extensions) {
  GraphicTable& t = Table();
  if (std::find(t.classes.begin(), t.classes.end(), cls) == t.classes.end()) t.classes.push_back(cls);
  size_t start = 0;
  while (start < extensions.size()) {
    size_t end = extensions.find(u';', start);
    if (end == rtl::StringView::npos) end = extensions.size();
    if (end > start) t.extensions[rtl::LowerCase(extensions.substr(start, end - start))] = cls;
    start = end + 1;
  }
}

rtl::TClass FindGraphicClass(rtl::StringView className) {
  for (rtl::TClass c : Table().classes)
    if (rtl::SameText(c->Name(), className)) return c;
  return nullptr;
}

rtl::TClass GraphicClassOfExtension(rtl::StringView extension) {
  // Drops one leading dot, so ".PNG" and "png" find the same entry.
  if (!extension.empty() && extension[0] == u'.') extension.remove_prefix(1);
  const auto& m = Table().extensions;
  auto it = m.find(rtl::LowerCase(extension));
  return it == m.end() ? nullptr : it->second;
}

rtl::Owned<TGraphic> NewGraphic(rtl::TClass cls) {
  if (!cls || !cls->InheritsFrom(&TGraphic::StaticClass())) return nullptr;
  rtl::Owned<rtl::TObject> obj(rtl::CreateInstance(cls));
  auto* g = dynamic_cast<TGraphic*>(obj.get());
  if (!g) return nullptr;
  // obj gives up ownership only once the cast has succeeded; on the early return above it still
  // destroys the object.
  obj.release();
  return rtl::Owned<TGraphic>(g);
}

void RegisterPictureClasses() {
  RegisterGraphicClass(&TBitmap::StaticClass(), u"bmp");
  RegisterGraphicClass(&TPngImage::StaticClass(), u"png");
  RegisterGraphicClass(&TJPEGImage::StaticClass(), u"jpg;jpeg;jpe;jfif");
  RegisterGraphicClass(&TIcon::StaticClass(), u"ico");
}

void TPicture::SetGraphic(TGraphic* value) {
  if (!value) return SetGraphic(rtl::Owned<TGraphic>());
  rtl::Owned<TGraphic> copy = NewGraphic(&value->ClassType());
  if (!copy) throw EInvalidGraphic(u"Unknown picture class " + value->ClassType().Name());
  // Filled before the old graphic is replaced: if Assign throws, the picture keeps what it had,
  // and passing its own graphic works too.
  copy->Assign(value);
  SetGraphic(std::move(copy));
}

void TPicture::SetGraphic(rtl::Owned<TGraphic> value) {
  graphic_ = std::move(value);
  Changed();
}

void TPicture::LoadFromFile(const rtl::String& fileName) {
  const size_t dot = fileName.rfind(u'.');
  const size_t slash = fileName.find_last_of(u"/\\");
  // A dot counts only after the last slash: "skins.v2/logo" has its dot at 5 and slash at 8, so it
  // has no extension and is refused below.
  rtl::String ext = dot == rtl::String::npos || (slash != rtl::String::npos && dot < slash)
                        ? rtl::String()
                        : fileName.substr(dot + 1);
  rtl::Owned<TGraphic> g = NewGraphic(GraphicClassOfExtension(ext));
  if (!g) throw EInvalidGraphic(u"Unknown picture file extension (." + ext + u")");
  g->LoadFromFile(fileName);
  // Reached only after a successful load, so a damaged file leaves the current graphic in place.
  SetGraphic(std::move(g));
}

void TPicture::Assign(rtl::TPersistent* source) {
  if (auto* p = dynamic_cast<TPicture*>(source)) {
    if (p != this) SetGraphic(p->Graphic());
    return;
  }
  if (auto* g = dynamic_cast<TGraphic*>(source)) return SetGraphic(g);
  if (!source) return SetGraphic(rtl::Owned<TGraphic>());
  TGraphicsObject::Assign(source);
}

}  // namespace ui
