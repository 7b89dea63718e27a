// The component text form: the textual form of component streaming, driven by the published properties of
// the type information.
//
//   object Name: TClassName            (or "object TClassName" for a component without a name)
//     Prop = 12                        one line per stored, non-default property, two blanks per level
//     Font.Name = 'Arial'              persistent sub-objects as dotted names
//     Lines.Strings = (                string lists
//       'a'
//       'b')
//     Items = <                        collections
//       item
//         Caption = 'x'
//       end>
//     Data = {                         binary defined properties, 32 bytes a line
//       0A0B0C}
//     object Child: TChildClass        owned components as nested blocks
//     end
//   end
//
// Strings are quoted ('' is a quote), control and non-ASCII characters are #nnn codes (UTF-16 units), long
// strings are split into parts joined by " +". Lines end in CRLF. The writer produces plain ASCII.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/rtl/objects.h"
#include "platform/rtl/streams.h"

namespace rtl {

// Text read from a stream longer than this fails with EReadError, so that a stream without end (a device, a
// pipe) cannot exhaust memory; the size matches the process's cap on decompressed data.
constexpr int64_t kMaxComponentTextBytes = int64_t{256} << 20;

struct TextFormOptions {
  // Lenient (the default): unknown properties, bad values, unknown classes and unresolved references or
  // methods are skipped. Strict: the first of them raises EReadError. Malformed text raises in both modes.
  bool Strict = false;
  // Binds an event property by method name: returns the method as a std::function of the event's type, or an
  // empty std::any when there is no such method. Unset: the published methods of the root's owner.
  std::function<std::any(StringView name)> FindMethod;
  // Lenient mode: told of every problem that was skipped.
  std::function<void(const String& message)> OnError;
  // The most bytes taken from a stream; lowered by tests.
  int64_t MaxStreamBytes = kMaxComponentTextBytes;
};

// Writes the root with its published properties, defined properties and owned components.
// Raises EWriteError when objects are nested too deeply (a sub-object cycle).
RawByteString ComponentToText(TComponent* root);
void WriteComponentText(TComponent* root, TStream& dest);

// Reads a text form into an existing root. Child components are found by name among the components of the
// object that encloses them, or created when their class is registered and descends from TComponent. The
// header's name and class are not applied to the root: it keeps its own Name. Malformed text raises
// EReadError before anything is changed. Bytes are UTF-8 when valid, Windows-1252 otherwise; a stream is read
// from its position to its end, at most MaxStreamBytes of it.
void ReadComponentText(StringView text, TComponent* root, const TextFormOptions& options = {});
void ReadComponentText(std::string_view bytes, TComponent* root, const TextFormOptions& options = {});
void ReadComponentText(TStream& source, TComponent* root, const TextFormOptions& options = {});

// Identifiers that integer properties accept in place of a number (colour names and the like). The colour
// names of the platform are registered from the start, with the platform's values (clWhite = $FFFFFF,
// clBtnFace = $FF00000F: a system colour index with the high byte set). Later registrations of a name win.
struct IntegerIdent {
  String Name;
  int32_t Value;
};
void RegisterIntegerIdents(const std::vector<IntegerIdent>& idents);
bool IdentToInteger(StringView ident, int32_t& value);  // case-insensitive

}  // namespace rtl
