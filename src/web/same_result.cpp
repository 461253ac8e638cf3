/*
 * Reduces an address to the key by which results are compared. SameResultKey moves a view along
 * the address and appends what counts to one string, asking IsTrackingParameter about the name of
 * each query parameter. Parameters keep their order, so "?a=1&b=2" and "?b=2&a=1" give different
 * keys.
 */
#include "web/same_result.h"

#include "common/ascii.h"
#include "web/url_tools.h"

#include <algorithm>
#include <array>

namespace vestrel {
namespace {

// Parameters every analytics or ad network appends; "utm_" names a family.
constexpr std::array<std::string_view, 22> kTrackingParameters = {
    "gclid",   "gclsrc", "dclid",  "gbraid",  "wbraid",   "fbclid",     "msclkid", "yclid",
    "ttclid",  "twclid", "igshid", "mc_cid",  "mc_eid",   "_hsenc",     "_hsmi",   "mkt_tok",
    "srsltid", "_ga",    "_gl",    "vero_id", "wickedid", "oly_anon_id"};
// Worked out from the table, so a longer entry raises it by itself; now 11, for "oly_anon_id".
constexpr std::size_t kLongestTracking =
    std::max_element(kTrackingParameters.begin(), kTrackingParameters.end(),
                     [](std::string_view a, std::string_view b) { return a.size() < b.size(); })
        ->size();

} // namespace

bool IsTrackingParameter(std::string_view name) {
    // Every parameter of every link comes here: compared without a lowered copy.
    const auto sameLetters = [](std::string_view text, std::string_view lower) {
        return text.size() == lower.size() &&
               std::equal(text.begin(), text.end(), lower.begin(),
                          [](char a, char b) { return AsciiLower(a) == b; });
    };
    // Tested before the length limit, since names of this family can be longer than the table's
    // longest: "utm_source_platform" has 19 letters.
    if (name.size() >= 4 && sameLetters(name.substr(0, 4), "utm_")) {
        return true;
    }
    // Most names are none: told by length and first letter before any comparison.
    if (name.empty() || name.size() > kLongestTracking) {
        return false;
    }
    const char first = AsciiLower(name[0]);
    return std::any_of(
        kTrackingParameters.begin(), kTrackingParameters.end(), [&](std::string_view known) {
            return known.size() == name.size() && known[0] == first && sameLetters(name, known);
        });
}

std::string SameResultKey(std::string_view address) {
    // The fragment goes first, so a "/" or "?" inside it is not taken for the start of a path or
    // query.
    address = address.substr(0, address.find('#'));
    // Made in one string: the host lowered, then the path and the kept parameters.
    std::string key;
    key.reserve(address.size());
    std::string_view scheme;
    if (const std::size_t colon = address.find("://");
        colon != std::string_view::npos && StartsWithUrlScheme(address)) {
        scheme = address.substr(0, colon);
        address.remove_prefix(colon + 3);
    } else if (address.starts_with("//")) {
        address.remove_prefix(2);
    }
    const auto isScheme = [scheme](std::string_view lower) {
        return scheme.size() == lower.size() &&
               std::equal(scheme.begin(), scheme.end(), lower.begin(),
                          [](char a, char b) { return AsciiLower(a) == b; });
    };
    // A host may be followed directly by a query, as in "a.com?x=1"; with neither mark the host
    // runs to the end.
    const std::size_t hostEnd = std::min(address.find_first_of("/?"), address.size());
    for (const char c : address.substr(0, hostEnd)) {
        key += AsciiLower(c);
    }
    std::string_view rest = address.substr(hostEnd);
    if (key.starts_with("www.")) {
        key.erase(0, 4);
    }
    if ((isScheme("http") && key.ends_with(":80")) ||
        (isScheme("https") && key.ends_with(":443"))) {
        key.erase(key.rfind(':'));
    }
    const std::size_t question = rest.find('?');
    std::string_view path = rest.substr(0, question);
    // One slash only: "/a//" becomes "/a/". A lone "/" becomes nothing, so "a.com/" and "a.com"
    // agree.
    if (path.ends_with('/')) {
        path.remove_suffix(1);
    }
    key += path;
    if (question != std::string_view::npos) {
        bool first = true;
        std::string_view params = rest.substr(question + 1);
        while (!params.empty()) {
            const std::size_t amp = params.find('&');
            const std::string_view param = params.substr(0, amp);
            // Moved on before the test below, whose continue would otherwise meet the same
            // parameter forever.
            params = amp == std::string_view::npos ? std::string_view() : params.substr(amp + 1);
            if (param.empty() || IsTrackingParameter(param.substr(0, param.find('=')))) {
                continue;
            }
            // Counts kept parameters, not read ones: "?gclid=1&a=2" gives "?a=2", and a query of
            // tracking parameters alone leaves no "?".
            key += first ? '?' : '&';
            key += param;
            first = false;
        }
    }
    return key;
}

} // namespace vestrel
