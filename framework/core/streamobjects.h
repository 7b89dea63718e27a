// Stream objects: a persistent payload of bytes (a picture, a sound, a language file) with what it is, where
// it came from, its size and time stamp. The payload travels in the object's stored form as the binary
// property "Data" (plain) or "CData" (a zlib stream), so every persistence form that carries binary
// properties carries it too. Collection items and components (boxes) that own one stream object.
#pragma once

#include <cstdint>

#include "framework/core/classes.h"
#include "framework/core/locale.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/streams.h"

namespace vl {

class TXStreamObject : public TXLocalizedPersistent, public virtual IXDataStorable {
  RTL_CLASS(TXStreamObject, TXLocalizedPersistent)
 public:
  TXStreamObject();
  ~TXStreamObject() override;

  bool Compressed() const { return compressed_; }
  void SetCompressed(bool value) { compressed_ = value; }
  const String& DataClass() const { return dataClass_; }
  void SetDataClass(const String& value) { dataClass_ = value; }
  // The payload, owned by the object.
  rtl::TMemoryStream* DataStream() const { return data_.get(); }
  const String& FileName() const { return fileName_; }
  void SetFileName(const String& value) { fileName_ = value; }
  const String& Version() const { return version_; }
  void SetVersion(const String& value) { version_ = value; }
  // As stored or as set when the payload was loaded; not necessarily the payload's length.
  int64_t Size() const { return size_; }
  void SetSize(int64_t value) { size_ = value; }
  rtl::TDateTime TimeStamp() const { return timeStamp_; }
  void SetTimeStamp(rtl::TDateTime value) { timeStamp_ = value; }

  // Whether the payload is written into the object's own stored form at all.
  bool StoreData() const { return storeData_; }
  virtual void SetStoreData(bool value) override { storeData_ = value; }

  // "Data" or "CData", after the published properties; neither for an empty payload or without StoreData.
  void DefineProperties(rtl::TFiler& filer) override;
  void Clear() override;
  bool IsEmpty() override { return data_->Size() == 0; }

  // Clears, then assigns a stream object; false (and cleared) for anything else.
  bool AssignStreamObject(rtl::TPersistent* source);
  // Clears, then takes the data class and the whole stream.
  bool LoadFromStream(const String& dataClass, rtl::TStream& stream);
  // Clears, then takes the file's bytes; DataClass becomes its extension in lower case, with its dot.
  // The file's errors (rtl::EFOpenError) reach the caller.
  bool LoadFromFile(const String& fileName);

 protected:
  void Init() override;
  bool DoAssign(rtl::TPersistent* source) override;

 private:
  void ReadData(rtl::TStream& stream);
  void WriteData(rtl::TStream& stream);
  void ReadCData(rtl::TStream& stream);
  void WriteCData(rtl::TStream& stream);

  rtl::Owned<rtl::TMemoryStream> data_;
  bool compressed_ = false;
  bool storeData_ = true;
  String dataClass_;
  String fileName_;
  String version_;
  int64_t size_ = 0;
  rtl::TDateTime timeStamp_ = 0;
};

// A stream object with a picture's size.
class TXCustomSizeStreamObject : public TXStreamObject {
  RTL_CLASS(TXCustomSizeStreamObject, TXStreamObject)
 public:
  TXCustomSizeStreamObject() = default;

  int32_t Width() const { return width_; }
  void SetWidth(int32_t value) { width_ = value; }
  int32_t Height() const { return height_; }
  void SetHeight(int32_t value) { height_ = value; }
  void Clear() override;

 protected:
  bool DoAssign(rtl::TPersistent* source) override;

 private:
  int32_t width_ = 0;
  int32_t height_ = 0;
};

// A collection item that owns one stream object, which descendants create in Init.
class TXCustomStreamItem : public TXLocalizedCollectionItem, public virtual IXDataStorable {
  RTL_CLASS(TXCustomStreamItem, TXLocalizedCollectionItem)
 public:
  explicit TXCustomStreamItem(rtl::TCollection* collection) : TXLocalizedCollectionItem(collection) {}
  ~TXCustomStreamItem() override;

  TXStreamObject* Data() const { return data_.get(); }
  // Assigns value to the owned stream object.
  void SetData(TXStreamObject* value);
  // The item's flag, passed on to its stream object.
  void SetStoreData(bool value) override;
  void Clear() override;

 protected:
  // Takes ownership of the item's stream object (once, from Init).
  void SetDataObject(TXStreamObject* data);
  bool DoAssign(rtl::TPersistent* source) override;

 private:
  rtl::Owned<TXStreamObject> data_;
};

class TXStreamItem : public TXCustomStreamItem {
  RTL_CLASS(TXStreamItem, TXCustomStreamItem)
 public:
  explicit TXStreamItem(rtl::TCollection* collection) : TXCustomStreamItem(collection) {}

 protected:
  void Init() override;
};

// A component that owns one stream object of class T, created with it. TXStreamBox<> is the plain box.
template <class T = TXStreamObject>
class TXStreamBox : public TXComponent {
  static_assert(std::is_base_of_v<TXStreamObject, T>);
  RTL_TEMPLATE_CLASS(TXStreamBox, TXComponent,
                     rtl::TemplateClassName("TXStreamBox",
                                            std::is_same_v<T, TXStreamObject> ? nullptr : &T::StaticClass()),
                     &Define)

 public:
  explicit TXStreamBox(rtl::TComponent* owner) : TXComponent(owner), data_(rtl::MakeOwned<T>()) {}

  T* Data() const { return data_.get(); }
  void SetData(T* value) { data_->Assign(value); }

 protected:
  bool DoAssign(rtl::TPersistent* source) override {
    if (auto* box = dynamic_cast<TXStreamBox*>(source)) data_->Assign(box->Data());
    return TXComponent::DoAssign(source);
  }

 private:
  static void Define(rtl::ClassBuilder<TXStreamBox>& b) {
    b.Object(u"Data", &TXStreamBox::Data, &TXStreamBox::SetData);
  }

  rtl::Owned<T> data_;
};

// Registers the classes of this unit with the class registry.
void RegisterStreamObjectClasses();

}  // namespace vl
