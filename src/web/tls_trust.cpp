/*
 * Chooses the CA bundle file and sets it on curl easy handles, where an empty name means that none
 * was chosen.
 */
#include "web/tls_trust.h"

#include <cstdlib>

namespace vestrel {
namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

// Whether libcurl was built with a bundle file of its own (Debian's: the ca-certificates one).
bool HasBuiltInBundle(CURL* easy) {
    // CURLINFO_CAINFO gives the library's built-in path, not a setting of this handle, so the
    // first handle's answer serves the whole process.
    static const bool known = [easy] {
        char* info = nullptr;
        return curl_easy_getinfo(easy, CURLINFO_CAINFO, &info) == CURLE_OK && info != nullptr &&
               *info != '\0';
    }();
    return known;
}

} // namespace

std::string CaBundleFor(const std::string& named) {
    if (!named.empty()) {
        return named;
    }
    std::string bundle = Environment("CURL_CA_BUNDLE");
    if (bundle.empty()) {
        bundle = Environment("SSL_CERT_FILE");
    }
    return bundle;
}

void ApplyTrust(CURL* easy, const std::string& bundle) {
    if (!bundle.empty()) {
        curl_easy_setopt(easy, CURLOPT_CAINFO, bundle.c_str());
        curl_easy_setopt(easy, CURLOPT_PROXY_CAINFO, bundle.c_str());
    } else if (!HasBuiltInBundle(easy)) {
        // With no bundle at all the default folder has to stay, or there would be no certificates
        // to check against.
        return;
    }
    curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(easy, CURLOPT_PROXY_CAPATH, nullptr);
}

} // namespace vestrel
