#include "web/proxy.h"

#include "common/ascii.h"
#include "web/curl_handles.h"

#include <array>
#include <cstdlib>
#include <string_view>

namespace vestrel {
namespace {

constexpr std::array<std::string_view, 4> kProxySchemes = {"http", "https", "socks5", "socks5h"};

CurlUrl ParsedProxy(const std::string& address) {
    CurlUrl url(curl_url());
    // The flag lets the parser accept schemes this libcurl was built without; the scheme is judged
    // in ProxyAddressProblem instead.
    if (!url || curl_url_set(url.get(), CURLUPART_URL, address.c_str(), CURLU_NON_SUPPORT_SCHEME) !=
                    CURLUE_OK) {
        return nullptr;
    }
    return url;
}

// An absent part and a failed read both come back as an empty string. The text belongs to curl, so
// it is copied before curl_free.
std::string Part(CURLU* url, CURLUPart part) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, 0) != CURLUE_OK || text == nullptr) {
        return {};
    }
    std::string value(text);
    curl_free(text);
    return value;
}

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// no_proxy as libcurl reads it: entries split by commas (and blanks), "*" for every host, an
// entry matching the host itself or any name below it; a leading dot is the same entry.
bool Bypassed(const std::string& host, const std::string& noProxy) {
    const std::string name = AsciiLower(host);
    size_t at = 0;
    while (at < noProxy.size()) {
        size_t end = noProxy.find_first_of(", ", at);
        if (end == std::string::npos) {
            end = noProxy.size();
        }
        std::string entry = AsciiLower(noProxy.substr(at, end - at));
        // When no separator was left, this moves past the end and stops the loop. Two separators
        // in a row give an empty entry, skipped below.
        at = end + 1;
        if (entry == "*") {
            return true;
        }
        if (!entry.empty() && entry.front() == '.') {
            entry.erase(0, 1);
        }
        if (entry.empty()) {
            continue;
        }
        // The character before the suffix must be a dot. With the entry "corp.lan" (8 characters),
        // "web.corp.lan" (12) has its dot at index 3 and matches; "mycorp.lan" (10) has "y" at
        // index 1 and does not.
        if (name == entry || (name.size() > entry.size() && name.ends_with(entry) &&
                              name[name.size() - entry.size() - 1] == '.')) {
            return true;
        }
    }
    return false;
}

// Expects a lower-case scheme, which ProxyFor sees to. A variable set to nothing counts as unset,
// so the search moves on to the next name, ending with the all_proxy pair for either scheme.
std::string SystemProxy(const std::string& scheme, const std::string& host) {
    std::string noProxy = Environment("no_proxy");
    if (noProxy.empty()) {
        noProxy = Environment("NO_PROXY");
    }
    if (Bypassed(host, noProxy)) {
        return {};
    }
    // HTTP_PROXY in capitals is not read: a web server's CGI sets it from a request header.
    std::string proxy;
    if (scheme == "https") {
        proxy = Environment("https_proxy");
        if (proxy.empty()) {
            proxy = Environment("HTTPS_PROXY");
        }
    } else if (scheme == "http") {
        proxy = Environment("http_proxy");
    }
    if (proxy.empty()) {
        proxy = Environment("all_proxy");
    }
    if (proxy.empty()) {
        proxy = Environment("ALL_PROXY");
    }
    return proxy;
}

// An address libcurl cannot read may still hold a password: whatever lies between the first
// ":" after the scheme and the last "@" is taken for one.
ProxyCredentials SplitByText(const std::string& address) {
    const size_t scheme = address.find("://");
    const size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t at = address.rfind('@');
    const size_t colon = address.find(':', start);
    if (at == std::string::npos || at < start || colon == std::string::npos || colon > at) {
        return {address, {}};
    }
    return {address.substr(0, colon) + address.substr(at),
            address.substr(colon + 1, at - colon - 1)};
}

} // namespace

std::string ProxyAddressProblem(const std::string& address) {
    const std::string kSchemes = "http://, https://, socks5:// or socks5h://";
    const size_t colon = address.find("://");
    const std::string scheme =
        colon == std::string::npos ? "" : AsciiLower(address.substr(0, colon));
    bool known = false;
    for (const std::string_view s : kProxySchemes) {
        known = known || scheme == s;
    }
    // The address is told without its password: the problem is shown and may be written down.
    const std::string shown = SplitProxyPassword(address).Address;
    if (!known) {
        return "A proxy address starts with " + kSchemes + ": " + shown;
    }
    const CurlUrl url = ParsedProxy(address);
    if (!url || Part(url.get(), CURLUPART_HOST).empty()) {
        return "Not a proxy address: " + shown;
    }
    const std::string path = Part(url.get(), CURLUPART_PATH);
    if (!path.empty() && path != "/") {
        return "A proxy address names a host and a port, nothing more: " + shown;
    }
    return {};
}

std::string ProxyFor(const ProxySetting& setting, const std::string& scheme,
                     const std::string& host) {
    switch (setting.Mode) {
    case ProxyMode::None:
    case ProxyMode::List:
        return {};
    case ProxyMode::Manual:
        return setting.Address;
    case ProxyMode::System:
        return SystemProxy(AsciiLower(scheme), host);
    }
    return {};
}

ProxyCredentials SplitProxyPassword(const std::string& address) {
    const CurlUrl url = ParsedProxy(address);
    if (!url) {
        return SplitByText(address);
    }
    ProxyCredentials split;
    split.Password = Part(url.get(), CURLUPART_PASSWORD);
    if (split.Password.empty()) {
        split.Address = address;
        return split;
    }
    curl_url_set(url.get(), CURLUPART_PASSWORD, nullptr, 0);
    split.Address = Part(url.get(), CURLUPART_URL);
    // curl_url_get leaves the password URL-encoded; the secret kept is the decoded one.
    char* decoded = nullptr;
    if (curl_url_get(ParsedProxy(address).get(), CURLUPART_PASSWORD, &decoded, CURLU_URLDECODE) ==
            CURLUE_OK &&
        decoded != nullptr) {
        split.Password = decoded;
        curl_free(decoded);
    }
    return split;
}

std::string ShownProxy(const std::string& address) {
    std::string shown = SplitProxyPassword(address).Address;
    if (shown != address && shown.ends_with('/') && !address.ends_with('/')) {
        shown.pop_back(); // the parser's own slash
    }
    return shown;
}

std::string WithProxyPassword(const std::string& address, const std::string& password) {
    const CurlUrl url = ParsedProxy(address);
    // A password is added only beside a user name; otherwise the address is returned unchanged.
    if (!url || Part(url.get(), CURLUPART_USER).empty() || password.empty()) {
        return address;
    }
    // Encoding keeps characters such as "@" or ":" in the password from being read as the
    // address's own separators.
    curl_url_set(url.get(), CURLUPART_PASSWORD, password.c_str(), CURLU_URLENCODE);
    return Part(url.get(), CURLUPART_URL);
}

bool ProxyNamesUser(const std::string& address) {
    const CurlUrl url = ParsedProxy(address);
    return url && !Part(url.get(), CURLUPART_USER).empty();
}

} // namespace vestrel
