/*
 * Saves and loads groups of objects as headers and entries in a record container. A filer
 * operation makes a fresh container, opens it, runs its stream-filer groups in order and closes
 * it. Within a group the object comes first and the items follow, one header for each, with the
 * document, an optional data index and then the payloads as entries. One data index is shared by
 * the whole group, so it is cleared and bound again for each object or item before anything is
 * written or read. Entry positions are a contract between the two directions: what SaveObject and
 * SaveItem write, LoadObject and LoadItem look up by number.
 */
#include "framework/persistence/streamfiler.h"

#include <functional>

#include "framework/core/errors.h"
#include "framework/core/locale.h"
#include "framework/core/streamobjects.h"
#include "framework/persistence/objectfiler.h"
#include "framework/persistence/xmldoc.h"
#include "platform/os/files.h"

namespace vl {

using rtl::TMemoryStream;
using rtl::TObject;

// The bodies of these three are empty because none of the classes publishes properties of its own.
RTL_DEFINE_CLASS(TXRStreamFilerGroup) {}
RTL_DEFINE_CLASS(TXRStreamItemsFilerGroup) {}
RTL_DEFINE_CLASS(TXRStreamFiler) {}

namespace {

// The error table raises unless it has shut down.
[[noreturn]] void FailLoad() {
  SetErrorIfClear(errRead, 0, {}, true);
  // Reached when the call above returns instead of raising. A function marked noreturn must not
  // return, so this throw has to stay.
  throw EXError(errRead);
}
[[noreturn]] void FailSave() {
  SetErrorIfClear(errWrite, 0, {}, true);
  throw EXError(errWrite);
}

// Whether the object or item embeds its payload in its own document.
void TellStoreData(TObject* obj, bool value) {
  // The first match wins: an object gets the flag by one route even if it also supports
  // IXDataStorable, and an object of none of the three kinds is left alone. Callers must do this
  // before the document is written, since the flag decides what goes into it.
  if (auto* y = dynamic_cast<TXYCollectionItem*>(obj)) return y->SetFilerFlag(value);
  if (auto* f = dynamic_cast<TXFilerableObject*>(obj)) return f->SetFilerFlag(value);
  if (auto s = rtl::Supports<IXDataStorable>(obj)) s->SetStoreData(value);
}

// The index is the position of the item's header in its group, set after a save as well as during
// a load. It is -1 when the group cannot be found after saving.
void SetItemFilerIndex(TObject* item, int32_t index) {
  if (auto* y = dynamic_cast<TXYCollectionItem*>(item)) return y->SetFilerIndex(index);
  if (auto* f = dynamic_cast<TXFilerableObject*>(item)) return f->SetFilerIndex(index);
  if (auto f = rtl::Supports<IXFilerable>(item)) f->SetFilerIndex(index);
}

String ItemFilerName(TObject* item) {
  if (auto* y = dynamic_cast<TXYCollectionItem*>(item)) return y->FilerName();
  if (auto* f = dynamic_cast<TXFilerableObject*>(item)) return f->Name();
  // This test stands before the interface one, so a component that matched neither line above is
  // stored with an empty name even if it supports IXFilerable. LoadItem compares the stored name
  // with the name list.
  if (dynamic_cast<rtl::TComponent*>(item)) return {};
  if (auto f = rtl::Supports<IXFilerable>(item)) return f->GetKeyText();
  return {};
}

// A persistent object's wrapped document as an entry.
bool WriteObjectEntry(TXRStream* container, int32_t id, TObject* obj) {
  TMemoryStream doc;
  return SaveWrappedObject(obj, doc) && container->WriteItemFromStream(id, doc);
}

// Reads a wrapped document into an existing object.
bool ReadIntoObject(TObject* obj, rtl::TStream& doc) {
  auto wrapper = rtl::MakeOwned<TXObjectComponent>();
  wrapper->SetObj(obj);
  wrapper->SetKeep(true);
  return wrapper->LoadFromStream(doc, &obj->ClassType());
}

// The class a component's text-form document names on its first line ("object [Name: ]Class").
TClass TextFormClass(TMemoryStream& doc) {
  // The view points into the document's own memory and copies nothing, so the document must
  // outlive it. For "object Ini1: TXIni" the cut at the blank leaves "Ini1: TXIni", the cut at the
  // colon " TXIni", and the trim "TXIni". Without a name there is no colon and the second cut is
  // skipped; a first line without a blank gives null.
  std::string_view bytes(reinterpret_cast<const char*>(doc.Memory()), static_cast<size_t>(doc.Size()));
  std::string_view line = bytes.substr(0, bytes.find_first_of("\r\n"));
  size_t blank = line.find(' ');
  if (blank == std::string_view::npos) return nullptr;
  line = line.substr(blank + 1);
  if (size_t colon = line.find(':'); colon != std::string_view::npos) line = line.substr(colon + 1);
  return rtl::GetClass(rtl::Trim(rtl::Utf8ToString(line)));
}

// Null for an unknown group or a position out of range, so callers can ask for an entry that may
// not be stored. The pointer leads into the container's own entry list and must not be kept across
// a change to it.
const TXREntry* EntryOf(TXRStream* container, const String& group, int header, int entry) {
  TXRGroupObject* g = container->FindGroup(group);
  if (!g || header < 0 || header >= g->Headers().Count()) return nullptr;
  const TXRHeaderObject* h = g->Headers()[header];
  if (entry < 0 || static_cast<size_t>(entry) >= h->Entries.size()) return nullptr;
  return &h->Entries[static_cast<size_t>(entry)];
}

}  // namespace

// ---- Group
// -------------------------------------------------------------------------------------------------

void TXRStreamFilerGroup::Create() {
  TXFilerGroup::Create();
  // Made once and kept if Create runs again; the save and load methods use it without a null
  // check, so Create has to come first.
  if (!dataIndex_) dataIndex_ = rtl::MakeOwned<TXDataIndex>();
  // The two flag steps are not in this default set, so TellStoreData passes False and the payloads
  // go into entries of their own instead of the documents.
  SetWriteSteps({fstObject, fstObjectData, fstItemsData});
}

// Gives the position of the object's header within the group, or -1 when the group is unknown or
// holds none.
int TXRStreamFilerGroup::ObjectHeader(TXRStream* container) const {
  TXRGroupObject* g = container->FindGroup(Name());
  if (!g) return -1;
  const int count = g->Headers().Count();
  // With one kind for both, the kind cannot tell the object from an item, so position decides:
  // header 0 is the object's, provided the object is among the read or write steps.
  if (objectKind_ == itemKind_)
    return count > 0 && (ReadSteps().Has(fstObject) || WriteSteps().Has(fstObject)) ? 0 : -1;
  // Saving into a file again adds a newer object header: the last one holds the object's latest state.
  for (int h = count - 1; h >= 0; --h)
    if (g->Headers()[h]->Body.Kind == objectKind_) return h;
  return -1;
}

// The counterpart of ObjectHeader, and the two must agree. With different kinds, every header that
// is not of the object's kind counts as an item, so all older object headers are left out too.
// With a shared kind, header 0 is left out when the object is among the steps.
bool TXRStreamFilerGroup::IsItemHeader(TXRStream* container, int header) const {
  TXRGroupObject* g = container->FindGroup(Name());
  if (!g || header < 0 || header >= g->Headers().Count()) return false;
  if (objectKind_ != itemKind_) return g->Headers()[header]->Body.Kind != objectKind_;
  const bool objectFirst = ReadSteps().Has(fstObject) || WriteSteps().Has(fstObject);
  return header >= (objectFirst ? 1 : 0);
}

// Must run before BeginItems, which is given the entry count. The ids of the payloads start after
// the fixed entries: with a base of 2 and three bound targets the count becomes 5. The sum has to
// fit 16 bits.
bool TXRStreamFilerGroup::BeforeSaveObject() {
  entryCount_ = objectDataBase_;
  dataIndex_->SetHasData(WriteSteps().Has(fstObjectData));
  dataIndex_->DataIndex()->SetIdBase(entryCount_);
  if (dataIndex_->HasData()) BindDataForSave();
  entryCount_ = static_cast<uint16_t>(dataIndex_->DataIndex()->Count() + objectDataBase_);
  return true;
}

// The same count for an item, from its own base, because an item's header also holds the name
// entry. SaveItem clears the index first; targets left from the previous item would otherwise be
// counted and written again.
bool TXRStreamFilerGroup::BeforeSaveItem(TObject* item) {
  entryCount_ = itemDataBase_;
  dataIndex_->SetHasData(WriteSteps().Has(fstItemsData));
  dataIndex_->DataIndex()->SetIdBase(entryCount_);
  if (dataIndex_->HasData()) BindItemDataForSave(item);
  entryCount_ = static_cast<uint16_t>(dataIndex_->DataIndex()->Count() + itemDataBase_);
  return true;
}

// ---- Saving
// ------------------------------------------------------------------------------------------------

bool TXRStreamFilerGroup::SaveGroup(TXRStream* container, IXProgress* progress) {
  if (!container || !container->CanWrite()) FailSave();
  container->SelectGroup(Name());
  BeforeSaveGroup(true);
  // Added even when there is neither an object nor an item to write, so an empty group still
  // exists in the container. A group that is already there is kept, and the new headers join it.
  if (!container->FindGroup(Name())) {
    TMemoryStream empty;
    if (!container->AddGroup(Name(), empty)) FailSave();
  }
  const int count = ItemCount();
  // One step for each item and one for the object.
  if (progress) progress->SetMax(static_cast<uint32_t>(count) + 1);
  if (WriteSteps().Has(fstObject)) {
    TXProgressStep step(progress);
    if (!SaveObject(container, step.Get())) FailSave();
  }
  for (int i = 0; i < count; ++i) {
    TXProgressStep step(progress);
    if (!SaveItem(container, Item(i), step.Get())) FailSave();
  }
  return true;
}

bool TXRStreamFilerGroup::SaveObject(TXRStream* container, IXProgress* progress) {
  if (!Obj()) {
    // A source of its own per call: saves on several threads never share one.
    TMemoryStream empty;
    // The object's place is held by a header with a single empty entry. Where object and items
    // share a kind this matters: header 0 is taken for the object's, and without the placeholder
    // the first item would be skipped on loading.
    bool ok = container->WriteSingleItem(Name(), objectKind_, eidEmpty, empty);
    if (!ok) SetErrorIfClear(errWrite);
    return ok;
  }
  dataIndex_->Clear();
  if (!BeforeSaveObject()) FailSave();
  // Has to come before the wrapper writes the document, which embeds the payload or not according
  // to this flag.
  TellStoreData(Obj(), WriteSteps().Has(fstObjectFlag));
  TMemoryStream doc;
  auto wrapper = rtl::MakeOwned<TXObjectComponent>();
  if (!wrapper->SaveObject(Obj(), doc) || !CheckSaveStream(doc)) FailSave();
  // The document becomes entry 0, the data index entry 1, and the payloads follow. LoadObject and
  // LoadObjectData read by these positions, so the order cannot change on one side alone.
  if (!container->BeginItems(Name(), objectKind_, false, nullptr, entryCount_) ||
      !container->WriteItemFromStream(eidObject, doc))
    FailSave();
  if (dataIndex_->HasData() && !WriteObjectEntry(container, eidDataIndex, dataIndex_.get())) FailSave();
  {
    TXProgressSection s(progress, 30);
    if (!SaveObjectData(container, s.Get())) FailSave();
  }
  if (!container->EndItems()) FailSave();
  return true;
}

bool TXRStreamFilerGroup::SaveObjectData(TXRStream* container, IXProgress* progress) {
  return SaveDataEntries(container, nullptr, progress);
}

bool TXRStreamFilerGroup::SaveItemData(TXRStream* container, TObject* item, IXProgress* progress) {
  return SaveDataEntries(container, item, progress);
}

// Writes the targets in index order, as loading later fetches each one by its Idx. A null item
// means the payloads belong to the group's object, which selects the custom hook for targets of no
// known kind. The first failure stops the loop.
bool TXRStreamFilerGroup::SaveDataEntries(TXRStream* container, TObject* item, IXProgress* progress) {
  TXDataIndexCollection* entries = dataIndex_->DataIndex();
  for (int i = 0; i < entries->Count(); ++i) {
    TXDataIndexItem* entry = entries->GetItem(i);
    TObject* target = entry->Target();
    bool ok;
    // A null target fails every cast here and therefore also ends up at the custom hook.
    if (auto* stream = dynamic_cast<rtl::TStream*>(target))
      ok = container->WriteItemFromStream(eidStream, *stream);
    else if (auto* text = dynamic_cast<TXStringItem*>(target))
      ok = container->WriteItemFromString(eidName, text->S());
    else if (dynamic_cast<rtl::TPersistent*>(target))
      ok = WriteObjectEntry(container, eidObject, target);
    else
      ok = item ? SaveCustomItemData(container, item, entry) : SaveCustomObjectData(container, entry);
    if (!ok) return false;
  }
  return true;
}

bool TXRStreamFilerGroup::SaveItem(TXRStream* container, TObject* item, IXProgress* progress) {
  // The False becomes a raised write error in SaveGroup, so a null item ends the whole save.
  if (!item) return false;
  dataIndex_->Clear();
  TellStoreData(item, WriteSteps().Has(fstItemsFlag));
  if (!BeforeSaveItem(item)) FailSave();
  TMemoryStream doc;
  int32_t id;
  if (auto* component = dynamic_cast<rtl::TComponent*>(item)) {
    ObjectToStream(component, doc, false);
    id = eidComponent;
  } else {
    auto wrapper = rtl::MakeOwned<TXObjectComponent>();
    if (!wrapper->SaveObject(item, doc)) FailSave();
    // The entry id records which form the document has: a component is written directly, a
    // collection item or other object inside the wrapper.
    id = dynamic_cast<rtl::TCollectionItem*>(item) ? eidItem : eidObject;
  }
  if (!CheckSaveStream(doc)) FailSave();
  // Entry 0 is the name, entry 1 the document and entry 2 the data index. With the name in front,
  // LoadItem can turn an item away without reading its document.
  if (!container->BeginItems(Name(), itemKind_, false, nullptr, entryCount_) ||
      !container->WriteItemFromString(eidName, ItemFilerName(item)) ||
      !container->WriteItemFromStream(id, doc))
    FailSave();
  if (dataIndex_->HasData()) {
    if (!WriteObjectEntry(container, eidDataIndex, dataIndex_.get())) FailSave();
    TXProgressSection s(progress, 20);
    if (!SaveItemData(container, item, s.Get())) FailSave();
  }
  if (!container->EndItems()) FailSave();
  TXRGroupObject* g = container->FindGroup(Name());
  // The header just written is the last one, so its position is the count less one: 2 for the
  // third header.
  SetItemFilerIndex(item, g ? g->Headers().Count() - 1 : -1);
  return true;
}

// ---- Loading
// -----------------------------------------------------------------------------------------------

bool TXRStreamFilerGroup::LoadGroup(TXRStream* container, IXProgress* progress) {
  if (!container || !container->CanRead()) FailLoad();
  TXRGroupObject* g = container->SelectGroup(Name());
  if (!g) return true;  // nothing stored under this name
  const int headers = g->Headers().Count();
  if (progress) progress->SetMax(static_cast<uint32_t>(headers) + 1);
  if (ReadSteps().Has(fstObject)) {
    TXProgressStep step(progress);
    if (!LoadObject(container, step.Get())) FailLoad();
  }
  // The items come after the object. A group with neither a collection nor a list has nowhere to
  // put them, and its item headers are passed over.
  if (SubCollection() || SubList()) {
    for (int h = 0; h < headers; ++h) {
      if (!IsItemHeader(container, h)) continue;
      TXProgressStep step(progress);
      int32_t code = 0;
      // The silent code means the name list did not ask for this item, and the loop goes on. Any
      // other failure ends the load of the group.
      if (!LoadItem(container, h, step.Get(), code) && code != errSilent) FailLoad();
    }
  }
  return AfterLoadGroup();
}

bool TXRStreamFilerGroup::LoadObject(TXRStream* container, IXProgress* progress) {
  // Without an object nothing is read, but AfterLoadObject still runs and gives the answer.
  if (Obj()) {
    // A group stored without the object's header has nothing to read the object from: a failure, not an
    // object left as it was.
    const int h = ObjectHeader(container);
    if (h < 0) FailLoad();
    if (!BeforeLoadObject()) FailLoad();
    TMemoryStream doc;
    {
      TXProgressSection s(progress, 50);
      if (!container->ReadItem(Name(), h, false, s.Get(), doc, 0)) FailLoad();
    }
    entryCount_ = container->LastEntryCount();
    if (!CheckLoadStream(doc) || !ReadIntoObject(Obj(), doc)) FailLoad();
    // The payloads wait until the document has been read, because BindDataForLoad attaches them to
    // parts of the loaded object.
    if (ReadSteps().Has(fstObjectData)) {
      TXProgressSection s(progress, 50);
      if (!LoadObjectData(container, h, s.Get())) FailLoad();
    }
  }
  return AfterLoadObject();
}

bool TXRStreamFilerGroup::LoadObjectData(TXRStream* container, int header, IXProgress* progress) {
  dataIndex_->Clear();
  const TXREntry* e = EntryOf(container, Name(), header, 1);
  // An index is recognised by its id with either sign. Anything else at this position means the
  // object was saved without payloads, which is a success.
  if (!e || (e->Id != eidDataIndex && e->Id != -eidDataIndex)) return true;  // no data index stored
  TMemoryStream doc;
  if (!container->ReadItemChecked(Name(), eidDataIndex, false, nullptr, doc, 1, header) ||
      !ReadIntoObject(dataIndex_.get(), doc))
    return false;
  // Binding follows the reading of the index: the targets are attached to the entries found in it,
  // and there are none before.
  dataIndex_->SetHasData(true);
  BindDataForLoad();
  return LoadDataEntries(container, header, progress);
}

bool TXRStreamFilerGroup::LoadItemData(TXRStream* container, int header, TObject* item,
                                       IXProgress* progress) {
  dataIndex_->Clear();
  // Position 2, one further than for the object, because an item's header begins with its name.
  const TXREntry* e = EntryOf(container, Name(), header, 2);
  if (!e || (e->Id != eidDataIndex && e->Id != -eidDataIndex)) return true;
  TMemoryStream doc;
  if (!container->ReadItemChecked(Name(), eidDataIndex, false, nullptr, doc, 2, header) ||
      !ReadIntoObject(dataIndex_.get(), doc))
    return false;
  dataIndex_->SetHasData(true);
  BindItemDataForLoad(item);
  return LoadDataEntries(container, header, progress);
}

bool TXRStreamFilerGroup::LoadDataEntries(TXRStream* container, int header, IXProgress* progress) {
  TXDataIndexCollection* entries = dataIndex_->DataIndex();
  for (int i = 0; i < entries->Count(); ++i) {
    TXDataIndexItem* entry = entries->GetItem(i);
    // An Idx below 1 cannot be a payload: entry 0 is the object's document or the item's name.
    if (!entry->Active() || entry->Idx() < 1) continue;
    // An entry that no binding gave a target matches none of the casts below and is passed over
    // without failing the load.
    TObject* target = entry->Target();
    if (auto* stream = dynamic_cast<rtl::TStream*>(target)) {
      if (!container->ReadItem(Name(), header, false, nullptr, *stream, entry->Idx())) return false;
    } else if (auto* text = dynamic_cast<TXStringItem*>(target)) {
      String value;
      if (!container->ReadItemToString(Name(), header, false, nullptr, value, entry->Idx())) return false;
      text->SetS(value);
    } else if (auto* persistent = dynamic_cast<rtl::TPersistent*>(target)) {
      TMemoryStream doc;
      if (!container->ReadItem(Name(), header, false, nullptr, doc, entry->Idx())) return false;
      // The document is read into a temporary object and assigned from there, so the bound target
      // stays the same instance and anything holding a pointer to it remains valid. The temporary
      // is freed at the end of the round.
      rtl::Owned<TObject> read(CreateObjectFromStream(doc));
      auto* source = dynamic_cast<rtl::TPersistent*>(read.get());
      if (!source) return false;
      try {
        // Assign may raise when the two classes do not fit; the exception ends here as a read
        // error and a False answer.
        persistent->Assign(source);
      } catch (const std::exception&) {
        SetErrorIfClear(errRead);
        return false;
      }
    }
  }
  return true;
}

// On False the code tells the caller why: errSilent for an item the name list leaves out, errRead
// for a real failure.
bool TXRStreamFilerGroup::LoadItem(TXRStream* container, int header, IXProgress* progress, int32_t& code) {
  code = 0;
  // An empty list means no filter, and then the name entry is not read at all.
  if (NameList().Count() > 0) {
    String name;
    if (!container->ReadItemToString(Name(), header, false, nullptr, name, 0)) {
      code = errRead;
      return false;
    }
    if (!NameListed(name)) {
      code = errSilent;
      return false;
    }
  }
  TMemoryStream doc;
  if (!container->ReadItem(Name(), header, false, nullptr, doc, 1)) {
    code = errRead;
    return false;
  }
  entryCount_ = container->LastEntryCount();
  if (!CheckLoadStream(doc)) {
    code = errRead;
    return false;
  }

  TObject* item = nullptr;
  if (rtl::TCollection* coll = SubCollection()) {
    // A collection appends, so the item just loaded is the last one.
    if (LoadCollectionItem(coll, doc)) item = coll->GetItem(coll->Count() - 1);
  } else if (rtl::TObjectList* list = SubList()) {
    auto* provider = dynamic_cast<ListItemClassProvider*>(list);
    TClass expected = provider ? provider->ListItemClass() : nullptr;
    if (auto* components = dynamic_cast<rtl::TComponentList*>(list)) {
      // Text-form documents name their class; otherwise the list says what it holds.
      TClass cls = TextFormClass(doc);
      if (!cls) cls = expected;
      // The class comes from the document, so it is checked before an instance is made: it must be
      // a component and, where the list names a class, descend from that one. A list expecting
      // TXCustomIni would take a document naming TXIni but not one naming its ancestor
      // TXObservableComponent.
      if (cls && cls->InheritsFrom(&rtl::TComponent::StaticClass()) &&
          (!expected || cls->InheritsFrom(expected))) {
        rtl::Owned<TObject> made(CreateObjectOfClass(cls));
        try {
          // Read before it is added: if the reading raises, the list is unchanged and the
          // half-read component is freed by its owner here.
          if (made) StreamToObject(doc, made.get());
          if (made) {
            components->Add(made.get());
            // Let go of after Add, so that a raising Add still leaves an owner to free the
            // component.
            item = made.release();
          }
        } catch (const std::exception&) {
          item = nullptr;
        }
      }
    } else {
      rtl::Owned<TObject> made(CreateObjectFromStream(doc, nullptr, false, expected));
      if (made) {
        list->Add(made.get());
        item = made.release();
      }
    }
  }
  if (!item) {
    SetErrorIfClear(errRead);
    code = errRead;
    return false;
  }
  // The item is already in its collection or list here and has its index before AfterLoadItem and
  // the payload step run.
  SetItemFilerIndex(item, header);
  bool ok = AfterLoadItem(item);
  if (ok && ReadSteps().Has(fstItemsData)) {
    TXProgressSection s(progress, 50);
    ok = LoadItemData(container, header, item, s.Get());
  }
  if (!ok) {
    // An item whose data did not load is not left behind.
    DiscardItem(item);
    SetErrorIfClear(errRead);
    code = errRead;
  }
  return ok;
}

// ---- Stream items
// ------------------------------------------------------------------------------------------

void TXRStreamItemsFilerGroup::Create() {
  // The base goes first: it makes the data index and sets the write steps this class relies on.
  TXRStreamFilerGroup::Create();
  SetName(u"Streams");
  SetItemKind(hkStreamItem);
}

void TXRStreamItemsFilerGroup::BindItemDataForSave(TObject* item) {
  auto* si = dynamic_cast<TXStreamItem*>(item);
  if (!si || !si->Data()) return;
  // Loading finds the entry by this same name, so the two must stay equal. An item without data
  // adds no entry.
  DataIndex()->DataIndex()->AddItem(u"Data")->SetTarget(si->Data()->DataStream());
}

void TXRStreamItemsFilerGroup::BindItemDataForLoad(TObject* item) {
  auto* si = dynamic_cast<TXStreamItem*>(item);
  if (!si || !si->Data()) return;
  // Emptied before the lookup, so an index without a "Data" entry leaves the stream empty and not
  // with its former content.
  si->Data()->DataStream()->Clear();
  if (TXDataIndexItem* entry = DataIndex()->DataIndex()->FindName(u"Data"))
    entry->Bind(si->Data()->DataStream());
}

// ---- Filer
// -------------------------------------------------------------------------------------------------

rtl::Owned<TXRStream> TXRStreamFiler::NewContainer() {
  TObject* made = containerClass_ ? CreateObjectOfClass(containerClass_) : nullptr;
  auto* container = dynamic_cast<TXRStream*>(made);
  // Also true when no container class is set or none could be made. An instance of the wrong class
  // is freed before the raise, as nobody owns it yet.
  if (!container) {
    if (made) rtl::Free(made);
    throw rtl::EInvalidOperation(u"Not a record container class");
  }
  // The handler holds a plain pointer to this filer, so the container must not outlive it;
  // WithContainer keeps it local to one operation.
  container->SetOnCheckHeader([this](TXRStream* sender, bool& accept) { accept = CheckHeader(sender); });
  return rtl::Owned<TXRStream>(container);
}

// The strictness follows the expected header: an empty one accepts any container, one with a name
// is compared through CheckHeader, and one without a name by its numbers alone, so the stored name
// does not matter then.
bool TXRStreamFiler::CheckHeader(TXRStream* container) {
  const TXRStreamHeader& h = expectedHeader_;
  if (IsXRStreamHeaderEmpty(h)) return true;
  if (!h.Name.empty()) return container->CheckHeader(h);
  return container->CheckHeaderNumbers(h.Kind, h.AppID, h.AppVersion, h.Reserved1, h.Reserved2);
}

bool TXRStreamFiler::WriteHeader(TXRStream* container) {
  if (!IsXRStreamHeaderEmpty(expectedHeader_)) container->SetHeader(expectedHeader_);
  return true;
}

namespace {
// Every stream-filer group in order, each in one step of the range.
void ForEachGroupStep(TXFilerGroupList& groups, IXProgress* progress,
                      const std::function<void(TXRStreamFilerGroup&, IXProgress*)>& run) {
  const int count = groups.Count();
  if (progress) progress->SetMax(static_cast<uint32_t>(count));
  for (int i = 0; i < count; ++i) {
    auto* group = dynamic_cast<TXRStreamFilerGroup*>(groups.GetGroup(i));
    // A group of another kind gets no step, though it was counted in the maximum.
    if (!group) continue;
    TXProgressStep step(progress);
    run(*group, step.Get());
  }
}
}  // namespace

bool TXRStreamFiler::LoadGroups(TXRStream* container, IXProgress* progress) {
  ForEachGroupStep(Groups(), progress,
                   [&](TXRStreamFilerGroup& g, IXProgress* p) { g.LoadGroup(container, p); });
  return true;
}

// SaveGroup reports a failure by raising, so the first failing group ends the loop and the groups
// after it are not written.
bool TXRStreamFiler::SaveGroups(TXRStream* container, IXProgress* progress) {
  ForEachGroupStep(Groups(), progress,
                   [&](TXRStreamFilerGroup& g, IXProgress* p) { g.SaveGroup(container, p); });
  return true;
}

// The shared frame of every load and save here; the caller supplies just the way to open the
// container. An open that answers False skips the groups and makes the result False.
bool TXRStreamFiler::WithContainer(bool save, int code, IXProgress* progress, bool raise,
                                   const std::function<bool(TXRStream&)>& open) {
  TXProgressRange end(progress);
  return Guarded(rmFirstWins, code, raise, [&] {
    bool ok = false;
    rtl::Owned<TXRStream> container = NewContainer();
    if (open(*container)) {
      TXProgressSection s(progress, 80);
      ok = save ? SaveGroups(container.get(), s.Get()) : LoadGroups(container.get(), s.Get());
    }
    // Closed inside the guarded body, so an exception from closing counts as a failure of the
    // operation. When a group raises, this line is skipped and the container is freed by its
    // owner.
    container->Close();
    return ok;
  });
}

bool TXRStreamFiler::LoadFromStream(rtl::TStream& stream, IXProgress* progress, bool raise) {
  return WithContainer(false, errRead, progress, raise, [&](TXRStream& c) {
    return c.OpenStream(rsRead, &stream, false, nullptr, BaseOffset());
  });
}

bool TXRStreamFiler::ImportFromStream(rtl::TStream&, IXProgress* progress, bool raise) {
  TXProgressRange end(progress);
  SetErrorIfClear(errRead, 0, {}, raise);
  return false;
}

bool TXRStreamFiler::SaveToStream(rtl::TStream& stream, IXProgress* progress, bool raise) {
  return WithContainer(true, errWrite, progress, raise, [&](TXRStream& c) {
    // The header is set before the open, since the open is what creates the container in the
    // stream.
    c.SetHeader(expectedHeader_);
    return c.OpenStream(rsCreate | rsWrite, &stream, false, nullptr, BaseOffset());
  });
}

bool TXRStreamFiler::SaveIntoExisting(const String& fileName, bool append, IXProgress* progress, bool raise) {
  // With no file to add to, this is an ordinary save to a new one. Otherwise existing groups are
  // kept and SaveGroup adds headers to them, which is why ObjectHeader searches from the end.
  if (!os::FileExists(fileName)) return SaveToFile(fileName, progress, raise);
  return WithContainer(true, errWrite, progress, raise, [&](TXRStream& c) {
    return append ? c.OpenFileForAppend(rsOpenOrCreate | rsRead | rsWrite, fileName, false, nullptr,
                                        BaseOffset())
                  : c.OpenFile(rsRead | rsWrite, fileName, false, nullptr, BaseOffset());
  });
}

bool TXRStreamFiler::SaveIntoFile(const String& fileName, IXProgress* progress, bool raise) {
  return SaveIntoExisting(fileName, false, progress, raise);
}

bool TXRStreamFiler::AppendToFile(const String& fileName, IXProgress* progress, bool raise) {
  return SaveIntoExisting(fileName, true, progress, raise);
}

void RegisterStreamFilerClasses() {
  rtl::RegisterClasses({&TXRStreamFilerGroup::StaticClass(), &TXRStreamItemsFilerGroup::StaticClass(),
                        &TXRStreamFiler::StaticClass()});
}

}  // namespace vl
