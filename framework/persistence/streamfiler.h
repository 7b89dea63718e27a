// The stream filer: an object tree in a record container. Each filer group becomes a container group of the
// same name; the group's object becomes one item header and every item of its collection or list one further
// item header. Byte or text data that an object or item keeps beside its published properties travels as
// extra entries of its header, listed in a data index. Objects are stored in their object-document form
// through the object-form hooks (wrapped, so the reader fills the existing object).
//
// Stored layout of one group:
//   group record: the group's name, empty data
//   object header, kind ObjectKind (3), entry count ObjectDataBase (2) + data entries:
//     0 id -3 the object's document | 1 id -6 the data index's document | 2.. the data entries
//   one header per item, kind ItemKind (4), entry count ItemDataBase (3) + data entries:
//     0 id -1 the item's name | 1 the item's document (-4 collection item, -5 component, -3 other object) |
//     2 id -6 the data index | 3.. the data entries
//   A group without an object writes one header of kind ObjectKind with a single empty entry (id 0).
// Data entries by their target: a stream -2, a text item -1 (its text), any other persistent -3 (its
// document). Entries that are not written stay zero.
//
// Saving into an existing file (SaveIntoFile) adds new headers after the earlier ones of the same group; a
// load then takes the group's last object header as the object and every header of another kind as an item.
#pragma once

#include "platform/rtl/enums.h"

#include <functional>

#include <cstdint>

#include "framework/persistence/filer.h"
#include "framework/persistence/rstream.h"

namespace vl {

// Entry ids of the stream filer's item headers.
RTL_ENUM(TXEntryId, int32_t, eidEmpty = 0,
         eidName = -1,       // an item's name; a text item's data
         eidStream = -2,     // a stream's bytes
         eidObject = -3,     // an object's document (its class named inside)
         eidItem = -4,       // a collection item's document
         eidComponent = -5,  // a component's document
         eidDataIndex = -6   // the data index's document
)

// Item header kinds.
RTL_ENUM(TXHeaderKind, uint32_t, hkStreamItem = 2, hkObject = 3, hkItem = 4)

class TXRStreamFiler;

class TXRStreamFilerGroup : public TXFilerGroup {
  RTL_CLASS(TXRStreamFilerGroup, TXFilerGroup)
 public:
  TXRStreamFilerGroup() = default;

  uint32_t ObjectKind() const { return objectKind_; }
  void SetObjectKind(uint32_t value) { objectKind_ = value; }
  uint32_t ItemKind() const { return itemKind_; }
  void SetItemKind(uint32_t value) { itemKind_ = value; }
  uint16_t ObjectDataBase() const { return objectDataBase_; }
  void SetObjectDataBase(uint16_t value) { objectDataBase_ = value; }
  uint16_t ItemDataBase() const { return itemDataBase_; }
  void SetItemDataBase(uint16_t value) { itemDataBase_ = value; }
  // The entry count of the header being written, or of the header last read.
  uint16_t EntryCount() const { return entryCount_; }
  // Refilled for the object and for every item.
  TXDataIndex* DataIndex() const { return dataIndex_.get(); }

  // The whole group into or out of the container. Failures raise EXError (44 loading, 45 saving); a group
  // that the container does not hold loads nothing.
  virtual bool LoadGroup(TXRStream* container, IXProgress* progress);
  virtual bool SaveGroup(TXRStream* container, IXProgress* progress);

  // ---- Hooks for descendants ----
  // Before loading: attach targets to the entries of the data index just read.
  virtual void BindDataForLoad() {}
  // Before saving: add entries to the data index.
  virtual void BindDataForSave() {}
  // Writes an entry whose target is none of the known kinds (nothing here).
  virtual bool SaveCustomObjectData(TXRStream* container, TXDataIndexItem* entry) { return true; }
  virtual void BindItemDataForLoad(rtl::TObject* item) {}
  virtual void BindItemDataForSave(rtl::TObject* item) {}
  virtual bool SaveCustomItemData(TXRStream* container, rtl::TObject* item, TXDataIndexItem* entry) {
    return true;
  }

  // ---- Steps ----
  virtual bool LoadObjectData(TXRStream* container, int header, IXProgress* progress);
  virtual bool LoadObject(TXRStream* container, IXProgress* progress);
  virtual bool SaveObjectData(TXRStream* container, IXProgress* progress);
  virtual bool SaveObject(TXRStream* container, IXProgress* progress);
  virtual bool LoadItemData(TXRStream* container, int header, rtl::TObject* item, IXProgress* progress);
  virtual bool SaveItemData(TXRStream* container, rtl::TObject* item, IXProgress* progress);

  // Sets the entry count and the data index for the object, then BindDataForSave.
  bool BeforeSaveObject() override;
  bool BeforeSaveItem(rtl::TObject* item) override;
  void Create() override;

 protected:
  // The item header i as an item: true when loaded, false with errSilent in *code when its name is not
  // listed, false with a code otherwise.
  bool LoadItem(TXRStream* container, int header, IXProgress* progress, int32_t& code);
  bool SaveItem(TXRStream* container, rtl::TObject* item, IXProgress* progress);
  // Fills the active entries of the data index from header h.
  bool LoadDataEntries(TXRStream* container, int header, IXProgress* progress);
  // Writes the data index's entries in order as data entries.
  bool SaveDataEntries(TXRStream* container, rtl::TObject* item, IXProgress* progress);
  // The index of the header that holds the object: the last one of ObjectKind (-1 without one).
  int ObjectHeader(TXRStream* container) const;
  // Whether header h holds an item.
  bool IsItemHeader(TXRStream* container, int header) const;

 private:
  uint32_t objectKind_ = hkObject;
  uint32_t itemKind_ = hkItem;
  uint16_t objectDataBase_ = 2;
  uint16_t itemDataBase_ = 3;
  uint16_t entryCount_ = 0;
  rtl::Owned<TXDataIndex> dataIndex_;
};

// The group "Streams" for a collection of stream items: each item's payload travels as its data entry
// "Data".
class TXRStreamItemsFilerGroup : public TXRStreamFilerGroup {
  RTL_CLASS(TXRStreamItemsFilerGroup, TXRStreamFilerGroup)
 public:
  TXRStreamItemsFilerGroup() = default;

  void BindItemDataForLoad(rtl::TObject* item) override;
  void BindItemDataForSave(rtl::TObject* item) override;
  void Create() override;
};

class TXRStreamFiler : public TXFiler {
  RTL_CLASS(TXRStreamFiler, TXFiler)
 public:
  TXRStreamFiler() = default;

  TClass ContainerClass() const { return containerClass_; }
  void SetContainerClass(TClass value) { containerClass_ = value; }
  // Empty (all numbers 0, no name): any file loads, and files are written with an empty header.
  const TXRStreamHeader& ExpectedHeader() const { return expectedHeader_; }
  void SetExpectedHeader(const TXRStreamHeader& value) { expectedHeader_ = value; }

  // Opens a container on the stream for reading (at BaseOffset) and loads every group. A failure keeps the
  // code stored by the container or the group (44 when none was stored).
  bool LoadFromStream(rtl::TStream& stream, IXProgress* progress = nullptr, bool raise = false) override;
  // There is no import form: false, 44.
  bool ImportFromStream(rtl::TStream& stream, IXProgress* progress = nullptr, bool raise = false) override;
  // A new container with ExpectedHeader on the stream, and every group saved. 45.
  bool SaveToStream(rtl::TStream& stream, IXProgress* progress = nullptr, bool raise = false) override;
  // An existing file gets the groups added (new headers after the earlier ones); a missing one is created.
  bool SaveIntoFile(const String& fileName, IXProgress* progress = nullptr, bool raise = false) override;
  // As SaveIntoFile, through the container's append open.
  bool AppendToFile(const String& fileName, IXProgress* progress = nullptr, bool raise = false) override;

  // Empty ExpectedHeader: true; with a name: the container's full header check; else its number check.
  virtual bool CheckHeader(TXRStream* container);
  // Gives the container ExpectedHeader (written when the container is opened for writing).
  virtual bool WriteHeader(TXRStream* container);
  // Every TXRStreamFilerGroup in list order, one progress step each. Group failures raise.
  virtual bool LoadGroups(TXRStream* container, IXProgress* progress);
  virtual bool SaveGroups(TXRStream* container, IXProgress* progress);

 private:
  rtl::Owned<TXRStream> NewContainer();
  bool SaveIntoExisting(const String& fileName, bool append, IXProgress* progress, bool raise);
  // Makes a container, opens it with open, loads or saves the groups in 80 % of the progress and closes it;
  // a failure (an exception included) stores code when no code is stored yet.
  bool WithContainer(bool save, int code, IXProgress* progress, bool raise,
                     const std::function<bool(TXRStream&)>& open);

  TClass containerClass_ = &TXQStream::StaticClass();
  TXRStreamHeader expectedHeader_;
};

// Registers the classes of this unit.
void RegisterStreamFilerClasses();

}  // namespace vl
