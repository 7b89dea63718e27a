// Lexer and parser of the component text form: turns the text into a tree of object blocks, properties and
// values without touching any object, so malformed text is rejected before anything is changed. Used by the
// text-form reader in textform.cpp; not meant for other callers.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/rtl/strings.h"

namespace rtl::textform {

// Object blocks, lists and collections together may nest this deep; deeper text is refused.
constexpr int kMaxNesting = 64;

enum class ValueKind : uint8_t { Integer, Float, String, Ident, Set, List, Collection, Binary };

struct PropertyNode;

struct Value {
  ValueKind Kind = ValueKind::Integer;
  int Line = 0;
  int64_t Int = 0;
  double Float = 0;
  String Text;                                   // String, Ident (may be dotted)
  std::vector<String> Members;                   // Set
  std::vector<Value> Elements;                   // List
  std::vector<std::vector<PropertyNode>> Items;  // Collection: the properties of each item
  std::vector<uint8_t> Bytes;                    // Binary
};

struct PropertyNode {
  String Name;  // may be dotted: "Font.Name"
  int Line = 0;
  Value Val;
};

enum class ObjectKind : uint8_t { Object, Inherited, Inline };

struct ObjectNode {
  ObjectKind Kind = ObjectKind::Object;
  String Name;  // empty for an unnamed object
  String ClassName;
  int Line = 0;
  std::vector<PropertyNode> Properties;
  std::vector<ObjectNode> Children;
};

// Parses the first object block of the text; whatever follows its final "end" is ignored. Raises EReadError
// ("<reason> at line <n>") on malformed text.
ObjectNode ParseObjectText(StringView text);

// Bytes of a text form to text: UTF-8 (a byte-order mark is dropped) when the bytes are valid UTF-8,
// Windows-1252 otherwise.
String DecodeText(std::string_view bytes);

}  // namespace rtl::textform
