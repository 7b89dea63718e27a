// The XML document object: a DOM that is parsed from UTF-8 bytes or built in memory, walked through cheap
// node handles. It reads no DTD and resolves no entities beyond the five predefined ones and character
// references; nothing outside the given bytes is ever fetched. Serialising is left to the callers, which need
// exact bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/exceptions.h"

namespace pugi {
struct xml_node_struct;
struct xml_attribute_struct;
}  // namespace pugi

namespace xml {

// A document that is not well-formed: the message carries the parser's reason and the byte offset.
class EDOMParseError : public rtl::Exception {
 public:
  using Exception::Exception;
};

enum class TNodeType : uint8_t { ntOther, ntElement, ntText, ntCData };

// One attribute of an element; null past the last one.
class TXMLAttribute {
 public:
  TXMLAttribute() = default;
  explicit operator bool() const { return attr_ != nullptr; }
  std::string_view Name() const;
  std::string_view Value() const;
  TXMLAttribute Next() const;

 private:
  friend class TXMLNode;
  explicit TXMLAttribute(pugi::xml_attribute_struct* a) : attr_(a) {}
  pugi::xml_attribute_struct* attr_ = nullptr;
};

// A node of a document (element, text or CDATA section); null when there is none. Names and values are UTF-8
// and stay valid while the document holds the node. Handles are only as valid as the document they came from.
class TXMLNode {
 public:
  TXMLNode() = default;
  explicit operator bool() const { return node_ != nullptr; }
  friend bool operator==(const TXMLNode&, const TXMLNode&) = default;

  TNodeType NodeType() const;
  std::string_view NodeName() const;  // elements: the tag
  const char* NodeNameZ() const;      // the same, NUL-terminated ("" for nodes without a name)
  // Text and CDATA nodes: their text. Elements: their leading text (text before their first child node, which
  // a parsed element keeps itself rather than as a child); empty for elements built in memory.
  std::string_view NodeValue() const;

  TXMLAttribute FirstAttribute() const;
  // The attribute's value; false (and value untouched) when the element has no such attribute.
  bool FindAttribute(std::string_view name, std::string_view& value) const;
  bool HasAttribute(std::string_view name) const;

  // Children in document order, of every kind.
  TXMLNode FirstChild() const;
  TXMLNode NextSibling() const;
  TXMLNode Parent() const;
  // Element children only.
  TXMLNode FirstChildElement() const;
  TXMLNode NextSiblingElement() const;

  // The element's text: its leading text and its text and CDATA children joined. Returns a view into the
  // document when there is a single piece, else one into scratch.
  std::string_view Text(std::string& scratch) const;

  // Building. Element and attribute names must be valid XML names; values are any UTF-8.
  TXMLNode AppendElement(const char* name) const;
  TXMLNode InsertElementBefore(const char* name, const TXMLNode& before) const;
  void SetAttribute(const char* name, std::string_view value) const;
  // Replaces every child with one text node (none for empty text).
  void SetText(std::string_view text) const;

 private:
  friend class TXMLDocument;
  friend class TXMLChildElements;
  explicit TXMLNode(pugi::xml_node_struct* n) : node_(n) {}
  pugi::xml_node_struct* node_ = nullptr;
};

// Walks the child elements of an element in document order and hands out, in one step per element, what
// readers of element trees ask of each: the tag, the values of the `name` and `type` attributes (the first of
// each name; empty when absent) and the text. What the caller leaves out of `gather` is not looked up and
// reads as empty (the text is then worked out when asked). Views stay valid while the document holds the
// nodes.
//
//   for (xml::TXMLChildElements c(parent); c.Next();) Use(c.Tag(), c.NameAttr(), c.Text(scratch));
class TXMLChildElements {
 public:
  enum : unsigned { kNameAttr = 1, kTypeAttr = 2, kText = 4 };
  explicit TXMLChildElements(TXMLNode parent, unsigned gather = kNameAttr | kTypeAttr | kText)
      : parent_(parent), gather_(gather) {}
  // Moves to the next child element; false past the last one.
  bool Next();

  TXMLNode Node() const { return TXMLNode(node_); }
  std::string_view Tag() const { return tag_; }
  std::string_view NameAttr() const { return name_; }
  std::string_view TypeAttr() const { return type_; }
  // The same as Node().Text(scratch).
  std::string_view Text(std::string& scratch) const { return textDone_ ? text_ : Node().Text(scratch); }

 private:
  TXMLNode parent_;
  unsigned gather_;
  pugi::xml_node_struct* node_ = nullptr;
  std::string_view tag_, name_, type_, text_;
  bool textDone_ = false;  // text_ holds the whole text: the element has no child nodes
};

class TXMLDocument {
 public:
  TXMLDocument();
  ~TXMLDocument();
  TXMLDocument(const TXMLDocument&) = delete;
  TXMLDocument& operator=(const TXMLDocument&) = delete;

  // Replaces the content with the parsed bytes: UTF-8, with or without a byte-order mark, whatever the
  // declaration says. Whitespace-only text between elements is dropped; a whitespace-only element text is
  // kept. Line ends inside text are kept as they stand. Raises EDOMParseError, leaving the document empty,
  // for bytes that are not well-formed XML 1.0: among them bytes that are not UTF-8, characters XML does not
  // allow (raw or as references), references to entities other than the five predefined ones (a document
  // type's own are never expanded), duplicate attributes, and anything but blanks, comments and processing
  // instructions beside the one root element.
  void LoadFromBytes(std::string_view bytes);
  // The same for bytes the document takes over: they are parsed where they lie instead of in a copy, and are
  // held (and changed) by the document until it is cleared or loaded again.
  void LoadFromBuffer(std::vector<uint8_t>&& bytes);
  // Empties the document and gives it a new document element.
  TXMLNode CreateDocumentElement(const char* name);
  void Clear();
  // The root element; null in an empty document.
  TXMLNode DocumentElement() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace xml
