// The registry form of an object: its published properties as values of a key of the current user, its
// object properties as subkeys, a collection's items as the subkeys "Item0", "Item1", ... The settings
// component keeps its properties in the registry this way.
#pragma once

#include <vector>

#include "platform/rtl/strings.h"

namespace rtl {
class TObject;
}

namespace vl {

// The names of the stored published properties of the object's class, in declaration order: those of simple
// kinds (numbers, characters, enumerations, sets, strings) and those of object kind. Events, class
// references and interfaces are in neither.
void SplitPublishedProperties(const rtl::TObject* object, std::vector<rtl::String>& simpleNames,
                              std::vector<rtl::String>& objectNames);

// Reads the object from the key (opened read-only): every value sets the property of its name (an integer
// value through its decimal text, a string value as text; a value that does not convert leaves the
// property as it is). A collection then gets a new item per subkey, loaded from it, "Item<n>" in the order of
// n; any other object loads each object property that a subkey names from that subkey. Names that match no
// property are passed over. False when the key does not open.
bool LoadObjectFromRegistry(rtl::TObject* object, rtl::StringView key);
// Writes every simple stored property as a string value of its text, and every object property (that is
// set) under the subkey of its name; a collection's subkey is deleted first and its items written under
// "Item<i>". False when the key does not open; a value that cannot be written raises os::ERegistryException.
bool SaveObjectToRegistry(rtl::TObject* object, rtl::StringView key);

}  // namespace vl
