#include "platform/xml/xml.h"

#include <cstring>
#include <pugixml.hpp>

namespace xml {

namespace {

std::string_view View(const char* s) { return s ? std::string_view(s) : std::string_view(); }

pugi::xml_node N(pugi::xml_node_struct* n) { return pugi::xml_node(n); }

// No declaration, doctype, comment or processing-instruction nodes are kept; escapes and CDATA are decoded.
// End-of-line normalisation is off so that text written with CRLF reads back with CRLF. Text before an
// element's first child is kept with the element (fewer nodes: most elements hold nothing but text).
constexpr unsigned kParseOptions = (pugi::parse_cdata | pugi::parse_escapes | pugi::parse_wconv_attribute |
                                    pugi::parse_ws_pcdata_single | pugi::parse_embed_pcdata);

}  // namespace

// ---- TXMLAttribute ---------------------------------------------------------------------------------------

std::string_view TXMLAttribute::Name() const { return View(pugi::xml_attribute(attr_).name()); }
std::string_view TXMLAttribute::Value() const { return View(pugi::xml_attribute(attr_).value()); }
TXMLAttribute TXMLAttribute::Next() const {
  return TXMLAttribute(pugi::xml_attribute(attr_).next_attribute().internal_object());
}

// ---- TXMLNode --------------------------------------------------------------------------------------------

TNodeType TXMLNode::NodeType() const {
  switch (N(node_).type()) {
    case pugi::node_element:
      return TNodeType::ntElement;
    case pugi::node_pcdata:
      return TNodeType::ntText;
    case pugi::node_cdata:
      return TNodeType::ntCData;
    default:
      return TNodeType::ntOther;
  }
}

std::string_view TXMLNode::NodeName() const { return View(N(node_).name()); }
const char* TXMLNode::NodeNameZ() const { return N(node_).name(); }
std::string_view TXMLNode::NodeValue() const { return View(N(node_).value()); }

TXMLAttribute TXMLNode::FirstAttribute() const {
  return TXMLAttribute(N(node_).first_attribute().internal_object());
}

bool TXMLNode::FindAttribute(std::string_view name, std::string_view& value) const {
  for (pugi::xml_attribute a = N(node_).first_attribute(); a; a = a.next_attribute()) {
    const char* n = a.name();
    size_t k = 0;
    while (k < name.size() && n[k] && n[k] == name[k]) ++k;
    if (k == name.size() && n[k] == 0) {
      value = View(a.value());
      return true;
    }
  }
  return false;
}

bool TXMLNode::HasAttribute(std::string_view name) const {
  std::string_view unused;
  return FindAttribute(name, unused);
}

TXMLNode TXMLNode::FirstChild() const { return TXMLNode(N(node_).first_child().internal_object()); }
TXMLNode TXMLNode::NextSibling() const { return TXMLNode(N(node_).next_sibling().internal_object()); }
TXMLNode TXMLNode::Parent() const { return TXMLNode(N(node_).parent().internal_object()); }

TXMLNode TXMLNode::FirstChildElement() const {
  for (pugi::xml_node c = N(node_).first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element) return TXMLNode(c.internal_object());
  return {};
}

TXMLNode TXMLNode::NextSiblingElement() const {
  for (pugi::xml_node c = N(node_).next_sibling(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element) return TXMLNode(c.internal_object());
  return {};
}

std::string_view TXMLNode::Text(std::string& scratch) const {
  pugi::xml_node n = N(node_);
  std::string_view first = View(n.value());  // an element's leading text
  int count = first.empty() ? 0 : 1;
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_pcdata && c.type() != pugi::node_cdata) continue;
    if (count == 0) {
      first = View(c.value());
    } else {
      if (count == 1) scratch.assign(first);
      scratch.append(c.value());
    }
    ++count;
  }
  return count <= 1 ? first : std::string_view(scratch);
}

TXMLNode TXMLNode::AppendElement(const char* name) const {
  return TXMLNode(N(node_).append_child(name).internal_object());
}

TXMLNode TXMLNode::InsertElementBefore(const char* name, const TXMLNode& before) const {
  return TXMLNode(N(node_).insert_child_before(name, N(before.node_)).internal_object());
}

void TXMLNode::SetAttribute(const char* name, std::string_view value) const {
  pugi::xml_node n = N(node_);
  pugi::xml_attribute a = n.attribute(name);
  if (!a) a = n.append_attribute(name);
  a.set_value(value.data(), value.size());
}

void TXMLNode::SetText(std::string_view text) const {
  pugi::xml_node n = N(node_);
  if (n.type() != pugi::node_element) return;
  while (pugi::xml_node c = n.first_child()) n.remove_child(c);
  // The text goes where the element keeps leading text when it was parsed with some, else into a text node.
  if (!text.empty() || *n.value()) n.text().set(text.data(), text.size());
}

// ---- TXMLDocument ----------------------------------------------------------------------------------------

struct TXMLDocument::Impl {
  pugi::xml_document doc;
};

TXMLDocument::TXMLDocument() : impl_(std::make_unique<Impl>()) {}
TXMLDocument::~TXMLDocument() = default;

void TXMLDocument::LoadFromBytes(std::string_view bytes) {
  pugi::xml_parse_result r =
      impl_->doc.load_buffer(bytes.data(), bytes.size(), kParseOptions, pugi::encoding_utf8);
  if (!r) {
    impl_->doc.reset();
    throw EDOMParseError(rtl::Utf8ToString(std::string(r.description()) + " at offset " +
                                           std::to_string(static_cast<long long>(r.offset))));
  }
}

TXMLNode TXMLDocument::CreateDocumentElement(const char* name) {
  impl_->doc.reset();
  return TXMLNode(impl_->doc.append_child(name).internal_object());
}

void TXMLDocument::Clear() { impl_->doc.reset(); }

TXMLNode TXMLDocument::DocumentElement() const {
  return TXMLNode(impl_->doc.document_element().internal_object());
}

}  // namespace xml
