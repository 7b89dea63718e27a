/*
 * Turns persistent objects into text or streams and back, choosing between the component text form
 * and the replaceable hooks. The general readers look at the first character, while ObjectToStream
 * takes the form from a flag. The load methods of TXObjectComponent first make the instance from a
 * given class or from a name found in the raw text, then read the document into the wrapper, and
 * lastly check that Obj is still that instance. After a successful load the wrapper does not free
 * the object, so it passes to the caller. The routines at the end work through a short-lived
 * wrapper and turn exceptions into an error record.
 */
#include "framework/persistence/objectfiler.h"

#include <cstring>

#include "framework/core/compress.h"
#include "framework/core/errors.h"
#include "framework/persistence/xmldoc.h"

namespace vl {

using rtl::RawByteString;
using rtl::TObject;
using rtl::TStream;

// ---- Options
// -----------------------------------------------------------------------------------------------

namespace {
// One flag per thread, so a strict read on one thread leaves lenient reads on others alone.
thread_local bool tStrictTextForm = false;
}  // namespace

rtl::TextFormOptions CurrentTextFormOptions() {
  rtl::TextFormOptions options;
  options.Strict = tStrictTextForm;
  return options;
}

// The former value is kept, not assumed false: when an inner scope closes inside an outer one, it
// restores true and the outer scope stays strict. A scope must end on the thread that opened it.
TXStrictTextFormScope::TXStrictTextFormScope() : previous_(tStrictTextForm) { tStrictTextForm = true; }
TXStrictTextFormScope::~TXStrictTextFormScope() { tStrictTextForm = previous_; }

// ---- Text form
// ---------------------------------------------------------------------------------------------

namespace {

// Gives the component or throws, never null, so callers use the result unchecked. The flag only
// selects whether a read or a write error is thrown.
rtl::TComponent* AsComponent(TObject* obj, bool reading) {
  auto* c = dynamic_cast<rtl::TComponent*>(obj);
  if (c) return c;
  String what = obj ? obj->ClassName() : String(u"nil");
  if (reading) throw rtl::EReadError(u"Cannot read the text form into " + what);
  throw rtl::EWriteError(u"Cannot write " + what + u" in the text form");
}

RawByteString WholeStream(TStream& stream) {
  RawByteString bytes;
  int64_t size = stream.Size();
  stream.SetPosition(0);
  if (size > 0) {
    bytes.resize(static_cast<size_t>(size));
    // Cuts the text to what was really read: if the stream reports 100 bytes but delivers 60, the
    // result has 60 characters and no 40 trailing zeros.
    bytes.resize(static_cast<size_t>(stream.Read(bytes.data(), size)));
  }
  return bytes;
}

}  // namespace

void ObjectToTextForm(TObject* component, RawByteString& text) {
  text = rtl::ComponentToText(AsComponent(component, false));
}

void ObjectToTextFormStream(TObject* component, TStream& stream) {
  rtl::WriteComponentText(AsComponent(component, false), stream);
}

TObject* TextFormToObject(const RawByteString& text, TObject* root) {
  rtl::ReadComponentText(std::string_view(text), AsComponent(root, true), CurrentTextFormOptions());
  return root;
}

TObject* TextFormStreamToObject(TStream& stream, TObject* root) {
  // Checked before the stream is touched, so a wrong root leaves the position as it was.
  rtl::TComponent* c = AsComponent(root, true);
  stream.SetPosition(0);
  rtl::ReadComponentText(stream, c, CurrentTextFormOptions());
  return root;
}

// ---- Hooks
// -------------------------------------------------------------------------------------------------

namespace {
TXObjectFormHooks TextFormHooks() {
  return {ObjectToTextForm, TextFormToObject, ObjectToTextFormStream, TextFormStreamToObject};
}
}  // namespace

TXObjectFormHooks& ObjectFormHooks() {
  // Built on the first call, so the text form is in place even when nobody has installed hooks.
  static TXObjectFormHooks hooks = TextFormHooks();
  return hooks;
}

void ResetObjectFormHooks() { ObjectFormHooks() = TextFormHooks(); }

void ObjectToXMLText(TObject* obj, RawByteString& text) { SavePublishedToXMLText(obj, false, text); }

TObject* XMLTextToObject(const RawByteString& text, TObject* root) {
  LoadPublishedFromXMLText(root, text);
  return root;
}

void ObjectToXMLStream(TObject* obj, TStream& stream) { SavePublishedToXMLStream(obj, stream, false); }

TObject* XMLStreamToObject(TStream& stream, TObject* root) {
  LoadPublishedFromXMLStream(root, stream);
  return root;
}

void InstallXMLObjectFormHooks() {
  ObjectFormHooks() = {ObjectToXMLText, XMLTextToObject, ObjectToXMLStream, XMLStreamToObject};
}

// ---- Form routines
// -----------------------------------------------------------------------------------------

TObject* TextToObject(const RawByteString& text, TObject* root) {
  // The text form is read directly, not through the hook, so it stays readable after the XML hooks
  // are installed. Empty text goes to the hook.
  if (!text.empty() && text[0] == 'o') return TextFormToObject(text, root);
  return ObjectFormHooks().TextToObjectProc(text, root);
}

void ObjectToStream(TObject* obj, TStream& stream, bool asText) {
  if (asText)
    ObjectToTextFormStream(obj, stream);
  else
    ObjectFormHooks().ObjectToStreamProc(obj, stream);
}

TObject* StreamToObject(TStream& stream, TObject* root) {
  if (stream.Size() <= 0) return root;
  char first = 0;
  stream.SetPosition(0);
  stream.Read(&first, 1);
  stream.SetPosition(0);
  if (first == 'o') return TextFormStreamToObject(stream, root);
  return ObjectFormHooks().StreamToObjectProc(stream, root);
}

bool StreamToText(TStream& stream, RawByteString& text) {
  char head[5] = {};
  stream.SetPosition(0);
  int64_t got = stream.Read(head, 5);
  stream.SetPosition(0);
  // The view covers only the bytes read, so a 3-byte stream matches none of the five-character
  // openings and is tried as packed data.
  std::string_view h(head, static_cast<size_t>(got));
  if (h == "objec" || h == "<?xml" || h == "\xEF\xBB\xBF<?") {
    text = WholeStream(stream);
    return true;
  }
  // Inflated into a separate stream, so the caller's text is unchanged when inflating fails.
  rtl::TMemoryStream plain;
  if (!ReadStreamPacked(stream, plain, true, false, nullptr, stream.Size(), 0)) return false;
  text.assign(reinterpret_cast<const char*>(plain.Memory()), plain.Bytes().size());
  return true;
}

bool CopyStreamCompressed(TStream& source, TStream& dest, bool compress) {
  if (compress) return WriteStreamPacked(dest, source, clDefault);
  return Guarded(rmOverwrite, errWrite, false, [&] {
    source.SetPosition(0);
    // An empty source succeeds and adds nothing to the destination.
    if (source.Size() > 0) dest.CopyFrom(source, source.Size());
    return true;
  });
}

// Searches the raw text without parsing. For "ObjClassName = 'TDemo'" followed by a line end, it
// returns 'TDemo' with its quotes; a value on the last line may lack the line end and then runs to
// the end of the text.
RawByteString TextFormValue(std::string_view text, std::string_view propertyName) {
  std::string key(propertyName);
  key += " =";
  size_t at = text.find(key);
  if (at == std::string_view::npos) return {};
  size_t start = at + key.size();
  size_t end = text.find("\r\n", start);
  return rtl::TrimRaw(
      text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

// ---- Wrapper
// -----------------------------------------------------------------------------------------------

RTL_DEFINE_CLASS(TXObjectComponent) {
  // During a load the setter ignores this property, because the instance was already made from the
  // class; acting on it would drop the object about to be filled.
  b.Text(u"ObjClassName", &TXObjectComponent::ObjClassName, &TXObjectComponent::SetObjClassName);
  b.Object(u"Obj", &TXObjectComponent::Obj, &TXObjectComponent::SetObj);
}

void TXObjectComponent::SetObjClassName(const String& value) {
  // The lookup below comes before the name is stored, so an unknown name throws with Obj already
  // nil but the old name and class still in place.
  if (loading_ || value == objClassName_) return;
  obj_ = nullptr;
  TClass cls = value.empty() ? nullptr : rtl::FindClass(value);
  objClassName_ = value;
  objClass_ = cls;
}

void TXObjectComponent::SetObj(TObject* value) {
  // Unlike the two class setters, this one works while loading too, which is why a document can
  // replace Obj and KeepTarget has to check it.
  obj_ = value;
  objClass_ = value ? &value->ClassType() : nullptr;
  objClassName_ = value ? value->ClassName() : String();
}

void TXObjectComponent::SetObjClass(TClass value) {
  if (loading_ || value == objClass_) return;
  obj_ = nullptr;
  objClass_ = value;
  objClassName_ = value ? value->Name() : String();
}

bool TXObjectComponent::Acceptable(TClass cls) const {
  // Both tests must pass: the class has to be persistent even when no expected class is set.
  if (!cls || !cls->InheritsFrom(&rtl::TPersistent::StaticClass())) return false;
  // A name from a document reaches here only through the class registry, so nothing unregistered is made.
  return !expected_ || cls->InheritsFrom(expected_);
}

bool TXObjectComponent::CreateObject(TClass cls) {
  if (!cls) return false;
  // A kept object is used as it is, without the class check, but the caller must still pass a
  // class that is not null.
  if (keep_) return obj_ != nullptr;
  if (!Acceptable(cls)) return false;
  obj_ = CreateObjectOfClass(cls);
  return obj_ != nullptr;
}

bool TXObjectComponent::SaveObjectToStream(TStream& stream, bool asText, bool raise) {
  return Guarded(rmOverwrite, errWrite, raise, [&] {
    stream.SetSize(0);
    stream.SetPosition(0);
    ObjectToStream(this, stream, asText);
    return true;
  });
}

namespace {
// Sets the loading flag for a read; a failed read frees the object it made.
struct LoadingScope {
  // The flag ends as false, not as its former value, so two scopes on the same flag must not be
  // nested.
  bool& flag;
  explicit LoadingScope(bool& f) : flag(f) { flag = true; }
  ~LoadingScope() { flag = false; }
};
}  // namespace

bool TXObjectComponent::KeepTarget(TObject* target) {
  // The text form can set Obj itself (to nil, or to the wrapper by its name): the object read into stays
  // ours to free or the caller's, and such a document fails.
  if (obj_ == target) return true;
  // Puts back the pointer, class name and class together, so the caller's cleanup frees the object
  // that was made and not whatever the document put there.
  SetObj(target);
  return false;
}

bool TXObjectComponent::LoadFromStream(TStream& stream, TClass cls, bool raise) {
  bool ok = false;
  bool made = false;
  try {
    LoadingScope scope(loading_);
    if (!keep_) {
      obj_ = nullptr;
      objClass_ = cls;
      objClassName_ = cls ? cls->Name() : String();
    }
    if (CreateObject(cls)) {
      // Noted before the read starts, so an exception in the middle of it still leads to the
      // freeing below. A kept object belongs to someone else and is never freed here.
      made = !keep_;
      TObject* target = obj_;
      // The document describes the wrapper, so the wrapper is the root and the target is filled
      // through Obj. An empty stream reads nothing and counts as success, leaving a fresh object.
      StreamToObject(stream, this);
      ok = KeepTarget(target);
    } else {
      obj_ = nullptr;
    }
  } catch (const std::exception&) {
    ok = false;
  }
  if (!ok && made) {
    // Ours to free: nobody else has seen it.
    rtl::Free(std::exchange(obj_, nullptr));
  }
  // Recorded only after the cleanup, so a raise asked for by the caller cannot skip it.
  SetErrorOrClear(ok, errRead, 0, {}, raise);
  return ok;
}

namespace {
// The class name of a document, found without parsing it.
String DocumentClassName(const RawByteString& text) {
  if (text[0] == 'o') {
    RawByteString v = TextFormValue(text, "ObjClassName");
    // Strips one pair of quotes: 'TDemo' has 7 characters, and the 5 from index 1 are kept. The
    // size test stops a lone quote from counting as a pair.
    if (v.size() >= 2 && v.front() == '\'' && v.back() == '\'') v = v.substr(1, v.size() - 2);
    return rtl::Utf8ToString(v);
  }
  // The match is literal, so only a document with exactly this spelling of the tag yields a name;
  // otherwise the name is empty and no object is made.
  static constexpr std::string_view kOpen = "<p name=\"ObjClassName\">";
  size_t at = text.find(kOpen);
  if (at == RawByteString::npos) return {};
  size_t start = at + kOpen.size();
  size_t end = text.find("</p>", start);
  if (end == RawByteString::npos) return {};
  return rtl::Utf8ToString(std::string_view(text).substr(start, end - start));
}
}  // namespace

bool TXObjectComponent::LoadFromText(const RawByteString& text, bool raise) {
  bool ok = false;
  bool made = false;
  try {
    if (!text.empty()) {
      if (!keep_) {
        // An unknown name raises here and fails the load.
        obj_ = nullptr;
        String name = DocumentClassName(text);
        // Name and class are reset first, because SetObjClassName returns early for an unchanged
        // name. An empty name then leaves the class nil, and CreateObject refuses it.
        objClassName_.clear();
        objClass_ = nullptr;
        SetObjClassName(name);
      }
      // Opened only now: with the flag already set, SetObjClassName above would have been ignored.
      LoadingScope scope(loading_);
      if (CreateObject(objClass_)) {
        made = !keep_;
        TObject* target = obj_;
        TextToObject(text, this);
        ok = KeepTarget(target);
      } else {
        obj_ = nullptr;
      }
    }
  } catch (const std::exception&) {
    ok = false;
  }
  if (!ok && made) rtl::Free(std::exchange(obj_, nullptr));
  SetErrorOrClear(ok, errRead, 0, {}, raise);
  return ok;
}

bool TXObjectComponent::LoadFromStreamText(TStream& stream, bool raise) {
  ClearError();
  bool ok = false;
  try {
    ok = LoadFromText(WholeStream(stream), false);
  } catch (const std::exception&) {
    ok = false;
  }
  // LoadFromText has normally stored its own error, which is kept; this fills in one when the
  // failure came earlier, such as while reading the stream.
  if (!ok) SetErrorIfClear(errRead, 0, {}, raise);
  return ok;
}

bool TXObjectComponent::SaveObject(TObject* obj, TStream& stream, bool raise, bool asText) {
  SetObj(obj);
  return SaveObjectToStream(stream, asText, raise);
}

// ---- Free routines
// -----------------------------------------------------------------------------------------

bool LoadCollectionItem(rtl::TCollection* collection, TStream& stream, bool raise) {
  bool ok = false;
  try {
    if (collection) {
      rtl::TCollectionItem* item = collection->Add();
      rtl::Owned<TXObjectComponent> wrapper(rtl::New<TXObjectComponent>());
      wrapper->SetObj(item);
      // Makes the load fill the item just added instead of creating another instance, and leaves
      // freeing it to the collection.
      wrapper->SetKeep(true);
      ok = wrapper->LoadFromStream(stream, collection->ItemClass(), false);
      wrapper->SetKeep(false);
      if (!ok) collection->Delete(item->Index());
    }
  } catch (const std::exception&) {
    ok = false;
  }
  SetErrorOrClear(ok, errRead, 0, {}, raise);
  return ok;
}

TObject* CreateObjectFromStream(TStream& stream, IXProgress* progress, bool raise, TClass expected) {
  TXProgressRange end(progress);
  TObject* result = nullptr;
  try {
    rtl::Owned<TXObjectComponent> wrapper(rtl::New<TXObjectComponent>());
    wrapper->SetExpectedClass(expected);
    // The wrapper is freed at the end of this block but does not own Obj, so the result outlives
    // it.
    if (wrapper->LoadFromStreamText(stream, false)) result = wrapper->Obj();
  } catch (const std::exception&) {
    result = nullptr;
  }
  if (!result) SetErrorIfClear(errRead, 0, {}, raise);
  return result;
}

bool AssignObjectFromStream(rtl::TPersistent* dest, TStream& stream, IXProgress* progress, bool raise) {
  TXProgressRange end(progress);
  bool ok = false;
  try {
    rtl::Owned<TXObjectComponent> wrapper(rtl::New<TXObjectComponent>());
    if (dest && wrapper->LoadFromStreamText(stream, false)) {
      // Takes ownership at once, so the temporary object is freed even when Assign throws.
      rtl::Owned<TObject> made(wrapper->Obj());
      if (auto* p = dynamic_cast<rtl::TPersistent*>(made.get())) {
        dest->Assign(p);
        ok = true;
      }
    }
  } catch (const std::exception&) {
    ok = false;
  }
  SetErrorOrClear(ok, errRead, 0, {}, raise);
  return ok;
}

bool SaveWrappedObject(TObject* obj, TStream& stream, bool asText, bool raise, IXProgress* progress) {
  TXProgressRange end(progress);
  bool ok = false;
  try {
    rtl::Owned<TXObjectComponent> wrapper(rtl::New<TXObjectComponent>());
    wrapper->SetObj(obj);
    // Called without raising, so the error is raised, if wanted, only once the wrapper is gone.
    ok = wrapper->SaveObjectToStream(stream, asText, false);
  } catch (const std::exception&) {
    ok = false;
  }
  SetErrorOrClear(ok, errWrite, 0, {}, raise);
  return ok;
}

void RegisterObjectFilerClasses() { rtl::RegisterClass(&TXObjectComponent::StaticClass()); }

}  // namespace vl
