#include "framework/visual/images.h"

namespace vl {

namespace {
// Every JPEG picture class is recorded under the one name.
String StoredClassName(const ui::TGraphic& g) {
  if (dynamic_cast<const ui::TJPEGImage*>(&g)) return u"TJPEGImage";
  return g.ClassType().Name();
}

rtl::Owned<ui::TGraphic> Decode(const String& dataClass, rtl::TStream& stream) {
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

bool TXImageObject::LoadFrom(rtl::TPersistent* source) {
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
      SetSize(DataStream()->Size());
      SetWidth(g->Width());
      SetHeight(g->Height());
      return true;
    }
  } catch (const rtl::Exception&) {
    Clear();
  }
  return false;
}

bool TXImageObject::LoadFromStream(const String& dataClass, rtl::TStream& stream) {
  try {
    rtl::Owned<ui::TGraphic> g = Decode(dataClass, stream);
    if (!g) return false;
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
  rtl::Owned<ui::TGraphic> g =
      ui::NewGraphic(ui::GraphicClassOfExtension(dot == String::npos ? String() : fileName.substr(dot + 1)));
  if (!g) throw ui::EInvalidGraphic(u"Unknown picture file extension: " + fileName);
  g->LoadFromFile(fileName);
  if (!TXCustomSizeStreamObject::LoadFromFile(fileName)) return false;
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
  if (auto* t = dynamic_cast<TXThnImageItem*>(source)) thn_->Assign(t->thn_.get());
  return TXImageItem::DoAssign(source);
}

RTL_DEFINE_CLASS(TXImageCollection) {}

RTL_DEFINE_CLASS(TXJPEGImage) {}

// ---- Pictures and converters
// -------------------------------------------------------------------------------

void SetPictureClass(ui::TPicture& picture, rtl::TClass graphicClass) {
  if (!graphicClass) return;
  if (graphicClass == &ui::TJPEGImage::StaticClass()) graphicClass = &TXJPEGImage::StaticClass();
  if (picture.Graphic() && &picture.Graphic()->ClassType() == graphicClass) return;
  if (rtl::Owned<ui::TGraphic> g = ui::NewGraphic(graphicClass)) picture.SetGraphic(std::move(g));
}

void TXImageObjectToPictureConverter::Convert(ui::TPicture& target) const {
  if (!source_ || source_->DataStream()->Size() == 0 || source_->DataClass().empty()) return;
  // Only the picture-class table is asked: a document cannot make any other registered class act as a
  // picture.
  rtl::TClass cls = ui::FindGraphicClass(source_->DataClass());
  if (!cls) return;
  try {
    if (cls == &ui::TJPEGImage::StaticClass()) cls = &TXJPEGImage::StaticClass();
    rtl::Owned<ui::TGraphic> g = ui::NewGraphic(cls);
    source_->DataStream()->SetPosition(0);
    g->LoadFromStream(*source_->DataStream());
    target.SetGraphic(std::move(g));
  } catch (const rtl::Exception&) {
  }
}

void TXImageObjectToBitmapConverter::Convert(ui::TBitmap& target) const {
  auto picture = rtl::MakeOwned<ui::TPicture>();
  TXImageObjectToPictureConverter(source_).Convert(*picture);
  if (!picture->Graphic() || picture->Graphic()->Empty()) return;
  target.SetSize(0, 0);
  target.SetSize(picture->Width(), picture->Height());
  target.Canvas()->Draw(0, 0, *picture->Graphic());
}

void RegisterImageClasses() {
  rtl::RegisterClasses({&TXImageObject::StaticClass(), &TXImageItem::StaticClass(),
                        &TXThnImageItem::StaticClass(), &TXImageCollection::StaticClass(),
                        &TXJPEGImage::StaticClass()});
  ui::RegisterGraphicClass(&TXJPEGImage::StaticClass());
}

}  // namespace vl
