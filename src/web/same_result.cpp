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

} // namespace

bool IsTrackingParameter(std::string_view name) {
    const std::string lower = AsciiLower(name);
    return lower.starts_with("utm_") ||
           std::find(kTrackingParameters.begin(), kTrackingParameters.end(), lower) !=
               kTrackingParameters.end();
}

std::string SameResultKey(std::string_view address) {
    address = address.substr(0, address.find('#'));
    std::string scheme;
    if (const std::size_t colon = address.find("://");
        colon != std::string_view::npos && StartsWithUrlScheme(address)) {
        scheme = AsciiLower(address.substr(0, colon));
        address.remove_prefix(colon + 3);
    } else if (address.starts_with("//")) {
        address.remove_prefix(2);
    }
    const std::size_t hostEnd = std::min(address.find_first_of("/?"), address.size());
    std::string host = AsciiLower(address.substr(0, hostEnd));
    std::string_view rest = address.substr(hostEnd);
    if (host.starts_with("www.")) {
        host.erase(0, 4);
    }
    if ((scheme == "http" && host.ends_with(":80")) ||
        (scheme == "https" && host.ends_with(":443"))) {
        host.erase(host.rfind(':'));
    }
    const std::size_t question = rest.find('?');
    std::string_view path = rest.substr(0, question);
    std::string query;
    if (question != std::string_view::npos) {
        std::string_view params = rest.substr(question + 1);
        while (!params.empty()) {
            const std::size_t amp = params.find('&');
            const std::string_view param = params.substr(0, amp);
            params = amp == std::string_view::npos ? std::string_view() : params.substr(amp + 1);
            if (param.empty() || IsTrackingParameter(param.substr(0, param.find('=')))) {
                continue;
            }
            query += query.empty() ? "?" : "&";
            query += param;
        }
    }
    if (path.ends_with('/')) {
        path.remove_suffix(1);
    }
    std::string key = std::move(host);
    key += path;
    key += query;
    return key;
}

} // namespace vestrel
