/*
 * Keeps pictures as encoded bytes together with a class name and a pixel size, and decodes them
 * only to measure them or to fill a platform picture or bitmap. Image items, thumbnails, groups
 * and boxes own their image objects or collections, and their DoAssign copies those parts before
 * the base class copies the rest. The converters find the decoder by looking up the stored class
 * name in the picture-class table. Links to an image object share a flag with it, which the object
 * sets to false when it is destroyed.
 */
#include "framework/visual/images.h"

namespace vl {

namespace {
// Every JPEG picture class is recorded under the one name.
String StoredClassName(const ui::TGraphic& g) {
  if (dynamic_cast<const ui::TJPEGImage*>(&g)) return u"TJPEGImage";
  return g.ClassType().Name();
}

rtl::Owned<ui::TGraphic> Decode(const String& dataClass, rtl::TStream& stream) {
  // Null means that no graphic could be made for this class name. An exception while reading the
  // bytes goes on to the caller, which has to catch it.
  rtl::Owned<ui::TGraphic> g = ui::NewGraphic(ui::FindGraphicClass(dataClass));
  if (!g) return nullptr;
  stream.SetPosition(0);
  g->LoadFromStream(stream);
  return g;
}
}  // namespace

// ---- Image objects
// -----------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXImageObject) {}

TXImageObject::~TXImageObject() {
  // Also covers an object that goes without BeforeDestruction having run; clearing the flag twice
  // does no harm. Links hold the flag jointly, so it outlives the object.
  if (alive_) *alive_ = false;
}

void TXImageObject::BeforeDestruction() {
  TXCustomSizeStreamObject::BeforeDestruction();
  // Past a refusal (a counted object still referenced): from here on the object goes.
  if (alive_) *alive_ = false;
}

void TXImageObjectLink::Reset(TXImageObject* p) {
  p_ = p;
  // Lets go of the former object's flag first, so that a link reset to null holds neither a
  // pointer nor a flag.
  alive_.reset();
  if (!p) return;
  // The flag is made for the first link and shared by later ones. An object already being
  // destroyed keeps its false flag, so a link made that late counts as dead from the start.
  if (!p->alive_) p->alive_ = std::make_shared<bool>(true);
  alive_ = p->alive_;
}

bool TXImageObject::LoadFrom(rtl::TPersistent* source) {
  // The old content goes first, so a source of an unsupported kind leaves the object empty and the
  // answer is false.
  Clear();
  try {
    if (auto* o = dynamic_cast<TXImageObject*>(source)) {
      Assign(o);
      return true;
    }
    if (auto* item = dynamic_cast<TXImageItem*>(source)) {
      Assign(item->Data());
      return true;
    }
    if (auto* g = dynamic_cast<ui::TGraphic*>(source)) {
      SetDataClass(StoredClassName(*g));
      g->SaveToStream(*DataStream());
      // The size is known only after the graphic has written its encoded bytes to the stream.
      SetSize(DataStream()->Size());
      SetWidth(g->Width());
      SetHeight(g->Height());
      return true;
    }
  } catch (const rtl::Exception&) {
    // A failure half-way may leave a class name or some bytes behind; clearing avoids a picture
    // that is only partly described.
    Clear();
  }
  return false;
}

bool TXImageObject::LoadFromStream(const String& dataClass, rtl::TStream& stream) {
  try {
    // Decoded only to prove the bytes readable and to get the pixel size; the graphic itself is
    // then dropped. When decoding fails, the base load has not run yet and the present picture is
    // kept.
    rtl::Owned<ui::TGraphic> g = Decode(dataClass, stream);
    if (!g) return false;
    // Decoding moved the position, and the base class has to store the same bytes from their
    // start.
    stream.SetPosition(0);
    if (!TXCustomSizeStreamObject::LoadFromStream(dataClass, stream)) return false;
    SetWidth(g->Width());
    SetHeight(g->Height());
    return true;
  } catch (const rtl::Exception&) {
    return false;
  }
}

bool TXImageObject::LoadFromFile(const String& fileName) {
  const size_t dot = fileName.rfind(u'.');
  // The text after the last dot picks the decoder: "a.b.png" gives "png".
  rtl::Owned<ui::TGraphic> g =
      ui::NewGraphic(ui::GraphicClassOfExtension(dot == String::npos ? String() : fileName.substr(dot + 1)));
  if (!g) throw ui::EInvalidGraphic(u"Unknown picture file extension: " + fileName);
  // Read before the base class stores anything, so an exception here leaves the present picture
  // alone. Unlike LoadFromStream, this method lets such exceptions through to the caller.
  g->LoadFromFile(fileName);
  if (!TXCustomSizeStreamObject::LoadFromFile(fileName)) return false;
  // The file load is given no class name, so the name comes from the graphic that has just read
  // the file.
  SetDataClass(StoredClassName(*g));
  SetWidth(g->Width());
  SetHeight(g->Height());
  return true;
}

// ---- Items and collections
// ---------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXImageItem) { b.Object(u"Data", &TXImageItem::Data, &TXImageItem::SetData); }

void TXImageItem::Init() {
  TXCustomStreamItem::Init();
  // Gives a new item an image object of its own, so it can be filled without a call to SetData
  // first.
  SetDataObject(rtl::New<TXImageObject>());
}

RTL_DEFINE_CLASS(TXThnImageItem) { b.Object(u"Thn", &TXThnImageItem::Thn, &TXThnImageItem::SetThn); }

TXThnImageItem::TXThnImageItem(rtl::TCollection* collection)
    : TXImageItem(collection), thn_(rtl::MakeOwned<TXImageObject>()) {}
TXThnImageItem::~TXThnImageItem() = default;

void TXThnImageItem::Clear() {
  TXImageItem::Clear();
  if (thn_) thn_->Clear();
}

bool TXThnImageItem::DoAssign(rtl::TPersistent* source) {
  // Only another thumbnail item brings a thumbnail. A plain image item as the source leaves the
  // present one in place, and the base class copies the main picture.
  if (auto* t = dynamic_cast<TXThnImageItem*>(source)) thn_->Assign(t->thn_.get());
  return TXImageItem::DoAssign(source);
}

RTL_DEFINE_CLASS(TXImageCollection) {}

RTL_DEFINE_CLASS(TXJPEGImage) {}

// ---- Groups and boxes
// --------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXImageGroupItem) {
  b.Object(u"Images", &TXImageGroupItem::Images, &TXImageGroupItem::SetImages);
}

TXImageGroupItem::TXImageGroupItem(rtl::TCollection* collection)
    : TXImageItem(collection), images_(rtl::MakeOwned<TXImageCollection>(this)) {}
TXImageGroupItem::~TXImageGroupItem() = default;

bool TXImageGroupItem::DoAssign(rtl::TPersistent* source) {
  // A source that is no group item leaves the images collection as it is; only the base part is
  // then copied.
  if (auto* g = dynamic_cast<TXImageGroupItem*>(source)) images_->Assign(g->images_.get());
  return TXImageItem::DoAssign(source);
}

RTL_DEFINE_CLASS(TXImageGroupCollection) {}

RTL_DEFINE_CLASS(TXImageGroupObject) {
  b.Object(u"Groups", &TXImageGroupObject::Groups, &TXImageGroupObject::SetGroups);
}

TXImageGroupObject::TXImageGroupObject() : groups_(rtl::MakeOwned<TXImageGroupCollection>(this)) {}
TXImageGroupObject::~TXImageGroupObject() = default;

bool TXImageGroupObject::DoAssign(rtl::TPersistent* source) {
  if (auto* g = dynamic_cast<TXImageGroupObject*>(source)) groups_->Assign(g->groups_.get());
  return TXLocalizedPersistent::DoAssign(source);
}

RTL_DEFINE_CLASS(TXImagesBox) { b.Object(u"Images", &TXImagesBox::Images, &TXImagesBox::SetImages); }

TXImagesBox::TXImagesBox(rtl::TComponent* owner)
    : TXComponent(owner), images_(rtl::MakeOwned<TXImageCollection>(this)) {}
TXImagesBox::~TXImagesBox() = default;

bool TXImagesBox::DoAssign(rtl::TPersistent* source) {
  if (auto* box = dynamic_cast<TXImagesBox*>(source)) {
    // AddFrom adds to what is there, so without this the box would keep its old images in front of
    // the new ones.
    images_->Clear();
    images_->AddFrom(box->images_.get());
  }
  return TXComponent::DoAssign(source);
}

RTL_DEFINE_CLASS(TXImagesBoxItem) {
  b.Text(u"Name", &TXImagesBoxItem::Name, &TXImagesBoxItem::SetName);
  b.Object(u"Images", &TXImagesBoxItem::Images, &TXImagesBoxItem::SetImages);
  b.Integer(u"Tag", &TXImagesBoxItem::Tag, &TXImagesBoxItem::SetTag).Default = 0;
}

TXImagesBoxItem::TXImagesBoxItem(rtl::TCollection* collection)
    : TXCollectionItem(collection), box_(rtl::MakeOwned<TXImagesBox>(nullptr)) {}
TXImagesBoxItem::~TXImagesBoxItem() = default;

bool TXImagesBoxItem::DoAssign(rtl::TPersistent* source) {
  if (auto* item = dynamic_cast<TXImagesBoxItem*>(source)) {
    // Goes through TXImagesBox::DoAssign, so this item's box has its images replaced and the two
    // items do not share a box.
    box_->Assign(item->box_.get());
    tag_ = item->tag_;
  }
  return TXCollectionItem::DoAssign(source);
}

RTL_DEFINE_CLASS(TXImagesBoxCollection) {}

TXImageCollection* TXImagesBoxCollection::FindImages(StringView name) const {
  // The cast relies on this collection holding only TXImagesBoxItem objects. An unknown name gives
  // null, which the caller must expect.
  auto* item = static_cast<TXImagesBoxItem*>(FindByName(name));
  return item ? item->Images() : nullptr;
}

RTL_DEFINE_CLASS(TXImagesBoxes) { b.Object(u"Boxes", &TXImagesBoxes::Boxes, &TXImagesBoxes::SetBoxes); }

TXImagesBoxes::TXImagesBoxes(rtl::TComponent* owner)
    : TXComponent(owner), boxes_(rtl::MakeOwned<TXImagesBoxCollection>(this)) {}
TXImagesBoxes::~TXImagesBoxes() = default;

bool TXImagesBoxes::DoAssign(rtl::TPersistent* source) {
  if (auto* b = dynamic_cast<TXImagesBoxes*>(source)) boxes_->Assign(b->boxes_.get());
  return TXComponent::DoAssign(source);
}

int TXImagesBoxList::IndexOfName(StringView name) const {
  // With duplicate names the lowest index wins; -1 means that there is none.
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->Name() == name) return i;
  return -1;
}

TXImagesBox* TXImagesBoxList::FindByName(StringView name) const {
  const int i = IndexOfName(name);
  return i < 0 ? nullptr : GetItem(i);
}

// ---- Pictures and converters
// -------------------------------------------------------------------------------

void SetPictureClass(ui::TPicture& picture, rtl::TClass graphicClass) {
  if (!graphicClass) return;
  // Swapped before the comparison below, so a picture that already holds a TXJPEGImage is
  // recognised and kept.
  if (graphicClass == &ui::TJPEGImage::StaticClass()) graphicClass = &TXJPEGImage::StaticClass();
  // Keeps the present graphic with its content when it is of exactly this class; a derived class
  // does not count. Otherwise the content is replaced by a new, empty graphic.
  if (picture.Graphic() && &picture.Graphic()->ClassType() == graphicClass) return;
  if (rtl::Owned<ui::TGraphic> g = ui::NewGraphic(graphicClass)) picture.SetGraphic(std::move(g));
}

RTL_DEFINE_CLASS(TXImageObjectToPictureConverter) {}
RTL_DEFINE_CLASS(TXImageObjectToBitmapConverter) {}

IPtr<IXObjectConverter<ui::TPicture>> ImageObjectToPicture(TXImageObject* source) {
  return CreateCounted<TXImageObjectToPictureConverter>(cmPlain, source);
}

IPtr<IXObjectConverter<ui::TBitmap>> ImageObjectToBitmap(TXImageObject* source) {
  return CreateCounted<TXImageObjectToBitmapConverter>(cmPlain, source);
}

void TXImageObjectToPictureConverter::Convert(ui::TPicture& target) {
  auto* source_ = static_cast<TXImageObject*>(Source());
  // Without bytes or a class name there is nothing to decode, and the target keeps what it shows.
  if (!source_ || source_->DataStream()->Size() == 0 || source_->DataClass().empty()) return;
  // Only the picture-class table is asked: a document cannot make any other registered class act as a
  // picture.
  rtl::TClass cls = ui::FindGraphicClass(source_->DataClass());
  if (!cls) return;
  try {
    if (cls == &ui::TJPEGImage::StaticClass()) cls = &TXJPEGImage::StaticClass();
    rtl::Owned<ui::TGraphic> g = ui::NewGraphic(cls);
    // The stream belongs to the source and may stand anywhere after earlier use, so each
    // conversion rewinds it.
    source_->DataStream()->SetPosition(0);
    g->LoadFromStream(*source_->DataStream());
    // Handed over only after the whole picture was read. An exception before this point is
    // swallowed and the target keeps its former graphic.
    target.SetGraphic(std::move(g));
  } catch (const rtl::Exception&) {
  }
}

void TXImageObjectToBitmapConverter::Convert(ui::TBitmap& target) {
  auto picture = rtl::MakeOwned<ui::TPicture>();
  ImageObjectToPicture(static_cast<TXImageObject*>(Source()))->Convert(*picture);
  // The picture conversion reports no failure, so a missing or empty graphic is the only sign of
  // one; the target bitmap is then left untouched.
  if (!picture->Graphic() || picture->Graphic()->Empty()) return;
  // Shrinking to nothing first drops the old pixels, which could otherwise remain visible behind a
  // picture with transparent parts.
  target.SetSize(0, 0);
  target.SetSize(picture->Width(), picture->Height());
  target.Canvas()->Draw(0, 0, *picture->Graphic());
}

void RegisterImageClasses() {
  rtl::RegisterClasses({&TXImageObject::StaticClass(), &TXImageItem::StaticClass(),
                        &TXThnImageItem::StaticClass(), &TXImageCollection::StaticClass(),
                        &TXJPEGImage::StaticClass(), &TXImageGroupItem::StaticClass(),
                        &TXImageGroupCollection::StaticClass(), &TXImageGroupObject::StaticClass(),
                        &TXImagesBox::StaticClass(), &TXImagesBoxItem::StaticClass(),
                        &TXImagesBoxCollection::StaticClass(), &TXImagesBoxes::StaticClass()});
  // The picture-class table is separate from the general class registry above, and it is the one
  // that decoding consults.
  ui::RegisterGraphicClass(&TXJPEGImage::StaticClass());
}

}  // namespace vl
