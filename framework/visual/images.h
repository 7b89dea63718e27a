// Image objects: a picture file's bytes exactly as its picture class saves them, with the class name and the
// pixel size; image items and collections of them; the JPEG picture that draws through its bitmap; and the
// converters that turn an image object back into a picture or a bitmap.
#pragma once

#include <memory>

#include "framework/core/collections.h"
#include "framework/core/locale.h"
#include "framework/core/streamobjects.h"
#include "platform/ui/graphics/pictures.h"

namespace vl {

class TXImageItem;

class TXImageObject : public TXCustomSizeStreamObject {
  RTL_CLASS(TXImageObject, TXCustomSizeStreamObject)

 public:
  TXImageObject() = default;
  ~TXImageObject() override;
  void BeforeDestruction() override;

  // Takes an image object, an image item's object or a picture (saved in its own format); false for anything
  // else or when the picture cannot be saved. Never raises.
  bool LoadFrom(rtl::TPersistent* source);
  // Decodes the stream from its start as a picture of the class named, then keeps its bytes; false and
  // nothing kept when the class is unknown or the data is damaged. Never raises.
  bool LoadFromStream(const String& dataClass, rtl::TStream& stream);
  // Decodes the file as the picture class of its extension, then keeps its bytes; a file that cannot be
  // decoded raises to the caller.
  bool LoadFromFile(const String& fileName);
  bool IsIcon() const { return DataClass() == u"TIcon"; }
  bool IsTransparentClass() const { return DataClass() == u"TIcon" || DataClass() == u"TPngImage"; }

 private:
  friend class TXImageObjectLink;
  // Shared with the links to this object; made on the first one, cleared as destruction starts.
  mutable std::shared_ptr<bool> alive_;
};

// A reference to an image object that does not keep it: it reads null from the moment the object's
// destruction starts. For controls that show a picture that its collection or box owns.
class TXImageObjectLink {
 public:
  TXImageObjectLink() = default;
  void Reset(TXImageObject* p = nullptr);
  TXImageObject* Get() const { return alive_ && *alive_ ? p_ : nullptr; }

 private:
  TXImageObject* p_ = nullptr;
  std::shared_ptr<bool> alive_;
};

class TXImageItem : public TXCustomStreamItem {
  RTL_CLASS(TXImageItem, TXCustomStreamItem)

 public:
  explicit TXImageItem(rtl::TCollection* collection) : TXCustomStreamItem(collection) {}
  TXImageObject* Data() const { return static_cast<TXImageObject*>(TXCustomStreamItem::Data()); }
  void SetData(TXImageObject* value) { TXCustomStreamItem::SetData(value); }

 protected:
  void Init() override;
};

// An image with a thumbnail.
class TXThnImageItem : public TXImageItem {
  RTL_CLASS(TXThnImageItem, TXImageItem)

 public:
  explicit TXThnImageItem(rtl::TCollection* collection);
  ~TXThnImageItem() override;
  TXImageObject* Thn() const { return thn_.get(); }
  void SetThn(TXImageObject* value) { thn_->Assign(value); }
  void Clear() override;

 protected:
  bool DoAssign(rtl::TPersistent* source) override;

 private:
  rtl::Owned<TXImageObject> thn_;
};

// Image items, optionally kept sorted by name without regard to case.
class TXImageCollection : public TXLocalizedCollection<TXImageItem> {
  RTL_CLASS(TXImageCollection, TXLocalizedCollection<TXImageItem>)

 public:
  explicit TXImageCollection(rtl::TPersistent* owner, rtl::TClass itemClass = nullptr)
      : TXLocalizedCollection<TXImageItem>(owner, itemClass) {}
  // Appends a copy of every item of other, then sorts when sorted.
  void AddFrom(TXImageCollection* other) { AddCopies(other); }
  TXImageItem* FindByName(StringView name) const {
    return static_cast<TXImageItem*>(TXCustomCollection::FindByName(name));
  }
  // Item 0 for an index out of range; a new item when there is none.
  TXImageItem* ItemOrFirst(int index) {
    return static_cast<TXImageItem*>(TXCustomCollection::ItemOrFirst(index));
  }
  void SortByName() { Sort(); }
};

// An image item with a collection of images of its own.
class TXImageGroupItem : public TXImageItem {
  RTL_CLASS(TXImageGroupItem, TXImageItem)

 public:
  explicit TXImageGroupItem(rtl::TCollection* collection);
  ~TXImageGroupItem() override;
  TXImageCollection* Images() const { return images_.get(); }
  void SetImages(TXImageCollection* value) { images_->Assign(value); }

 protected:
  bool DoAssign(rtl::TPersistent* source) override;

 private:
  rtl::Owned<TXImageCollection> images_;
};

class TXImageGroupCollection : public TXLocalizedCollection<TXImageGroupItem> {
  RTL_CLASS(TXImageGroupCollection, TXLocalizedCollection<TXImageGroupItem>)

 public:
  explicit TXImageGroupCollection(rtl::TPersistent* owner) : TXLocalizedCollection<TXImageGroupItem>(owner) {}
};

class TXImageGroupObject : public TXLocalizedPersistent {
  RTL_CLASS(TXImageGroupObject, TXLocalizedPersistent)

 public:
  TXImageGroupObject();
  ~TXImageGroupObject() override;
  TXImageGroupCollection* Groups() const { return groups_.get(); }
  void SetGroups(TXImageGroupCollection* value) { groups_->Assign(value); }

 protected:
  bool DoAssign(rtl::TPersistent* source) override;

 private:
  rtl::Owned<TXImageGroupCollection> groups_;
};

// A component holding an image collection.
class TXImagesBox : public TXComponent {
  RTL_CLASS(TXImagesBox, TXComponent)

 public:
  explicit TXImagesBox(rtl::TComponent* owner);
  ~TXImagesBox() override;
  TXImageCollection* Images() const { return images_.get(); }
  void SetImages(TXImageCollection* value) { images_->Assign(value); }

 protected:
  // Copying a box empties its images and appends copies of the other's.
  bool DoAssign(rtl::TPersistent* source) override;

 private:
  rtl::Owned<TXImageCollection> images_;
};

class TXImagesBoxItem : public TXCollectionItem {
  RTL_CLASS(TXImagesBoxItem, TXCollectionItem)

 public:
  explicit TXImagesBoxItem(rtl::TCollection* collection);
  ~TXImagesBoxItem() override;
  TXImageCollection* Images() const { return box_->Images(); }
  void SetImages(TXImageCollection* value) { box_->SetImages(value); }
  TXImagesBox* Box() const { return box_.get(); }
  int32_t Tag() const { return tag_; }
  void SetTag(int32_t value) { tag_ = value; }

 protected:
  bool DoAssign(rtl::TPersistent* source) override;

 private:
  rtl::Owned<TXImagesBox> box_;
  int32_t tag_ = 0;
};

class TXImagesBoxCollection : public TXCollection<TXImagesBoxItem> {
  RTL_CLASS(TXImagesBoxCollection, TXCollection<TXImagesBoxItem>)

 public:
  explicit TXImagesBoxCollection(rtl::TPersistent* owner) : TXCollection<TXImagesBoxItem>(owner) {}
  // The images of the box item of that name, or null.
  TXImageCollection* FindImages(StringView name) const;
};

// The image section of a skin package: named boxes of images.
class TXImagesBoxes : public TXComponent {
  RTL_CLASS(TXImagesBoxes, TXComponent)

 public:
  explicit TXImagesBoxes(rtl::TComponent* owner);
  ~TXImagesBoxes() override;
  TXImagesBoxCollection* Boxes() const { return boxes_.get(); }
  void SetBoxes(TXImagesBoxCollection* value) { boxes_->Assign(value); }

 protected:
  bool DoAssign(rtl::TPersistent* source) override;

 private:
  rtl::Owned<TXImagesBoxCollection> boxes_;
};

// Boxes found by component name, case and all.
class TXImagesBoxList : public TXComponentList<TXImagesBox> {
 public:
  using TXComponentList<TXImagesBox>::TXComponentList;
  int IndexOfName(StringView name) const;
  TXImagesBox* FindByName(StringView name) const;
};

// The JPEG picture the programs make: draws by stretching its decoded bitmap.
class TXJPEGImage : public ui::TJPEGImage {
  RTL_CLASS(TXJPEGImage, ui::TJPEGImage)

 public:
  TXJPEGImage() = default;
};

// Switches the picture to an empty graphic of the class unless it already has one; JPEG becomes TXJPEGImage.
void SetPictureClass(ui::TPicture& picture, rtl::TClass graphicClass);

// The conversion interface of a converter into T.
template <class T>
struct IXObjectConverter : public virtual IInterface {
  virtual void Convert(T& target) = 0;

 protected:
  ~IXObjectConverter() = default;
};

// A counted converter of one source object, handed out as its conversion interface.
template <class T>
class TXCustomObjectConverter : public TXManagedObject, public virtual IXObjectConverter<T> {
  RTL_TEMPLATE_CLASS(TXCustomObjectConverter<T>, TXManagedObject,
                     rtl::TemplateClassName("TXCustomObjectConverter", &T::StaticClass()), nullptr)

 public:
  explicit TXCustomObjectConverter(rtl::TObject* source) : source_(source) {}

 protected:
  rtl::TObject* Source() const { return source_; }

 private:
  rtl::TObject* source_;  // not owned: the converter lives for one conversion
};

// An image object drawn back into a picture (keeping the transparency of PNG pictures and icons). Without
// data, with an unknown class or damaged data the picture keeps what it had.
class TXImageObjectToPictureConverter : public TXCustomObjectConverter<ui::TPicture> {
  RTL_CLASS(TXImageObjectToPictureConverter, TXCustomObjectConverter<ui::TPicture>)

 public:
  explicit TXImageObjectToPictureConverter(TXImageObject* source) : TXCustomObjectConverter(source) {}
  void Convert(ui::TPicture& target) override;
};

// An image object flattened onto a bitmap of the decoded picture's size (the stored size is not trusted).
class TXImageObjectToBitmapConverter : public TXCustomObjectConverter<ui::TBitmap> {
  RTL_CLASS(TXImageObjectToBitmapConverter, TXCustomObjectConverter<ui::TBitmap>)

 public:
  explicit TXImageObjectToBitmapConverter(TXImageObject* source) : TXCustomObjectConverter(source) {}
  void Convert(ui::TBitmap& target) override;
};

// The converters, counted and handed out as their interface.
IPtr<IXObjectConverter<ui::TPicture>> ImageObjectToPicture(TXImageObject* source);
IPtr<IXObjectConverter<ui::TBitmap>> ImageObjectToBitmap(TXImageObject* source);

void RegisterImageClasses();

}  // namespace vl
