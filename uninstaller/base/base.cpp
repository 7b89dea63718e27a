/*
 * Gives the uninstaller its persistent objects, lists, collections, components and payload
 * holders, and splits and searches the command line. Copying follows one path: Assign runs a
 * DoAssign hook, each class copies its own fields there and then calls its base, and a source that
 * the hook leaves unhandled is asked to copy itself through AssignTo. Changeable objects wrap this
 * in an update bracket, so one assignment ends in one notification once the outermost bracket
 * closes. Payload objects keep their bytes unpacked in a memory stream and pack them only while
 * being stored. RegisterBaseClasses has to run before stored data naming these classes is read.
 */
#include "uninstaller/base/base.h"

#include <chrono>
#include <cmath>

#include "framework/core/compress.h"
#include "framework/core/strings_x.h"
#include "platform/os/files.h"
#include "platform/os/filesystem.h"
#include "platform/os/process.h"
#include "platform/rtl/filestreams.h"
#include "platform/rtl/scope.h"
#include "platform/rtl/typinfo.h"
#include "uninstaller/base/sysutils.h"

namespace xu {

// ---- Type information
// -------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXuPersistent) {}
RTL_DEFINE_CLASS(TXuChangeablePersistent) {}
RTL_DEFINE_CLASS(TXuObject) {
  b.Implements<vl::IXDataStorable>();
  // The quoted names identify the properties in stored data, so renaming one cuts off data written
  // under the old name.
  b.Integer(u"LgID", &TXuObject::LgID, &TXuObject::SetLgID, 0);
}
RTL_DEFINE_CLASS(TXuLgObject) {}
RTL_DEFINE_CLASS(TXChangeableObject) {}
RTL_DEFINE_CLASS(TXThreadableObject) {}
RTL_DEFINE_CLASS(TXuObjectList) {}
RTL_DEFINE_CLASS(TXuPersistentItem) {
  b.Text(u"Name", &TXuPersistentItem::Name, &TXuPersistentItem::SetName);
}
RTL_DEFINE_CLASS(TXuPersistentCollection) {}
RTL_DEFINE_CLASS(TXuCollectionItem) {
  b.Implements<vl::IXDataStorable>();
  b.Integer(u"LgID", &TXuCollectionItem::LgID, &TXuCollectionItem::SetLgID, 0);
}
RTL_DEFINE_CLASS(TXuCollection) {}
RTL_DEFINE_CLASS(TXuStringItem) { b.Text(u"s", &TXuStringItem::s, &TXuStringItem::Sets); }
RTL_DEFINE_CLASS(TXuStringCollection) {}
RTL_DEFINE_CLASS(TXuComponent) {}
RTL_DEFINE_CLASS(TXuComponentList) {}
RTL_DEFINE_CLASS(TXuStreamObject) {
  b.Boolean(u"Compressed", &TXuStreamObject::Compressed, &TXuStreamObject::SetCompressed);
  b.Text(u"DataClass", &TXuStreamObject::DataClass, &TXuStreamObject::SetDataClass);
  // The payload travels as the defined property "Data" or "CData", not as this object.
  b.Object(u"DataStream", &TXuStreamObject::DataStream, nullptr).Stored = false;
  b.Text(u"FileName", &TXuStreamObject::FileName, &TXuStreamObject::SetFileName);
  b.Text(u"Version", &TXuStreamObject::Version, &TXuStreamObject::SetVersion);
  b.Float(u"TimeStamp", &TXuStreamObject::TimeStamp, &TXuStreamObject::SetTimeStamp,
          rtl::FloatType::DateTime);
  b.Int64(u"Size", &TXuStreamObject::Size, &TXuStreamObject::SetSize).Default = 0;
}
RTL_DEFINE_CLASS(TXSizeStreamObject) {
  b.Integer(u"Width", &TXSizeStreamObject::Width, &TXSizeStreamObject::SetWidth);
  b.Integer(u"Height", &TXSizeStreamObject::Height, &TXSizeStreamObject::SetHeight);
}
RTL_DEFINE_CLASS(TXStoredStream) { b.Object(u"Data", &TXStoredStream::Data, &TXStoredStream::SetData); }
RTL_DEFINE_CLASS(TXuStreamItem) {
  b.Text(u"XFilter", &TXuStreamItem::XFilter, &TXuStreamItem::SetXFilter);
  b.Object(u"Data", &TXuStreamItem::Data, &TXuStreamItem::SetData);
}
RTL_DEFINE_CLASS(TXStreamCollectionObject) {
  b.Text(u"IndexFileName", &TXStreamCollectionObject::IndexFileName,
         &TXStreamCollectionObject::SetIndexFileName);
}
RTL_DEFINE_CLASS(TXuStreamCollection) {}
RTL_DEFINE_CLASS(TXuSubStream) {}
RTL_DEFINE_CLASS(TXParameters) {}

// ---- Persistent roots
// -------------------------------------------------------------------------------------

namespace {
// The assignment protocol of every root: the hook (raising counts as not handled), then the source's reverse
// assignment when the hook did not handle it.
void AssignOrReverse(rtl::TPersistent* target, rtl::TPersistent* source,
                     const std::function<bool()>& doAssign) {
  // The try covers only the hook: an exception from the source's AssignTo reaches the caller.
  // Fields the hook copied before raising stay changed. With a null source and an unhandled hook
  // nothing more happens and nothing is reported.
  bool handled = false;
  try {
    handled = doAssign();
  } catch (const std::exception&) {
    handled = false;
  }
  if (!handled && source) source->AssignTo(target);
}
}  // namespace

// Lets a caller supply its own hook in place of DoAssign while keeping the same fallback to the
// source's AssignTo.
void TXuPersistent::AssignBy(rtl::TPersistent* source, const std::function<bool()>& doAssign) {
  AssignOrReverse(this, source, doAssign);
}

void TXuPersistent::Assign(rtl::TPersistent* source) {
  AssignBy(source, [&] { return DoAssign(source); });
}

// Closes one nesting level and announces the change if it was the last. From a count of 2 the
// first call leaves 1 and stays silent; the second reaches 0 and calls OnChange. The check keeps
// an unmatched call from driving the count below zero, though that call still notifies. No
// comparison is made, so OnChange also runs when no value differs.
void TXuUpdateBracket::EndUpdate(rtl::TObject* sender) {
  if (updateCount_ > 0) --updateCount_;
  Changed(sender);
}

void TXuUpdateBracket::Changed(rtl::TObject* sender) {
  if (updateCount_ == 0 && OnChange) OnChange(sender);
}

namespace {
// Runs the assignment inside the bracket; the end runs also when it raises.
template <class F>
void Bracketed(TXuUpdateBracket& bracket, rtl::TObject* sender, F&& assign) {
  bracket.BeginUpdate();
  auto end = rtl::OnScopeExit([&] { bracket.EndUpdate(sender); });
  assign();
}
}  // namespace

// The sender passed to OnChange is the target of the assignment, not its source.
void TXuChangeablePersistent::Assign(rtl::TPersistent* source) {
  Bracketed(bracket_, this, [&] { TXuPersistent::Assign(source); });
}

int32_t TXuObject::QueryInterface(const rtl::TGUID& iid, void** obj) {
  return rtl::SupportsInterface(this, iid, obj) ? rtl::S_OK : rtl::E_NOINTERFACE;
}

// Copies everything but the name, which Assign handles by itself. The target keeps the source's
// flags and gains kFlagAssigned, so an assigned object can be told from a fresh one. A source of
// another class copies nothing here, and the base's result decides whether AssignTo is tried.
bool TXuObject::DoAssign(rtl::TPersistent* source) {
  if (auto* src = dynamic_cast<TXuObject*>(source)) {
    SetLgID(src->lgID_);
    text_ = src->text_;
    SetStored(src->stored_);
    index_ = src->index_;
    flags_ = src->flags_ | kFlagAssigned;
  }
  return TXuPersistent::DoAssign(source);
}

// The name is taken before the protocol runs, so it is copied even when the hook raises.
// AssignContent is the variant that leaves the target's name alone.
void TXuObject::Assign(rtl::TPersistent* source) {
  if (auto* src = dynamic_cast<TXuObject*>(source)) name_ = src->name_;
  TXuPersistent::Assign(source);
}

void TXuObject::AssignContent(rtl::TPersistent* source) { TXuPersistent::Assign(source); }

// The bracket goes around the whole base call, so the name and the content change under a single
// notification.
void TXChangeableObject::Assign(rtl::TPersistent* source) {
  Bracketed(bracket_, this, [&] { TXuObject::Assign(source); });
}

void TXChangeableObject::AssignContent(rtl::TPersistent* source) {
  Bracketed(bracket_, this, [&] { TXuObject::AssignContent(source); });
}

// ---- Lists and collections
// --------------------------------------------------------------------------------

TXuObjectList::TXuObjectList(bool ownsObjects)
    : rtl::TObjectList(ownsObjects), listObj_(rtl::MakeOwned<TXuLgObject>()) {}
TXuObjectList::~TXuObjectList() = default;

// Appends a copy of each persistent item, made in the item's own runtime class; other items are
// skipped. Existing items stay, so a caller wanting a replacement uses AssignList.
void TXuObjectList::AddCopies(const rtl::TObjectList& source) {
  for (rtl::TObject* item : source.Items()) {
    auto* persistent = dynamic_cast<TXuPersistent*>(item);
    if (!persistent) continue;
    rtl::Owned<rtl::TObject> copy(rtl::CreateInstance(&item->ClassType()));
    auto* target = dynamic_cast<TXuPersistent*>(copy.get());
    // A list that does not own its items would leave a copy to nobody.
    if (!target || !OwnsObjects()) continue;
    // The list takes ownership before the content is copied, so the copy is not leaked if Assign
    // raises; it then stays in the list, perhaps only partly filled.
    Add(copy.release());
    target->Assign(persistent);
  }
}

void TXuObjectList::AddCopiesWithList(const TXuObjectList& source) {
  listObj_->Assign(source.ListObj());
  AddCopies(source);
}

void TXuObjectList::AssignList(const TXuObjectList& source) {
  // Without this check Clear would destroy the items that are about to be copied.
  if (&source == this) return;
  Clear();
  AddCopiesWithList(source);
}

// True for a list without items. An item that is not a TXuObject cannot be asked and counts as
// content, giving false.
bool TXuObjectList::AllEmpty() const {
  for (rtl::TObject* item : Items()) {
    auto* obj = dynamic_cast<TXuObject*>(item);
    if (!obj || !obj->IsEmpty()) return false;
  }
  return true;
}

void TXuPersistentItem::SetDisplayName(const String& value) {
  name_ = value;
  rtl::TCollectionItem::SetDisplayName(value);
}

void TXuPersistentItem::AssignBy(rtl::TPersistent* source) {
  AssignOrReverse(this, source, [&] { return DoAssign(source); });
}

// The display name comes from any collection item, even one whose class DoAssign does not know.
// AssignContent skips this step and keeps the target's name.
void TXuPersistentItem::Assign(rtl::TPersistent* source) {
  if (auto* item = dynamic_cast<rtl::TCollectionItem*>(source)) SetDisplayName(item->GetDisplayName());
  AssignBy(source);
}

void TXuPersistentItem::AssignContent(rtl::TPersistent* source) { AssignBy(source); }

TXuPersistentCollection::TXuPersistentCollection(rtl::TPersistent* owner, TClass itemClass)
    : rtl::TCollection(itemClass ? itemClass : &TXuPersistentItem::StaticClass(), owner) {}

// Add makes items of this collection's item class, whatever class the source items have.
// TXuObjectList::AddCopies differs here: it recreates the class of each source item.
void TXuPersistentCollection::AddCopies(const rtl::TCollection& source) {
  for (rtl::TCollectionItem* item : source.Items()) Add()->Assign(item);
}

// Replaces the items with copies from any kind of collection; other sources go to the base.
// Assigning to itself returns early, since Clear would delete the source items. The scope guard
// ends the update even if a copy raises, in which case the old items are gone and the copies made
// so far remain.
void TXuPersistentCollection::Assign(rtl::TPersistent* source) {
  auto* coll = dynamic_cast<rtl::TCollection*>(source);
  if (!coll) return rtl::TCollection::Assign(source);
  if (coll == this) return;
  BeginUpdate();
  auto end = rtl::OnScopeExit([this] { EndUpdate(); });
  Clear();
  AddCopies(*coll);
}

// Ignores case. Of several items with the same name the lowest index wins; -1 means none.
int TXuPersistentCollection::IndexOfName(StringView name) const {
  for (int i = 0; i < Count(); ++i)
    if (rtl::SameText(GetItem(i)->GetDisplayName(), name)) return i;
  return -1;
}

rtl::TCollectionItem* TXuPersistentCollection::GetFirstOrAdd() { return Count() > 0 ? GetItem(0) : Add(); }

int32_t TXuCollectionItem::QueryInterface(const rtl::TGUID& iid, void** obj) {
  return rtl::SupportsInterface(this, iid, obj) ? rtl::S_OK : rtl::E_NOINTERFACE;
}

// Works like TXuObject::DoAssign for collection items: the flags gain kFlagAssigned, and the
// display name is left to Assign.
bool TXuCollectionItem::DoAssign(rtl::TPersistent* source) {
  if (auto* src = dynamic_cast<TXuCollectionItem*>(source)) {
    SetLgID(src->lgID_);
    xFilter_ = src->xFilter_;
    xIndex_ = src->xIndex_;
    SetStored(src->stored_);
    flags_ = src->flags_ | kFlagAssigned;
  }
  return TXuPersistentItem::DoAssign(source);
}

TXuCollection::TXuCollection(rtl::TPersistent* owner, TClass itemClass)
    : TXuPersistentCollection(owner, itemClass ? itemClass : &TXuCollectionItem::StaticClass()),
      listObj_(rtl::MakeOwned<TXuLgObject>()) {}
TXuCollection::~TXuCollection() = default;

// The object describing the list as a whole is copied ahead of the items. A source that is not a
// TXuCollection has none, so the present one is kept.
void TXuCollection::AddCopies(const rtl::TCollection& source) {
  if (auto* src = dynamic_cast<const TXuCollection*>(&source)) listObj_->Assign(src->ListObj());
  TXuPersistentCollection::AddCopies(source);
}

bool TXuCollection::AllEmpty() const {
  for (rtl::TCollectionItem* item : Items()) {
    auto* x = dynamic_cast<TXuCollectionItem*>(item);
    if (!x || !x->IsEmpty()) return false;
  }
  return true;
}

bool TXuStringItem::DoAssign(rtl::TPersistent* source) {
  if (auto* src = dynamic_cast<TXuStringItem*>(source)) s_ = src->s_;
  return TXuCollectionItem::DoAssign(source);
}

// ---- Components
// -------------------------------------------------------------------------------------------

void TXuComponent::Assign(rtl::TPersistent* source) {
  // Components do not derive from TXuPersistent, so they enter the shared protocol directly.
  AssignOrReverse(this, source, [&] { return DoAssign(source); });
}

// Returns true for every source, so a hook ending here does not lead to the reverse assignment. A
// source of another class leaves these fields as they were.
bool TXuComponent::DoAssign(rtl::TPersistent* source) {
  if (auto* src = dynamic_cast<TXuComponent*>(source)) {
    text_ = src->text_;
    SetStored(src->stored_);
    index_ = src->index_;
    value_ = src->value_;
  }
  return true;
}

// Gives the index of the component whether it was already listed or has just been added.
int TXuComponentList::AddOnce(rtl::TComponent* component) {
  int i = IndexOf(component);
  return i >= 0 ? i : Add(component);
}

// ---- Payloads
// ---------------------------------------------------------------------------------------------

TXuStreamObject::TXuStreamObject() : data_(rtl::MakeOwned<rtl::TMemoryStream>()) {}
TXuStreamObject::~TXuStreamObject() = default;

// Empties the memory stream but keeps the stream object, so pointers obtained from DataStream stay
// valid.
void TXuStreamObject::Reset() {
  TXChangeableObject::Reset();
  data_->Clear();
  compressed_ = false;
  dataClass_.clear();
  fileName_.clear();
  version_.clear();
  timeStamp_ = 0;
  size_ = 0;
}

void TXuStreamObject::DefineProperties(rtl::TFiler& filer) {
  TXChangeableObject::DefineProperties(filer);
  // Both readers are defined on every call, so either form can be loaded. The write conditions
  // exclude each other: a compressed payload goes out as "CData", another one as "Data", and an
  // empty or unstored object writes neither.
  const bool payload = Stored() && !IsEmpty();
  filer.DefineBinaryProperty(
      u"Data",
      [this](rtl::TStream& s) {
        data_->Clear();
        // Takes only what lies beyond the current position: with a size of 100 and a position of
        // 20, 80 bytes are copied. When nothing is left the payload stays empty.
        if (int64_t n = s.Size() - s.Position(); n > 0) data_->CopyFrom(s, n);
        data_->SetPosition(0);
      },
      [this](rtl::TStream& s) { data_->SaveToStream(s); }, payload && !compressed_);
  filer.DefineBinaryProperty(
      u"CData", [this](rtl::TStream& s) { ReadCData(s); }, [this](rtl::TStream& s) { WriteCData(s); },
      payload && compressed_);
}

void TXuStreamObject::ReadCData(rtl::TStream& stream) {
  data_->Clear();
  const int64_t position = stream.Position();
  // Armed before unpacking and dismissed only after success, so a failed read leaves an empty
  // payload instead of a partial one. The exception still reaches the caller.
  auto clear = rtl::OnScopeExit([this] { data_->Clear(); });
  // Raises on damage, a cut-short stream or the decompression cap.
  vl::ReadStreamPacked(stream, *data_, true, true, nullptr, stream.Size() - position, position);
  clear.Dismiss();
  data_->SetPosition(0);
}

// Packs while writing; the bytes in data_ stay unpacked, so compressed_ affects only the stored
// form.
void TXuStreamObject::WriteCData(rtl::TStream& stream) {
  vl::WriteStreamPacked(stream, *data_, vl::clDefault, true);
}

// The self check matters because clearing data_ would wipe the bytes to be copied. The payload is
// duplicated, not shared, and is left at position 0 for the next reader. size_ is copied as a
// value of its own and not recalculated from the data.
bool TXuStreamObject::DoAssign(rtl::TPersistent* source) {
  if (auto* src = dynamic_cast<TXuStreamObject*>(source); src && src != this) {
    compressed_ = src->compressed_;
    dataClass_ = src->dataClass_;
    fileName_ = src->fileName_;
    version_ = src->version_;
    timeStamp_ = src->timeStamp_;
    size_ = src->size_;
    data_->Clear();
    src->data_->SaveToStream(*data_);
    data_->SetPosition(0);
  }
  return TXChangeableObject::DoAssign(source);
}

// Replaces the whole object and returns false instead of raising when the load fails. Reset runs
// first, so the earlier content is lost either way, and version, time stamp and size stay cleared.
// The source must not be this object's own data stream, which is emptied before the read.
bool TXuStreamObject::LoadFromStream(const String& dataClass, rtl::TStream& source) {
  BeginUpdate();
  bool ok = true;
  try {
    Reset();
    dataClass_ = dataClass;
    data_->LoadFromStream(source);
  } catch (const std::exception&) {
    Reset();
    ok = false;
  }
  EndUpdate();
  return ok;
}

namespace {

String LowerExtension(const String& fileName) { return rtl::LowerCase(os::ExtractFileExt(fileName)); }

}  // namespace

// The class of the data becomes the file's extension in lower case. Without withInformation the
// version, size and time stamp keep the cleared values from Reset. Any standard exception,
// including one while gathering the information, discards the bytes already loaded and gives
// false.
bool TXuStreamObject::LoadFromFile(const String& fileName, bool withInformation) {
  BeginUpdate();
  bool ok = true;
  try {
    Reset();
    {
      // Other programs may read the file during the copy but not write to it. The inner block
      // closes it before its version and attributes are queried.
      rtl::TFileStream file(fileName, rtl::fmOpenRead | rtl::fmShareDenyWrite);
      data_->LoadFromStream(file);
    }
    dataClass_ = LowerExtension(fileName);
    if (withInformation) {
      version_ = FileVersionText(fileName);
      // An all-zero version counts as no version and is kept as empty text.
      if (version_ == u"0.0.0.0") version_.clear();
      size_ = data_->Size();
      std::string native;
      os::FileAttributes a;
      // Failing to get the path or the attributes is no load error: the time stamp just stays 0.
      // The modification time is cut to whole seconds, so 1.9 seconds counts as 1.
      if (os::NativePath(fileName, native) && os::CurrentFileSystem().Attributes(native, true, a) == 0)
        timeStamp_ = rtl::UnixToDateTime(
            std::chrono::duration_cast<std::chrono::seconds>(a.modified.time_since_epoch()).count());
    }
  } catch (const std::exception&) {
    Reset();
    ok = false;
  }
  EndUpdate();
  return ok;
}

void TXuStreamObject::SaveToStream(rtl::TStream& dest) { data_->SaveToStream(dest); }

void TXSizeStreamObject::Reset() {
  TXuStreamObject::Reset();
  width_ = height_ = 0;
}

// Treats the present size as meant for 96 dpi: at 144 dpi a width of 100 becomes 150, and 5
// becomes 7.5, rounded to 8. The new dpi is not remembered, so a second call scales again, from
// 150 to 225. Zero or negative values change nothing.
void TXSizeStreamObject::ScaleToDpi(int32_t dpi) {
  if (dpi <= 0 || dpi == 96) return;
  width_ = static_cast<int32_t>(std::lround(static_cast<double>(width_) * dpi / 96.0));
  height_ = static_cast<int32_t>(std::lround(static_cast<double>(height_) * dpi / 96.0));
}

bool TXSizeStreamObject::DoAssign(rtl::TPersistent* source) {
  if (auto* src = dynamic_cast<TXSizeStreamObject*>(source)) {
    width_ = src->width_;
    height_ = src->height_;
  }
  return TXuStreamObject::DoAssign(source);
}

TXStoredStream::TXStoredStream(rtl::TComponent* owner)
    : TXuComponent(owner), data_(rtl::MakeOwned<TXuStreamObject>()) {}
TXStoredStream::~TXStoredStream() = default;

// The flag is passed on because the payload checks its own Stored() when deciding whether to write
// its bytes.
void TXStoredStream::SetStored(bool value) {
  TXuComponent::SetStored(value);
  data_->SetStored(value);
}

bool TXStoredStream::DoAssign(rtl::TPersistent* source) {
  if (auto* src = dynamic_cast<TXStoredStream*>(source)) data_->Assign(src->Data());
  return TXuComponent::DoAssign(source);
}

TXuStreamItem::TXuStreamItem(rtl::TCollection* collection)
    : TXuCollectionItem(collection), data_(rtl::MakeOwned<TXuStreamObject>()) {}
// Takes over a ready payload. It must not be null, since SetStored and DoAssign use it unchecked.
TXuStreamItem::TXuStreamItem(rtl::TCollection* collection, rtl::Owned<TXuStreamObject> data)
    : TXuCollectionItem(collection), data_(std::move(data)) {}
TXuStreamItem::~TXuStreamItem() = default;

void TXuStreamItem::SetStored(bool value) {
  TXuCollectionItem::SetStored(value);
  data_->SetStored(value);
}

bool TXuStreamItem::DoAssign(rtl::TPersistent* source) {
  if (auto* src = dynamic_cast<TXuStreamItem*>(source)) data_->Assign(src->Data());
  return TXuCollectionItem::DoAssign(source);
}

bool TXStreamCollectionObject::DoAssign(rtl::TPersistent* source) {
  if (auto* src = dynamic_cast<TXStreamCollectionObject*>(source)) indexFileName_ = src->indexFileName_;
  return TXuLgObject::DoAssign(source);
}

TXuStreamCollection::TXuStreamCollection(rtl::TPersistent* owner)
    : TXuCollection(owner, &TXuStreamItem::StaticClass()) {
  // Swaps the plain list object made by the base constructor for one that can also hold the index
  // file name.
  SetListObjOf(rtl::MakeOwned<TXStreamCollectionObject>());
}

// Returns the new item's index, or -1 when the data cannot be read. The failed item is deleted
// again, so no empty entry remains. The cast relies on the item class given in the constructor.
int TXuStreamCollection::AddStream(const String& dataClass, rtl::TStream& source, const String& name) {
  auto* item = static_cast<TXuStreamItem*>(Add());
  item->SetDisplayName(name);
  if (!item->Data()->LoadFromStream(dataClass, source)) {
    Delete(item->Index());
    return -1;
  }
  return item->Index();
}

// ---- Stream window
// ----------------------------------------------------------------------------------------

int64_t TXuSubStream::Seek(int64_t offset, rtl::TSeekOrigin origin) {
  // From the end, the offset counts backwards as a positive number: with a start of 100, a size of
  // 50 and an offset of 10, the inner stream moves to 140 and the result is 40. Other origins use
  // the base's rules.
  if (origin != rtl::TSeekOrigin::soEnd) return vl::TXCustomSubStream::Seek(offset, origin);
  return Inner()->Seek(Start() + Size() - offset, rtl::TSeekOrigin::soBeginning) - Start();
}

// ---- Command line
// -----------------------------------------------------------------------------------------

std::vector<String> SplitParameters(StringView line) {
  // Quotes group text and are dropped; they may open and close inside an argument, and there is no
  // escape for them. The line a "b c"d "" e gives three arguments: a, b cd and e. An unclosed
  // quote runs to the end of the line.
  std::vector<String> args;
  const size_t n = line.size();
  // Zero is left out on purpose: it ends the line rather than separating arguments.
  auto isSeparator = [](char16_t c) { return c >= 1 && c <= 32; };
  size_t i = 0;
  for (;;) {
    // Repeats because more separators, or another empty pair, may follow a skipped pair.
    for (;;) {
      while (i < n && isSeparator(line[i])) ++i;
      // An empty pair of quotes opening an argument goes with the separators around it.
      if (i + 1 < n && line[i] == u'"' && line[i + 1] == u'"') {
        i += 2;
        continue;
      }
      break;
    }
    if (i >= n || line[i] == 0) break;
    String arg;
    bool quoted = false;
    while (i < n && line[i] != 0 && (quoted || !isSeparator(line[i]))) {
      if (line[i] == u'"')
        quoted = !quoted;
      else
        arg += line[i];
      ++i;
    }
    args.push_back(std::move(arg));
  }
  return args;
}

void TXParameters::LoadFromCommandLine(StringView commandLine) {
  Clear();
  for (String& arg : SplitParameters(commandLine)) Add(arg);
}

// A switch containing a colon matches as a prefix, so "/lang:" finds "/LANG:de"; one without must
// match the whole argument, so "/s" does not find "/silent". Case is ignored and the first match
// wins.
int TXParameters::IndexOfSwitch(StringView aSwitch) const {
  if (aSwitch.empty()) return -1;
  const bool prefix = aSwitch.find(u':') != StringView::npos;
  for (int i = 0; i < Count(); ++i) {
    String arg = Get(i);
    StringView part = prefix ? StringView(arg).substr(0, aSwitch.size()) : StringView(arg);
    // The length test rejects arguments shorter than the prefix, for which substr returns less
    // text than asked.
    if (part.size() == aSwitch.size() && rtl::SameText(part, aSwitch)) return i;
  }
  return -1;
}

// For "/lang:" and the argument "/lang:de" the first 6 characters are cut off, leaving "de". A
// switch without a colon matches whole arguments, so its value is empty. A missing switch gives
// empty text too; IndexOfSwitch tells the two apart.
String TXParameters::SwitchValue(StringView aSwitch) const {
  int i = IndexOfSwitch(aSwitch);
  if (i < 0) return {};
  String arg = Get(i);
  return vl::DequoteText(StringView(arg).substr(std::min(aSwitch.size(), arg.size())), u'"');
}

TXParameters& Parameters() {
  // Filled once, on the first call, and shared by all callers, who can change it through the
  // reference. Going through SplitParameters here would break up arguments that contain spaces.
  static rtl::Owned<TXParameters> instance = [] {
    auto p = rtl::MakeOwned<TXParameters>();
    // The platform's arguments are already split; each is one argument.
    for (const String& arg : os::CommandLineArgs()) p->Add(arg);
    return p;
  }();
  return *instance;
}

// ---- Functions
// --------------------------------------------------------------------------------------------

uint16_t DataIndexNumberByName(const vl::TXDataIndexCollection& index, StringView name) {
  // Finds the first entry of that name, ignoring case. 0 stands for not found, so an entry
  // numbered 0 looks the same as a missing one. Numbers are cut to 16 bits: 65537 would come back
  // as 1.
  for (int i = 0; i < index.Count(); ++i) {
    vl::TXDataIndexItem* entry = index.GetItem(i);
    if (rtl::SameText(entry->GetDisplayName(), name)) return static_cast<uint16_t>(entry->Idx());
  }
  return 0;
}

void RegisterBaseClasses() {
  // Registration lets streaming code create these classes from their names. A new class needs an
  // entry here as well as its RTL_DEFINE_CLASS.
  rtl::RegisterClasses({&TXuPersistent::StaticClass(),
                        &TXuChangeablePersistent::StaticClass(),
                        &TXuObject::StaticClass(),
                        &TXuLgObject::StaticClass(),
                        &TXChangeableObject::StaticClass(),
                        &TXThreadableObject::StaticClass(),
                        &TXuObjectList::StaticClass(),
                        &TXuPersistentItem::StaticClass(),
                        &TXuPersistentCollection::StaticClass(),
                        &TXuCollectionItem::StaticClass(),
                        &TXuCollection::StaticClass(),
                        &TXuStringItem::StaticClass(),
                        &TXuStringCollection::StaticClass(),
                        &TXuComponent::StaticClass(),
                        &TXuComponentList::StaticClass(),
                        &TXuStreamObject::StaticClass(),
                        &TXSizeStreamObject::StaticClass(),
                        &TXStoredStream::StaticClass(),
                        &TXuStreamItem::StaticClass(),
                        &TXStreamCollectionObject::StaticClass(),
                        &TXuStreamCollection::StaticClass(),
                        &TXuSubStream::StaticClass(),
                        &TXParameters::StaticClass()});
}

}  // namespace xu
