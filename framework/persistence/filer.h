// Filers and filer groups. A filer stores one object tree in one external form and reads it back. The tree is
// described to the filer as a list of named groups: each group binds one object and, optionally, a
// sub-object (a collection, an object list or a component list) whose items are filed one by one.
//
// TXFiler fixes the entry points that every form shares (text, byte string, stream, file, each with a load
// mode) and routes them to a few virtual operations that a form implements: LoadFromStream, ImportFromStream
// and SaveToStream (binary forms), or LoadFromString and the group text hooks (text forms, on TXTextFiler).
// Programs subclass a filer and override Init to add the groups for the object they are given.
//
// Errors: every entry point returns a Boolean, takes an optional progress sink and a raise flag, and stores
// 44 (loading) or 45 (saving) in the calling thread's error record on failure. The text and byte-string entry
// points overwrite the record (and clear it on success); the file entry points and the one-call loads store
// their code only when none is stored yet, so an inner code (a checksum mismatch) survives. Every entry point
// ends the progress range it was given, whatever the outcome.
//
// The data index (TXDataIndex) is the list of named data entries that a filed object or item stores beside
// itself; the stream filer uses it.
#pragma once

#include "platform/rtl/enums.h"

#include <array>
#include <cstdint>
#include <initializer_list>

#include "framework/core/classes.h"
#include "framework/core/filerable.h"
#include "framework/core/workers.h"
#include "platform/rtl/objects.h"
#include "platform/rtl/streams.h"

namespace vl {

using rtl::RawByteString;

class TXFiler;
class TXFilerGroup;

// Load modes of a filer.
RTL_ENUM(TXLoadMode, uint8_t,
         lmClear,  // clear every group's data, then load
         lmOver,   // load over the existing data
         lmImport  // import
)

// The parameter block given to Init and kept for descendants.
using TXFilerParams = std::array<uint32_t, 8>;

// Steps of a group's load and save.
enum TXFilerStep : uint8_t {
  fstObject = 1,      // the object itself
  fstObjectData = 2,  // the object's data entries
  fstObjectFlag = 3,  // the object's filer flag (embed its own payload)
  fstItemsData = 4,   // the items' data entries
  fstItemsFlag = 5,   // the items' filer flag
};

// A set of step numbers (0..31).
class TXFilerSteps {
 public:
  constexpr TXFilerSteps() = default;
  constexpr TXFilerSteps(std::initializer_list<int> steps) {
    for (int s : steps) Include(s);
  }
  constexpr bool Has(int step) const { return step >= 0 && step < 32 && (bits_ & (1u << step)); }
  constexpr void Include(int step) {
    if (step >= 0 && step < 32) bits_ |= 1u << step;
  }
  constexpr void Exclude(int step) {
    if (step >= 0 && step < 32) bits_ &= ~(1u << step);
  }
  constexpr uint32_t Bits() const { return bits_; }
  constexpr bool Empty() const { return bits_ == 0; }
  friend constexpr bool operator==(TXFilerSteps, TXFilerSteps) = default;

 private:
  uint32_t bits_ = 0;
};

inline constexpr TXFilerSteps kDefaultReadSteps{fstObject, fstObjectData, fstObjectFlag, fstItemsData};
inline constexpr TXFilerSteps kDefaultWriteSteps{fstObject, fstObjectFlag, fstItemsFlag};

// ---- Groups
// ------------------------------------------------------------------------------------------------

// One named group of a filer: an object and an optional sub-object whose items are filed. A group never owns
// its object or its sub-object. Descendants change the step defaults in Create and implement the hooks their
// form calls; the defaults below let everything pass.
class TXFilerGroup : public rtl::TPersistent {
  RTL_CLASS(TXFilerGroup, rtl::TPersistent)
 public:
  TXFilerGroup() = default;

  TXFiler* Filer() const { return filer_; }
  void SetFiler(TXFiler* value) { filer_ = value; }
  const String& Name() const { return name_; }
  void SetName(const String& value) { name_ = value; }
  rtl::TObject* Obj() const { return obj_; }
  void SetObj(rtl::TObject* value) { obj_ = value; }
  // A rtl::TCollection, rtl::TObjectList or rtl::TComponentList; anything else is not filed as items.
  rtl::TObject* SubObj() const { return subObj_; }
  void SetSubObj(rtl::TObject* value) { subObj_ = value; }
  // The sub-object as a collection, or null.
  rtl::TCollection* SubCollection() const;
  // The sub-object as an object list (component lists included), or null.
  rtl::TObjectList* SubList() const;
  // The number of items of the sub-object (0 without one) and one of them.
  int ItemCount() const;
  rtl::TObject* Item(int index) const;

  // When not empty, only items whose stored name is in it are loaded. It compares as the platform's string
  // list does: without regard to case unless told otherwise.
  rtl::TStringList& NameList() { return *nameList_; }
  const rtl::TStringList& NameList() const { return *nameList_; }
  // True when the list is empty or holds the name.
  bool NameListed(StringView name) const;

  TXFilerSteps ReadSteps() const { return readSteps_; }
  void SetReadSteps(TXFilerSteps value) { readSteps_ = value; }
  TXFilerSteps WriteSteps() const { return writeSteps_; }
  void SetWriteSteps(TXFilerSteps value) { writeSteps_ = value; }

  // DoClearData, then the sub-object emptied: a collection cleared, a list emptied (its objects freed when it
  // owns them).
  void ClearData();
  // Takes an item that failed to load out of the sub-object again and frees it (a list that does not own
  // its objects gave it to nobody else, so it is freed too). Null or an item that is not there: nothing.
  void DiscardItem(rtl::TObject* item);

  // ---- Hooks ----
  // With the bytes of the object or an item before they are turned into the object.
  virtual bool CheckLoadStream(rtl::TStream& stream) { return true; }
  // With the bytes of the object or an item after they are written, before they are stored.
  virtual bool CheckSaveStream(rtl::TStream& stream) { return true; }
  // First thing in ClearData.
  virtual void DoClearData() {}
  virtual bool BeforeLoadObject() { return true; }
  virtual bool AfterLoadObject() { return true; }
  virtual bool BeforeSaveObject() { return true; }
  virtual bool AfterLoadItem(rtl::TObject* item) { return true; }
  virtual bool BeforeSaveItem(rtl::TObject* item) { return true; }
  // Runs once at construction: the step defaults and an empty name list. Descendants call it first.
  virtual void Create();
  // At the end of loading the group; its result is the group's result.
  virtual bool AfterLoadGroup() { return true; }
  // At the start of saving the group.
  virtual bool BeforeSaveGroup(bool flag) { return true; }
  // The text hooks below are given the progress range of their step; the caller ends it.
  // Text forms: read the object from its text.
  virtual bool LoadObjectFromText(const String& text, IXProgress* progress = nullptr, bool raise = false) {
    return true;
  }
  // Text forms: the object's text (empty here).
  virtual bool SaveObjectToText(String& text, IXProgress* progress = nullptr, bool raise = false);
  // Text forms: create and read an item from its text; returns the item (here the one it was given).
  virtual rtl::TObject* LoadItemFromText(const String& text, rtl::TObject* item,
                                         IXProgress* progress = nullptr, bool raise = false) {
    return item;
  }
  // Text forms: an item's text (empty here).
  virtual bool SaveItemToText(rtl::TObject* item, String& text, IXProgress* progress = nullptr,
                              bool raise = false);
  // Text forms: the whole group's text (empty here).
  virtual bool SaveToText(String& text, IXProgress* progress = nullptr, bool raise = false);
  // Byte forms: the whole group's bytes (empty here).
  virtual bool SaveToRawText(RawByteString& bytes, IXProgress* progress = nullptr, bool raise = false);

 protected:
  void Construct() override;

 private:
  TXFiler* filer_ = nullptr;
  String name_;
  rtl::TObject* obj_ = nullptr;
  rtl::TObject* subObj_ = nullptr;
  rtl::Owned<rtl::TStringList> nameList_{rtl::New<rtl::TStringList>()};
  TXFilerSteps readSteps_ = kDefaultReadSteps;
  TXFilerSteps writeSteps_ = kDefaultWriteSteps;
};

// The owning list of a filer's groups, in the order added.
class TXFilerGroupList : public xclasses::TXObjectList {
  RTL_CLASS(TXFilerGroupList, xclasses::TXObjectList)
 public:
  TXFilerGroupList() : xclasses::TXObjectList(true) {}

  TXFilerGroup* GetGroup(int index) const { return static_cast<TXFilerGroup*>(GetItem(index)); }
  // The first group of that name (case-sensitive), or null.
  TXFilerGroup* FindGroup(StringView name) const;

  // Creates a group of the class (a TXFilerGroup class that can be created by its class; rtl::
  // EInvalidOperation otherwise), sets its fields, appends it and returns it.
  TXFilerGroup* AddNamedGroup(TClass groupClass, TXFiler* filer, rtl::TObject* obj, rtl::TObject* subObj,
                              const String& name);
  TXFilerGroup* AddGroup(TClass groupClass, TXFiler* filer, rtl::TObject* obj, rtl::TObject* subObj);

  template <class G>
  G* AddNamedGroup(TXFiler* filer, rtl::TObject* obj, rtl::TObject* subObj, const String& name) {
    return static_cast<G*>(AddNamedGroup(&G::StaticClass(), filer, obj, subObj, name));
  }
  template <class G>
  G* AddGroup(TXFiler* filer, rtl::TObject* obj, rtl::TObject* subObj) {
    return static_cast<G*>(AddGroup(&G::StaticClass(), filer, obj, subObj));
  }
};

// ---- Filers
// ------------------------------------------------------------------------------------------------

// The abstract filer. The base implements no form: its stream operations fail (44 loading, 45 saving).
class TXFiler : public rtl::TPersistent {
  RTL_CLASS(TXFiler, rtl::TPersistent)
 public:
  TXFiler() = default;
  ~TXFiler() override;

  rtl::TObject* Obj() const { return obj_; }
  TXFilerGroupList& Groups() { return *groups_; }
  const TXFilerGroupList& Groups() const { return *groups_; }
  TXLoadMode LoadMode() const { return loadMode_; }
  void SetLoadMode(TXLoadMode value) { loadMode_ = value; }
  uint32_t InitMode() const { return initMode_; }
  const TXFilerParams& Params() const { return params_; }
  // Where a record container begins inside the stream; 0.
  uint64_t BaseOffset() const { return baseOffset_; }
  void SetBaseOffset(uint64_t value) { baseOffset_ = value; }

  // Shorthands for the group list.
  TXFilerGroup* AddNamedGroup(TClass groupClass, rtl::TObject* obj, rtl::TObject* subObj,
                              const String& name) {
    return groups_->AddNamedGroup(groupClass, this, obj, subObj, name);
  }
  template <class G>
  G* AddNamedGroup(rtl::TObject* obj, rtl::TObject* subObj, const String& name) {
    return groups_->AddNamedGroup<G>(this, obj, subObj, name);
  }

  // ---- Hooks (default True; nothing calls the two save hooks) ----
  virtual bool BeforeLoad() { return true; }
  virtual bool AfterLoad() { return true; }
  virtual bool BeforeSave() { return true; }
  virtual bool AfterSave() { return true; }
  // Runs once at construction.
  virtual void Create() {}
  // Stores the object, the mode and the parameters and empties the group list; descendants then add their
  // groups.
  virtual void Init(rtl::TObject* obj, uint32_t mode = 0, const TXFilerParams& params = {});

  // ---- Loading ----
  // The UTF-8 bytes of the text as a stream, then LoadFromStream. Overwriting 44; success clears.
  virtual bool LoadFromString(const String& text, IXProgress* progress = nullptr, bool raise = false);
  // The bytes as a stream, then LoadFromStream. Overwriting 44; success clears.
  virtual bool LoadFromRawString(const RawByteString& bytes, IXProgress* progress = nullptr,
                                 bool raise = false);
  // Implemented by forms; the base fails with 44.
  virtual bool LoadFromStream(rtl::TStream& stream, IXProgress* progress = nullptr, bool raise = false);
  // As LoadFromString / LoadFromRawString, into ImportFromStream.
  virtual bool ImportFromString(const String& text, IXProgress* progress = nullptr, bool raise = false);
  virtual bool ImportFromRawString(const RawByteString& bytes, IXProgress* progress = nullptr,
                                   bool raise = false);
  // Implemented by forms; the base fails with 44.
  virtual bool ImportFromStream(rtl::TStream& stream, IXProgress* progress = nullptr, bool raise = false);
  // The text or bytes as a stream, then LoadStreamByMode. Overwriting 44; success clears.
  virtual bool LoadStringByMode(const String& text, IXProgress* progress = nullptr, bool raise = false);
  virtual bool LoadRawStringByMode(const RawByteString& bytes, IXProgress* progress = nullptr,
                                   bool raise = false);
  // By LoadMode: lmClear ClearData then LoadFromStream; lmOver LoadFromStream; lmImport ImportFromStream; any
  // other mode fails with 44 (overwriting).
  bool LoadStreamByMode(rtl::TStream& stream, IXProgress* progress = nullptr, bool raise = false);
  // Opens the file read-only (others may read, not write) and loads it by mode. First-wins 44.
  bool LoadFromFile(const String& fileName, IXProgress* progress = nullptr, bool raise = false);

  // ---- Saving ----
  // SaveToStream into memory; the bytes taken as ANSI text. Overwriting 45; success clears. Only for forms
  // whose bytes are text: a binary form (its bytes not all below 0x80) fails with 45 rather than hand back
  // a text that no load turns back into those bytes; use SaveToRawString for those.
  virtual bool SaveToString(String& text, IXProgress* progress = nullptr, bool raise = false);
  // SaveToStream into a byte string. Overwriting 45; success clears.
  virtual bool SaveToRawString(RawByteString& bytes, IXProgress* progress = nullptr, bool raise = false);
  // Implemented by forms; the base fails with 45.
  virtual bool SaveToStream(rtl::TStream& stream, IXProgress* progress = nullptr, bool raise = false);
  // Saves into a new file that then replaces any file of that name: a temporary file in the same folder,
  // flushed and renamed over the target. A failure removes the temporary file and keeps the old one.
  // First-wins 45.
  bool SaveToFile(const String& fileName, IXProgress* progress = nullptr, bool raise = false);
  // Saves into an existing file (forms that can add to a file); the base fails with 45.
  virtual bool SaveIntoFile(const String& fileName, IXProgress* progress = nullptr, bool raise = false);
  // The base calls SaveIntoFile.
  virtual bool AppendToFile(const String& fileName, IXProgress* progress = nullptr, bool raise = false);

  // ClearData of every group.
  void ClearData();

 protected:
  void Construct() override;

 private:
  using StreamEntry = bool (TXFiler::*)(rtl::TStream&, IXProgress*, bool);
  bool ReadBytesVia(const RawByteString& bytes, StreamEntry via, IXProgress* progress, bool raise);

  rtl::TObject* obj_ = nullptr;
  rtl::Owned<TXFilerGroupList> groups_{rtl::New<TXFilerGroupList>()};
  TXLoadMode loadMode_ = lmClear;
  uint32_t initMode_ = 0;
  TXFilerParams params_{};
  uint64_t baseOffset_ = 0;
};

// ---- Text filer
// ----------------------------------------------------------------------------------------------

// A group of a text form: its text is the object's text followed by the texts of its collection's items.
class TXTextFilerGroup : public TXFilerGroup {
  RTL_CLASS(TXTextFilerGroup, TXFilerGroup)
 public:
  TXTextFilerGroup() = default;

  // BeforeSaveGroup; one progress step per item plus one; the object's text when WriteSteps has the object
  // step; then the text of every item of a collection sub-object, in order.
  bool SaveToText(String& text, IXProgress* progress = nullptr, bool raise = false) override;
  // Nothing, successfully.
  bool SaveToRawText(RawByteString& bytes, IXProgress* progress = nullptr, bool raise = false) override;
};

// A filer whose primary form is text; on streams the text is UTF-8 without a byte order mark. The load side
// belongs to a concrete text form, which overrides LoadFromString; here the string loads and imports fail
// with 44.
class TXTextFiler : public TXFiler {
  RTL_CLASS(TXTextFiler, TXFiler)
 public:
  TXTextFiler() = default;

  // The whole stream as UTF-8 text into LoadFromString / ImportFromString.
  bool LoadFromStream(rtl::TStream& stream, IXProgress* progress = nullptr, bool raise = false) override;
  bool ImportFromStream(rtl::TStream& stream, IXProgress* progress = nullptr, bool raise = false) override;
  // Fail with 44 (overwriting).
  bool LoadFromString(const String& text, IXProgress* progress = nullptr, bool raise = false) override;
  bool LoadFromRawString(const RawByteString& bytes, IXProgress* progress = nullptr,
                         bool raise = false) override;
  bool ImportFromString(const String& text, IXProgress* progress = nullptr, bool raise = false) override;
  bool ImportFromRawString(const RawByteString& bytes, IXProgress* progress = nullptr,
                           bool raise = false) override;
  // By LoadMode, straight to the string forms: lmClear ClearData then LoadFromString; lmOver LoadFromString;
  // lmImport ImportFromString; other modes fail with 44.
  bool LoadStringByMode(const String& text, IXProgress* progress = nullptr, bool raise = false) override;
  bool LoadRawStringByMode(const RawByteString& bytes, IXProgress* progress = nullptr,
                           bool raise = false) override;
  // The texts of every group in order, without separators (one progress step per group). 45 on failure.
  bool SaveToString(String& text, IXProgress* progress = nullptr, bool raise = false) override;
  // The bytes of every group in order.
  bool SaveToRawString(RawByteString& bytes, IXProgress* progress = nullptr, bool raise = false) override;
  // SaveToString, then the text's UTF-8 bytes.
  bool SaveToStream(rtl::TStream& stream, IXProgress* progress = nullptr, bool raise = false) override;
};

// ---- One-call loading
// ----------------------------------------------------------------------------------------

// Creates a filer of the class (a TXFiler class that can be created by its class), Init (obj, mode, params),
// BeforeLoad, the load by mode, AfterLoad when the load succeeded, and frees the filer. First-wins 44.
bool LoadObjectFromRawString(TClass filerClass, rtl::TObject* obj, uint32_t mode, const TXFilerParams& params,
                             const RawByteString& bytes, IXProgress* progress = nullptr, bool raise = false);
bool LoadObjectFromStream(TClass filerClass, rtl::TObject* obj, uint32_t mode, const TXFilerParams& params,
                          rtl::TStream& stream, IXProgress* progress = nullptr, bool raise = false);
// A missing file fails with 31 and the file name as message (first-wins); otherwise as above with
// LoadFromFile.
bool LoadObjectFromFile(TClass filerClass, rtl::TObject* obj, uint32_t mode, const TXFilerParams& params,
                        const String& fileName, IXProgress* progress = nullptr, bool raise = false);

// ---- Data index
// ----------------------------------------------------------------------------------------------

// One named data entry: Idx is the entry number in the item header that holds the data (the base's filer
// index, -1 when cleared), XFilter the base's filer name text. Not stored: whether a target is bound for
// loading, the target (a stream, a text item or a persistent object; not owned) and a stream of its own.
class TXDataIndexItem : public TXYCollectionItem {
  RTL_CLASS(TXDataIndexItem, TXYCollectionItem)
 public:
  explicit TXDataIndexItem(rtl::TCollection* collection);

  int32_t Idx() const { return FilerIndex(); }
  void SetIdx(int32_t value) { SetFilerIndex(value); }
  String XFilter() const { return FilerName(); }
  void SetXFilter(const String& value) { SetFilerName(value); }

  bool Active() const { return active_; }
  void SetActive(bool value) { active_ = value; }
  rtl::TObject* Target() const { return target_; }
  void SetTarget(rtl::TObject* value) { target_ = value; }
  // Binds a target for loading: Active and the target.
  void Bind(rtl::TObject* target) {
    target_ = target;
    active_ = target != nullptr;
  }
  rtl::TMemoryStream& Data() { return *data_; }

  // Also unbinds the target and empties the own stream.
  void Clear() override;

 private:
  bool active_ = false;
  rtl::TObject* target_ = nullptr;
  rtl::Owned<rtl::TMemoryStream> data_{rtl::New<rtl::TMemoryStream>()};
};

// The entries of a data index. The id base is added to each new entry's position to give its Idx.
class TXDataIndexCollection : public TXPersistentCollection {
  RTL_CLASS(TXDataIndexCollection, TXPersistentCollection)
 public:
  explicit TXDataIndexCollection(rtl::TPersistent* owner = nullptr);

  TXDataIndexItem* GetItem(int index) const {
    return static_cast<TXDataIndexItem*>(rtl::TCollection::GetItem(index));
  }
  int32_t IdBase() const { return idBase_; }
  void SetIdBase(int32_t value) { idBase_ = value; }
  uint32_t LgID() const { return lgID_; }
  void SetLgID(uint32_t value) { lgID_ = value; }

  // Appends an entry with Idx = its position + the id base.
  TXDataIndexItem* AddItem(const String& name, const String& xFilter = {}, uint32_t lgID = 0);
  // The first entry of that name (case-sensitive, as names are stored), or null.
  TXDataIndexItem* FindName(StringView name) const;

 private:
  int32_t idBase_ = 0;
  uint32_t lgID_ = 0;
};

// The data index of one filed object or item: publishes DataIndex; HasData is not stored.
class TXDataIndex : public TXFilerableObject {
  RTL_CLASS(TXDataIndex, TXFilerableObject)
 public:
  TXDataIndex();

  TXDataIndexCollection* DataIndex() const { return dataIndex_.get(); }
  // Assigns the entries of the given collection (the object property's setter).
  void SetDataIndex(TXDataIndexCollection* value);
  bool HasData() const { return hasData_; }
  void SetHasData(bool value) { hasData_ = value; }
  // Passes the id on to the collection.
  void SetLgID(uint32_t value) override;
  // Clears the collection and HasData too.
  void Clear() override;

 protected:
  // From another data index: HasData and the entries.
  bool DoAssign(rtl::TPersistent* source) override;

 private:
  rtl::Owned<TXDataIndexCollection> dataIndex_;
  bool hasData_ = false;
};

// Registers the classes of this unit with the class registry (the data index so that object documents can
// create it by name).
void RegisterFilerClasses();

}  // namespace vl
