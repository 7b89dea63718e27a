/*
 * Gives persistent objects, collection items and lists their rules for clearing, copying and
 * testing for emptiness, and adds a few text routines. Copying enters through Assign; the DoAssign
 * methods copy the fields of their own class when the source has it and hand on to the base class,
 * whose result tells whether the source was accepted. Collections and lists copy by making new
 * objects and assigning to them, so the source keeps its own. A sorted list relies on Find both to
 * place an item and to detect duplicates.
 */
#include "framework/core/filerable.h"

#include <algorithm>
#include <vector>

#include "framework/core/strings_x.h"
#include "framework/core/types.h"
#include "platform/rtl/format.h"
#include "platform/rtl/scope.h"

namespace vl {

namespace {

// Only computes the new flags; the Assign methods store the result as their last step, after the
// copying is done.
uint32_t AssignedFlags(uint32_t flags) {
  return SetBitState(SetBitState(flags, fsClearedByAssign, false), fsSetByAssign, true);
}

}  // namespace

// ---- TXFilerableItem -------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXFilerableItem) { b.Implements<IXFilerable>(); }

void TXFilerableItem::Clear() {
  filerIndex_ = -1;
  keyText_.clear();
  TXLocalizedCollectionItem::Clear();
}

bool TXFilerableItem::DoAssign(rtl::TPersistent* source) {
  // A source of another class leaves these two fields as they are; the base class still gets its
  // turn and decides the result.
  if (auto* src = dynamic_cast<TXFilerableItem*>(source)) {
    filerIndex_ = src->filerIndex_;
    keyText_ = src->keyText_;
  }
  return TXLocalizedCollectionItem::DoAssign(source);
}

// ---- TXChangeablePersistent ------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXChangeablePersistent) {}

void TXChangeablePersistent::BeginChange() {
  // Only the outermost bracket announces: for begin, begin, end, end, Changing runs at the first
  // begin and Changed at the last end. It runs before the count rises, so the bracket stays closed
  // if it throws.
  if (changeCount_ == 0) Changing();
  ++changeCount_;
}

void TXChangeablePersistent::EndChange() {
  // An unbalanced end still announces the change but leaves the bracket closed, so the next one opens again.
  if (changeCount_ > 0) --changeCount_;
  if (changeCount_ < 1) Changed();
}

void TXChangeablePersistent::Assign(rtl::TPersistent* source) {
  BeginChange();
  // Closes the bracket also when the copying throws; otherwise the count would stay up and later
  // changes would go unannounced.
  auto end = rtl::OnScopeExit([this] { EndChange(); });
  TXPersistent::Assign(source);
}

// ---- TXFilerableObject -----------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXFilerableObject) {
  b.Integer(u"LgID", &TXFilerableObject::LgID, &TXFilerableObject::SetLgID, 0);
}

void TXFilerableObject::Clear() {
  TXPersistent::Clear();
  SetLgID(0);
  name_.clear();
  value_.clear();
  filerFlag_ = true;
  filerIndex_ = -1;
}

bool TXFilerableObject::IsEmpty() {
  // The filer flag and filer index are left out: an object that differs only in these is still
  // empty.
  return TXPersistent::IsEmpty() && name_.empty() && GetValue().empty() && lgID_ == 0;
}

bool TXFilerableObject::DoAssign(rtl::TPersistent* source) {
  // The value is not copied here but in Assign, so a caller of DoAssign alone has to take care of
  // it.
  if (auto* src = dynamic_cast<TXFilerableObject*>(source); src && src != this) {
    SetLgID(src->lgID_);
    name_ = src->name_;
    SetFilerFlag(src->filerFlag_);
    filerIndex_ = src->filerIndex_;
  }
  return TXPersistent::DoAssign(source);
}

void TXFilerableObject::Assign(rtl::TPersistent* source) {
  TXPersistent::Assign(source);
  if (auto* src = dynamic_cast<TXFilerableObject*>(source); src && src != this) SetValue(src->GetValue());
  stateFlags_ = AssignedFlags(stateFlags_);
}

void TXFilerableObject::AssignFrom(rtl::TPersistent* source) {
  // When DoAssign refuses the source, the source gets the chance to write itself into this object.
  // A null source that is refused changes nothing.
  if (!DoAssign(source) && source) source->AssignTo(this);
}

RTL_DEFINE_CLASS(TXLgObject) {}

void TXLgObject::Clear() {
  TXFilerableObject::Clear();
  // Must follow the inherited Clear, which sets LgID to 0.
  SetLgID(kDefaultLgID);
}

// ---- TXPersistentItem ------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXPersistentItem) { b.Text(u"Name", &TXPersistentItem::Name, &TXPersistentItem::SetName); }

void TXPersistentItem::Construct() {
  Init();
  // Comes after Init, so an item starts out with the values that Clear sets.
  Clear();
}

void TXPersistentItem::SetDisplayName(const String& value) {
  name_ = value;
  rtl::TCollectionItem::SetDisplayName(value);
}

void TXPersistentItem::Assign(rtl::TPersistent* source) {
  if (source == this) return;
  // The display name is taken from any collection item, whatever its class, and before DoAssign
  // copies further fields. The inherited Assign is only the fallback for a source that DoAssign
  // refuses.
  if (auto* item = dynamic_cast<rtl::TCollectionItem*>(source)) SetDisplayName(item->GetDisplayName());
  if (!DoAssign(source)) rtl::TCollectionItem::Assign(source);
}

bool TXPersistentItem::DoAssign(rtl::TPersistent* source) {
  // Copies nothing itself: the result tells Assign that a collection item needs no inherited
  // Assign.
  return dynamic_cast<rtl::TCollectionItem*>(source) != nullptr;
}

bool TXPersistentItem::SameName(rtl::TObject* item) {
  auto* other = dynamic_cast<rtl::TCollectionItem*>(item);
  // An exact comparison, unlike IndexOfName, which uses SameText. A null or an object that is no
  // collection item never matches.
  return other && other->GetDisplayName() == GetDisplayName();
}

// ---- TXYCollectionItem -----------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXYCollectionItem) {
  b.Integer(u"LgID", &TXYCollectionItem::LgID, &TXYCollectionItem::SetLgID, 0);
}

void TXYCollectionItem::Clear() {
  TXPersistentItem::Clear();
  lgID_ = 0;
  filerName_.clear();
  SetFilerFlag(true);
  filerIndex_ = -1;
}

bool TXYCollectionItem::IsEmpty() { return TXPersistentItem::IsEmpty() && lgID_ == 0 && filerName_.empty(); }

bool TXYCollectionItem::DoAssign(rtl::TPersistent* source) {
  if (auto* src = dynamic_cast<TXYCollectionItem*>(source)) {
    lgID_ = src->lgID_;
    filerName_ = src->filerName_;
    SetFilerFlag(src->filerFlag_);
    filerIndex_ = src->filerIndex_;
  }
  return TXPersistentItem::DoAssign(source);
}

void TXYCollectionItem::Assign(rtl::TPersistent* source) {
  TXPersistentItem::Assign(source);
  // Also reached when the source is this item, where the inherited Assign returns without copying.
  stateFlags_ = AssignedFlags(stateFlags_);
}

// ---- TXPersistentCollection ------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXPersistentCollection) {}

void TXPersistentCollection::AppendFrom(rtl::TCollection* source) {
  if (!source) return;
  // Counted first: appending a collection to itself copies each item once.
  const int count = source->Count();
  for (int i = 0; i < count; ++i) {
    rtl::TCollectionItem* from = source->GetItem(i);
    // Add makes the new item in this collection and Assign fills it, so the items of the source
    // stay where they are.
    Add()->Assign(from);
  }
}

void TXPersistentCollection::Assign(rtl::TPersistent* source) {
  // Has to come before Clear, which would otherwise empty the source as well.
  if (source == this) return;
  if (auto* src = dynamic_cast<rtl::TCollection*>(source)) {
    // One update bracket spans the clearing and all the additions, and the scope guard ends it
    // even when an item fails to copy.
    BeginUpdate();
    auto end = rtl::OnScopeExit([this] { EndUpdate(); });
    Clear();
    AppendFrom(src);
    return;
  }
  rtl::TCollection::Assign(source);
}

int TXPersistentCollection::IndexOfName(StringView name) const {
  for (int i = 0; i < Count(); ++i)
    if (rtl::SameText(GetItem(i)->GetDisplayName(), name)) return i;
  return -1;
}

namespace xclasses {

// ---- TXCollection ----------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXCollection) {}

TXCollection::TXCollection(TClass itemClass, rtl::TPersistent* owner)
    : TXPersistentCollection(itemClass, owner), lgObject_(rtl::MakeOwned<TXLgObject>()) {}

void TXCollection::AppendFrom(rtl::TCollection* source) {
  // Appending also replaces this collection's LgObject content, provided the source is another
  // TXCollection.
  if (auto* src = dynamic_cast<TXCollection*>(source); src && src != this) lgObject_->Assign(src->LgObject());
  TXPersistentCollection::AppendFrom(source);
}

bool TXCollection::IsEmpty() const {
  for (int i = 0; i < Count(); ++i) {
    auto* item = dynamic_cast<TXYCollectionItem*>(GetItem(i));
    // An item of another class cannot be asked and so counts as content. A collection without
    // items is empty.
    if (!item || !item->IsEmpty()) return false;
  }
  return true;
}

// ---- TXObjectList ----------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXObjectList) {}

TXObjectList::TXObjectList(bool ownsObjects)
    : rtl::TObjectList(ownsObjects), lgObject_(rtl::MakeOwned<TXLgObject>()) {}

void TXObjectList::SetSorted(bool value) {
  if (value == sorted_) return;
  sorted_ = value;
  // Turning sorting off leaves the present order alone.
  if (!sorted_ || Count() < 2) return;
  std::vector<rtl::TObject*> order(Items());
  // Sorts a copy of the pointers; being stable, it keeps objects that compare equal in their
  // present order.
  std::stable_sort(order.begin(), order.end(),
                   [this](rtl::TObject* a, rtl::TObject* b) { return Compare(a, b) < 0; });
  // Carries the order over by moves within the list. From C, A, B with the wanted order A, B, C: A
  // moves from 1 to 0, giving A, C, B; then B moves from 2 to 1, and C is in place.
  for (int i = 0; i < static_cast<int>(order.size()); ++i) {
    int at = IndexOf(order[static_cast<size_t>(i)]);
    if (at != i) Move(at, i);
  }
}

// Binary search, so the list must already be in Compare order. When nothing is found, index is the
// place to insert: for 25 in 10, 20, 30 the search passes 20, stops before 30 and gives 2. With
// accepted duplicates, 20 in 10, 20, 20, 30 gives 1.
bool TXObjectList::Find(rtl::TObject* item, int& index) const {
  bool found = false;
  int lo = 0, hi = Count() - 1;
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    rtl::TObject* at = GetItem(mid);
    const int c = Compare(at, item);
    // Compare only orders; Equal decides whether it is the same item. One that compares 0 without
    // being equal is treated as smaller, and the search goes on to its right.
    if (c < 0 || (c == 0 && !Equal(at, item))) {
      lo = mid + 1;
      continue;
    }
    hi = mid - 1;
    if (c == 0) {
      found = true;
      // Without accepted duplicates the search ends here; with them it goes on to the first equal position.
      if (duplicates_ != dupAccept) {
        // The result is read from lo, which must therefore be moved to the match before leaving
        // the loop.
        lo = mid;
        break;
      }
    }
  }
  index = lo;
  return found;
}

int TXObjectList::Add(rtl::TObject* item) {
  if (!sorted_) return rtl::TObjectList::Add(item);
  int index = 0;
  if (Find(item, index)) {
    // The index is that of the equal item already there; the new one was not taken, and the caller
    // still has to dispose of it.
    if (duplicates_ == dupIgnore) return index;
    if (duplicates_ == dupRefuse) throw rtl::EListError(u"Duplicate");
  }
  // With accepted duplicates the new item goes in front of its equals, because Find gives the
  // first of them.
  Insert(index, item);
  return index;
}

void TXObjectList::AppendCopies(const rtl::TObjectList& source) {
  // A snapshot: appending a list to itself copies each item once.
  const std::vector<rtl::TObject*> items(source.Items());
  for (rtl::TObject* from : items) {
    auto* src = dynamic_cast<TXPersistent*>(from);
    // Objects that are not TXPersistent cannot be copied this way and are skipped.
    if (!src) continue;
    auto* copy = dynamic_cast<TXPersistent*>(CreateObjectOfClass(&src->ClassType()));
    if (!copy) continue;
    // Assigned before it is added, so a sorted list places it by its content.
    auto free = rtl::OnScopeExit([this, copy] {
      // Runs when Assign or Add throws, for instance on a refused duplicate. A copy that the list
      // already holds must not be freed here.
      if (IndexOf(copy) < 0) rtl::Free(copy);
    });
    copy->Assign(src);
    // Add may return the place of an equal item instead, so the object at that index is compared
    // with the copy.
    const bool added = GetItem(Add(copy)) == copy;
    // Dismissed before the copy may be freed by hand below, or it would be freed twice.
    free.Dismiss();
    if (!added) rtl::Free(copy);  // an equal item was there already
  }
}

void TXObjectList::CopyFrom(const TXObjectList& source) {
  // Adds to what the list holds; clearing first is left to Assign.
  if (&source != this) lgObject_->Assign(source.LgObject());
  AppendCopies(source);
}

void TXObjectList::Assign(rtl::TObject* source) {
  auto* src = dynamic_cast<TXObjectList*>(source);
  if (!src) {
    throw rtl::EAssignError(u"Cannot assign a " + (source ? source->ClassName() : String(u"nil")) +
                            u" to a " + ClassName());
  }
  // Checked before Clear, since clearing would lose the very items to be copied.
  if (src == this) return;
  Clear();
  CopyFrom(*src);
}

bool TXObjectList::IsEmpty() const {
  for (rtl::TObject* o : Items()) {
    auto* f = dynamic_cast<TXFilerableObject*>(o);
    if (!f || !f->IsEmpty()) return false;
  }
  return true;
}

}  // namespace xclasses

// ---- Text routines ---------------------------------------------------------------------------------------

String FormatByteSize(int64_t limitKB, int64_t size) {
  // Compared as long double, so that a large limit times 1024 cannot overflow an integer. With a
  // limit of 1000, size 1536 gives 1.50 KB, while 1024000 is no longer below the limit and gives
  // 0.98 MB.
  if (static_cast<long double>(size) < static_cast<long double>(limitKB) * 1024.0L)
    return rtl::Fmt(u"%0.2f KB", static_cast<double>(size) / 1024.0);
  return rtl::Fmt(u"%0.2f MB", static_cast<double>(size) / 1048576.0);
}

String FormatDuration(StringView hourWord, StringView minuteWord, StringView secondWord, int64_t seconds) {
  int64_t hours = seconds / 3600;
  const int64_t rest = seconds % 3600;
  int64_t minutes = rest / 60;
  const int64_t secs = rest % 60;
  String r;
  // Two units are shown: minutes and seconds below one hour, else hours and minutes with the
  // seconds dropped. 125 seconds give 2 and 5; 3725 give 1 and 2.
  if (hours < 1) {
    r = rtl::IntToStr(minutes) + u" " + String(minuteWord) + u" " + rtl::IntToStr(secs) + u" " +
        String(secondWord);
  } else {
    // 86400 seconds still show as 24 and 0; from 90000 seconds, 25 full hours, both numbers are 0.
    if (hours > 24) {
      hours = 0;
      minutes = 0;
    }
    r = rtl::IntToStr(hours) + u" " + String(hourWord) + u" " + rtl::IntToStr(minutes) + u" " +
        String(minuteWord);
  }
  return r;
}

bool TextToBool(StringView text) {
  // Needed before front(), which is undefined on an empty view.
  if (text.empty()) return false;
  // The first letter alone decides, so any word starting with t is true. Other text is true only
  // as a non-zero number: -1 is true, 0 and yes are false.
  switch (text.front()) {
    case u'T':
    case u't': return true;
    case u'F':
    case u'f': return false;
    default: break;
  }
  int64_t v = 0;
  return rtl::TryStrToInt64(text, v) && v != 0;
}

String DimensionsText(int64_t a, int64_t b) { return rtl::IntToStr(a) + u"x" + rtl::IntToStr(b); }

String InterleaveEnds(StringView text) {
  String r;
  r.reserve(text.size());
  size_t lo = 0, hi = text.size();
  while (lo < hi) {
    r.push_back(text[lo++]);
    // Takes characters from the front and back in turn: abcde becomes aebdc. The second test keeps
    // the middle character of an odd length from being written twice.
    if (lo < hi) r.push_back(text[--hi]);
  }
  return r;
}

String OddEvenSplit(StringView text) {
  String r;
  r.reserve(text.size());
  // Positions 0, 2, 4 come first, then 1, 3, 5: abcde becomes acebd.
  for (size_t i = 0; i < text.size(); i += 2) r.push_back(text[i]);
  for (size_t i = 1; i < text.size(); i += 2) r.push_back(text[i]);
  return r;
}

namespace filer {
void ReadStreamText(rtl::TStream& stream, int64_t count, String& text) {
  // The vl:: prefix is needed, because the plain name would find this function itself and hide the
  // outer one. The previous content of text is replaced.
  text = vl::ReadStreamText(stream, count);
}
}  // namespace filer

void RegisterFilerableClasses() {
  rtl::RegisterClasses({&TXFilerableItem::StaticClass(), &TXChangeablePersistent::StaticClass(),
                        &TXFilerableObject::StaticClass(), &TXLgObject::StaticClass(),
                        &TXPersistentItem::StaticClass(), &TXYCollectionItem::StaticClass()});
}

}  // namespace vl
