// The uninstaller's image objects, image items and collections, and image lists: pictures stored as their
// class saves them ("TIcon", "TBitmap", "TMetafile", "TJPEGImage", "TPngImage") and drawn in whole, in part,
// stretched, resampled, tiled or with a transparent colour. Every drawing operation returns false and draws
// nothing when there is no picture, and swallows every failure. A "TMetafile" has no decoder on this system:
// it is kept and stored but never drawn.
#pragma once

#include <functional>

#include "uninstaller/base/base.h"
#include "uninstaller/base/graphics.h"

namespace xu {

class TXuImageObject : public TXSizeStreamObject {
  RTL_CLASS(TXuImageObject, TXSizeStreamObject)
 public:
  TXuImageObject() = default;

  bool IsIcon() const { return DataClass() == u"TIcon"; }
  bool IsTransparentClass() const { return IsIcon() || DataClass() == u"TPngImage"; }

  // The bytes with their class; then the decoded size, inside one update.
  bool LoadFromStream(const String& dataClass, rtl::TStream& stream);
  // The file's bytes, its picture class by extension and the decoded size, inside one update.
  bool LoadFromFile(const String& fileName, bool withInformation = false);
  // The graphic's class name, saved bytes and size; cleared again on failure.
  bool LoadFromGraphic(const ui::TGraphic& graphic);

  bool ToPicture(ui::TPicture& picture);
  bool ToBitmap(ui::TBitmap& bitmap);

  bool Draw(ui::TCanvas& canvas, int x, int y);
  bool DrawTransparent(ui::TCanvas& canvas, int x, ui::TColor transparentColour, int y);
  bool DrawInRect(ui::TCanvas& canvas, const ui::TRect& rect, const TXCustomFilterKernel* kernel);
  bool StretchDrawTransparent(ui::TCanvas& canvas, const ui::TRect& rect, ui::TColor transparentColour);
  bool DrawInRectWithAlpha(ui::TCanvas& canvas, const ui::TRect& rect, const TXCustomFilterKernel* kernel,
                           uint8_t alpha);
  bool CopyPart(ui::TCanvas& canvas, const ui::TRect& destRect, const ui::TRect& srcRect);
  bool RenderPart(ui::TBitmap& bitmap, int w, const ui::TRect& srcRect, int h);
  bool CopyPartTransparent(ui::TCanvas& canvas, const ui::TRect& destRect, ui::TColor transparentColour,
                           const ui::TRect& srcRect);
  // Pixels of the colour become black, the rest is copied.
  bool CopyPartMasked(ui::TCanvas& canvas, const ui::TRect& destRect, ui::TColor colour,
                      const ui::TRect& srcRect);
  bool TilePart(ui::TCanvas& canvas, const ui::TRect& destRect, const ui::TRect& srcRect);
  bool RenderTiled(ui::TBitmap& bitmap, int w, const ui::TRect& srcRect, int h);

 private:
  bool HasPicture();
  // The decoded picture; null when it cannot be decoded.
  rtl::Owned<ui::TPicture> Decode();
  bool DrawIcon(ui::TCanvas& canvas, const ui::TRect& rect);
  template <class F>
  bool Guarded(F&& f);
};

using TXuImageChangeEvent = std::function<void(rtl::TObject* sender, rtl::TCollectionItem* item, int action)>;

class TXuImageItem : public TXuStreamItem {
  RTL_CLASS(TXuImageItem, TXuStreamItem)
 public:
  explicit TXuImageItem(rtl::TCollection* collection);
  TXuImageObject* Data() const { return static_cast<TXuImageObject*>(TXuStreamItem::Data()); }
  void SetData(TXuImageObject* value) { TXuStreamItem::SetData(value); }

  // The picture fitted (no kernel) into a bitmap and drawn centred in the rectangle.
  bool DrawFitted(ui::TCanvas& canvas, const ui::TRect& rect);
  // Brush colour := colour, then the picture centred and fitted without a kernel.
  bool DrawFittedFilled(ui::TCanvas& canvas, const ui::TRect& rect, ui::TColor colour);
};

class TXuImageCollection : public TXuStreamCollection {
  RTL_CLASS(TXuImageCollection, TXuStreamCollection)
 public:
  explicit TXuImageCollection(rtl::TPersistent* owner = nullptr);
  TXuImageItem* GetItem(int index) const {
    return static_cast<TXuImageItem*>(TXuStreamCollection::GetItem(index));
  }
  TXuImageItem* AddImage() { return static_cast<TXuImageItem*>(Add()); }
  // The item at the index, or null when out of range.
  TXuImageItem* Find(int index) const;
  bool ToPicture(int index, ui::TPicture& picture) const;

  // Fired with action 0 for every change of an image, and with the collection's notification (1 extracting,
  // 2 deleting) for any other than an addition.
  TXuImageChangeEvent OnChange;

 protected:
  void Notify(rtl::TCollectionItem* item, rtl::TCollectionNotification action) override;

 private:
  friend class TXuImageItem;
  void ImageChanged(TXuImageItem* item);
};

// An image list: drawing by image index; an index out of range draws nothing.
class TXCustomImages : public rtl::TComponent {
  RTL_CLASS(TXCustomImages, rtl::TComponent)
 public:
  explicit TXCustomImages(rtl::TComponent* owner);
  ~TXCustomImages() override;

  int32_t Tag() const { return tag_; }
  void SetTag(int32_t value) { tag_ = value; }
  ui::TColor TransparentColor() const { return transparentColor_; }
  void SetTransparentColor(ui::TColor value);
  TXuImageCollection* Images() const { return images_.get(); }
  void SetImages(TXuImageCollection* value) { images_->Assign(value); }

  virtual void Rebuild() {}
  virtual void TransparentColorChanged() {}
  virtual bool Draw(ui::TCanvas& canvas, int x, int y, int index);
  virtual bool DrawTransparent(ui::TCanvas& canvas, int x, int y, int index);
  virtual bool DrawInRect(ui::TCanvas& canvas, const ui::TRect& rect, const TXCustomFilterKernel* kernel,
                          int index);
  virtual bool StretchDrawTransparent(ui::TCanvas& canvas, const ui::TRect& rect, int index);
  virtual bool DrawInRectWithAlpha(ui::TCanvas& canvas, const ui::TRect& rect,
                                   const TXCustomFilterKernel* kernel, uint8_t alpha, int index);
  virtual bool CopyPart(ui::TCanvas& canvas, const ui::TRect& destRect, const ui::TRect& srcRect, int index);
  virtual bool RenderPart(ui::TBitmap& bitmap, int w, const ui::TRect& srcRect, int h, int index);
  virtual bool CopyPartTransparent(ui::TCanvas& canvas, const ui::TRect& destRect, const ui::TRect& srcRect,
                                   int index);
  virtual bool CopyPartMasked(ui::TCanvas& canvas, const ui::TRect& destRect, const ui::TRect& srcRect,
                              int index);
  virtual bool TilePart(ui::TCanvas& canvas, const ui::TRect& destRect, const ui::TRect& srcRect, int index);
  virtual bool RenderTiled(ui::TBitmap& bitmap, int w, const ui::TRect& srcRect, int h, int index);

 protected:
  template <class F>
  bool WithImage(int index, F&& f);

 private:
  rtl::Owned<TXuImageCollection> images_;
  int32_t tag_ = 0;
  ui::TColor transparentColor_ = ui::clNone;
};

// The skin's image list: no transparent colour at first; a strip and a mask bitmap that stay empty.
class TXSkinImages : public TXCustomImages {
  RTL_CLASS(TXSkinImages, TXCustomImages)
 public:
  explicit TXSkinImages(rtl::TComponent* owner);

  const String& ImagesName() const { return imagesName_; }
  void SetImagesName(const String& value) { imagesName_ = value; }
  // Stored with the skin; drawing does not depend on it.
  bool ScaleIcons() const { return scaleIcons_; }
  void SetScaleIcons(bool value) { scaleIcons_ = value; }
  const ui::TBitmap& Strip() const { return strip_; }
  const ui::TBitmap& Mask() const { return mask_; }

  // Runs when the images change and after loading.
  void Rebuild() override;
  void Loaded() override;
  void TransparentColorChanged() override;
  // Without a transparent colour the rectangle is filled black.
  bool CopyPartMasked(ui::TCanvas& canvas, const ui::TRect& destRect, const ui::TRect& srcRect,
                      int index) override;

 private:
  String imagesName_;
  bool scaleIcons_ = false;
  ui::TBitmap strip_, mask_;
};

// The skin's image list with its pictures stored with the form.
class TXStoredSkinImages : public TXSkinImages {
  RTL_CLASS(TXStoredSkinImages, TXSkinImages)
 public:
  explicit TXStoredSkinImages(rtl::TComponent* owner) : TXSkinImages(owner) {}
};

void RegisterImagesClasses();

}  // namespace xu
