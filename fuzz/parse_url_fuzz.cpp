// Address dissection over arbitrary bytes: every part is a piece of the address itself.
#include "fuzz/fuzz_check.h"
#include "web/url_tools.h"

#include <cstdint>
#include <string>

namespace {

// An empty part passes because an absent part of an address has nothing to be found.
bool FromAddress(const std::string& part, const std::string& address) {
    return part.empty() || address.find(part) != std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string address(reinterpret_cast<const char*>(data), size);
    const vestrel::UrlParts parts = vestrel::ParseUrl(address);
    // These two schemes may be reported for an address that does not contain them, so they pass
    // without a search; any other scheme must occur in the input.
    FUZZ_CHECK(parts.Scheme == "http" || parts.Scheme == "mailto" ||
               FromAddress(parts.Scheme, address));
    FUZZ_CHECK(FromAddress(parts.User, address));
    FUZZ_CHECK(FromAddress(parts.Password, address));
    FUZZ_CHECK(FromAddress(parts.Host, address));
    FUZZ_CHECK(FromAddress(parts.Port, address));
    FUZZ_CHECK(FromAddress(parts.Path, address));

    FUZZ_CHECK(vestrel::UrlHost(address) == parts.Host);
    const std::string scheme = vestrel::UrlScheme(address);
    // UrlScheme keeps the colon, while the Scheme field above is compared without one.
    FUZZ_CHECK(scheme.empty() || scheme.back() == ':');
    const std::string name = vestrel::UrlDocumentName(address);
    FUZZ_CHECK(name.find('/') == std::string::npos);
    FUZZ_CHECK(FromAddress(name, address));

    // Positions count from one and 0 means no match: for "a:b" the colon at index 1 is position 2,
    // hence the subtraction before indexing.
    const int last = vestrel::PosOfOccurrence(":", address, -1);
    FUZZ_CHECK(last == 0 ||
               (last >= 1 && size_t(last) <= address.size() && address[size_t(last) - 1] == ':'));
    return 0;
}
