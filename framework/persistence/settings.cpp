#include "framework/persistence/settings.h"

#include "framework/core/aspects.h"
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
    if (StreamToText(stream, text)) {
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
  return LoadFromStream(*stream);
}

bool TXCustomIni::SaveToFile(StringView fileName, bool compress) {
  // Written beside the file and renamed over it: the old settings survive any failure on the way, and the
  // answer says so, whatever failed.
  try {
    return SaveFileAtomically(fileName, [&](rtl::TStream& stream) { return SaveToStream(stream, compress); });
  } catch (...) {
    return false;
  }
}

void TXCustomIni::EndUpdate() {
  if (--updateCount_ == 0) Changed();
}

void TXCustomIni::Changed() { Observable()->Notify(MakeNotification<TXChangedAspect>(this).Get()); }

void RegisterSettingsClasses() { rtl::RegisterClasses({&TXCustomIni::StaticClass(), &TXIni::StaticClass()}); }

}  // namespace vl
