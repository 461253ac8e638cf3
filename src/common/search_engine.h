// One engine definition: how to build its query address for a phrase.
#pragma once

#include <string>

namespace vestrel {

struct SearchEngine {
    std::string Title;      // display name, and the caption of the engine's result rows
    std::string BeforeTerm; // text before the encoded phrase; begins with the engine's address
    std::string AfterTerm;  // text after the encoded phrase; may be empty

    bool operator==(const SearchEngine&) const = default;
};

} // namespace vestrel
