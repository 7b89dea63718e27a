/*
 * Moves an install log between its root object and a record container, and turns persistence
 * failures into the uninstaller's own error codes. A load or save builds a TXInstallFiler, whose
 * Init attaches one TXInstallFilerGroup over the root and its item list; the inherited streaming
 * code does the general work and the group adds the top picture and the file items' bytes. Errors
 * pass from the shared vl error record into XError(), and a call clears both before it starts
 * streaming.
 */
#include "uninstaller/model/installfiler.h"

#include "framework/core/errors.h"
#include "framework/persistence/objectfiler.h"
#include "platform/os/files.h"
#include "platform/rtl/typinfo.h"
#include "uninstaller/base/consts.h"
#include "uninstaller/base/errors.h"

namespace xu {

RTL_DEFINE_CLASS(TXInstallFilerGroup) {}
RTL_DEFINE_CLASS(TXInstallFiler) {}

namespace {

constexpr int32_t kTopImageId = -1001;
// Both names end up in saved files: the Bind methods write them and the Load methods look them up,
// so a changed name would leave the picture or the file bytes of existing logs unfound.
constexpr StringView kTopImageEntry = u"TopImage";
constexpr StringView kFileDataEntry = u"Data";

}  // namespace

// ---- Group
// -------------------------------------------------------------------------------------------------

void TXInstallFilerGroup::Create() {
  vl::TXRStreamFilerGroup::Create();
  SetName(String(kGroupData));
}

bool TXInstallFilerGroup::LoadGroup(vl::TXRStream* container, vl::IXProgress* progress) {
  // The missing group is recorded before the inherited load runs, and SetErrorIfClear keeps an
  // error that is already there.
  if (container && container->CanRead() && !container->FindGroup(Name()))
    vl::SetErrorIfClear(vl::errRead, 0, u"No \"" + Name() + u"\" group", true);
  bool ok = vl::TXRStreamFilerGroup::LoadGroup(container, progress);
  // Asked only after the inherited load has gone through the container. The flag is passed on
  // whatever ok says; LoadWith reports it only for a load that succeeded.
  if (auto* filer = dynamic_cast<TXInstallFiler*>(Filer()); filer && container && !container->EndFound())
    filer->SetEndMissing(true);
  return ok;
}

void TXInstallFilerGroup::DoClearData() {
  if (TXCustomUI* root = Root()) root->Reset();
}

void TXInstallFilerGroup::BindDataForSave() {
  TXCustomUI* root = Root();
  if (!root) return;
  vl::TXDataIndexCollection* index = DataIndex()->DataIndex();
  index->SetLgID(0);
  // No target: the picture is written by SaveObjectData under its own id.
  index->AddItem(String(kTopImageEntry), {}, static_cast<uint32_t>(root->LgID()));
}

void TXInstallFilerGroup::BindItemDataForSave(rtl::TObject* item) {
  if (!dynamic_cast<TXUICustomItem*>(item)) return;
  vl::TXDataIndexCollection* index = DataIndex()->DataIndex();
  index->SetLgID(0);
  if (dynamic_cast<TXUIFileItem*>(item)) index->AddItem(String(kFileDataEntry), {}, 0);
}

bool TXInstallFilerGroup::SaveObjectData(vl::TXRStream* container, vl::IXProgress* progress) {
  if (!vl::TXRStreamFilerGroup::SaveObjectData(container, progress)) return false;
  TXCustomUI* root = Root();
  if (!root) return true;
  // A stream exception becomes a plain false, so callers see one kind of failure; Translated
  // supplies the fallback code if none was recorded.
  try {
    return container->WriteItemFromStream(kTopImageId, *root->Design()->TopImage()->DataStream());
  } catch (const std::exception&) {
    return false;
  }
}

bool TXInstallFilerGroup::SaveItemData(vl::TXRStream* container, rtl::TObject* item,
                                       vl::IXProgress* progress) {
  if (!vl::TXRStreamFilerGroup::SaveItemData(container, item, progress)) return false;
  auto* file = dynamic_cast<TXUIFileItem*>(item);
  // For an item that is not a file, or a container that cannot be written, there is nothing to add
  // and the inherited success stands.
  if (!file || !container->CanWrite()) return true;
  try {
    return container->WriteItemFromStream(vl::eidStream, *file->Data()->DataStream());
  } catch (const std::exception&) {
    return false;
  }
}

bool TXInstallFilerGroup::LoadObjectData(vl::TXRStream* container, int header, vl::IXProgress* progress) {
  if (!container || !container->CanRead()) return false;
  if (!vl::TXRStreamFilerGroup::LoadObjectData(container, header, progress)) return false;
  TXCustomUI* root = Root();
  if (!root) return true;
  try {
    vl::TXDataIndexCollection* index = DataIndex()->DataIndex();
    // There is no break after a match: with two entries named TopImage, each clears the picture
    // before reading, so the bytes of the second remain.
    for (int i = 0; i < index->Count(); ++i) {
      vl::TXDataIndexItem* entry = index->GetItem(i);
      if (entry->GetDisplayName() != kTopImageEntry) continue;
      rtl::TMemoryStream* picture = root->Design()->TopImage()->DataStream();
      picture->Clear();
      if (!container->ReadItem(Name(), header, false, nullptr, *picture, entry->Idx())) return false;
      // Reading leaves the position behind the last byte, so rewind for whoever uses the picture
      // next.
      picture->SetPosition(0);
    }
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

bool TXInstallFilerGroup::LoadItemData(vl::TXRStream* container, int header, rtl::TObject* item,
                                       vl::IXProgress* progress) {
  if (!vl::TXRStreamFilerGroup::LoadItemData(container, header, item, progress)) return false;
  auto* file = dynamic_cast<TXUIFileItem*>(item);
  if (!file || !container->CanRead()) return true;
  try {
    rtl::TMemoryStream* bytes = file->Data()->DataStream();
    // Cleared before the lookup, so an item whose index has no Data entry (number 0) ends up empty
    // instead of keeping old bytes.
    bytes->Clear();
    const uint16_t entry = DataIndexNumberByName(*DataIndex()->DataIndex(), kFileDataEntry);
    file->SetDataEntry(entry);
    if (entry != 0) {
      if (!container->ReadItem(Name(), header, false, nullptr, *bytes, entry)) return false;
      bytes->SetPosition(0);
    }
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

// ---- Filer
// -------------------------------------------------------------------------------------------------

void TXInstallFiler::Init(rtl::TObject* obj, uint32_t mode, const vl::TXFilerParams& params) {
  vl::TXRStreamFiler::Init(obj, mode, params);
  auto* root = dynamic_cast<TXCustomUI*>(obj);
  AddNamedGroup<TXInstallFilerGroup>(obj, root ? root->Items() : nullptr, String(kGroupData));
}

bool TXInstallFiler::LoadFromStream(rtl::TStream& stream, vl::IXProgress* progress, bool raise) {
  // Strictness lasts as long as this object, so it covers the whole inherited load and ends on
  // return or exception.
  vl::TXStrictTextFormScope strict;
  return vl::TXRStreamFiler::LoadFromStream(stream, progress, raise);
}

// ---- Entry points
// ------------------------------------------------------------------------------------------

int32_t InstallLogErrorCode(int32_t code) {
  switch (code) {
    case vl::errNone: return xeNone;
    case vl::errSilent: return xeSilent;
    case vl::errUnspecified: return xeUnspecified;
    case vl::errFileNotFound: return xeFileNotFound;
    default: break;
  }
  // The two numberings run in parallel here, 30 apart: a code of 45, if inside the range, gives
  // 15. A code added on one side needs its partner on the other.
  if (code >= vl::errChecksumRead && code <= vl::errContainerNoEnd) return code - 30;
  return xeRead;
}

namespace {

// Runs a persistence routine on a clear record and moves its outcome into the uninstaller's error object.
bool Translated(bool raise, int32_t fallback, const std::function<bool()>& routine) {
  XError().Clear();
  vl::ClearError();
  bool ok = false;
  try {
    ok = routine();
  } catch (const std::exception&) {
    ok = false;
  }
  if (ok) return true;
  // Code and message are both taken before vl::ClearError wipes them. A routine that failed
  // without recording a code gets the fallback.
  int32_t code = vl::GetErrorCode();
  XError().SetError(code == vl::errNone ? fallback : InstallLogErrorCode(code), 0, false,
                    vl::GetErrorMessage());
  vl::ClearError();
  // Raised outside the try block, so the exception reaches the caller instead of being swallowed
  // above.
  if (raise) XError().RaiseError();
  return false;
}

}  // namespace

namespace {

// The one-call load of an object with the install filer, keeping the filer to ask it afterwards.
bool LoadWith(TXCustomUI* root, bool raise, const std::function<bool(TXInstallFiler&)>& load) {
  bool endMissing = false;
  bool ok = Translated(raise, xeRead, [&] {
    auto filer = rtl::MakeOwned<TXInstallFiler>();
    filer->Init(root);
    bool loaded = filer->BeforeLoad() && load(*filer) && filer->AfterLoad();
    // Copied out because the filer is destroyed when the lambda returns; an exception before this
    // point leaves the flag false.
    endMissing = filer->EndMissing();
    return loaded;
  });
  // Loaded, but from a chain cut short after a whole record: the engine may tell the user.
  if (ok && endMissing) XError().SetError(xeContainerNoEnd);
  return ok;
}

}  // namespace

bool LoadInstallLog(const String& fileName, TXCustomUI* root, bool raise) {
  // Checked before any filer exists, so a missing file leaves the root as it was, not reset.
  if (!os::FileExists(fileName)) {
    XError().SetError(xeFileNotFound, 0, false, fileName);
    if (raise) XError().RaiseError();
    return false;
  }
  return LoadWith(root, raise, [&](TXInstallFiler& f) { return f.LoadFromFile(fileName); });
}

bool LoadInstallLogFromStream(rtl::TStream& stream, TXCustomUI* root, bool raise) {
  return LoadWith(root, raise, [&](TXInstallFiler& f) { return f.LoadStreamByMode(stream); });
}

namespace {
template <class F>
bool SaveWith(TXCustomUI* root, const vl::TXRStreamHeader& header, bool raise, F&& save) {
  return Translated(raise, xeWrite, [&] {
    auto filer = rtl::MakeOwned<TXInstallFiler>();
    filer->Init(root);
    filer->SetExpectedHeader(header);
    return save(*filer);
  });
}
}  // namespace

bool SaveInstallLog(const String& fileName, TXCustomUI* root, const vl::TXRStreamHeader& header, bool raise) {
  return SaveWith(root, header, raise, [&](TXInstallFiler& f) { return f.SaveToFile(fileName); });
}

bool SaveInstallLogToStream(rtl::TStream& stream, TXCustomUI* root, const vl::TXRStreamHeader& header,
                            bool raise) {
  return SaveWith(root, header, raise, [&](TXInstallFiler& f) { return f.SaveToStream(stream); });
}

void UseInstallLogReaders() {
  vl::TXObjectFormHooks& hooks = vl::ObjectFormHooks();
  hooks.TextToObjectProc = vl::XMLTextToObject;
  hooks.StreamToObjectProc = vl::XMLStreamToObject;
}

void RegisterInstallFilerClasses() {
  rtl::RegisterClasses({&TXInstallFilerGroup::StaticClass(), &TXInstallFiler::StaticClass()});
}

}  // namespace xu
