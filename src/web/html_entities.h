// The character references a text run knows: the named entities and what each code turns into.
#pragma once

#include <array>
#include <string_view>

namespace vestrel {

struct EntityPair {
    std::string_view Name;    // "&amp;": "&" and ";" are part of the name
    std::string_view Numeric; // "&#38;"
};

// "&quot;", "&amp;", "&lt;", "&gt;", then the Latin-1 names from "&nbsp;" (160) to "&yuml;"
// (255) in order of code. Names compare exactly, letter case included.
extern const std::array<EntityPair, 100> EntityTable;

// The character a numeric reference turns into: itself, except that the control codes and the
// no-break space become an ordinary blank.
extern const std::array<unsigned char, 256> EntityCharMap;

// The character a numeric reference inside an address turns into: itself, control codes included
// (the address rules drop or escape them as a browser does), except the no-break space, which is a
// blank as in text.
extern const std::array<unsigned char, 256> AddressCharMap;

// The numeric form of the named entity `name` ("&copy;" gives "&#169;"), or empty when the
// table does not hold it.
std::string_view FindEntity(std::string_view name);

} // namespace vestrel
