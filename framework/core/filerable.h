// Filerable objects and persistent lists: the base classes through which filers store objects and their
// collections beyond their published properties (a filer index, the position of the object's record in the
// file; a name under which an item is filed; a flag telling the object whether to embed its own byte payload;
// a language id), a persistent with change brackets, the older non-generic collection and object list (the
// list with optional sorting and a duplicates rule), and small text routines of the network client.
//
// The older TXCollection and TXObjectList live in vl::xclasses; vl::TXCollection<T> and vl::TXObjectList<T>
// are the generic containers.
#pragma once

#include "platform/rtl/enums.h"

#include <cstdint>
#include <functional>

#include "framework/core/classes.h"
#include "framework/core/collections.h"
#include "framework/core/locale.h"
#include "platform/rtl/streams.h"

namespace vl {

// The language id that language objects start with.
inline constexpr uint32_t kDefaultLgID = 9;

// An item with a filer index (set by the filer) and a key text under which it is filed.
struct IXFilerable : public virtual IInterface {
  RTL_INTERFACE(IXFilerable, "{40ED1C44-F94F-4611-871F-A2A459619885}")
  virtual int32_t GetFilerIndex() = 0;
  virtual void SetFilerIndex(int32_t value) = 0;
  virtual String GetKeyText() = 0;
};

// The state flag bits that an assignment clears and sets on filerable objects and items; nothing else reads
// them.
enum : unsigned { fsClearedByAssign = 2, fsSetByAssign = 6 };

// A localized collection item with a filer index (-1 when cleared) and a key text.
class TXFilerableItem : public TXLocalizedCollectionItem, public virtual IXFilerable {
  RTL_CLASS(TXFilerableItem, TXLocalizedCollectionItem)
 public:
  explicit TXFilerableItem(rtl::TCollection* collection) : TXLocalizedCollectionItem(collection) {}

  int32_t FilerIndex() const { return filerIndex_; }
  int32_t GetFilerIndex() override { return filerIndex_; }
  void SetFilerIndex(int32_t value) override { filerIndex_ = value; }
  const String& KeyText() const { return keyText_; }
  String GetKeyText() override { return keyText_; }
  void SetKeyText(const String& value) { keyText_ = value; }
  void Clear() override;

 protected:
  // From another filerable item: the index and the key, then the localized item's fields.
  bool DoAssign(rtl::TPersistent* source) override;

 private:
  int32_t filerIndex_ = -1;
  String keyText_;
};

// A persistent with a change bracket: entering at nesting 0 calls Changing, leaving to below 1 calls Changed.
// Assign runs inside one bracket.
class TXChangeablePersistent : public TXPersistent {
  RTL_CLASS(TXChangeablePersistent, TXPersistent)
 public:
  TXChangeablePersistent() = default;

  void BeginChange();
  void EndChange();
  int ChangeCount() const { return changeCount_; }
  void Assign(rtl::TPersistent* source) override;

 protected:
  virtual void Changing() {}
  virtual void Changed() {}

 private:
  int changeCount_ = 0;
};

// A persistent with a published language id and, not published, a name text (the name under which it is
// filed as a list item), a value text, the filer flag (embed the payload; True after Clear), the filer index
// (-1 after Clear) and state flags.
class TXFilerableObject : public TXPersistent {
  RTL_CLASS(TXFilerableObject, TXPersistent)
 public:
  TXFilerableObject() = default;

  uint32_t LgID() const { return lgID_; }
  virtual void SetLgID(uint32_t value) { lgID_ = value; }
  const String& Name() const { return name_; }
  void SetName(const String& value) { name_ = value; }
  virtual String GetValue() { return value_; }
  virtual void SetValue(const String& value) { value_ = value; }
  bool FilerFlag() const { return filerFlag_; }
  virtual void SetFilerFlag(bool value) { filerFlag_ = value; }
  int32_t FilerIndex() const { return filerIndex_; }
  void SetFilerIndex(int32_t value) { filerIndex_ = value; }
  uint32_t StateFlags() const { return stateFlags_; }
  void SetStateFlags(uint32_t value) { stateFlags_ = value; }

  // DoAssign's fields, then the value text; the state flags record the assignment.
  void Assign(rtl::TPersistent* source) override;
  // DoAssign alone, else the source's own assign-to.
  virtual void AssignFrom(rtl::TPersistent* source);
  void Clear() override;
  bool IsEmpty() override;

 protected:
  // From another filerable object: the language id, the name text, the filer flag and the filer index.
  bool DoAssign(rtl::TPersistent* source) override;

 private:
  uint32_t lgID_ = 0;
  String name_;
  String value_;
  bool filerFlag_ = true;
  int32_t filerIndex_ = -1;
  uint32_t stateFlags_ = 0;
};

// A filerable object whose language id starts as the default language.
class TXLgObject : public TXFilerableObject {
  RTL_CLASS(TXLgObject, TXFilerableObject)
 public:
  TXLgObject() = default;
  void Clear() override;
};

// A platform collection item whose published Name is its display name. Creation runs Init and Clear.
class TXPersistentItem : public rtl::TCollectionItem {
  RTL_CLASS(TXPersistentItem, rtl::TCollectionItem)
 public:
  explicit TXPersistentItem(rtl::TCollection* collection) : rtl::TCollectionItem(collection) {}

  String Name() const { return name_; }
  void SetName(const String& value) { SetDisplayName(value); }
  String GetDisplayName() override { return name_; }
  void SetDisplayName(const String& value) override;

  // From a collection item: its display name, then DoAssign; what DoAssign does not take goes to the source's
  // assign-to.
  void Assign(rtl::TPersistent* source) override;
  virtual void Clear() { name_.clear(); }
  virtual bool IsEmpty() { return name_.empty(); }
  // Both are collection items with equal display names (case-sensitive).
  bool SameName(rtl::TObject* item);

 protected:
  virtual void Init() {}
  // The base takes any collection item (its name is all it has).
  virtual bool DoAssign(rtl::TPersistent* source);
  void Construct() override;

 private:
  String name_;
};

// A persistent item with a published language id and, not published, a filer name text (independent of the
// display name), the filer flag (True after Clear), the filer index (-1 after Clear) and state flags.
class TXYCollectionItem : public TXPersistentItem {
  RTL_CLASS(TXYCollectionItem, TXPersistentItem)
 public:
  explicit TXYCollectionItem(rtl::TCollection* collection) : TXPersistentItem(collection) {}

  uint32_t LgID() const { return lgID_; }
  void SetLgID(uint32_t value) { lgID_ = value; }
  const String& FilerName() const { return filerName_; }
  void SetFilerName(const String& value) { filerName_ = value; }
  bool FilerFlag() const { return filerFlag_; }
  virtual void SetFilerFlag(bool value) { filerFlag_ = value; }
  int32_t FilerIndex() const { return filerIndex_; }
  void SetFilerIndex(int32_t value) { filerIndex_ = value; }
  uint32_t StateFlags() const { return stateFlags_; }
  void SetStateFlags(uint32_t value) { stateFlags_ = value; }

  void Assign(rtl::TPersistent* source) override;
  void Clear() override;
  bool IsEmpty() override;

 protected:
  // From another such item: the language id, the filer name, the filer flag and the filer index.
  bool DoAssign(rtl::TPersistent* source) override;

 private:
  uint32_t lgID_ = 0;
  String filerName_;
  bool filerFlag_ = true;
  int32_t filerIndex_ = -1;
  uint32_t stateFlags_ = 0;
};

// A platform collection that copies item by item.
class TXPersistentCollection : public rtl::TCollection {
  RTL_CLASS(TXPersistentCollection, rtl::TCollection)
 public:
  explicit TXPersistentCollection(TClass itemClass, rtl::TPersistent* owner = nullptr)
      : rtl::TCollection(itemClass, owner) {}

  // For every item of the source, in order: a new item assigned from it.
  virtual void AppendFrom(rtl::TCollection* source);
  // From a collection: cleared, then AppendFrom; anything else: the platform's assign.
  void Assign(rtl::TPersistent* source) override;
  // The first item whose display name equals name ignoring case; -1 when none.
  int IndexOfName(StringView name) const;
};

namespace xclasses {

// The older collection: a persistent collection with a language object of its own.
class TXCollection : public TXPersistentCollection {
  RTL_CLASS(TXCollection, TXPersistentCollection)
 public:
  explicit TXCollection(TClass itemClass, rtl::TPersistent* owner = nullptr);

  TXLgObject* LgObject() const { return lgObject_.get(); }
  // From another collection of this class the language object is assigned too.
  void AppendFrom(rtl::TCollection* source) override;
  // Every item is a TXYCollectionItem that is empty (no items: empty).
  bool IsEmpty() const;

 private:
  rtl::Owned<TXLgObject> lgObject_;
};

// Duplicates modes of a sorted object list.
RTL_ENUM(TXDuplicates, uint8_t, dupIgnore, dupAccept, dupRefuse)

// The older object list, owning or not as created, with optional sorting. Sorted lists keep their order by
// the compare function and decide duplicates with the equality function (the defaults find every two items
// equal, so a sorted list without functions holds one item in mode dupIgnore).
class TXObjectList : public rtl::TObjectList {
  RTL_CLASS(TXObjectList, rtl::TObjectList)
 public:
  using CompareFunction = std::function<int(rtl::TObject* listItem, rtl::TObject* item)>;
  using EqualityFunction = std::function<bool(rtl::TObject* listItem, rtl::TObject* item)>;

  explicit TXObjectList(bool ownsObjects = true);

  bool Sorted() const { return sorted_; }
  // Switching sorting on puts the items in order (stable).
  void SetSorted(bool value);
  TXDuplicates Duplicates() const { return duplicates_; }
  void SetDuplicates(TXDuplicates value) { duplicates_ = value; }
  void SetCompare(CompareFunction f) { compare_ = std::move(f); }
  void SetEquality(EqualityFunction f) { equality_ = std::move(f); }
  TXLgObject* LgObject() const { return lgObject_.get(); }

  // Unsorted: appends. Sorted: inserts at its place; an equal item already there makes mode dupIgnore return
  // that item's index without inserting (the item stays the caller's), mode dupRefuse raise rtl::EListError
  // "Duplicate", mode dupAccept insert before the equal ones.
  int Add(rtl::TObject* item);
  // Bisection: true when an equal item is there; index is where it is (the first of the equal ones when
  // duplicates are accepted) or where it would be inserted.
  bool Find(rtl::TObject* item, int& index) const;
  // A copy of every persistent item of the source (an object of the same class assigned from it), added; a
  // copy that a sorted list does not take is freed. A list that does not own its objects leaves the copies to
  // the caller.
  void AppendCopies(const rtl::TObjectList& source);
  // The language object, then AppendCopies.
  void CopyFrom(const TXObjectList& source);
  // From another list of this class: cleared, then CopyFrom. Anything else raises rtl::EAssignError.
  void Assign(rtl::TObject* source);
  // Every item is a TXFilerableObject that is empty (no items: empty).
  bool IsEmpty() const;

 private:
  int Compare(rtl::TObject* a, rtl::TObject* b) const { return compare_ ? compare_(a, b) : 0; }
  bool Equal(rtl::TObject* a, rtl::TObject* b) const { return equality_ ? equality_(a, b) : true; }

  bool sorted_ = false;
  TXDuplicates duplicates_ = dupIgnore;
  CompareFunction compare_;
  EqualityFunction equality_;
  rtl::Owned<TXLgObject> lgObject_;
};

}  // namespace xclasses

// ---- Text routines
// -----------------------------------------------------------------------------------------

// Below limitKB x 1024 bytes "<size / 1024> KB", else "<size / 1048576> MB", both with two decimals and "."
// as decimal separator.
String FormatByteSize(int64_t limitKB, int64_t size);
// Under an hour "<m> <minuteWord> <s> <secondWord>", else "<h> <hourWord> <m> <minuteWord>"; more than 24
// hours shows 0 hours and 0 minutes.
String FormatDuration(StringView hourWord, StringView minuteWord, StringView secondWord, int64_t seconds);
// Empty: False; beginning with T or t: True; with F or f: False; else a whole number other than 0.
bool TextToBool(StringView text);
// "<a>x<b>".
String DimensionsText(int64_t a, int64_t b);
// First, last, second, second to last, ...
String InterleaveEnds(StringView text);
// The characters at odd positions (1, 3, ...), then those at even positions.
String OddEvenSplit(StringView text);

namespace filer {
// Count 0: empty; -1: from the position to the end; otherwise exactly count bytes (rtl::EReadError when the
// stream ends first). The bytes are 8-bit text in the ANSI code page.
void ReadStreamText(rtl::TStream& stream, int64_t count, String& text);
}  // namespace filer

// Registers the classes of this unit with the class registry.
void RegisterFilerableClasses();

}  // namespace vl
