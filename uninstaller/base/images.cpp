/*
 * Keeps pictures as the bytes their graphic class saved and decodes them again for each drawing
 * call. An image list looks an item up by index, adds its transparent colour where one is needed
 * and passes the call to the item's image object, which decodes, keys out the colour and draws.
 * Icons take a path of their own, straight from the stored stream. Changes travel the other way:
 * image object to item, item to collection, collection to the skin list, which then empties its
 * cached bitmaps. Failures end as a false result.
 */
#include "uninstaller/base/images.h"

#include "platform/os/files.h"

namespace xu {

RTL_DEFINE_CLASS(TXuImageObject) {}
RTL_DEFINE_CLASS(TXuImageItem) {}
RTL_DEFINE_CLASS(TXuImageCollection) {}
RTL_DEFINE_CLASS(TXCustomImages) {
  b.Integer(u"Tag", &TXCustomImages::Tag, &TXCustomImages::SetTag, 0);
  b.Integer(u"TransparentColor", &TXCustomImages::TransparentColor, &TXCustomImages::SetTransparentColor);
}
RTL_DEFINE_CLASS(TXSkinImages) {
  b.Text(u"ImagesName", &TXSkinImages::ImagesName, &TXSkinImages::SetImagesName);
  b.Boolean(u"ScaleIcons", &TXSkinImages::ScaleIcons, &TXSkinImages::SetScaleIcons);
}
// Images is published here and not in the parent classes, which have the property but do not
// register it. That is the whole difference from TXSkinImages.
RTL_DEFINE_CLASS(TXStoredSkinImages) {
  b.Object(u"Images", &TXStoredSkinImages::Images, &TXStoredSkinImages::SetImages);
}

// ---- Image object --------------------------------------------------------------------------------------

namespace {

// The bitmap's pixels of the colour made fully transparent (or black with mask), the others kept.
void KeyOut(ui::TBitmap& bitmap, ui::TColor colour, bool toBlack) {
  // The colour holds red in its low byte while the pixels lie in memory as blue, green, red,
  // alpha. So 0x0000FF gives r = 255, g = 0, b = 0 and matches the bytes 0, 0, 255, 255.
  const uint8_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
  for (int y = 0; y < bitmap.Height(); ++y) {
    uint8_t* p = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x, p += 4) {
      // Only an exact match on a fully opaque pixel counts; a near shade or a half-transparent
      // pixel of the same colour stays.
      if (p[0] != b || p[1] != g || p[2] != r || p[3] != 255) continue;
      p[0] = p[1] = p[2] = 0;
      // With toBlack the alpha stays 255, so the pixel is drawn as solid black instead of letting
      // the background through.
      if (!toBlack) p[3] = 0;
    }
  }
}

// A negative value or one above 0xFFFFFF names no pixel colour, so the callers skip the keying and
// draw the picture whole. Black, 0, is a valid key.
bool IsColour(ui::TColor c) { return c >= 0 && c <= 0xFFFFFF; }

}  // namespace

// Runs a drawing step only when there is a picture and turns any standard exception into false.
// Decode and the platform calls may therefore throw freely inside f. Calls may nest, as when
// DrawTransparent uses ToBitmap: the inner one reports false and the outer one passes it on.
template <class F>
bool TXuImageObject::Guarded(F&& f) {
  try {
    if (!HasPicture()) return false;
    return f();
  } catch (const std::exception&) {
    return false;
  }
}

bool TXuImageObject::HasPicture() { return !IsEmpty() && !DataClass().empty(); }

// Makes a fresh picture from the stored bytes, owned by the caller, so changing the result never
// touches the stored image. Null means the class name is unknown or gave no graphic; damaged bytes
// may throw instead, so call it inside a try block or Guarded.
rtl::Owned<ui::TPicture> TXuImageObject::Decode() {
  rtl::TClass cls = ui::FindGraphicClass(DataClass());
  if (!cls) return {};
  auto picture = rtl::MakeOwned<ui::TPicture>();
  SetPictureClass(*picture, cls);
  if (!picture->Graphic()) return {};
  // The stream is shared by loading and drawing and may stand anywhere, so each decoding rewinds
  // it first.
  DataStream()->SetPosition(0);
  picture->Graphic()->LoadFromStream(*DataStream());
  return picture;
}

bool TXuImageObject::LoadFromStream(const String& dataClass, rtl::TStream& stream) {
  BeginUpdate();
  bool ok = TXuStreamObject::LoadFromStream(dataClass, stream);
  try {
    // A class without a decoder gives null here: the size is not set from a picture, but the load
    // still counts as successful.
    if (ok)
      if (auto p = Decode()) {
        SetWidth(p->Width());
        SetHeight(p->Height());
      }
  } catch (const std::exception&) {
    ok = false;  // the bytes stay, as the stream gave them; they only cannot be drawn
  }
  // The exception is caught above so that this line is still reached and the update opened at the
  // start is closed.
  EndUpdate();
  return ok;
}

bool TXuImageObject::LoadFromFile(const String& fileName, bool withInformation) {
  BeginUpdate();
  bool ok = TXuStreamObject::LoadFromFile(fileName, withInformation);
  try {
    // The substr call drops the dot, so ".png" is looked up as "png". For an extension with no
    // graphic class, the data class and size stay as the inherited load left them.
    rtl::TClass cls = ui::GraphicClassOfExtension(os::ExtractFileExt(fileName).substr(1));
    if (ok && cls) {
      SetDataClass(cls->Name());
      if (auto p = Decode()) {
        SetWidth(p->Width());
        SetHeight(p->Height());
      }
    }
  } catch (const std::exception&) {
    ok = false;
  }
  EndUpdate();
  return ok;
}

bool TXuImageObject::LoadFromGraphic(const ui::TGraphic& graphic) {
  BeginUpdate();
  bool ok = true;
  try {
    // The old content goes first, because the graphic is written into the same stream. The reset
    // in the handler then keeps a half-written picture from being left behind under a valid class
    // name.
    Reset();
    SetDataClass(graphic.ClassName());
    graphic.SaveToStream(*DataStream());
    SetWidth(graphic.Width());
    SetHeight(graphic.Height());
  } catch (const std::exception&) {
    Reset();
    ok = false;
  }
  EndUpdate();
  return ok;
}

bool TXuImageObject::ToPicture(ui::TPicture& picture) {
  return Guarded([&] {
    auto p = Decode();
    if (!p) return false;
    picture.Assign(p.get());
    return true;
  });
}

bool TXuImageObject::ToBitmap(ui::TBitmap& bitmap) {
  return Guarded([&] {
    auto p = Decode();
    if (!p || !p->Graphic()) return false;
    // A stored bitmap is copied as it is; any other graphic is drawn onto a bitmap of its own
    // size.
    if (auto* b = dynamic_cast<ui::TBitmap*>(p->Graphic()))
      bitmap.Assign(b);
    else
      GraphicToBitmap(bitmap, *p->Graphic());
    return true;
  });
}

// Reads the icon through the stream instead of Decode, so that the rectangle's size decides which
// icon is used. The result is true whether or not the stream yielded an icon.
bool TXuImageObject::DrawIcon(ui::TCanvas& canvas, const ui::TRect& rect) {
  DataStream()->SetPosition(0);
  DrawIconFromStream(canvas, rect, *DataStream());
  return true;
}

bool TXuImageObject::Draw(ui::TCanvas& canvas, int x, int y) {
  return Guarded([&] {
    // The rectangle comes from the size recorded at loading, since the icon is not decoded here.
    if (IsIcon()) return DrawIcon(canvas, ui::Bounds(x, y, Width(), Height()));
    auto p = Decode();
    if (!p || !p->Graphic()) return false;
    canvas.Draw(x, y, *p->Graphic());
    return true;
  });
}

bool TXuImageObject::DrawTransparent(ui::TCanvas& canvas, int x, ui::TColor transparentColour, int y) {
  return Guarded([&] {
    if (IsIcon()) return DrawIcon(canvas, ui::Bounds(x, y, Width(), Height()));
    // A PNG brings its own transparency, so the key colour is ignored for it.
    if (DataClass() == u"TPngImage") return Draw(canvas, x, y);
    ui::TBitmap bitmap;
    if (!ToBitmap(bitmap)) return false;
    if (IsColour(transparentColour)) KeyOut(bitmap, transparentColour, false);
    canvas.Draw(x, y, bitmap);
    return true;
  });
}

bool TXuImageObject::DrawInRect(ui::TCanvas& canvas, const ui::TRect& rect,
                                const TXCustomFilterKernel* kernel) {
  return Guarded([&] {
    if (IsIcon()) return DrawIcon(canvas, rect);
    auto p = Decode();
    if (!p) return false;
    DrawPicture(canvas, rect, p->Graphic(), kernel);
    return true;
  });
}

bool TXuImageObject::StretchDrawTransparent(ui::TCanvas& canvas, const ui::TRect& rect,
                                            ui::TColor transparentColour) {
  return Guarded([&] {
    if (IsIcon()) return DrawIcon(canvas, rect);
    if (DataClass() == u"TPngImage") return DrawInRect(canvas, rect, nullptr);
    ui::TBitmap bitmap;
    if (!ToBitmap(bitmap)) return false;
    // The keying comes before the stretching: interpolation blends the key colour with its
    // neighbours, and the exact comparison would then miss the edge pixels.
    if (IsColour(transparentColour)) KeyOut(bitmap, transparentColour, false);
    canvas.StretchDraw(rect, bitmap);
    return true;
  });
}

bool TXuImageObject::DrawInRectWithAlpha(ui::TCanvas& canvas, const ui::TRect& rect,
                                         const TXCustomFilterKernel* kernel, uint8_t alpha) {
  return Guarded([&] {
    if (IsIcon()) return DrawIcon(canvas, rect);
    auto p = Decode();
    if (!p) return false;
    // The alpha is applied to the decoded copy, so repeated calls do not fade the stored picture
    // further. Graphics other than PNG are drawn without it.
    if (auto* png = dynamic_cast<ui::TPngImage*>(p->Graphic())) ApplyAlpha(*png, alpha);
    DrawPicture(canvas, rect, p->Graphic(), kernel);
    return true;
  });
}

bool TXuImageObject::CopyPart(ui::TCanvas& canvas, const ui::TRect& destRect, const ui::TRect& srcRect) {
  return Guarded([&] {
    // An icon has no parts: srcRect is ignored and the whole icon fills the destination. The other
    // part routines do the same, except the tiling ones.
    if (IsIcon()) return DrawIcon(canvas, destRect);
    ui::TBitmap bitmap;
    if (!ToBitmap(bitmap)) return false;
    canvas.CopyRect(destRect, bitmap, srcRect);
    return true;
  });
}

bool TXuImageObject::RenderPart(ui::TBitmap& bitmap, int w, const ui::TRect& srcRect, int h) {
  return Guarded([&] {
    // Going through 0 by 0 discards what the bitmap held, so old pixels do not remain under the
    // new drawing. Negative sizes become 0. The bitmap is already resized if decoding then fails.
    bitmap.SetSize(0, 0);
    bitmap.SetSize(std::max(w, 0), std::max(h, 0));
    if (IsIcon()) return DrawIcon(*bitmap.Canvas(), ui::Rect(0, 0, w, h));
    ui::TBitmap source;
    if (!ToBitmap(source)) return false;
    bitmap.Canvas()->CopyRect(ui::Rect(0, 0, w, h), source, srcRect);
    return true;
  });
}

bool TXuImageObject::CopyPartTransparent(ui::TCanvas& canvas, const ui::TRect& destRect,
                                         ui::TColor transparentColour, const ui::TRect& srcRect) {
  return Guarded([&] {
    if (IsIcon()) return DrawIcon(canvas, destRect);
    ui::TBitmap source, part;
    if (!ToBitmap(source)) return false;
    // The part is cut out at its source size, keyed, and only then stretched. A 16 by 16 part for
    // a 32 by 32 destination is keyed on its 16 by 16 original pixels.
    part.SetSize(srcRect.Width(), srcRect.Height());
    part.Canvas()->CopyRect(ui::Rect(0, 0, part.Width(), part.Height()), source, srcRect);
    if (IsColour(transparentColour)) KeyOut(part, transparentColour, false);
    canvas.StretchDraw(destRect, part);
    return true;
  });
}

bool TXuImageObject::CopyPartMasked(ui::TCanvas& canvas, const ui::TRect& destRect, ui::TColor colour,
                                    const ui::TRect& srcRect) {
  return Guarded([&] {
    if (IsIcon()) return DrawIcon(canvas, destRect);
    ui::TBitmap source;
    if (!ToBitmap(source)) return false;
    if (IsColour(colour)) KeyOut(source, colour, true);
    canvas.CopyRect(destRect, source, srcRect);
    return true;
  });
}

// Icons have no shortcut here or in RenderTiled; they are decoded to a bitmap like the rest,
// because tiling needs pixels to repeat.
bool TXuImageObject::TilePart(ui::TCanvas& canvas, const ui::TRect& destRect, const ui::TRect& srcRect) {
  return Guarded([&] {
    ui::TBitmap source;
    if (!ToBitmap(source)) return false;
    TileDraw(canvas, destRect, source, srcRect);
    return true;
  });
}

bool TXuImageObject::RenderTiled(ui::TBitmap& bitmap, int w, const ui::TRect& srcRect, int h) {
  return Guarded([&] {
    ui::TBitmap source;
    if (!ToBitmap(source)) return false;
    TileToBitmap(bitmap, w, h, srcRect, source);
    return true;
  });
}

// ---- Items and collections -----------------------------------------------------------------------------

TXuImageItem::TXuImageItem(rtl::TCollection* collection)
    : TXuStreamItem(collection, rtl::MakeOwned<TXuImageObject>()) {
  // The collection is looked up at each change, not when the item is made, so an item without an
  // image collection simply reports to nobody.
  Data()->SetOnChange([this](rtl::TObject*) {
    if (auto* c = dynamic_cast<TXuImageCollection*>(Collection())) c->ImageChanged(this);
  });
}

bool TXuImageItem::DrawFitted(ui::TCanvas& canvas, const ui::TRect& rect) {
  ui::TPicture picture;
  if (!Data()->ToPicture(picture) || !picture.Graphic()) return false;
  try {
    ui::TBitmap bitmap;
    RenderPictureFitted(bitmap, rect.Width(), rect.Height(), nullptr, picture.Graphic());
    // Half of the spare space goes on each side: a bitmap 60 wide in a rectangle 100 wide starts
    // 20 from the left.
    canvas.Draw(rect.Left + (rect.Width() - bitmap.Width()) / 2,
                rect.Top + (rect.Height() - bitmap.Height()) / 2, bitmap);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TXuImageItem::DrawFittedFilled(ui::TCanvas& canvas, const ui::TRect& rect, ui::TColor colour) {
  // The brush colour is not put back, and it is changed even when there is no picture and false is
  // returned.
  canvas.Brush()->SetColor(colour);
  ui::TPicture picture;
  if (!Data()->ToPicture(picture)) return false;
  DrawPictureCentered(canvas, rect, picture.Graphic(), nullptr);
  return true;
}

TXuImageCollection::TXuImageCollection(rtl::TPersistent* owner) : TXuStreamCollection(owner) {
  // Makes Add create image items; the static casts in GetItem and AddImage rely on it.
  SetItemClass(&TXuImageItem::StaticClass());
}

TXuImageItem* TXuImageCollection::Find(int index) const {
  return index >= 0 && index < Count() ? GetItem(index) : nullptr;
}

bool TXuImageCollection::ToPicture(int index, ui::TPicture& picture) const {
  TXuImageItem* item = Find(index);
  return item && item->Data()->ToPicture(picture);
}

void TXuImageCollection::Notify(rtl::TCollectionItem* item, rtl::TCollectionNotification action) {
  TXuStreamCollection::Notify(item, action);
  // Additions are left out; a picture loaded into the new item later is reported through
  // ImageChanged.
  if (action != rtl::TCollectionNotification::cnAdded && OnChange)
    OnChange(this, item, static_cast<int>(action));
}

void TXuImageCollection::ImageChanged(TXuImageItem* item) {
  if (OnChange) OnChange(this, item, 0);
}

// ---- Image lists ---------------------------------------------------------------------------------------

TXCustomImages::TXCustomImages(rtl::TComponent* owner)
    : rtl::TComponent(owner), images_(rtl::MakeOwned<TXuImageCollection>(this)) {}

TXCustomImages::~TXCustomImages() = default;

void TXCustomImages::SetTransparentColor(ui::TColor value) {
  if (value == transparentColor_) return;
  // The value is stored before the hook runs, because overrides read it through
  // TransparentColor().
  transparentColor_ = value;
  TransparentColorChanged();
}

// Shared entry of the drawing methods below: it finds the image, calls f on its object and gives
// false for a bad index or a standard exception.
template <class F>
bool TXCustomImages::WithImage(int index, F&& f) {
  try {
    TXuImageItem* item = images_->Find(index);
    return item && f(*item->Data());
  } catch (const std::exception&) {
    return false;
  }
}

bool TXCustomImages::Draw(ui::TCanvas& canvas, int x, int y, int index) {
  return WithImage(index, [&](TXuImageObject& o) { return o.Draw(canvas, x, y); });
}
// The image object takes the colour between x and y. TColor is used as a number, so a swapped
// order may well compile; keep to the declared order.
bool TXCustomImages::DrawTransparent(ui::TCanvas& canvas, int x, int y, int index) {
  return WithImage(index,
                   [&](TXuImageObject& o) { return o.DrawTransparent(canvas, x, transparentColor_, y); });
}
bool TXCustomImages::DrawInRect(ui::TCanvas& canvas, const ui::TRect& rect,
                                const TXCustomFilterKernel* kernel, int index) {
  return WithImage(index, [&](TXuImageObject& o) { return o.DrawInRect(canvas, rect, kernel); });
}
bool TXCustomImages::StretchDrawTransparent(ui::TCanvas& canvas, const ui::TRect& rect, int index) {
  return WithImage(
      index, [&](TXuImageObject& o) { return o.StretchDrawTransparent(canvas, rect, transparentColor_); });
}
bool TXCustomImages::DrawInRectWithAlpha(ui::TCanvas& canvas, const ui::TRect& rect,
                                         const TXCustomFilterKernel* kernel, uint8_t alpha, int index) {
  return WithImage(index,
                   [&](TXuImageObject& o) { return o.DrawInRectWithAlpha(canvas, rect, kernel, alpha); });
}
bool TXCustomImages::CopyPart(ui::TCanvas& canvas, const ui::TRect& destRect, const ui::TRect& srcRect,
                              int index) {
  return WithImage(index, [&](TXuImageObject& o) { return o.CopyPart(canvas, destRect, srcRect); });
}
bool TXCustomImages::RenderPart(ui::TBitmap& bitmap, int w, const ui::TRect& srcRect, int h, int index) {
  return WithImage(index, [&](TXuImageObject& o) { return o.RenderPart(bitmap, w, srcRect, h); });
}
bool TXCustomImages::CopyPartTransparent(ui::TCanvas& canvas, const ui::TRect& destRect,
                                         const ui::TRect& srcRect, int index) {
  return WithImage(index, [&](TXuImageObject& o) {
    return o.CopyPartTransparent(canvas, destRect, transparentColor_, srcRect);
  });
}
bool TXCustomImages::CopyPartMasked(ui::TCanvas& canvas, const ui::TRect& destRect, const ui::TRect& srcRect,
                                    int index) {
  return WithImage(index, [&](TXuImageObject& o) {
    return o.CopyPartMasked(canvas, destRect, transparentColor_, srcRect);
  });
}
bool TXCustomImages::TilePart(ui::TCanvas& canvas, const ui::TRect& destRect, const ui::TRect& srcRect,
                              int index) {
  return WithImage(index, [&](TXuImageObject& o) { return o.TilePart(canvas, destRect, srcRect); });
}
bool TXCustomImages::RenderTiled(ui::TBitmap& bitmap, int w, const ui::TRect& srcRect, int h, int index) {
  return WithImage(index, [&](TXuImageObject& o) { return o.RenderTiled(bitmap, w, srcRect, h); });
}

TXSkinImages::TXSkinImages(rtl::TComponent* owner) : TXCustomImages(owner) {
  // Takes the collection's only change handler. Assigning another one to Images()->OnChange stops
  // Rebuild from running on changes.
  Images()->OnChange = [this](rtl::TObject*, rtl::TCollectionItem*, int) { Rebuild(); };
}

// Drawing goes to the stored images and never reads these bitmaps, so emptying them changes
// nothing on screen.
void TXSkinImages::Rebuild() {
  strip_.SetSize(0, 0);
  mask_.SetSize(0, 0);
}

void TXSkinImages::Loaded() {
  TXCustomImages::Loaded();
  Rebuild();
}

void TXSkinImages::TransparentColorChanged() {
  if (TransparentColor() == ui::clNone) mask_.SetSize(0, 0);
}

bool TXSkinImages::CopyPartMasked(ui::TCanvas& canvas, const ui::TRect& destRect, const ui::TRect& srcRect,
                                  int index) {
  if (TransparentColor() != ui::clNone)
    return TXCustomImages::CopyPartMasked(canvas, destRect, srcRect, index);
  // The canvas's brush is borrowed for the fill, so its colour is saved and put back. The index is
  // not looked at on this path: even one out of range gives a black rectangle and true.
  ui::TBrush* brush = canvas.Brush();
  const ui::TColor colour = brush->Color();
  brush->SetColor(ui::clBlack);
  canvas.FillRect(destRect);
  brush->SetColor(colour);
  return true;
}

// Makes the classes known to the runtime by name, so it has to run before anything that creates
// them by name.
void RegisterImagesClasses() {
  rtl::RegisterClasses({&TXuImageObject::StaticClass(), &TXuImageItem::StaticClass(),
                        &TXuImageCollection::StaticClass(), &TXCustomImages::StaticClass(),
                        &TXSkinImages::StaticClass(), &TXStoredSkinImages::StaticClass()});
}

}  // namespace xu
