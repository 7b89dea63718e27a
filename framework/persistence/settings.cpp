#include "framework/persistence/settings.h"

#include <algorithm>
#include <cstdio>

#include "framework/core/aspects.h"
#include "framework/core/compress.h"
#include "framework/core/io.h"
#include "framework/core/notifications.h"
#include "framework/core/registry_objects.h"
#include "framework/persistence/objectfiler.h"
#include "framework/persistence/xmldoc.h"
#include "platform/os/files.h"
#include "platform/rtl/filestreams.h"
#include "platform/rtl/scope.h"

namespace vl {

using rtl::RawByteString;

RTL_DEFINE_CLASS(TXCustomIni) {}

RTL_DEFINE_CLASS(TXIni) {
  b.Text(u"DocType", &TXIni::DocType, &TXIni::SetDocType);
  b.Integer(u"DocVer", &TXIni::DocVer, &TXIni::SetDocVer);
  b.Integer(u"lgID", &TXIni::lgID, &TXIni::SetlgID);
}

void TXIni::SetDefaults() { lgID_ = 9; }

namespace {

void LogSaveFailure(const String& fileName) {
  std::fprintf(stderr,
               "Could not save the settings to \"%s\"; they are kept and saved again at the next change\n",
               rtl::StringToUtf8(fileName).c_str());
}

TSettingsSaveFailedProc& SaveFailedProc() {
  static TSettingsSaveFailedProc proc = LogSaveFailure;
  return proc;
}

// The longest stretch of a document that can hold one value: between markup in the XML forms, a line in the
// text form.
size_t LongestValueRun(const RawByteString& text) {
  const char* delimiters = text.starts_with("object") ? "\r\n" : "<>";
  size_t longest = 0, start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of(delimiters, start);
    if (end == RawByteString::npos) end = text.size();
    longest = std::max(longest, end - start);
    start = end + 1;
  }
  return longest;
}

// The document of the stream, inflated when packed, within the size limit.
bool ReadDocument(rtl::TStream& stream, RawByteString& text) {
  const int64_t limit = TXCustomIni::kMaxDocumentBytes;
  if (stream.Size() > limit) return false;
  char head[5] = {};
  stream.SetPosition(0);
  const std::string_view h(head, static_cast<size_t>(stream.Read(head, 5)));
  stream.SetPosition(0);
  if (h == "objec" || h == "<?xml" || h == "\xEF\xBB\xBF<?") return StreamToText(stream, text);
  TXZDecompressionStream inflater(stream, limit);
  rtl::TMemoryStream plain;
  inflater.CopyTo(plain, nullptr, stream.Size());
  text.assign(reinterpret_cast<const char*>(plain.Memory()), plain.Bytes().size());
  return true;
}

}  // namespace

void SetSettingsSaveFailedProc(TSettingsSaveFailedProc proc) {
  SaveFailedProc() = proc ? std::move(proc) : TSettingsSaveFailedProc(LogSaveFailure);
}

namespace {

// The component's published properties from one instance into another, through the document both read.
void CopyPublished(rtl::TObject* source, rtl::TObject* dest) {
  RawByteString text;
  SavePublishedToXMLText(source, false, text);
  LoadPublishedFromXMLText(dest, text);
}

}  // namespace

void TXCustomIni::ReadText(RawByteString text) {
  const bool textForm = text.starts_with("object");
  if (textForm) {
    // A text form written for another name or class still reads into this instance.
    const size_t end = text.find_first_of("\r\n");
    String title = u"object " + (Name().empty() ? ClassName() : Name() + u": " + ClassName());
    text.replace(0, end == RawByteString::npos ? text.size() : end, rtl::StringToUtf8(title));
  }
  auto readInto = [&](rtl::TObject* target) {
    if (textForm)
      TextFormToObject(text, target);
    else
      LoadPublishedFromXMLText(target, text);
  };
  // A read that fails half-way must not leave half of the settings changed: it goes into a copy of them,
  // and only a complete read reaches this instance.
  const rtl::TClass cls = &ClassType();
  if (!cls->NewComponent) {
    readInto(this);
    return;
  }
  rtl::Owned<rtl::TComponent> copy(cls->NewComponent(nullptr));
  CopyPublished(this, copy.get());
  readInto(copy.get());
  CopyPublished(copy.get(), this);
}

bool TXCustomIni::LoadFromStream(rtl::TStream& stream) {
  bool ok = false;
  try {
    RawByteString text;
    if (ReadDocument(stream, text) && LongestValueRun(text) <= static_cast<size_t>(kMaxValueBytes)) {
      ReadText(std::move(text));
      ok = true;
    }
  } catch (...) {
    ok = false;
  }
  // The answer is whether the file was read: a failing after-load step cannot change that.
  rtl::IgnoreErrors([this] { AfterLoad(); });
  return ok;
}

bool TXCustomIni::SaveToStream(rtl::TStream& stream, bool compress) {
  BeforeSave();
  auto memory = rtl::MakeOwned<rtl::TMemoryStream>();
  SavePublishedToXMLStream(this, *memory, true);
  return CopyStreamCompressed(*memory, stream, compress);
}

bool TXCustomIni::LoadFromRegistry(StringView key) {
  const bool ok = LoadObjectFromRegistry(this, key);
  AfterLoad();
  return ok;
}

bool TXCustomIni::SaveToRegistry(StringView key) {
  BeforeSave();
  return SaveObjectToRegistry(this, key);
}

bool TXCustomIni::LoadFromFile(StringView fileName) {
  damagedFile_.clear();
  if (!os::FileExists(fileName)) {
    AfterLoad();
    return false;
  }
  rtl::Owned<rtl::TFileStream> stream;
  try {
    stream = rtl::MakeOwned<rtl::TFileStream>(String(fileName), rtl::fmOpenRead | rtl::fmShareDenyWrite);
  } catch (...) {
    // Unreadable counts as absent: the settings stay as they are.
    AfterLoad();
    return false;
  }
  const bool loaded = LoadFromStream(*stream);
  if (!loaded) damagedFile_ = String(fileName);
  return loaded;
}

bool TXCustomIni::SaveToFile(StringView fileName, bool compress) {
  // Written beside the file and renamed over it: the old settings survive any failure on the way, and the
  // answer says so, whatever failed.
  bool saved = false;
  try {
    // The settings of a file that did not load would be gone with this save: one copy is kept, and the
    // file is not replaced without it.
    if (!damagedFile_.empty() && damagedFile_ == fileName) {
      if (os::FileExists(fileName) && !CopyFileAtomically(fileName, damagedFile_ + u".bak"))
        throw rtl::EFCreateError(u"Cannot create file \"" + damagedFile_ + u".bak\"");
      damagedFile_.clear();
    }
    saved =
        SaveFileAtomically(fileName, [&](rtl::TStream& stream) { return SaveToStream(stream, compress); });
  } catch (...) {
    saved = false;
  }
  if (saved) {
    saveFailureReported_ = false;
  } else if (!saveFailureReported_) {
    saveFailureReported_ = true;
    const String name(fileName);
    rtl::IgnoreErrors([&] { SaveFailedProc()(name); });
  }
  return saved;
}

void TXCustomIni::EndUpdate() {
  if (--updateCount_ == 0) Changed();
}

void TXCustomIni::Changed() { Observable()->Notify(MakeNotification<TXChangedAspect>(this).Get()); }

void RegisterSettingsClasses() { rtl::RegisterClasses({&TXCustomIni::StaticClass(), &TXIni::StaticClass()}); }

}  // namespace vl
