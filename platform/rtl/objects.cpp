/*
 * Implements object lifetime and ownership for the library's root classes, together with its
 * string and object lists. Construction runs the hooks before joining an owner or collection; Free
 * calls BeforeDestruction while the object is still whole and then deletes it. Owners and
 * collections hold raw pointers to their members, so a dying member has to leave the list, and the
 * loops that free members rely on the list shrinking. Components also keep two-way
 * free-notification links, so that the survivor hears of the other's end. Code that must not raise
 * frees through FreeDeleter.
 */
#include "platform/rtl/objects.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/rtl/scope.h"
#include "platform/rtl/streams.h"

namespace rtl {

namespace {
String ListIndexError(int index) { return u"List index out of bounds (" + IntToStr(index) + u")"; }

// Used where a destructor frees what it owns: a refusal cannot travel further.
void FreeQuietly(TObject* obj) noexcept { FreeDeleter{}(obj); }
}  // namespace

// ---- TObject ---------------------------------------------------------------------------------------------

const ClassInfo& TObject::StaticClass() {
  // Built on the first call and not deleted, so the reference stays valid even while static
  // objects are being destroyed.
  static const ClassInfo* info = [] {
    auto* i = new ClassInfo(u"TObject", nullptr);
    return i;
  }();
  return *info;
}

void* TObject::GetInterfaceEntry(const TGUID& iid) {
  const InterfaceEntry* e = ClassType().FindInterface(iid);
  return e ? e->Cast(this) : nullptr;
}

// Must run after the constructors have finished: the virtual calls then reach the most derived
// overrides, which calls made from a base constructor would not.
void ConstructObject(TObject* obj) {
  obj->Construct();
  obj->JoinOwner();
  obj->AfterConstruction();
}

#ifdef ZT_CHECK_BORROWS
void BorrowCount::CheckNoneLeft(const TObject* obj) const {
  int n = Count();
  if (n <= 0) return;  // releases without a reference are the caller's fault, not a dangling borrower
  std::fprintf(stderr, "%s freed while %d borrowed interface reference(s) to it remain\n",
               StringToUtf8(obj->ClassName()).c_str(), n);
  std::abort();
}
#endif

void Free(TObject* obj) {
  if (!obj) return;
  // A separate call, because by the time a base destructor runs, virtual calls no longer reach the
  // derived overrides.
  obj->BeforeDestruction();
  delete obj;
}

void FreeDeleter::operator()(TObject* p) const noexcept {
  // A deleter runs in destructors and clean-ups, where an object that refuses to go cannot be reported.
  IgnoreErrors([p] { Free(p); });
}

bool SupportsInterface(TObject* obj, const TGUID& iid, void** out) {
  *out = nullptr;
  if (!obj) return false;
  // An object with its own IInterface answers first; when it declines, the class table is still
  // tried.
  if (IInterface* own = obj->AsInterface()) {
    if (own->QueryInterface(iid, out) == S_OK && *out) return true;
  }
  const InterfaceEntry* e = obj->ClassType().FindInterface(iid);
  if (!e) return false;
  // Interfaces from the class table of an uncounted object: a reference changes nothing, but is balanced.
  e->Unknown(obj)->_AddRef();
  *out = e->Cast(obj);
  return true;
}

TObject* ObjectOfInterface(IInterface* intf) {
  if (!intf) return nullptr;
  void* p = nullptr;
  if (intf->QueryInterface(IXObjectRef::IID, &p) != S_OK || !p) return nullptr;
  // The cast from void* adjusts nothing, so QueryInterface must have stored exactly an IXObjectRef
  // pointer for this IID.
  auto* ref = static_cast<IXObjectRef*>(p);
  TObject* obj = ref->GetObject();
  // Gives back the reference QueryInterface added, so the returned pointer does not keep the
  // object alive.
  ref->_Release();
  return obj;
}

// FillFactories sets at most one of these three factories for a class, so the order of the tests
// does not decide between them. A null owner or collection turns the later JoinOwner step into a
// no-op.
TObject* CreateInstance(TClass cls) {
  if (!cls) return nullptr;
  if (cls->NewItem) return cls->NewItem(nullptr);
  if (cls->NewComponent) return cls->NewComponent(nullptr);
  if (cls->NewDefault) return cls->NewDefault();
  return nullptr;
}

// ---- TPersistent -----------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TPersistent) {}

// Assignment is tried from both sides: a target that does not know the source's class asks the
// source to write itself into the target. If neither side overrides its half, AssignTo calls back
// into the target's AssignError, so the message names both classes. A null source is reported as
// "nil".
void TPersistent::Assign(TPersistent* source) {
  if (source)
    source->AssignTo(this);
  else
    AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* dest) { dest->AssignError(this); }

void TPersistent::AssignError(TPersistent* source) {
  String from = source ? source->ClassName() : String(u"nil");
  throw EAssignError(u"Cannot assign a " + from + u" to a " + ClassName());
}

String TPersistent::GetNamePath() {
  String r = ClassName();
  return r;
}

// ---- Collections -----------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TCollectionItem) {}

TCollectionItem::TCollectionItem(TCollection* collection) : joining_(collection) {}

// The exchange clears joining_ first, so the item joins once at most. InsertItem sets collection_.
void TCollectionItem::JoinOwner() {
  if (TCollection* c = std::exchange(joining_, nullptr)) c->InsertItem(this);
}

void TCollectionItem::BeforeDestruction() {
  TPersistent::BeforeDestruction();
  // Leaves while still whole, so the collection's notifications see the item's own class.
  if (collection_) collection_->RemoveItem(this);
}

TCollectionItem::~TCollectionItem() {
  if (collection_) collection_->RemoveItem(this);
}

// Announces the extraction while the item is still listed, then moves it. The new collection gives
// it a new ID and puts it last; null leaves it without a collection.
void TCollectionItem::SetCollection(TCollection* value) {
  if (collection_ == value) return;
  if (collection_) {
    collection_->Notify(this, TCollectionNotification::cnExtracting);
    collection_->RemoveItem(this);
  }
  if (value) value->InsertItem(this);
}

int TCollectionItem::Index() const {
  if (!collection_) return -1;
  const auto& v = collection_->items_;
  auto it = std::find(v.begin(), v.end(), this);
  return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

// An item without a collection has index -1 and is left alone. MoveItem raises when the target
// position is out of range.
void TCollectionItem::SetIndex(int value) {
  int cur = Index();
  if (cur >= 0 && cur != value) {
    collection_->MoveItem(cur, value);
    Changed(true);
  }
}

String TCollectionItem::GetDisplayName() { return ClassName(); }
void TCollectionItem::SetDisplayName(const String&) { Changed(false); }

TPersistent* TCollectionItem::GetOwner() { return collection_; }

// Passes the item itself when only that one changed and null when the whole collection did.
// Nothing is sent while an update bracket is open.
void TCollectionItem::Changed(bool allItems) {
  if (collection_ && collection_->updateCount_ == 0) collection_->Update(allItems ? nullptr : this);
}

RTL_DEFINE_CLASS(TCollection) {}

TCollection::TCollection(TClass itemClass, TPersistent* owner) : itemClass_(itemClass), owner_(owner) {}

void TCollection::BeforeDestruction() {
  TPersistent::BeforeDestruction();
  // Items are freed while the collection is whole: their leaving may reach its overrides.
  FreeItems();
}

// Normally done in BeforeDestruction already.
TCollection::~TCollection() { FreeItems(); }

void TCollection::FreeItems() {
  // Keeps Changed silent while the items leave, so Update is not called for a collection that is
  // going away.
  updateCount_ = 1;
  while (!items_.empty()) {
    TCollectionItem* item = items_.back();
    try {
      Free(item);
    } catch (...) {
      // A counted item that is still referenced refuses: it lives on without a collection.
      RemoveItem(item);
    }
  }
}

TCollectionItem* TCollection::GetItem(int index) const {
  if (index < 0 || index >= Count()) throw EListError(ListIndexError(index));
  return items_[static_cast<size_t>(index)];
}

TCollectionItem* TCollection::Add() {
  if (!itemClass_ || !itemClass_->NewItem)
    throw EInvalidOperation(u"Cannot create an item of class " +
                            (itemClass_ ? itemClass_->Name() : String(u"nil")));
  // The factory's JoinOwner step calls InsertItem, so the item is already listed on return; adding
  // it here as well would list it twice.
  return itemClass_->NewItem(this);
}

// The item first joins at the end, where cnAdded is sent, and is then moved into place. Outside an
// update bracket this can mean two Update calls, one for joining and one for the move.
TCollectionItem* TCollection::Insert(int index) {
  TCollectionItem* item = Add();
  item->SetIndex(index);
  return item;
}

// The one removal path that sends cnDeleting; Clear and FreeItems do not. Free takes the item off
// the list through its BeforeDestruction.
void TCollection::Delete(int index) {
  TCollectionItem* item = GetItem(index);
  Notify(item, TCollectionNotification::cnDeleting);
  Free(item);
}

void TCollection::Clear() {
  if (items_.empty()) return;
  BeginUpdate();
  // Free may raise halfway through; the guard still closes the update bracket, or the collection
  // would stay silent for good.
  auto end = OnScopeExit([this] { EndUpdate(); });
  while (!items_.empty()) Free(items_.back());
}

void TCollection::Exchange(int a, int b) {
  // Both calls are made only for their range check, before anything is swapped.
  GetItem(a);
  GetItem(b);
  std::swap(items_[static_cast<size_t>(a)], items_[static_cast<size_t>(b)]);
  Changed();
}

TCollectionItem* TCollection::FindItemID(int id) const {
  for (TCollectionItem* i : items_)
    if (i->id_ == id) return i;
  return nullptr;
}

void TCollection::BeginUpdate() { ++updateCount_; }
void TCollection::EndUpdate() {
  --updateCount_;
  Changed();
}

void TCollection::Changed() {
  if (updateCount_ == 0) Update(nullptr);
}

// Copies item by item into newly made items, which get IDs of their own. The bracket nests with
// the one in Clear: the count goes 1, 2, 1, 0, so one Update(nullptr) covers the whole copy when
// no outer bracket is open.
void TCollection::Assign(TPersistent* source) {
  if (auto* src = dynamic_cast<TCollection*>(source)) {
    if (src == this) return;  // clearing first would lose every item
    BeginUpdate();
    auto end = OnScopeExit([this] { EndUpdate(); });
    Clear();
    for (TCollectionItem* item : src->items_) Add()->Assign(item);
    return;
  }
  TPersistent::Assign(source);
}

void TCollection::InsertItem(TCollectionItem* item) {
  items_.push_back(item);
  item->collection_ = this;
  // The counter only goes up, so a removed item's ID is not handed out again. IDs start at 0 and
  // stop matching indexes once items leave or move.
  item->id_ = nextId_++;
  Notify(item, TCollectionNotification::cnAdded);
  Changed();
}

void TCollection::RemoveItem(TCollectionItem* item) {
  // From the back: clearing frees the last item first.
  auto rit = std::find(items_.rbegin(), items_.rend(), item);
  // A reverse iterator's base() points one element further on, hence the step. For B in A, B, C,
  // rit.base() is index 2 and std::next(rit).base() is index 1, B itself.
  if (rit != items_.rend()) items_.erase(std::next(rit).base());
  item->collection_ = nullptr;
  Changed();
}

// The target is the final index, counted after the removal: moving 1 to 3 in A, B, C, D gives A,
// C, D and then A, C, D, B. The caller must pass a valid from.
void TCollection::MoveItem(int from, int to) {
  if (to < 0 || to >= Count()) throw EListError(ListIndexError(to));
  TCollectionItem* item = items_[static_cast<size_t>(from)];
  items_.erase(items_.begin() + from);
  items_.insert(items_.begin() + to, item);
}

// ---- TComponent ------------------------------------------------------------------------------------------

bool IsValidIdent(StringView ident) {
  if (ident.empty()) return false;
  auto alpha = [](char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_'; };
  if (!alpha(ident[0])) return false;
  for (char16_t c : ident)
    if (!alpha(c) && !(c >= u'0' && c <= u'9')) return false;
  return true;
}

RTL_DEFINE_CLASS(TComponent) {
  b.Text(u"Name", &TComponent::Name, &TComponent::SetName).Stored = false;
  b.Int64(u"Tag", &TComponent::Tag, &TComponent::SetTag);
}

TComponent::TComponent(TComponent* owner) : joining_(owner) {}

// A component that already carries a name may be refused here with EComponentError, since
// InsertComponent checks the owner for a clash.
void TComponent::JoinOwner() {
  if (TComponent* owner = std::exchange(joining_, nullptr)) owner->InsertComponent(this);
}

TComponent::~TComponent() {
  // Normally BeforeDestruction has done all of this while the object was whole.
  state_.Include(csDestroying);
  if (alive_) *alive_ = false;
  Teardown();
}

void TComponent::BeforeDestruction() {
  TPersistent::BeforeDestruction();
  if (!(state_ & csDestroying)) Destroying();
  Teardown();
}

void TComponent::SendFreeNotifications() {
  // Each peer is unlinked on both sides before it is told, so its handler may free or unlink other
  // components. The loop looks at the list afresh on every round.
  while (!freeNotifies_.empty()) {
    TComponent* peer = freeNotifies_.back();
    freeNotifies_.pop_back();
    auto& theirs = peer->freeNotifies_;
    theirs.erase(std::remove(theirs.begin(), theirs.end(), this), theirs.end());
    peer->Notification(this, TOperation::opRemove);
  }
}

// Can run twice, from BeforeDestruction and again from the destructor: after the first run the
// lists are empty and owner_ is null, so the second finds nothing to do. Leaving the owner comes
// last and tells the siblings through RemoveComponent.
void TComponent::Teardown() {
  SendFreeNotifications();
  DestroyComponents();
  joining_ = nullptr;
  if (owner_) owner_->RemoveComponent(this);
}

void TComponent::Destroying() {
  // Stops a second walk over a subtree that was marked when its owner began to go.
  if (state_ & csDestroying) return;
  state_.Include(csDestroying);
  if (alive_) *alive_ = false;
  for (TComponent* c : components_) c->Destroying();
}

// Setting an identical name does nothing, and an empty name is allowed. The owner checks for a
// clash among the siblings; without an owner, the component checks the name against the components
// it owns.
void TComponent::SetName(const String& value) {
  if (name_ == value) return;
  if (!value.empty() && !IsValidIdent(value))
    throw EComponentError(u"'" + value + u"' is not a valid component name");
  if (owner_)
    owner_->ValidateRename(this, name_, value);
  else
    ValidateRename(nullptr, name_, value);
  name_ = value;
}

void TComponent::ValidateRename(TComponent* component, const String& curName, const String& newName) {
  // A rename that changes only letter case, such as "edit1" to "Edit1", needs no lookup, because
  // names are compared without case.
  if ((!component || !SameText(curName, newName)) && !newName.empty()) {
    TComponent* found = FindComponent(newName);
    if (found && found != component)
      throw EComponentError(u"A component named " + newName + u" already exists");
  }
}

TComponent* TComponent::Components(int index) const {
  if (index < 0 || index >= ComponentCount()) throw EListError(ListIndexError(index));
  return components_[static_cast<size_t>(index)];
}

int TComponent::ComponentIndex() const {
  if (!owner_) return -1;  // not yet joined: not in the list
  auto& v = owner_->components_;
  auto it = std::find(v.begin(), v.end(), this);
  return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

TComponent* TComponent::FindComponent(StringView name) const {
  // Unnamed components have an empty name, so without this test an empty search would find the
  // first of them.
  if (name.empty()) return nullptr;
  for (TComponent* c : components_)
    if (SameText(c->name_, name)) return c;
  return nullptr;
}

void TComponent::InsertComponent(TComponent* component) {
  // Checked before anything changes, so a name clash leaves the component with its former owner.
  // The empty current name forces the lookup for any named component.
  ValidateRename(component, u"", component->name_);
  // One owner at a time: two owners would both free it.
  if (component->owner_) component->owner_->RemoveComponent(component);
  component->joining_ = nullptr;
  Insert(component);
  Notification(component, TOperation::opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
  // Sent while the component is still listed, so it and its siblings all hear of the removal.
  Notification(component, TOperation::opRemove);
  Remove(component);
}

void TComponent::Insert(TComponent* c) {
  components_.push_back(c);
  c->owner_ = this;
}

void TComponent::Remove(TComponent* c) {
  // From the back: destroying the components takes the last one first.
  auto rit = std::find(components_.rbegin(), components_.rend(), c);
  if (rit != components_.rend()) components_.erase(std::next(rit).base());
  c->owner_ = nullptr;
}

void TComponent::DestroyComponents() {
  while (!components_.empty()) {
    TComponent* c = components_.back();
    // A component someone asked to watch tells its siblings first, so none keeps a pointer to it.
    if (c->state_ & csFreeNotification) {
      Notification(c, TOperation::opRemove);
      // A sibling that freed it on the news has taken it out of the list already.
      if (std::find(components_.rbegin(), components_.rend(), c) == components_.rend()) continue;
    }
    // Taken out before it is freed, so its own Teardown finds no owner to leave, and the loop
    // moves on even if the component refuses to be destroyed.
    Remove(c);
    FreeQuietly(c);
  }
}

// The link is stored on both sides, so whichever component goes first can tell the other. Two
// components with the same owner need no link, because the owner's Notification reaches both.
// Repeated calls add no second entry.
void TComponent::FreeNotification(TComponent* component) {
  if (!component || component == this) return;
  if (!owner_ || component->owner_ != owner_) {
    if (std::find(freeNotifies_.begin(), freeNotifies_.end(), component) == freeNotifies_.end())
      freeNotifies_.push_back(component);
    auto& theirs = component->freeNotifies_;
    if (std::find(theirs.begin(), theirs.end(), this) == theirs.end()) theirs.push_back(this);
  }
  state_.Include(csFreeNotification);
}

void TComponent::RemoveFreeNotification(TComponent* component) {
  if (!component) return;
  freeNotifies_.erase(std::remove(freeNotifies_.begin(), freeNotifies_.end(), component),
                      freeNotifies_.end());
  auto& theirs = component->freeNotifies_;
  theirs.erase(std::remove(theirs.begin(), theirs.end(), this), theirs.end());
}

void TComponent::Notification(TComponent* component, TOperation operation) {
  if (operation == TOperation::opRemove && component) RemoveFreeNotification(component);
  // Handlers may free components during the walk, so the index is brought back into range. If the
  // call for index 5 of 6 removes three, the next index, 4, exceeds the new size of 3 and becomes
  // 2.
  for (size_t i = components_.size(); i-- > 0;) {
    if (i >= components_.size()) {
      if (components_.empty()) break;
      i = components_.size() - 1;
    }
    components_[i]->Notification(component, operation);
  }
}

void TComponent::SetLoading(bool on) { SetComponentState(csLoading, on); }
void TComponent::Loaded() { state_.Exclude(csLoading); }

// ---- String lists ----------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TStrings) {}

// Relies on Insert placing the line exactly at index. A sorted TStringList refuses Insert, which
// is why it has its own AddObject.
void TStrings::InsertObject(int index, const String& s, TObject* obj) {
  Insert(index, s);
  PutObject(index, obj);
}

int TStrings::IndexOf(StringView s) const {
  for (int i = 0; i < Count(); ++i)
    if (CompareStrings(Get(i), s) == 0) return i;
  return -1;
}

int TStrings::Add(const String& s) { return AddObject(s, nullptr); }

int TStrings::AddObject(const String& s, TObject* obj) {
  int i = Count();
  InsertObject(i, s, obj);
  return i;
}

void TStrings::AddStrings(const TStrings& other) {
  if (&other == this) {
    // Adding to itself: take the lines as they are now, or the loop would never end.
    std::vector<std::pair<String, TObject*>> lines;
    for (int i = 0; i < Count(); ++i) lines.emplace_back(Get(i), GetObject(i));
    for (auto& [s, obj] : lines) AddObject(s, obj);
    return;
  }
  // Copies the text but only the pointers to the objects, so both lists then refer to the same
  // objects.
  for (int i = 0; i < other.Count(); ++i) AddObject(other.Get(i), other.GetObject(i));
}

// Every line gets its own CRLF, the last one too: "a", "b" gives "a\r\nb\r\n", and an empty list
// gives an empty string.
String TStrings::Text() const {
  String r;
  for (int i = 0; i < Count(); ++i) {
    r += Get(i);
    r += u"\r\n";
  }
  return r;
}

// A break at the very end adds no empty line, so the result of Text splits back into the same
// lines as long as none contains a break. "a\r\n\r\nb" gives "a", "" and "b".
void TStrings::SetText(StringView text) {
  BeginUpdate();
  Clear();
  size_t i = 0;
  while (i < text.size()) {
    size_t j = i;
    while (j < text.size() && text[j] != u'\r' && text[j] != u'\n') ++j;
    Add(String(text.substr(i, j - i)));
    // Testing CR before LF takes CRLF as a single break; the reverse order, LF then CR, counts as
    // two.
    if (j < text.size() && text[j] == u'\r') ++j;
    if (j < text.size() && text[j] == u'\n') ++j;
    i = j;
  }
  EndUpdate();
}

// Splits at the first equals sign: "a=b=c" has the name "a" and, in ValueFromIndex, the value
// "b=c". A line without one yields an empty string from both.
String TStrings::Names(int index) const {
  String s = Get(index);
  size_t p = s.find(u'=');
  return p == String::npos ? String() : s.substr(0, p);
}

String TStrings::ValueFromIndex(int index) const {
  String s = Get(index);
  size_t p = s.find(u'=');
  return p == String::npos ? String() : s.substr(p + 1);
}

int TStrings::IndexOfName(StringView name) const {
  for (int i = 0; i < Count(); ++i) {
    String s = Get(i);
    size_t p = s.find(u'=');
    if (p != String::npos && CompareStrings(StringView(s).substr(0, p), name) == 0) return i;
  }
  return -1;
}

// An absent name and a line with an empty value both give an empty string; IndexOfName tells them
// apart.
String TStrings::Values(StringView name) const {
  int i = IndexOfName(name);
  return i < 0 ? String() : ValueFromIndex(i);
}

// Changes the first line with that name or adds a new one. On a sorted TStringList, replacing an
// existing line raises, because Put does.
void TStrings::SetValue(StringView name, const String& value) {
  int i = IndexOfName(name);
  if (value.empty()) {
    if (i >= 0) Delete(i);
    return;
  }
  String line = String(name) + u"=" + value;
  if (i < 0)
    Add(line);
  else
    Put(i, line);
}

void TStrings::Assign(TPersistent* source) {
  if (auto* src = dynamic_cast<TStrings*>(source)) {
    if (src == this) return;
    BeginUpdate();
    Clear();
    AddStrings(*src);
    EndUpdate();
    return;
  }
  TPersistent::Assign(source);
}

// Compares the text exactly, whatever the CaseSensitive setting, and ignores the attached objects.
bool TStrings::Equals(const TStrings& other) const {
  if (Count() != other.Count()) return false;
  for (int i = 0; i < Count(); ++i)
    if (Get(i) != other.Get(i)) return false;
  return true;
}

RTL_DEFINE_CLASS(TStringList) {}

TStringList::~TStringList() {
  if (ownsObjects_)
    for (Item& i : items_) FreeQuietly(i.obj);
}

void TStringList::CheckIndex(int index) const {
  if (index < 0 || index >= Count()) throw EListError(ListIndexError(index));
}

String TStringList::Get(int index) const {
  CheckIndex(index);
  return items_[static_cast<size_t>(index)].s;
}

void TStringList::Put(int index, const String& s) {
  CheckIndex(index);
  // New text in place could break the order that Find's binary search depends on.
  if (sorted_) throw EListError(u"Operation not allowed on sorted list");
  items_[static_cast<size_t>(index)].s = s;
}

TObject* TStringList::GetObject(int index) const {
  CheckIndex(index);
  return items_[static_cast<size_t>(index)].obj;
}

void TStringList::PutObject(int index, TObject* obj) {
  CheckIndex(index);
  items_[static_cast<size_t>(index)].obj = obj;
}

void TStringList::Insert(int index, const String& s) {
  if (sorted_) throw EListError(u"Operation not allowed on sorted list");
  // An index equal to Count() is allowed and appends.
  if (index < 0 || index > Count()) throw EListError(ListIndexError(index));
  items_.insert(items_.begin() + index, Item{s, nullptr});
}

void TStringList::Delete(int index) {
  CheckIndex(index);
  TObject* obj = items_[static_cast<size_t>(index)].obj;
  items_.erase(items_.begin() + index);
  if (ownsObjects_) FreeQuietly(obj);
}

void TStringList::Clear() {
  std::vector<Item> old;
  // The list is emptied before any object is freed, so a destructor that looks at it finds no
  // entry for a dying object.
  old.swap(items_);
  if (ownsObjects_)
    for (Item& i : old) FreeQuietly(i.obj);
}

// Needs items sorted by the current comparison. When the text is missing, index receives the place
// to insert it: for "c" in "a", "b", "d" the search goes past "b", stops before "d" and gives 2.
bool TStringList::Find(StringView s, int& index) const {
  int lo = 0, hi = Count() - 1;
  bool found = false;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int c = CompareStrings(items_[static_cast<size_t>(mid)].s, s);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        // With hi already at mid - 1, this ends the search on the match. Under dupAccept it goes
        // on leftwards to the first equal line: for "b" in "b", "b", "b" that gives 0 rather than
        // 1.
        if (duplicates_ != TDuplicates::dupAccept) lo = mid;
      }
    }
  }
  index = lo;
  return found;
}

int TStringList::IndexOf(StringView s) const {
  if (!sorted_) return TStrings::IndexOf(s);
  int i;
  return Find(s, i) ? i : -1;
}

// The duplicates setting counts only while the list is sorted. dupIgnore returns the existing
// line's index and does not store obj; dupAccept puts the new line ahead of its equals.
int TStringList::AddObject(const String& s, TObject* obj) {
  if (!sorted_) {
    items_.push_back(Item{s, obj});
    return Count() - 1;
  }
  int i;
  if (Find(s, i)) {
    if (duplicates_ == TDuplicates::dupIgnore) return i;
    if (duplicates_ == TDuplicates::dupError) throw EListError(u"String list does not allow duplicates");
  }
  items_.insert(items_.begin() + i, Item{s, obj});
  return i;
}

void TStringList::Sort() {
  // Stable, so lines that compare equal, such as those differing only in case, keep their relative
  // order.
  std::stable_sort(items_.begin(), items_.end(),
                   [this](const Item& a, const Item& b) { return CompareStrings(a.s, b.s) < 0; });
}

void TStringList::Exchange(int a, int b) {
  CheckIndex(a);
  CheckIndex(b);
  std::swap(items_[static_cast<size_t>(a)], items_[static_cast<size_t>(b)]);
}

void TStringList::SetSorted(bool v) {
  if (v && !sorted_) Sort();
  sorted_ = v;
}

void TStringList::SetCaseSensitive(bool v) {
  if (v == caseSensitive_) return;
  caseSensitive_ = v;
  // The comparison has changed, so the old order may no longer suit the binary search.
  if (sorted_) Sort();
}

// ---- Object lists ----------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TObjectList) {}

// Notify no longer reaches a derived override here, so a list that needs its own must clear itself
// in its own destructor, as TComponentList does.
TObjectList::~TObjectList() { Clear(); }

TObject* TObjectList::GetItem(int index) const {
  if (index < 0 || index >= Count()) throw EListError(ListIndexError(index));
  return items_[static_cast<size_t>(index)];
}

int TObjectList::Add(TObject* obj) {
  items_.push_back(obj);
  Notify(obj, true);
  return Count() - 1;
}

void TObjectList::Insert(int index, TObject* obj) {
  if (index < 0 || index > Count()) throw EListError(ListIndexError(index));
  items_.insert(items_.begin() + index, obj);
  Notify(obj, true);
}

void TObjectList::Delete(int index) {
  TObject* obj = GetItem(index);
  // The entry goes before the object is freed, so Notify already sees the shortened list. If Free
  // raises, the object lives on outside the list.
  items_.erase(items_.begin() + index);
  Notify(obj, false);
  if (ownsObjects_) Free(obj);
}

int TObjectList::Remove(TObject* obj) {
  int i = IndexOf(obj);
  if (i >= 0) Delete(i);
  return i;
}

TObject* TObjectList::Extract(TObject* obj) {
  int i = IndexOf(obj);
  if (i < 0) return nullptr;
  items_.erase(items_.begin() + i);
  Notify(obj, false);
  return obj;
}

int TObjectList::IndexOf(const TObject* obj) const {
  auto it = std::find(items_.begin(), items_.end(), obj);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TObjectList::Clear() {
  // Pops each entry before the calls that follow and rereads the list each time, so a destructor
  // may take out further entries.
  while (!items_.empty()) {
    TObject* obj = items_.back();
    items_.pop_back();
    Notify(obj, false);
    if (ownsObjects_) FreeQuietly(obj);
  }
}

void TObjectList::Move(int from, int to) {
  TObject* obj = GetItem(from);
  if (to < 0 || to >= Count()) throw EListError(ListIndexError(to));
  items_.erase(items_.begin() + from);
  items_.insert(items_.begin() + to, obj);
}

// The nexus watches the listed components and takes a freed one out of the list.
class TComponentList::Nexus : public TComponent {
 public:
  explicit Nexus(TComponentList* list) : TComponent(nullptr), list_(list) {}
  TComponentList* list_;

 protected:
  void Notification(TComponent* component, TOperation operation) override {
    // Extract takes out one entry per call, so the loop also clears a component that was listed
    // several times.
    if (operation == TOperation::opRemove && list_)
      while (list_->Extract(component)) {
      }
    TComponent::Notification(component, operation);
  }
};

RTL_DEFINE_CLASS(TComponentList) {}

TComponentList::TComponentList(bool ownsObjects) : TObjectList(ownsObjects), nexus_(New<Nexus>(this)) {}

TComponentList::~TComponentList() {
  // Detaches the nexus first, so that components freed by Clear cannot reach back into the list
  // through it.
  static_cast<Nexus*>(nexus_.get())->list_ = nullptr;
  Clear();
}

void TComponentList::Notify(TObject* obj, bool added) {
  auto* c = dynamic_cast<TComponent*>(obj);
  if (!c || !nexus_) return;
  // Removals erase the entry before calling Notify, so IndexOf finds only remaining duplicates;
  // the watch ends with the last one.
  if (added)
    nexus_->FreeNotification(c);
  else if (IndexOf(c) < 0)
    nexus_->RemoveFreeNotification(c);  // still listed elsewhere: keep watching
}

}  // namespace rtl
