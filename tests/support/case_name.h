// A table case's own words as its test's name: letters and digits kept, everything else "_".
#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace vestrel::test {

inline std::string CaseName(std::string_view words) {
    std::string name(words);
    for (char& c : name) {
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
}

// The last argument of INSTANTIATE_TEST_SUITE_P for cases whose `name` says what they are.
struct NamedByCase {
    template <typename Info> std::string operator()(const Info& info) const {
        return CaseName(info.param.name);
    }
};

} // namespace vestrel::test
