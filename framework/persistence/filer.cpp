/*
 * Moves an object tree between memory and an external form through a filer and its ordered list of
 * groups. In the base filer, text and bytes are wrapped as a stream and end in LoadFromStream or
 * ImportFromStream, as the load mode says, and saves go through SaveToStream. The text filer turns
 * this round: its stream operations call the string ones, and saving joins the texts of the
 * groups. Init has to come first, since it empties the group list that descendants then fill. The
 * one-call loads run that whole sequence on a short-lived filer, and the data index classes keep
 * named entries for a filed object.
 */
#include "framework/persistence/filer.h"

#include <cstdio>

#include "framework/core/errors.h"
#include "framework/core/io.h"
#include "platform/os/files.h"
#include "platform/rtl/filestreams.h"
#include "platform/rtl/scope.h"

namespace vl {

namespace {

// The range an entry point was given: ended exactly once when the entry point returns, however it returns.
// Sections opened for callees are ended by the callees (entry points) or by Close (hooks).
using ProgressRange = TXProgressRange;

RawByteString ReadWholeStream(rtl::TStream& stream) {
  const int64_t size = stream.Size();
  RawByteString bytes;
  if (size <= 0) return bytes;
  bytes.resize(static_cast<size_t>(size));
  // The size covers the whole stream, so reading has to start at 0 wherever the caller left the
  // position.
  stream.SetPosition(0);
  stream.ReadBuffer(bytes.data(), size);
  return bytes;
}

void WriteBytes(rtl::TStream& stream, const RawByteString& bytes) {
  if (!bytes.empty()) stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

bool AllBelow0x80(const RawByteString& bytes) {
  // The unsigned type matters: where plain char is signed, a byte such as 0xC3 would be negative
  // and pass the test.
  for (unsigned char c : bytes)
    if (c >= 0x80) return false;
  return true;
}

}  // namespace

// ---- TXFilerGroup
// ------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXFilerGroup) {}

void TXFilerGroup::Construct() {
  rtl::TPersistent::Construct();
  Create();
}

// Resets everything it touches, so a descendant that changed its steps before calling this would
// lose the change.
void TXFilerGroup::Create() {
  readSteps_ = kDefaultReadSteps;
  writeSteps_ = kDefaultWriteSteps;
  nameList_->Clear();
}

// The class is tested on each call, so a sub-object set later is seen at once. At most one of
// SubCollection and SubList answers for a given object; with neither, the group has no items.
rtl::TCollection* TXFilerGroup::SubCollection() const {
  return subObj_ && subObj_->InheritsFrom(rtl::TCollection::StaticClass())
             ? static_cast<rtl::TCollection*>(subObj_)
             : nullptr;
}

rtl::TObjectList* TXFilerGroup::SubList() const {
  return subObj_ && subObj_->InheritsFrom(rtl::TObjectList::StaticClass())
             ? static_cast<rtl::TObjectList*>(subObj_)
             : nullptr;
}

int TXFilerGroup::ItemCount() const {
  if (auto* c = SubCollection()) return c->Count();
  if (auto* l = SubList()) return l->Count();
  return 0;
}

rtl::TObject* TXFilerGroup::Item(int index) const {
  if (auto* c = SubCollection()) return c->GetItem(index);
  if (auto* l = SubList()) return l->GetItem(index);
  // Reached only when the sub-object is missing or is neither kind of container; then every index
  // is out of range, 0 included.
  throw rtl::EListError(u"List index out of bounds (" + rtl::IntToStr(index) + u")");
}

bool TXFilerGroup::NameListed(StringView name) const {
  return nameList_->Count() == 0 || nameList_->IndexOf(name) >= 0;
}

void TXFilerGroup::ClearData() {
  // The hook runs while the items are still there, so a descendant can look at them. The
  // sub-object is looked up afterwards, so one replaced by the hook is the one emptied.
  DoClearData();
  if (auto* c = SubCollection())
    c->Clear();
  else if (auto* l = SubList())
    l->Clear();
}

// Finds the item by its address, not by name or content, so an equal item elsewhere in the
// container stays.
void TXFilerGroup::DiscardItem(rtl::TObject* item) {
  if (!item) return;
  if (auto* c = SubCollection()) {
    for (int i = 0; i < c->Count(); ++i)
      if (c->GetItem(i) == item) {
        // Deleting from a collection also frees the item, so the pointer must not be used after
        // this; the return also ends a loop whose indexes have just shifted.
        c->Delete(i);
        return;
      }
  } else if (auto* l = SubList()) {
    const int index = l->IndexOf(item);
    if (index < 0) return;
    // An owning list frees the object as it deletes it. Any other list only lets go of it, so the
    // object is taken out first and freed here; the list never holds a pointer to a freed object.
    if (l->OwnsObjects()) {
      l->Delete(index);
    } else {
      l->Extract(item);
      rtl::Free(item);
    }
  }
}

bool TXFilerGroup::SaveObjectToText(String& text, IXProgress*, bool) {
  text.clear();
  return true;
}

bool TXFilerGroup::SaveItemToText(rtl::TObject*, String& text, IXProgress*, bool) {
  text.clear();
  return true;
}

bool TXFilerGroup::SaveToText(String& text, IXProgress*, bool) {
  text.clear();
  return true;
}

bool TXFilerGroup::SaveToRawText(RawByteString& bytes, IXProgress*, bool) {
  bytes.clear();
  return true;
}

// ---- TXFilerGroupList
// --------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXFilerGroupList) {}

// Group names may repeat, since adding does not check for duplicates; the group added earliest is
// found.
TXFilerGroup* TXFilerGroupList::FindGroup(StringView name) const {
  for (int i = 0; i < Count(); ++i)
    if (GetGroup(i)->Name() == name) return GetGroup(i);
  return nullptr;
}

TXFilerGroup* TXFilerGroupList::AddNamedGroup(TClass groupClass, TXFiler* filer, rtl::TObject* obj,
                                              rtl::TObject* subObj, const String& name) {
  // Checked before the cast below, which is static and would accept an object of any class.
  if (!groupClass || !groupClass->InheritsFrom(&TXFilerGroup::StaticClass()))
    throw rtl::EInvalidOperation(u"Not a filer group class");
  rtl::TObject* created = rtl::CreateInstance(groupClass);
  if (!created) throw rtl::EInvalidOperation(u"Cannot create " + groupClass->Name());
  auto* group = static_cast<TXFilerGroup*>(created);
  group->SetFiler(filer);
  group->SetObj(obj);
  group->SetSubObj(subObj);
  group->SetName(name);
  // Until Add returns, no list owns the group, so the guard frees it if Add throws. Afterwards the
  // owning list frees it, and the guard must be dismissed or the group would be freed twice.
  auto free = rtl::OnScopeExit([group] { rtl::Free(group); });
  Add(group);
  free.Dismiss();
  return group;
}

TXFilerGroup* TXFilerGroupList::AddGroup(TClass groupClass, TXFiler* filer, rtl::TObject* obj,
                                         rtl::TObject* subObj) {
  return AddNamedGroup(groupClass, filer, obj, subObj, {});
}

// ---- TXFiler
// -----------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXFiler) {}

TXFiler::~TXFiler() = default;

void TXFiler::Construct() {
  rtl::TPersistent::Construct();
  Create();
}

// The mode goes to InitMode, not to LoadMode, which keeps its value. Emptying the groups lets one
// filer be used for another object, but it also means that a descendant must call this before it
// adds its own groups.
void TXFiler::Init(rtl::TObject* obj, uint32_t mode, const TXFilerParams& params) {
  obj_ = obj;
  initMode_ = mode;
  params_ = params;
  groups_->Clear();
}

void TXFiler::ClearData() {
  for (int i = 0; i < groups_->Count(); ++i) groups_->GetGroup(i)->ClearData();
}

// The text or bytes as a stream, read by one of the stream entry points; overwriting 44, success clears.
bool TXFiler::ReadBytesVia(const RawByteString& bytes, StreamEntry via, IXProgress* progress, bool raise) {
  // Callers hand their progress straight in and make no range of their own, because this one
  // already ends it; a second would end it twice.
  ProgressRange range(progress);
  return Guarded(rmOverwrite, errRead, raise, [&] {
    rtl::TStringStream stream(bytes);
    // A call through a member pointer is still virtual, so the descendant's form runs. The inner
    // call gets false for raise, which leaves the caller's flag to Guarded alone.
    return (this->*via)(stream, range.Section(100), false);
  });
}

bool TXFiler::LoadFromString(const String& text, IXProgress* progress, bool raise) {
  return ReadBytesVia(rtl::StringToUtf8(text), &TXFiler::LoadFromStream, progress, raise);
}

bool TXFiler::LoadFromRawString(const RawByteString& bytes, IXProgress* progress, bool raise) {
  return ReadBytesVia(bytes, &TXFiler::LoadFromStream, progress, raise);
}

bool TXFiler::LoadFromStream(rtl::TStream&, IXProgress* progress, bool raise) {
  ProgressRange range(progress);
  // A code stored earlier is kept, so a more exact error is not replaced by this general one.
  SetErrorIfClear(errRead, 0, {}, raise);
  return false;
}

bool TXFiler::ImportFromString(const String& text, IXProgress* progress, bool raise) {
  return ReadBytesVia(rtl::StringToUtf8(text), &TXFiler::ImportFromStream, progress, raise);
}

bool TXFiler::ImportFromRawString(const RawByteString& bytes, IXProgress* progress, bool raise) {
  return ReadBytesVia(bytes, &TXFiler::ImportFromStream, progress, raise);
}

bool TXFiler::ImportFromStream(rtl::TStream&, IXProgress* progress, bool raise) {
  ProgressRange range(progress);
  SetErrorIfClear(errRead, 0, {}, raise);
  return false;
}

bool TXFiler::LoadStringByMode(const String& text, IXProgress* progress, bool raise) {
  return ReadBytesVia(rtl::StringToUtf8(text), &TXFiler::LoadStreamByMode, progress, raise);
}

bool TXFiler::LoadRawStringByMode(const RawByteString& bytes, IXProgress* progress, bool raise) {
  return ReadBytesVia(bytes, &TXFiler::LoadStreamByMode, progress, raise);
}

bool TXFiler::LoadStreamByMode(rtl::TStream& stream, IXProgress* progress, bool raise) {
  ProgressRange range(progress);
  // Tested ahead of Guarded because a bad mode overwrites the stored code, while the guarded part
  // below keeps an earlier one. It also leaves lmImport as the only mode that can reach the
  // default branch.
  if (loadMode_ > lmImport) {
    SetError(errRead, 0, {}, raise);
    return false;
  }
  // The form stored its own code; this one is for a form that failed without saying why.
  return Guarded(rmFirstWins, errRead, raise, [&] {
    switch (loadMode_) {
      // Clearing comes before reading, so a load that fails in this mode does not bring the old
      // data back.
      case lmClear: ClearData(); return LoadFromStream(stream, range.Section(100), false);
      case lmOver: return LoadFromStream(stream, range.Section(100), false);
      default: return ImportFromStream(stream, range.Section(100), false);
    }
  });
}

bool TXFiler::LoadFromFile(const String& fileName, IXProgress* progress, bool raise) {
  ProgressRange range(progress);
  return Guarded(rmFirstWins, errRead, raise, [&] {
    // Opened inside the guarded body, so that failing to open the file counts as a failed load.
    rtl::TFileStream stream(fileName, rtl::fmOpenRead | rtl::fmShareDenyWrite);
    return LoadStreamByMode(stream, range.Section(100), false);
  });
}

bool TXFiler::SaveToString(String& text, IXProgress* progress, bool raise) {
  ProgressRange range(progress);
  return Guarded(rmOverwrite, errWrite, raise, [&] {
    rtl::TStringStream stream;
    // Only pure ASCII reads back as the same bytes through LoadFromString; anything else would come back
    // altered, so the form's bytes are refused here rather than returned damaged.
    if (!SaveToStream(stream, range.Section(100), false) || !AllBelow0x80(stream.DataString())) return false;
    // Assigned only after both tests pass, so the caller's text is unchanged on failure. With
    // nothing but ASCII left, the conversion gives the same text under the usual ANSI code pages.
    text = rtl::AnsiToString(stream.DataString());
    return true;
  });
}

bool TXFiler::SaveToRawString(RawByteString& bytes, IXProgress* progress, bool raise) {
  ProgressRange range(progress);
  return Guarded(rmOverwrite, errWrite, raise, [&] {
    rtl::TStringStream stream;
    if (!SaveToStream(stream, range.Section(100), false)) return false;
    // Copied only after a successful save; on failure the caller's bytes stay as they were.
    bytes = stream.DataString();
    return true;
  });
}

bool TXFiler::SaveToStream(rtl::TStream&, IXProgress* progress, bool raise) {
  ProgressRange range(progress);
  SetErrorIfClear(errWrite, 0, {}, raise);
  return false;
}

bool TXFiler::SaveToFile(const String& fileName, IXProgress* progress, bool raise) {
  ProgressRange range(progress);
  return Guarded(rmFirstWins, errWrite, raise, [&] {
    return SaveFileAtomically(
        fileName, [&](rtl::TStream& stream) { return SaveToStream(stream, range.Section(100), false); });
  });
}

bool TXFiler::SaveIntoFile(const String&, IXProgress* progress, bool raise) {
  ProgressRange range(progress);
  SetErrorIfClear(errWrite, 0, {}, raise);
  return false;
}

bool TXFiler::AppendToFile(const String& fileName, IXProgress* progress, bool raise) {
  // No range is made here, since SaveIntoFile ends the one it is given.
  return SaveIntoFile(fileName, progress, raise);
}

// ---- Text filer
// ----------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXTextFilerGroup) {}

// Ends only the steps it begins itself; the range it was given is closed by the caller, here
// SaveGroupTexts. On failure the text may hold the parts written so far, which SaveGroupTexts
// drops.
bool TXTextFilerGroup::SaveToText(String& text, IXProgress* progress, bool raise) {
  text.clear();
  bool ok = BeforeSaveGroup(true);
  // Looked up after BeforeSaveGroup, so that hook may still change the collection. From here on
  // the count is fixed, and a hook that removed items would send the loop past the end. An object
  // list is not a collection and gives no item texts.
  rtl::TCollection* items = SubCollection();
  const int count = items ? items->Count() : 0;
  // One step for the object and one for each item: 3 items make 4 steps, and an empty or absent
  // collection makes 1.
  if (ok && progress) progress->SetMax(static_cast<uint32_t>(count) + 1);
  auto step = [progress](auto&& hook) {
    if (progress) progress->BeginStep();
    // The guard ends the step even when the hook throws, so begun and ended sections stay paired.
    auto end = rtl::OnScopeExit([progress] {
      if (progress) progress->EndSection();
    });
    return static_cast<bool>(hook());
  };
  if (ok) {
    String part;
    if (WriteSteps().Has(fstObject))
      ok = step([&] { return SaveObjectToText(part, progress, false); });
    else if (progress) {
      // An object that is not written still uses up its step; otherwise a group with 3 items would
      // stop at 3 of 4.
      progress->BeginStep();
      progress->EndSection();
    }
    if (ok) text += part;
  }
  for (int i = 0; ok && i < count; ++i) {
    String part;
    ok = step([&] { return SaveItemToText(items->GetItem(i), part, progress, false); });
    if (ok) text += part;
  }
  if (!ok) SetErrorIfClear(errWrite, 0, {}, raise);
  return ok;
}

bool TXTextFilerGroup::SaveToRawText(RawByteString& bytes, IXProgress*, bool) {
  // A group of this kind adds no bytes to SaveToRawString and still counts as saved; a form with a
  // byte representation overrides this.
  bytes.clear();
  return true;
}

RTL_DEFINE_CLASS(TXTextFiler) {}

// Runs opposite to the base, where LoadFromString calls LoadFromStream. A text form must therefore
// not fall back on TXFiler::LoadFromString, or the two would call each other without end; the
// override below breaks that circle. Importing follows the same rule.
bool TXTextFiler::LoadFromStream(rtl::TStream& stream, IXProgress* progress, bool raise) {
  ProgressRange range(progress);
  return Guarded(rmFirstWins, errRead, raise, [&] {
    return LoadFromString(rtl::Utf8ToString(ReadWholeStream(stream)), range.Section(100), false);
  });
}

bool TXTextFiler::ImportFromStream(rtl::TStream& stream, IXProgress* progress, bool raise) {
  ProgressRange range(progress);
  return Guarded(rmFirstWins, errRead, raise, [&] {
    return ImportFromString(rtl::Utf8ToString(ReadWholeStream(stream)), range.Section(100), false);
  });
}

bool TXTextFiler::LoadFromString(const String&, IXProgress* progress, bool raise) {
  ProgressRange range(progress);
  SetError(errRead, 0, {}, raise);
  return false;
}

// The bytes are not passed on to LoadFromString, so a form that overrides only that one still
// refuses byte strings; it has to override this as well.
bool TXTextFiler::LoadFromRawString(const RawByteString&, IXProgress* progress, bool raise) {
  ProgressRange range(progress);
  SetError(errRead, 0, {}, raise);
  return false;
}

bool TXTextFiler::ImportFromString(const String&, IXProgress* progress, bool raise) {
  ProgressRange range(progress);
  SetError(errRead, 0, {}, raise);
  return false;
}

bool TXTextFiler::ImportFromRawString(const RawByteString&, IXProgress* progress, bool raise) {
  ProgressRange range(progress);
  SetError(errRead, 0, {}, raise);
  return false;
}

namespace {
// The text by the filer's load mode: clear then load, load over, or import; any other mode fails with 44.
template <class Text>
bool LoadTextByMode(TXFiler& filer, const Text& text, bool (TXFiler::*load)(const Text&, IXProgress*, bool),
                    bool (TXFiler::*import)(const Text&, IXProgress*, bool), IXProgress* progress,
                    bool raise) {
  ProgressRange range(progress);
  return Guarded(rmOverwrite, errRead, raise, [&] {
    switch (filer.LoadMode()) {
      // The groups are emptied before the text is looked at, so a text that turns out to be bad
      // leaves them cleared. The member pointers call the descendant's overrides.
      case lmClear: filer.ClearData(); return (filer.*load)(text, range.Section(100), false);
      case lmOver: return (filer.*load)(text, range.Section(100), false);
      case lmImport: return (filer.*import)(text, range.Section(100), false);
      default: return false;
    }
  });
}
}  // namespace

bool TXTextFiler::LoadStringByMode(const String& text, IXProgress* progress, bool raise) {
  return LoadTextByMode(*this, text, &TXFiler::LoadFromString, &TXFiler::ImportFromString, progress, raise);
}

bool TXTextFiler::LoadRawStringByMode(const RawByteString& bytes, IXProgress* progress, bool raise) {
  return LoadTextByMode(*this, bytes, &TXFiler::LoadFromRawString, &TXFiler::ImportFromRawString, progress,
                        raise);
}

namespace {
// Every group's text in order, each group in one step of the range; the result only when all succeeded.
template <class Text>
bool SaveGroupTexts(TXFilerGroupList& groups, Text& out, bool (TXFilerGroup::*save)(Text&, IXProgress*, bool),
                    IXProgress* progress, bool raise) {
  ProgressRange range(progress);
  return Guarded(rmOverwrite, errWrite, raise, [&] {
    Text result;
    const int count = groups.Count();
    // Each group counts as one step whatever its size: with 4 groups, each gets a quarter of the
    // range.
    range.SetMax(static_cast<uint32_t>(count));
    for (int i = 0; i < count; ++i) {
      Text part;
      IXProgress* step = range.Step();
      bool ok;
      {
        // The group hooks do not end their step, so it is closed here, before the result is
        // tested; a failed or throwing group closes its step too.
        auto close = rtl::OnScopeExit([&range] { range.Close(); });
        ok = (groups.GetGroup(i)->*save)(part, step, false);
      }
      if (!ok) return false;
      result += part;
    }
    // The caller's value is replaced only once every group has succeeded. Groups giving "a", ""
    // and "b" make "ab"; a failure in the third leaves the old value in place.
    out = std::move(result);
    return true;
  });
}
}  // namespace

bool TXTextFiler::SaveToString(String& text, IXProgress* progress, bool raise) {
  return SaveGroupTexts(Groups(), text, &TXFilerGroup::SaveToText, progress, raise);
}

bool TXTextFiler::SaveToRawString(RawByteString& bytes, IXProgress* progress, bool raise) {
  return SaveGroupTexts(Groups(), bytes, &TXFilerGroup::SaveToRawText, progress, raise);
}

bool TXTextFiler::SaveToStream(rtl::TStream& stream, IXProgress* progress, bool raise) {
  ProgressRange range(progress);
  return Guarded(rmFirstWins, errWrite, raise, [&] {
    String text;
    // The whole text is built before the first byte is written, so a failing group leaves the
    // stream untouched. SaveToString must not be the base's version, which would call back into
    // this method.
    if (!SaveToString(text, range.Section(100), false)) return false;
    WriteBytes(stream, rtl::StringToUtf8(text));
    return true;
  });
}

// ---- One-call loading
// ----------------------------------------------------------------------------------------

namespace {

// The caller makes the progress range and passes it in, so it is ended even when the class is
// refused before any loading starts. The load argument supplies the one call that differs between
// bytes, stream and file.
template <class Load>
bool LoadObjectWith(TClass filerClass, rtl::TObject* obj, uint32_t mode, const TXFilerParams& params,
                    ProgressRange& range, bool raise, Load load) {
  return Guarded(rmFirstWins, errRead, raise, [&] {
    if (!filerClass || !filerClass->InheritsFrom(&TXFiler::StaticClass())) return false;
    // The filer lives only for this call and is freed on every way out, so nothing may keep a
    // pointer to it or its groups.
    rtl::Owned<TXFiler> filer(static_cast<TXFiler*>(rtl::CreateInstance(filerClass)));
    if (!filer) return false;
    filer->Init(obj, mode, params);
    // The order rests on short-circuiting: a false from BeforeLoad skips the load, and a failed
    // load skips AfterLoad. A false from AfterLoad fails the call although the object has already
    // been read.
    return filer->BeforeLoad() && load(*filer, range.Section(100)) && filer->AfterLoad();
  });
}

}  // namespace

bool LoadObjectFromRawString(TClass filerClass, rtl::TObject* obj, uint32_t mode, const TXFilerParams& params,
                             const RawByteString& bytes, IXProgress* progress, bool raise) {
  ProgressRange range(progress);
  return LoadObjectWith(filerClass, obj, mode, params, range, raise, [&](TXFiler& filer, IXProgress* p) {
    return filer.LoadRawStringByMode(bytes, p, false);
  });
}

bool LoadObjectFromStream(TClass filerClass, rtl::TObject* obj, uint32_t mode, const TXFilerParams& params,
                          rtl::TStream& stream, IXProgress* progress, bool raise) {
  ProgressRange range(progress);
  return LoadObjectWith(filerClass, obj, mode, params, range, raise, [&](TXFiler& filer, IXProgress* p) {
    return filer.LoadStreamByMode(stream, p, false);
  });
}

bool LoadObjectFromFile(TClass filerClass, rtl::TObject* obj, uint32_t mode, const TXFilerParams& params,
                        const String& fileName, IXProgress* progress, bool raise) {
  ProgressRange range(progress);
  // Tested before a filer is created, so a missing file leaves the object untouched and reports
  // its own code and name instead of the general read error.
  if (!os::FileExists(fileName)) {
    SetErrorIfClear(errFileNotFound, 0, fileName, raise);
    return false;
  }
  return LoadObjectWith(filerClass, obj, mode, params, range, raise, [&](TXFiler& filer, IXProgress* p) {
    return filer.LoadFromFile(fileName, p, false);
  });
}

// ---- Data index
// ----------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXDataIndexItem) {
  b.Integer(u"Idx", &TXDataIndexItem::Idx, &TXDataIndexItem::SetIdx);
  b.Text(u"XFilter", &TXDataIndexItem::XFilter, &TXDataIndexItem::SetXFilter);
}

TXDataIndexItem::TXDataIndexItem(rtl::TCollection* collection) : TXYCollectionItem(collection) {}

void TXDataIndexItem::Clear() {
  TXYCollectionItem::Clear();
  active_ = false;
  // The target is only let go, not freed, because the entry does not own it.
  target_ = nullptr;
  data_->Clear();
}

RTL_DEFINE_CLASS(TXDataIndexCollection) {}

// The item class given here is what Add creates, and the static casts in AddItem and GetItem
// depend on it.
TXDataIndexCollection::TXDataIndexCollection(rtl::TPersistent* owner)
    : TXPersistentCollection(&TXDataIndexItem::StaticClass(), owner) {}

TXDataIndexItem* TXDataIndexCollection::AddItem(const String& name, const String& xFilter, uint32_t lgID) {
  auto* item = static_cast<TXDataIndexItem*>(Add());
  item->SetName(name);
  item->SetXFilter(xFilter);
  item->SetLgID(lgID);
  // Worked out once, after Add has given the entry its position: with an id base of 10, the third
  // entry (position 2) gets 12. Changing the id base later does not renumber entries already
  // there.
  item->SetIdx(item->Index() + idBase_);
  return item;
}

// Names may repeat, since AddItem does not check them; a linear search returns the earliest match.
TXDataIndexItem* TXDataIndexCollection::FindName(StringView name) const {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->Name() == name) return GetItem(i);
  return nullptr;
}

RTL_DEFINE_CLASS(TXDataIndex) { b.Object(u"DataIndex", &TXDataIndex::DataIndex, &TXDataIndex::SetDataIndex); }

TXDataIndex::TXDataIndex() : dataIndex_(rtl::New<TXDataIndexCollection>(this)) {}

void TXDataIndex::SetDataIndex(TXDataIndexCollection* value) {
  // The entries are copied and the given collection stays with its owner. Being handed its own
  // collection is a no-op, so it is never assigned to itself.
  if (value != dataIndex_.get()) dataIndex_->Assign(value);
}

void TXDataIndex::SetLgID(uint32_t value) {
  TXFilerableObject::SetLgID(value);
  // Sets the id of the collection only; entries keep the id they were added with, and AddItem
  // takes its id from its argument rather than from here.
  if (dataIndex_) dataIndex_->SetLgID(value);
}

void TXDataIndex::Clear() {
  TXFilerableObject::Clear();
  if (dataIndex_) dataIndex_->Clear();
  hasData_ = false;
}

bool TXDataIndex::DoAssign(rtl::TPersistent* source) {
  // A source of another class skips this part and is left to the base, whose result decides. For a
  // data index the base runs as well, so the inherited fields are handled too.
  if (auto* other = dynamic_cast<TXDataIndex*>(source)) {
    hasData_ = other->hasData_;
    dataIndex_->Assign(other->dataIndex_.get());
  }
  return TXFilerableObject::DoAssign(source);
}

void RegisterFilerClasses() {
  // A class added to this unit needs an entry here before it can be created by name.
  rtl::RegisterClasses({&TXFilerGroup::StaticClass(), &TXFilerGroupList::StaticClass(),
                        &TXFiler::StaticClass(), &TXTextFilerGroup::StaticClass(),
                        &TXTextFiler::StaticClass(), &TXDataIndexItem::StaticClass(),
                        &TXDataIndexCollection::StaticClass(), &TXDataIndex::StaticClass()});
}

}  // namespace vl
