/*
 * Holds a block of bytes with its descriptive fields in a streamable object, and wraps such an
 * object in collection items. The bytes live in a memory stream that the object owns; loading,
 * assigning and reading clear it first and, on success, leave size_ or the stream position
 * matching the new content where they set it. When streamed, the payload goes out through
 * DefineProperties, either raw or packed, while the other fields are ordinary published
 * properties. The item classes forward clearing, assigning and the store flag to their data
 * object, if they have one.
 */
#include "framework/core/streamobjects.h"

#include "framework/core/compress.h"
#include "platform/rtl/filestreams.h"
#include "platform/rtl/scope.h"

namespace vl {

namespace {

// The extension of the last path element, with its dot; empty when it has none.
String FileExtension(const String& fileName) {
  // A dot before the last slash belongs to a folder: /a.b/readme has no extension, while
  // /a.b/readme.txt gives .txt.
  size_t slash = fileName.find_last_of(u"/");
  size_t dot = fileName.find_last_of(u'.');
  if (dot == String::npos || (slash != String::npos && dot < slash)) return {};
  return fileName.substr(dot);
}

}  // namespace

// ---- TXStreamObject --------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXStreamObject) {
  b.Implements<IXDataStorable>();
  b.Text(u"Name", &TXStreamObject::Name, &TXStreamObject::SetName);
  b.Boolean(u"Compressed", &TXStreamObject::Compressed, &TXStreamObject::SetCompressed, false);
  b.Text(u"DataClass", &TXStreamObject::DataClass, &TXStreamObject::SetDataClass);
  // Not stored, because the payload is written by DefineProperties; storing it here as well would
  // write it twice.
  b.Object(u"DataStream", &TXStreamObject::DataStream, nullptr).Stored = false;
  b.Text(u"FileName", &TXStreamObject::FileName, &TXStreamObject::SetFileName);
  b.Text(u"Version", &TXStreamObject::Version, &TXStreamObject::SetVersion);
  b.Int64(u"Size", &TXStreamObject::Size, &TXStreamObject::SetSize).Default = 0;
  b.Float(u"TimeStamp", &TXStreamObject::TimeStamp, &TXStreamObject::SetTimeStamp, rtl::FloatType::DateTime);
}

TXStreamObject::TXStreamObject() : data_(rtl::MakeOwned<rtl::TMemoryStream>()) {}
TXStreamObject::~TXStreamObject() = default;

void TXStreamObject::Init() {
  TXLocalizedPersistent::Init();
  storeData_ = true;
  compressed_ = false;
}

void TXStreamObject::DefineProperties(rtl::TFiler& filer) {
  TXLocalizedPersistent::DefineProperties(filer);
  // At most one of the two properties is written: Data for a plain payload, CData for a compressed
  // one, and neither when the object is empty or storing is off. Both readers are registered
  // regardless, so the name found in the input decides how the bytes are read.
  const bool payload = storeData_ && !IsEmpty();
  filer.DefineBinaryProperty(
      u"Data", [this](rtl::TStream& s) { ReadData(s); }, [this](rtl::TStream& s) { WriteData(s); },
      payload && !compressed_);
  filer.DefineBinaryProperty(
      u"CData", [this](rtl::TStream& s) { ReadCData(s); }, [this](rtl::TStream& s) { WriteCData(s); },
      payload && compressed_);
}

// Readers hand over a stream positioned at the property's bytes; everything from there on is the payload.
void TXStreamObject::ReadData(rtl::TStream& stream) {
  data_->Clear();
  // The payload length is whatever lies after the current position: at position 20 of a 100-byte
  // stream, 80 bytes are taken.
  const int64_t at = stream.Position();
  int64_t n = stream.Size() - at;
  if (auto* memory = dynamic_cast<rtl::TMemoryStream*>(&stream); memory && at >= 0 && n > 0) {
    // Taken straight from where the bytes lie, without a buffer between.
    data_->WriteBuffer(memory->Memory() + at, n);
    // Copying through the memory pointer does not move the source's position, so it is moved past
    // the bytes here, as an ordinary read would do.
    memory->Seek(at + n, rtl::TSeekOrigin::soBeginning);
  } else if (n > 0) {
    data_->CopyFrom(stream, n);
  }
  // Rewound so that the next reader of the payload starts at its first byte.
  data_->SetPosition(0);
}

void TXStreamObject::WriteData(rtl::TStream& stream) { data_->SaveToStream(stream); }

// Outside data: a failure (corrupt, cut short or over the decompression limit) raises EXError with errRead
// and leaves no payload: what inflated before the failure is not the payload.
void TXStreamObject::ReadCData(rtl::TStream& stream) {
  data_->Clear();
  int64_t position = stream.Position();
  // Runs on every exit until it is dismissed, so an exception while unpacking empties data_ on its
  // way out.
  auto clear = rtl::OnScopeExit([this] { data_->Clear(); });
  ReadStreamPacked(stream, *data_, true, true, nullptr, stream.Size() - position, position);
  clear.Dismiss();
  data_->SetPosition(0);
}

void TXStreamObject::WriteCData(rtl::TStream& stream) { WriteStreamPacked(stream, *data_, clDefault, true); }

// compressed_ and storeData_ are not reset here: they say how to store a payload and are not part
// of it.
void TXStreamObject::Clear() {
  TXLocalizedPersistent::Clear();
  dataClass_.clear();
  data_->Clear();
  fileName_.clear();
  version_.clear();
  size_ = 0;
  timeStamp_ = 0;
}

bool TXStreamObject::DoAssign(rtl::TPersistent* source) {
  // Assigning an object to itself must skip this block, since clearing data_ would destroy the
  // bytes about to be copied.
  if (auto* src = dynamic_cast<TXStreamObject*>(source); src && src != this) {
    dataClass_ = src->dataClass_;
    data_->Clear();
    // Copies from the source's memory, so the source's position neither matters nor moves.
    if (src->data_->Size() > 0) data_->WriteBuffer(src->data_->Memory(), src->data_->Size());
    data_->SetPosition(0);
    fileName_ = src->fileName_;
    version_ = src->version_;
    timeStamp_ = src->timeStamp_;
    compressed_ = src->compressed_;
    // Taken from the bytes just copied and not from the source's size_, which its property setter
    // can change separately.
    size_ = data_->Size();
  }
  return TXLocalizedPersistent::DoAssign(source);
}

bool TXStreamObject::AssignStreamObject(rtl::TPersistent* source) {
  // Clearing comes before the type check, so a source of another class, or null, leaves this
  // object empty and the result false.
  Clear();
  if (!dynamic_cast<TXStreamObject*>(source)) return false;
  Assign(source);
  return true;
}

bool TXStreamObject::LoadFromStream(const String& dataClass, rtl::TStream& stream) {
  Clear();
  dataClass_ = dataClass;
  data_->LoadFromStream(stream);
  size_ = data_->Size();
  return true;
}

bool TXStreamObject::LoadFromFile(const String& fileName) {
  // Cleared before the file is opened, so a file that cannot be read does not leave the previous
  // payload in place.
  Clear();
  {
    rtl::TFileStream file(fileName, rtl::fmOpenRead | rtl::fmShareDenyWrite);
    data_->LoadFromStream(file);
  }
  // The data class is the extension in lower case with its dot: /tmp/Alarm.WAV gives .wav.
  dataClass_ = rtl::LowerCase(FileExtension(fileName));
  size_ = data_->Size();
  return true;
}

// ---- TXCustomSizeStreamObject ----------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXCustomSizeStreamObject) {
  b.Integer(u"Width", &TXCustomSizeStreamObject::Width, &TXCustomSizeStreamObject::SetWidth);
  b.Integer(u"Height", &TXCustomSizeStreamObject::Height, &TXCustomSizeStreamObject::SetHeight);
}

void TXCustomSizeStreamObject::Clear() {
  TXStreamObject::Clear();
  width_ = 0;
  height_ = 0;
}

bool TXCustomSizeStreamObject::DoAssign(rtl::TPersistent* source) {
  // A source without dimensions, such as a plain TXStreamObject, leaves width and height as they
  // were; the base then copies the payload.
  if (auto* src = dynamic_cast<TXCustomSizeStreamObject*>(source)) {
    width_ = src->width_;
    height_ = src->height_;
  }
  return TXStreamObject::DoAssign(source);
}

// ---- TXCustomStreamItem / TXStreamItem -------------------------------------------------------------------

RTL_DEFINE_CLASS(TXCustomStreamItem) {
  b.Implements<IXDataStorable>();
  b.Text(u"Name", &TXCustomStreamItem::Name, &TXCustomStreamItem::SetName);
}

TXCustomStreamItem::~TXCustomStreamItem() = default;

// Takes ownership of the object and frees the one held before.
void TXCustomStreamItem::SetDataObject(TXStreamObject* data) { data_.reset(data); }

// Copies the content into the item's own data object; value stays the caller's. An item without a
// data object ignores the call.
void TXCustomStreamItem::SetData(TXStreamObject* value) {
  if (data_) data_->Assign(value);
}

void TXCustomStreamItem::SetStoreData(bool value) {
  TXLocalizedCollectionItem::SetStoreData(value);
  // The base item's construction sets the flag before a descendant may have created its data.
  if (data_) data_->SetStoreData(value);
}

void TXCustomStreamItem::Clear() {
  if (data_) data_->Clear();
  TXLocalizedCollectionItem::Clear();
}

bool TXCustomStreamItem::DoAssign(rtl::TPersistent* source) {
  // The source may be another item or a bare stream object; either way the content is copied and
  // each side keeps its own data object. A source item without data leaves this payload unchanged.
  // The base runs in every case and gives the result.
  if (data_) {
    if (auto* item = dynamic_cast<TXCustomStreamItem*>(source)) {
      if (item->data_) data_->Assign(item->data_.get());
    } else if (dynamic_cast<TXStreamObject*>(source)) {
      data_->Assign(source);
    }
  }
  return TXLocalizedCollectionItem::DoAssign(source);
}

RTL_DEFINE_CLASS(TXStreamItem) { b.Object(u"Data", &TXStreamItem::Data, &TXStreamItem::SetData); }

// The base item creates no data object, so a descendant supplies its own kind in Init; until then
// the methods above skip the payload.
void TXStreamItem::Init() {
  TXCustomStreamItem::Init();
  SetDataObject(rtl::New<TXStreamObject>());
}

void RegisterStreamObjectClasses() {
  // Of the TXStreamBox template only the instance with default arguments is registered here;
  // another instance needs its own registration.
  rtl::RegisterClasses({&TXStreamObject::StaticClass(), &TXCustomSizeStreamObject::StaticClass(),
                        &TXCustomStreamItem::StaticClass(), &TXStreamItem::StaticClass(),
                        &TXStreamBox<>::StaticClass()});
}

}  // namespace vl
