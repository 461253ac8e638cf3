/*
 * Decides from the final address and then the page's markup whether a consent wall stands in for
 * results, matching on lower-cased copies throughout.
 */
#include "search/harvest/consent_page.h"

#include "common/ascii.h"

namespace vestrel {

bool IsConsentAddress(const std::string& address) {
    const std::string lower = AsciiLower(address);
    const size_t schemeEnd = lower.find("://");
    if (schemeEnd == std::string::npos) {
        return false;
    }
    const size_t hostStart = schemeEnd + 3;
    const size_t pathStart = lower.find_first_of("/?#", hostStart);
    // Without a path, pathStart is npos; the count is then still huge and substr clamps it to the
    // rest of the address.
    const std::string host = lower.substr(hostStart, pathStart - hostStart);
    if (host.starts_with("consent.")) {
        return true;
    }
    if (pathStart == std::string::npos) {
        return false;
    }
    const std::string path =
        lower.substr(pathStart, lower.find_first_of("?#", pathStart) - pathStart);
    return path.find("consent") != std::string::npos;
}

bool HasConsentForm(std::string_view pageStart) {
    const std::string page = AsciiLower(std::string(pageStart));
    for (size_t at = page.find("<form"); at != std::string::npos; at = page.find("<form", at + 5)) {
        const size_t end = page.find('>', at);
        // A tag cut off before its ">" is examined up to the end of the text.
        const std::string tag =
            page.substr(at, end == std::string::npos ? std::string::npos : end - at);
        const size_t action = tag.find("action");
        if (action != std::string::npos && tag.find("consent", action) != std::string::npos) {
            return true;
        }
    }
    return false;
}

bool IsConsentWall(const std::string& finalAddress, std::string_view pageStart, std::size_t results,
                   bool byRule) {
    // A consent address decides alone, however many results were counted.
    if (IsConsentAddress(finalAddress)) {
        return true;
    }
    const bool noResults = byRule ? results == 0 : results < 3;
    return noResults && HasConsentForm(pageStart);
}

} // namespace vestrel
