// The uninstaller's base classes: an older generation of persistent roots (prefixed TXu where the clock
// program's framework took the stem), collection items and collections with a language id, components, the
// stream object that carries a payload as "Data" or the zlib-packed "CData", the stream window and the
// command line.
//
// Assignment: Assign runs DoAssign; a DoAssign that raises counts as false, and a false result hands the work
// to the source's reverse assignment (AssignTo), which raises for classes that do not know each other.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "framework/core/classes.h"
#include "framework/core/streams_x.h"
#include "framework/persistence/filer.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/objects.h"
#include "platform/rtl/streams.h"

namespace xu {

using rtl::String;
using rtl::StringView;
using rtl::TClass;

using TXuNotifyEvent = std::function<void(rtl::TObject* sender)>;

// Bit 7 of Flags marks an object or item that was filled by assignment.
inline constexpr uint32_t kFlagAssigned = 1u << 7;

// ---- Persistent roots
// -------------------------------------------------------------------------------------

class TXuPersistent : public rtl::TPersistent {
  RTL_CLASS(TXuPersistent, rtl::TPersistent)
 public:
  TXuPersistent() = default;

  void Assign(rtl::TPersistent* source) override;
  virtual void Reset() {}

 protected:
  // Copies own fields from a source of this class, then returns the inherited result.
  virtual bool DoAssign(rtl::TPersistent* source) { return true; }
  // DoAssign (raising counts as false), then the source's reverse assignment when it was not handled.
  void AssignBy(rtl::TPersistent* source, const std::function<bool()>& doAssign);
};

// The change bracket shared by the changeable classes.
class TXuUpdateBracket {
 public:
  int32_t UpdateCount() const { return updateCount_; }
  TXuNotifyEvent OnChange;
  void BeginUpdate() { ++updateCount_; }
  // Never below 0; then Changed.
  void EndUpdate(rtl::TObject* sender);
  // Fires OnChange when no update is open.
  void Changed(rtl::TObject* sender);

 private:
  int32_t updateCount_ = 0;
};

class TXuChangeablePersistent : public TXuPersistent {
  RTL_CLASS(TXuChangeablePersistent, TXuPersistent)
 public:
  TXuChangeablePersistent() = default;

  int32_t UpdateCount() const { return bracket_.UpdateCount(); }
  TXuNotifyEvent& OnChange() { return bracket_.OnChange; }
  void SetOnChange(TXuNotifyEvent value) { bracket_.OnChange = std::move(value); }
  void Changed() { bracket_.Changed(this); }
  void BeginUpdate() { bracket_.BeginUpdate(); }
  void EndUpdate() { bracket_.EndUpdate(this); }
  // Inside BeginUpdate/EndUpdate; the end runs also when the assignment raises.
  void Assign(rtl::TPersistent* source) override;

 private:
  TXuUpdateBracket bracket_;
};

class TXuObject : public TXuPersistent, public virtual vl::IXDataStorable {
  RTL_CLASS(TXuObject, TXuPersistent)
 public:
  TXuObject() = default;

  int32_t LgID() const { return lgID_; }
  virtual void SetLgID(int32_t value) { lgID_ = value; }
  const String& Text() const { return text_; }
  void SetText(const String& value) { text_ = value; }
  const String& Name() const { return name_; }
  void SetName(const String& value) { name_ = value; }
  bool Stored() const { return stored_; }
  // Whether the object writes the payload it holds into its own stored form.
  virtual void SetStored(bool value) { stored_ = value; }
  int32_t Index() const { return index_; }
  void SetIndex(int32_t value) { index_ = value; }
  uint32_t Flags() const { return flags_; }
  void SetFlags(uint32_t value) { flags_ = value; }

  // Copies Name from a TXuObject, then assigns as TXuPersistent.
  void Assign(rtl::TPersistent* source) override;
  // As Assign without Name.
  virtual void AssignContent(rtl::TPersistent* source);
  virtual bool IsEmpty() { return false; }

  // The filers' flag that tells an object whether to embed its payload: the Stored field.
  void SetStoreData(bool value) override { SetStored(value); }
  int32_t QueryInterface(const rtl::TGUID& iid, void** obj) override;
  int32_t _AddRef() override { return -1; }
  int32_t _Release() override { return -1; }

 protected:
  // LgID, Text, Stored (through SetStored), Index and Flags with bit 7 set on the target.
  bool DoAssign(rtl::TPersistent* source) override;

 private:
  int32_t lgID_ = 0;
  String text_;
  String name_;
  bool stored_ = true;
  int32_t index_ = -1;
  uint32_t flags_ = 0;
};

class TXuLgObject : public TXuObject {
  RTL_CLASS(TXuLgObject, TXuObject)
 public:
  TXuLgObject() { SetLgID(9); }
  void Reset() override {
    TXuObject::Reset();
    SetLgID(9);
  }
};

class TXChangeableObject : public TXuObject {
  RTL_CLASS(TXChangeableObject, TXuObject)
 public:
  TXChangeableObject() = default;

  int32_t UpdateCount() const { return bracket_.UpdateCount(); }
  TXuNotifyEvent& OnChange() { return bracket_.OnChange; }
  void SetOnChange(TXuNotifyEvent value) { bracket_.OnChange = std::move(value); }
  void Changed() { bracket_.Changed(this); }
  void BeginUpdate() { bracket_.BeginUpdate(); }
  void EndUpdate() { bracket_.EndUpdate(this); }
  void Assign(rtl::TPersistent* source) override;
  void AssignContent(rtl::TPersistent* source) override;

 private:
  TXuUpdateBracket bracket_;
};

// A changeable object other threads may use under its lock.
class TXThreadableObject : public TXChangeableObject {
  RTL_CLASS(TXThreadableObject, TXChangeableObject)
 public:
  TXThreadableObject() = default;

  void Lock() {
    waiters_.fetch_add(1);
    mutex_.lock();
  }
  void Unlock() {
    mutex_.unlock();
    waiters_.fetch_sub(1);
  }
  int32_t Waiters() const { return waiters_.load(); }

 private:
  std::recursive_mutex mutex_;
  std::atomic<int32_t> waiters_{0};
};

// ---- Lists and collections
// --------------------------------------------------------------------------------

class TXuObjectList : public rtl::TObjectList {
  RTL_CLASS(TXuObjectList, rtl::TObjectList)
 public:
  explicit TXuObjectList(bool ownsObjects = true);
  ~TXuObjectList() override;

  TXuLgObject* ListObj() const { return listObj_.get(); }
  // For every item that is a TXuPersistent: a new instance of the item's own class, appended, then assigned.
  virtual void AddCopies(const rtl::TObjectList& source);
  // ListObj first, then AddCopies.
  virtual void AddCopiesWithList(const TXuObjectList& source);
  void AssignList(const TXuObjectList& source);
  // True when every item is a TXuObject whose IsEmpty is true; an empty list is true.
  bool AllEmpty() const;

 private:
  rtl::Owned<TXuLgObject> listObj_;
};

class TXuPersistentItem : public rtl::TCollectionItem {
  RTL_CLASS(TXuPersistentItem, rtl::TCollectionItem)
 public:
  explicit TXuPersistentItem(rtl::TCollection* collection) : rtl::TCollectionItem(collection) {}

  String GetDisplayName() override { return name_; }
  void SetDisplayName(const String& value) override;
  String Name() const { return name_; }
  void SetName(const String& value) { SetDisplayName(value); }

  // The display name of any collection-item source, then DoAssign with the reverse-assignment fallback.
  void Assign(rtl::TPersistent* source) override;
  // As Assign without the name.
  virtual void AssignContent(rtl::TPersistent* source);
  virtual void Reset() {}

 protected:
  virtual bool DoAssign(rtl::TPersistent* source) { return true; }
  void AssignBy(rtl::TPersistent* source);

 private:
  String name_;
};

class TXuPersistentCollection : public rtl::TCollection {
  RTL_CLASS(TXuPersistentCollection, rtl::TCollection)
 public:
  explicit TXuPersistentCollection(rtl::TPersistent* owner = nullptr, TClass itemClass = nullptr);

  // Add and Assign for every source item.
  virtual void AddCopies(const rtl::TCollection& source);
  // From any collection: clear, then AddCopies.
  void Assign(rtl::TPersistent* source) override;
  // The first item whose display name equals the name without regard to case, else -1.
  int IndexOfName(StringView name) const;
  rtl::TCollectionItem* GetFirstOrAdd();
};

class TXuCollectionItem : public TXuPersistentItem, public virtual vl::IXDataStorable {
  RTL_CLASS(TXuCollectionItem, TXuPersistentItem)
 public:
  explicit TXuCollectionItem(rtl::TCollection* collection) : TXuPersistentItem(collection) {}

  int32_t LgID() const { return lgID_; }
  virtual void SetLgID(int32_t value) { lgID_ = value; }
  const String& XFilter() const { return xFilter_; }
  void SetXFilter(const String& value) { xFilter_ = value; }
  // The item's own Index field (-1 at creation); Index() is its position in the collection.
  int32_t XIndex() const { return xIndex_; }
  void SetXIndex(int32_t value) { xIndex_ = value; }
  bool Stored() const { return stored_; }
  virtual void SetStored(bool value) { stored_ = value; }
  uint32_t Flags() const { return flags_; }
  void SetFlags(uint32_t value) { flags_ = value; }
  virtual bool IsEmpty() { return false; }

  void SetStoreData(bool value) override { SetStored(value); }
  int32_t QueryInterface(const rtl::TGUID& iid, void** obj) override;
  int32_t _AddRef() override { return -1; }
  int32_t _Release() override { return -1; }

 protected:
  bool DoAssign(rtl::TPersistent* source) override;

 private:
  int32_t lgID_ = 0;
  String xFilter_;
  int32_t xIndex_ = -1;
  bool stored_ = true;
  uint32_t flags_ = 0;
};

class TXuCollection : public TXuPersistentCollection {
  RTL_CLASS(TXuCollection, TXuPersistentCollection)
 public:
  explicit TXuCollection(rtl::TPersistent* owner = nullptr, TClass itemClass = nullptr);
  ~TXuCollection() override;

  TXuLgObject* ListObj() const { return listObj_.get(); }
  // ListObj first (from a TXuCollection), then the items.
  void AddCopies(const rtl::TCollection& source) override;
  bool AllEmpty() const;

 protected:
  // Replaces the list object (descendants with a list object of their own class).
  void SetListObjOf(rtl::Owned<TXuLgObject> value) { listObj_ = std::move(value); }

 private:
  rtl::Owned<TXuLgObject> listObj_;
};

class TXuStringItem : public TXuCollectionItem {
  RTL_CLASS(TXuStringItem, TXuCollectionItem)
 public:
  explicit TXuStringItem(rtl::TCollection* collection) : TXuCollectionItem(collection) {}

  const String& s() const { return s_; }
  void Sets(const String& value) { s_ = value; }

 protected:
  bool DoAssign(rtl::TPersistent* source) override;

 private:
  String s_;
};

class TXuStringCollection : public TXuCollection {
  RTL_CLASS(TXuStringCollection, TXuCollection)
 public:
  explicit TXuStringCollection(rtl::TPersistent* owner = nullptr)
      : TXuCollection(owner, &TXuStringItem::StaticClass()) {}
  TXuStringItem* GetItem(int index) const {
    return static_cast<TXuStringItem*>(TXuCollection::GetItem(index));
  }
};

// ---- Components
// -------------------------------------------------------------------------------------------

class TXuComponent : public rtl::TComponent {
  RTL_CLASS(TXuComponent, rtl::TComponent)
 public:
  explicit TXuComponent(rtl::TComponent* owner) : rtl::TComponent(owner) {}

  const String& Text() const { return text_; }
  void SetText(const String& value) { text_ = value; }
  bool Stored() const { return stored_; }
  virtual void SetStored(bool value) { stored_ = value; }
  int32_t XIndex() const { return index_; }
  void SetXIndex(int32_t value) { index_ = value; }
  int32_t Value() const { return value_; }
  void SetValue(int32_t value) { value_ = value; }

  // DoAssign with the reverse-assignment fallback.
  void Assign(rtl::TPersistent* source) override;

 protected:
  // From a TXuComponent: Text, Stored, Index and the value.
  virtual bool DoAssign(rtl::TPersistent* source);

 private:
  String text_;
  bool stored_ = true;
  int32_t index_ = -1;
  int32_t value_ = 0;
};

class TXuComponentList : public rtl::TComponentList {
  RTL_CLASS(TXuComponentList, rtl::TComponentList)
 public:
  explicit TXuComponentList(bool ownsObjects = true) : rtl::TComponentList(ownsObjects) {}
  // Adds the component unless it is there already; its index either way.
  int AddOnce(rtl::TComponent* component);
};

// ---- Payloads
// ---------------------------------------------------------------------------------------------

// A payload of bytes with what it is and where it came from. Stored form: "Data" when Stored, not empty and
// not Compressed; "CData" (zlib, default level) when Stored, not empty and Compressed; nothing otherwise.
// A "CData" that does not inflate whole fails the read: a shortened payload is never taken for the file.
class TXuStreamObject : public TXChangeableObject {
  RTL_CLASS(TXuStreamObject, TXChangeableObject)
 public:
  TXuStreamObject();
  ~TXuStreamObject() override;

  bool Compressed() const { return compressed_; }
  void SetCompressed(bool value) { compressed_ = value; }
  const String& DataClass() const { return dataClass_; }
  void SetDataClass(const String& value) { dataClass_ = value; }
  rtl::TMemoryStream* DataStream() const { return data_.get(); }
  const String& FileName() const { return fileName_; }
  void SetFileName(const String& value) { fileName_ = value; }
  const String& Version() const { return version_; }
  void SetVersion(const String& value) { version_ = value; }
  rtl::TDateTime TimeStamp() const { return timeStamp_; }
  void SetTimeStamp(rtl::TDateTime value) { timeStamp_ = value; }
  int64_t Size() const { return size_; }
  void SetSize(int64_t value) { size_ = value; }

  bool IsEmpty() override { return data_->Size() == 0; }
  // Inherited, then every field emptied or zeroed.
  void Reset() override;
  void DefineProperties(rtl::TFiler& filer) override;

  // Inside the update bracket: Reset, the data class, the whole source. On an error: Reset and false.
  bool LoadFromStream(const String& dataClass, rtl::TStream& source);
  // Inside the update bracket: Reset, the file's bytes, DataClass its extension in lower case with the dot;
  // with information also Version (empty for "0.0.0.0"), Size and TimeStamp. On an error: Reset and false.
  bool LoadFromFile(const String& fileName, bool withInformation);
  // The payload appended to the stream at its position.
  void SaveToStream(rtl::TStream& dest);

 protected:
  bool DoAssign(rtl::TPersistent* source) override;

 private:
  void ReadCData(rtl::TStream& stream);
  void WriteCData(rtl::TStream& stream);

  rtl::Owned<rtl::TMemoryStream> data_;
  bool compressed_ = false;
  String dataClass_;
  String fileName_;
  String version_;
  rtl::TDateTime timeStamp_ = 0;
  int64_t size_ = 0;
};

// A payload with a picture's size.
class TXSizeStreamObject : public TXuStreamObject {
  RTL_CLASS(TXSizeStreamObject, TXuStreamObject)
 public:
  TXSizeStreamObject() = default;

  int32_t Width() const { return width_; }
  void SetWidth(int32_t value) { width_ = value; }
  int32_t Height() const { return height_; }
  void SetHeight(int32_t value) { height_ = value; }
  void Reset() override;
  // Width and Height from 96 dots per inch to the given resolution.
  void ScaleToDpi(int32_t dpi);

 protected:
  bool DoAssign(rtl::TPersistent* source) override;

 private:
  int32_t width_ = 0;
  int32_t height_ = 0;
};

// A component carrying a payload in a form (the built-in languages).
class TXStoredStream : public TXuComponent {
  RTL_CLASS(TXStoredStream, TXuComponent)
 public:
  explicit TXStoredStream(rtl::TComponent* owner);
  ~TXStoredStream() override;

  TXuStreamObject* Data() const { return data_.get(); }
  void SetData(TXuStreamObject* value) { data_->Assign(value); }
  void SetStored(bool value) override;

 protected:
  bool DoAssign(rtl::TPersistent* source) override;

 private:
  rtl::Owned<TXuStreamObject> data_;
};

class TXuStreamItem : public TXuCollectionItem {
  RTL_CLASS(TXuStreamItem, TXuCollectionItem)
 public:
  explicit TXuStreamItem(rtl::TCollection* collection);
  ~TXuStreamItem() override;

  TXuStreamObject* Data() const { return data_.get(); }
  void SetData(TXuStreamObject* value) { data_->Assign(value); }
  void SetStored(bool value) override;
  bool IsEmpty() override { return data_->IsEmpty(); }
  void Reset() override { data_->Reset(); }

 protected:
  // For items whose payload is of a descendant class (the image items).
  TXuStreamItem(rtl::TCollection* collection, rtl::Owned<TXuStreamObject> data);
  bool DoAssign(rtl::TPersistent* source) override;

 private:
  rtl::Owned<TXuStreamObject> data_;
};

class TXStreamCollectionObject : public TXuLgObject {
  RTL_CLASS(TXStreamCollectionObject, TXuLgObject)
 public:
  TXStreamCollectionObject() = default;
  const String& IndexFileName() const { return indexFileName_; }
  void SetIndexFileName(const String& value) { indexFileName_ = value; }

 protected:
  bool DoAssign(rtl::TPersistent* source) override;

 private:
  String indexFileName_;
};

class TXuStreamCollection : public TXuCollection {
  RTL_CLASS(TXuStreamCollection, TXuCollection)
 public:
  explicit TXuStreamCollection(rtl::TPersistent* owner = nullptr);

  TXuStreamItem* GetItem(int index) const {
    return static_cast<TXuStreamItem*>(TXuCollection::GetItem(index));
  }
  // A new item of that display name whose payload loads the stream; -1 (and no item) on failure.
  int AddStream(const String& dataClass, rtl::TStream& source, const String& name);
};

// ---- Stream window
// ----------------------------------------------------------------------------------------

// A window onto another stream whose seek from the end lands on start + size - offset (the framework's window
// adds the offset). Reads and writes stay inside the window as in the framework's: a write past the window's
// end would overwrite the bytes that follow it.
class TXuSubStream : public vl::TXCustomSubStream {
  RTL_CLASS(TXuSubStream, vl::TXCustomSubStream)
 public:
  TXuSubStream(rtl::TStream* inner, int64_t start, int64_t size)
      : vl::TXCustomSubStream(inner, start, size, false) {}

  int64_t Seek(int64_t offset, rtl::TSeekOrigin origin) override;
};

// ---- Command line
// -----------------------------------------------------------------------------------------

// Splits a command line: codes 1 to 32 separate; double quotes group (and are dropped); an empty pair of
// quotes at the start of an argument is skipped with the separators around it.
std::vector<String> SplitParameters(StringView commandLine);

// The command-line arguments, one a line, argument 0 included.
class TXParameters : public rtl::TStringList {
  RTL_CLASS(TXParameters, rtl::TStringList)
 public:
  TXParameters() = default;

  void LoadFromCommandLine(StringView commandLine);
  // A switch with ":" matches an argument beginning with it, any other a whole argument; case does not count.
  int IndexOfSwitch(StringView aSwitch) const;
  bool HasSwitch(StringView aSwitch) const { return IndexOfSwitch(aSwitch) >= 0; }
  // The rest of the first matching argument after the switch, dequoted; empty when absent.
  String SwitchValue(StringView aSwitch) const;
};

// The process's arguments, made on first use from the platform's command line.
TXParameters& Parameters();

// ---- Functions
// --------------------------------------------------------------------------------------------

using vl::UniqueComponentName;

// The entry number (Idx) of the data-index entry with that display name, compared without regard to case;
// 0 when there is none.
uint16_t DataIndexNumberByName(const vl::TXDataIndexCollection& index, StringView name);

void RegisterBaseClasses();

}  // namespace xu
