// The XML object document: any object's published properties (and, in the full generation, its binary defined
// properties) as elements `objects`/`o`/`p`/`i`, written byte-exactly by our own writer and read leniently
// from the XML document object.
//
//   <?xml version="1.0" encoding="UTF-8"?>CRLF
//   <objects><o name="Root"><p name="Width">196</p><o name="Sub">...</o><i name="">...</i></o></objects>CRLF
//
// The full generation (SaveObjectToXMLStream, ...) also carries "Data"/"CData"-style binary properties as hex
// text; the plain generation (SavePublishedToXMLStream, ...) carries published properties only.
#pragma once

#include <vector>

#include "platform/rtl/objects.h"
#include "platform/rtl/streams.h"
#include "platform/xml/xml.h"

namespace vl {

using rtl::String;
using rtl::TClass;

// ---- Data binding over the document's nodes --------------------------------------------------------------
// Thin handles: they live only as long as the document they point into.

class TXMLPropertyType;
class TXMLObjectType;

class TXMLPropertyTypeList {
 public:
  TXMLPropertyTypeList(xml::TXMLNode parent) : parent_(parent) {}
  TXMLPropertyType Add() const;
  TXMLPropertyType Insert(int index) const;  // at the end when index is past the last
  TXMLPropertyType Items(int index) const;   // null handle when out of range
  int Count() const;

 private:
  xml::TXMLNode parent_;
};

class TXMLObjectTypeList {
 public:
  TXMLObjectTypeList(xml::TXMLNode parent, const char* tag) : parent_(parent), tag_(tag) {}
  TXMLObjectType Add() const;
  TXMLObjectType Insert(int index) const;
  TXMLObjectType Items(int index) const;
  int Count() const;

 private:
  xml::TXMLNode parent_;
  const char* tag_;  // "o" or "i"
};

// A `p` element.
class TXMLPropertyType {
 public:
  TXMLPropertyType() = default;
  explicit TXMLPropertyType(xml::TXMLNode node) : node_(node) {}
  explicit operator bool() const { return static_cast<bool>(node_); }
  xml::TXMLNode Node() const { return node_; }
  String Name() const;
  void SetName(const String& value) const;
  String Type() const;
  void SetType(const String& value) const;
  String Text() const;
  void SetText(const String& value) const;

 private:
  xml::TXMLNode node_;
};

// An `o` or `i` element.
class TXMLObjectType {
 public:
  TXMLObjectType() = default;
  explicit TXMLObjectType(xml::TXMLNode node) : node_(node) {}
  explicit operator bool() const { return static_cast<bool>(node_); }
  xml::TXMLNode Node() const { return node_; }
  String Name() const;
  void SetName(const String& value) const;
  String Type() const;
  void SetType(const String& value) const;
  TXMLPropertyTypeList P() const { return TXMLPropertyTypeList(node_); }
  TXMLObjectTypeList O() const { return TXMLObjectTypeList(node_, "o"); }
  TXMLObjectTypeList I() const { return TXMLObjectTypeList(node_, "i"); }

 private:
  xml::TXMLNode node_;
};

// The `objects` element.
class TXMLObjectsType {
 public:
  TXMLObjectsType() = default;
  explicit TXMLObjectsType(xml::TXMLNode node) : node_(node) {}
  explicit operator bool() const { return static_cast<bool>(node_); }
  xml::TXMLNode Node() const { return node_; }
  // The first `o` child; null when there is none.
  TXMLObjectType O() const;
  TXMLObjectType AddO() const;

 private:
  xml::TXMLNode node_;
};

// A new document whose document element is `objects`.
TXMLObjectsType NewObjects(xml::TXMLDocument& doc);
// The `objects` element of a loaded document; null when the document element has another name.
TXMLObjectsType GetObjects(const xml::TXMLDocument& doc);

// The bytes of a document: the declaration and CRLF, the tree (compact: no whitespace between elements;
// indented: one element a line, two blanks a level, CRLF line ends, element text inline), then CRLF.
rtl::RawByteString XMLDocumentBytes(const xml::TXMLDocument& doc, bool indented);

// ---- Object lists with a stated element class
// --------------------------------------------------------------

// Mixed into an object list whose elements must descend from a class of its own: the reader then creates only
// elements of that class or its descendants. Other object lists take any registered class.
class ListItemClassProvider {
 public:
  virtual TClass ListItemClass() const = 0;

 protected:
  ~ListItemClassProvider() = default;
};

// ---- Full generation: published and binary defined properties -------------------------------------------

// Writes Obj as the document's root `o` into Stream at its current position. A component's root carries its
// name (empty included); other roots carry no name.
void SaveObjectToXMLStream(rtl::TObject* obj, rtl::TStream& stream, bool indented = false);
// Parses the whole stream from position 0 and reads the first `o` of `objects` into Obj. An empty stream
// does nothing. Raises xml::EDOMParseError for a document that is not well-formed, and passes on the failure
// of content that cannot be taken (a binary payload that does not unpack, say) once the rest is read.
void LoadObjectFromXMLStream(rtl::TObject* obj, rtl::TStream& stream);
// The same from document bytes that the load uses up: they are parsed where they lie, without a copy.
void LoadObjectFromXMLBuffer(rtl::TObject* obj, std::vector<uint8_t>&& bytes);
// The walkers; they never raise. The writer returns true when there is nothing to write, the reader false;
// both return false when something other than a single property failed anywhere in the tree.
bool WriteObjectToXML(rtl::TObject* obj, TXMLObjectType element);
bool ReadObjectFromXML(rtl::TObject* obj, TXMLObjectType element);

// The object filers: how the skin package stores its object tree.
class TXCustomObjectFiler : public rtl::TObject {
  RTL_CLASS(TXCustomObjectFiler, rtl::TObject)
 public:
  TXCustomObjectFiler() = default;
  virtual bool LoadFromStream(rtl::TObject* obj, rtl::TStream& stream) { return true; }
  virtual bool SaveToStream(rtl::TObject* obj, rtl::TStream& stream) { return true; }
};

class xCompactXMLObjectFiler : public TXCustomObjectFiler {
  RTL_CLASS(xCompactXMLObjectFiler, TXCustomObjectFiler)
 public:
  xCompactXMLObjectFiler() = default;
  bool LoadFromStream(rtl::TObject* obj, rtl::TStream& stream) override;
  bool SaveToStream(rtl::TObject* obj, rtl::TStream& stream) override;
};

class xXMLObjectFiler : public xCompactXMLObjectFiler {
  RTL_CLASS(xXMLObjectFiler, xCompactXMLObjectFiler)
 public:
  xXMLObjectFiler() = default;
  bool SaveToStream(rtl::TObject* obj, rtl::TStream& stream) override;
};

// ---- Plain generation: published properties only ----------------------------------------------------------

void SavePublishedToXMLStream(rtl::TObject* obj, rtl::TStream& stream, bool indented = false);
// The document as 8-bit text (UTF-8 bytes).
void SavePublishedToXMLText(rtl::TObject* obj, bool indented, rtl::RawByteString& text);
void LoadPublishedFromXMLStream(rtl::TObject* obj, rtl::TStream& stream);
void LoadPublishedFromXMLText(rtl::TObject* obj, const rtl::RawByteString& text);
bool WritePublishedToXML(rtl::TObject* obj, TXMLObjectType element);
bool ReadPublishedFromXML(rtl::TObject* obj, TXMLObjectType element);

}  // namespace vl
