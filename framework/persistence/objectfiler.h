// Object filers: any persistent object as text or a stream and back, in the component text form (which
// opens with "object ") or, through four process-wide hooks, in the XML object document. Readers tell the
// two forms apart by the first character: "o" is the text form, anything else goes to the hooks.
//
// The hooks start out as the text form; InstallXMLObjectFormHooks (called by the clock program at start-up)
// replaces them with the plain XML document. The uninstaller keeps the text form.
//
// An object that is not a component travels inside the wrapper component TXObjectComponent: its document
// names the object's class (ObjClassName) and holds the object under Obj. A class named by a document is
// only ever created when it is registered and descends from the class the caller expects there.
#pragma once

#include <functional>

#include "framework/core/classes.h"
#include "framework/core/workers.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/textform.h"

namespace vl {

// ---- Text-form reading options
// -----------------------------------------------------------------------------

// The options the text-form reader uses on the calling thread: lenient unless a strict scope is open.
rtl::TextFormOptions CurrentTextFormOptions();

// While alive, text-form reads on this thread are strict: an unknown property, a bad value or an unknown
// class fails the read instead of being skipped. Scopes nest.
class TXStrictTextFormScope {
 public:
  TXStrictTextFormScope();
  ~TXStrictTextFormScope();
  TXStrictTextFormScope(const TXStrictTextFormScope&) = delete;
  TXStrictTextFormScope& operator=(const TXStrictTextFormScope&) = delete;

 private:
  bool previous_;
};

// ---- The component text form
// ------------------------------------------------------------------------------- Text here is 8-bit text:
// the bytes of the form (the writer produces plain ASCII).

// The component must be a TComponent (rtl::EWriteError otherwise).
void ObjectToTextForm(rtl::TObject* component, rtl::RawByteString& text);
void ObjectToTextFormStream(rtl::TObject* component, rtl::TStream& stream);
// Reads into Root, which keeps its own Name; Root must be a TComponent (rtl::EReadError otherwise). The
// stream is read from position 0. Returns Root.
rtl::TObject* TextFormToObject(const rtl::RawByteString& text, rtl::TObject* root);
rtl::TObject* TextFormStreamToObject(rtl::TStream& stream, rtl::TObject* root);

// ---- The four hooks
// ----------------------------------------------------------------------------------------

using TXObjectToTextProc = std::function<void(rtl::TObject* obj, rtl::RawByteString& text)>;
using TXTextToObjectProc = std::function<rtl::TObject*(const rtl::RawByteString& text, rtl::TObject* root)>;
using TXObjectToStreamProc = std::function<void(rtl::TObject* obj, rtl::TStream& stream)>;
using TXStreamToObjectProc = std::function<rtl::TObject*(rtl::TStream& stream, rtl::TObject* root)>;

// Set at start-up, before any worker thread runs; read from any thread afterwards.
struct TXObjectFormHooks {
  TXObjectToTextProc ObjectToTextProc;
  TXTextToObjectProc TextToObjectProc;
  TXObjectToStreamProc ObjectToStreamProc;
  TXStreamToObjectProc StreamToObjectProc;
};
TXObjectFormHooks& ObjectFormHooks();
// Back to the text-form defaults.
void ResetObjectFormHooks();

// The XML bridges (the plain generation of the document, compact).
void ObjectToXMLText(rtl::TObject* obj, rtl::RawByteString& text);
rtl::TObject* XMLTextToObject(const rtl::RawByteString& text, rtl::TObject* root);
void ObjectToXMLStream(rtl::TObject* obj, rtl::TStream& stream);
rtl::TObject* XMLStreamToObject(rtl::TStream& stream, rtl::TObject* root);
// Installs the four bridges into the hooks.
void InstallXMLObjectFormHooks();

// ---- Form routines
// -----------------------------------------------------------------------------------------

// Text whose first character is "o": the text form; any other: the text hook.
rtl::TObject* TextToObject(const rtl::RawByteString& text, rtl::TObject* root);
// AsText: the text form; otherwise the stream hook.
void ObjectToStream(rtl::TObject* obj, rtl::TStream& stream, bool asText);
// An empty stream returns Root untouched; otherwise the first byte chooses the form (the stream is rewound
// before and after looking).
rtl::TObject* StreamToObject(rtl::TStream& stream, rtl::TObject* root);
// The stream's bytes as 8-bit text: as they stand when they begin with "objec", "<?xml" or a UTF-8
// byte-order mark and "<?"; otherwise inflated (a zlib stream). False (code 44) when inflating fails.
bool StreamToText(rtl::TStream& stream, rtl::RawByteString& text);
// The whole Source into Dest at its position: packed at the default level, or copied as it stands.
// False with code 45 on failure.
bool CopyStreamCompressed(rtl::TStream& source, rtl::TStream& dest, bool compress);
// The text between the first "<name> =" and the next line end, trimmed; empty when there is none.
rtl::RawByteString TextFormValue(std::string_view text, std::string_view propertyName);

// ---- The wrapper
// -------------------------------------------------------------------------------------------

// Carries one object (never owned) in either form. Published: Name, Tag, ObjClassName, Obj.
class TXObjectComponent : public rtl::TComponent {
  RTL_CLASS(TXObjectComponent, rtl::TComponent)
 public:
  explicit TXObjectComponent(rtl::TComponent* owner = nullptr) : rtl::TComponent(owner) {}

  const String& ObjClassName() const { return objClassName_; }
  // Ignored while loading or when unchanged; otherwise Obj becomes nil and the class is looked up
  // (rtl::EClassNotFound for a name that no registered class bears; nil for an empty name).
  void SetObjClassName(const String& value);
  rtl::TObject* Obj() const { return obj_; }
  // The class follows the object (empty and nil for nil).
  void SetObj(rtl::TObject* value);
  TClass ObjClass() const { return objClass_; }
  void SetObjClass(TClass value);
  bool Loading() const { return loading_; }
  bool Keep() const { return keep_; }
  void SetKeep(bool value) { keep_ = value; }
  // The class every object made from a document must descend from (TPersistent unless set).
  TClass ExpectedClass() const { return expected_; }
  void SetExpectedClass(TClass value) { expected_ = value; }

  // Unless Obj is kept, a new instance of cls when cls is persistent and of the expected class. Returns
  // whether there is an object to read into.
  virtual bool CreateObject(TClass cls);

  // Stream is emptied, then the wrapper is written into it. 45 (overwriting; success clears).
  bool SaveObjectToStream(rtl::TStream& stream, bool asText, bool raise = false);
  // Reads Obj (made of cls unless kept) from the stream. 44 (overwriting; success clears).
  bool LoadFromStream(rtl::TStream& stream, TClass cls, bool raise = false);
  // Takes the class from the text without parsing it, makes the object and reads it. 44 (overwriting).
  bool LoadFromText(const rtl::RawByteString& text, bool raise = false);
  // The whole stream as 8-bit text into LoadFromText. Clears the record first; 44 only when none is stored.
  bool LoadFromStreamText(rtl::TStream& stream, bool raise = false);
  bool SaveObject(rtl::TObject* obj, rtl::TStream& stream, bool raise = false, bool asText = false);

 private:
  // A class that a document may name here.
  bool Acceptable(TClass cls) const;
  // After a read: whether Obj is still the object read into (put back when the document changed it).
  bool KeepTarget(rtl::TObject* target);

  String objClassName_;
  TClass objClass_ = nullptr;
  rtl::TObject* obj_ = nullptr;
  TClass expected_ = nullptr;
  bool loading_ = false;
  bool keep_ = false;
};

// Adds an item to the collection and reads it from the stream; on failure the item is deleted again, so the
// collection is left as it was. 44 (overwriting; success clears).
bool LoadCollectionItem(rtl::TCollection* collection, rtl::TStream& stream, bool raise = false);

// The object named by the document (read from position 0), owned by the caller; nil with code 44 on failure.
// Expected: the class the object must descend from (TPersistent when nil).
rtl::TObject* CreateObjectFromStream(rtl::TStream& stream, IXProgress* progress = nullptr, bool raise = false,
                                     TClass expected = nullptr);
// Reads an object of the document's class and lets Dest assign it; the read object is freed. 44.
bool AssignObjectFromStream(rtl::TPersistent* dest, rtl::TStream& stream, IXProgress* progress = nullptr,
                            bool raise = false);
// Obj wrapped and written into Stream (emptied first). 45.
bool SaveWrappedObject(rtl::TObject* obj, rtl::TStream& stream, bool asText = false, bool raise = false,
                       IXProgress* progress = nullptr);

// Registers the classes of this unit.
void RegisterObjectFilerClasses();

}  // namespace vl
