#include "platform/xml/xml.h"

#include <bit>
#include <cstring>
#include <pugixml.hpp>
#include <type_traits>

namespace xml {

namespace {

std::string_view View(const char* s) { return s ? std::string_view(s) : std::string_view(); }

// pugixml's handles are a bare pointer and every accessor of theirs is a call into the library: making a
// handle and telling a null one is done here instead, which matters in loops over many elements.
static_assert(sizeof(pugi::xml_node) == sizeof(pugi::xml_node_struct*) &&
              std::is_trivially_copyable_v<pugi::xml_node>);
static_assert(sizeof(pugi::xml_attribute) == sizeof(pugi::xml_attribute_struct*) &&
              std::is_trivially_copyable_v<pugi::xml_attribute>);

pugi::xml_node N(pugi::xml_node_struct* n) { return std::bit_cast<pugi::xml_node>(n); }
pugi::xml_node_struct* Raw(pugi::xml_node n) { return std::bit_cast<pugi::xml_node_struct*>(n); }
pugi::xml_attribute_struct* Raw(pugi::xml_attribute a) {
  return std::bit_cast<pugi::xml_attribute_struct*>(a);
}

// Tags in object documents are one letter: counted in place rather than by a call.
std::string_view ShortView(const char* s) {
  for (size_t n = 0; n < 8; ++n)
    if (!s[n]) return std::string_view(s, n);
  return std::string_view(s, 8 + std::strlen(s + 8));
}

// Whether a name is the given four-letter one.
bool IsName4(const char* s, const char (&lit)[5]) {
  return s[0] == lit[0] && s[1] == lit[1] && s[2] == lit[2] && s[3] == lit[3] && s[4] == 0;
}

// No declaration, doctype, comment or processing-instruction nodes are kept; escapes and CDATA are decoded.
// End-of-line normalisation is off so that text written with CRLF reads back with CRLF. Text before an
// element's first child is kept with the element (fewer nodes: most elements hold nothing but text).
constexpr unsigned kParseOptions = (pugi::parse_cdata | pugi::parse_escapes | pugi::parse_wconv_attribute |
                                    pugi::parse_ws_pcdata_single | pugi::parse_embed_pcdata);
// TXMLChildElements tells elements by their names: no other kind of node with a name may be kept.
static_assert((kParseOptions & (pugi::parse_pi | pugi::parse_declaration)) == 0);

}  // namespace

// ---- TXMLAttribute ---------------------------------------------------------------------------------------

std::string_view TXMLAttribute::Name() const {
  return View(std::bit_cast<pugi::xml_attribute>(attr_).name());
}
std::string_view TXMLAttribute::Value() const {
  return View(std::bit_cast<pugi::xml_attribute>(attr_).value());
}
TXMLAttribute TXMLAttribute::Next() const {
  return TXMLAttribute(Raw(std::bit_cast<pugi::xml_attribute>(attr_).next_attribute()));
}

// ---- TXMLNode --------------------------------------------------------------------------------------------

TNodeType TXMLNode::NodeType() const {
  switch (N(node_).type()) {
    case pugi::node_element: return TNodeType::ntElement;
    case pugi::node_pcdata: return TNodeType::ntText;
    case pugi::node_cdata: return TNodeType::ntCData;
    default: return TNodeType::ntOther;
  }
}

std::string_view TXMLNode::NodeName() const { return View(N(node_).name()); }
const char* TXMLNode::NodeNameZ() const { return N(node_).name(); }
std::string_view TXMLNode::NodeValue() const { return View(N(node_).value()); }

TXMLAttribute TXMLNode::FirstAttribute() const { return TXMLAttribute(Raw(N(node_).first_attribute())); }

bool TXMLNode::FindAttribute(std::string_view name, std::string_view& value) const {
  for (pugi::xml_attribute a = N(node_).first_attribute(); Raw(a); a = a.next_attribute()) {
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

TXMLNode TXMLNode::FirstChild() const { return TXMLNode(Raw(N(node_).first_child())); }
TXMLNode TXMLNode::NextSibling() const { return TXMLNode(Raw(N(node_).next_sibling())); }
TXMLNode TXMLNode::Parent() const { return TXMLNode(Raw(N(node_).parent())); }

TXMLNode TXMLNode::FirstChildElement() const {
  for (pugi::xml_node c = N(node_).first_child(); Raw(c); c = c.next_sibling())
    if (c.type() == pugi::node_element) return TXMLNode(Raw(c));
  return {};
}

TXMLNode TXMLNode::NextSiblingElement() const {
  for (pugi::xml_node c = N(node_).next_sibling(); Raw(c); c = c.next_sibling())
    if (c.type() == pugi::node_element) return TXMLNode(Raw(c));
  return {};
}

std::string_view TXMLNode::Text(std::string& scratch) const {
  pugi::xml_node n = N(node_);
  std::string_view first = View(n.value());  // an element's leading text
  int count = first.empty() ? 0 : 1;
  for (pugi::xml_node c = n.first_child(); Raw(c); c = c.next_sibling()) {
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
  return TXMLNode(Raw(N(node_).append_child(name)));
}

TXMLNode TXMLNode::InsertElementBefore(const char* name, const TXMLNode& before) const {
  return TXMLNode(Raw(N(node_).insert_child_before(name, N(before.node_))));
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

// ---- TXMLChildElements -----------------------------------------------------------------------------------

bool TXMLChildElements::Next() {
  if (!node_ && !parent_.node_) return false;
  pugi::xml_node n = node_ ? N(node_).next_sibling() : N(parent_.node_).first_child();
  // Only elements have names here (no declaration or processing-instruction nodes are kept), which spares
  // asking each node for its type.
  const char* tag = nullptr;
  while (Raw(n) && !((tag = n.name()) && *tag)) n = n.next_sibling();
  node_ = Raw(n);
  if (!node_) {
    parent_ = TXMLNode();  // stays at the end
    return false;
  }
  tag_ = ShortView(tag);
  // The first attribute of each name counts, as with FindAttribute.
  std::string_view name, type;
  bool needName = gather_ & kNameAttr, needType = gather_ & kTypeAttr;
  for (pugi::xml_attribute a = needName || needType ? n.first_attribute() : pugi::xml_attribute(); Raw(a);
       a = a.next_attribute()) {
    const char* an = a.name();
    if (needName && IsName4(an, "name")) {
      name = View(a.value());
      needName = false;
    } else if (needType && IsName4(an, "type")) {
      type = View(a.value());
      needType = false;
    } else {
      continue;
    }
    if (!needName && !needType) break;
  }
  name_ = name;
  type_ = type;
  // Text kept with the element itself is the whole text unless child nodes follow.
  textDone_ = (gather_ & kText) && !Raw(n.first_child());
  text_ = textDone_ ? View(n.value()) : std::string_view();
  return true;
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
  return TXMLNode(Raw(impl_->doc.append_child(name)));
}

void TXMLDocument::Clear() { impl_->doc.reset(); }

TXMLNode TXMLDocument::DocumentElement() const { return TXMLNode(Raw(impl_->doc.document_element())); }

}  // namespace xml
