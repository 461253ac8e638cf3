/*
 * Reduces a host name to the part registered under a public suffix. The host is lowered and its
 * trailing dots go first; whatever libpsl can't shorten comes back in that lowered form.
 */
#include "web/registrable_domain.h"

#include "common/ascii.h"
#include "web/url_tools.h"

#include <algorithm>
#include <libpsl.h>
#include <memory>

namespace vestrel {
namespace {

struct PslFree {
    void operator()(psl_ctx_t* context) const { psl_free(context); }
};

// The list is read once per process; the system's copy is the newer one.
const psl_ctx_t* SuffixList() {
    static const std::unique_ptr<psl_ctx_t, PslFree> latest(psl_latest(nullptr));
    return latest ? latest.get() : psl_builtin();
}

bool IsIpAddress(std::string_view host) {
    return host.find(':') != std::string_view::npos ||
           std::all_of(host.begin(), host.end(),
                       [](char c) { return IsAsciiDigit(c) || c == '.'; });
}

} // namespace

std::string RegistrableDomain(std::string_view host) {
    if (host.starts_with('[')) {
        return AsciiLower(host); // an IPv6 address in brackets
    }
    std::string lower = AsciiLower(host);
    while (lower.ends_with('.')) {
        lower.pop_back();
    }
    if (lower.empty() || IsIpAddress(lower)) {
        return lower;
    }
    const psl_ctx_t* list = SuffixList();
    // The result points into lower, so it is copied into a string before lower goes.
    const char* domain = list == nullptr ? nullptr : psl_registrable_domain(list, lower.c_str());
    return domain == nullptr ? lower : std::string(domain);
}

std::string RegistrableDomainOf(const std::string& address) {
    return RegistrableDomain(UrlHost(address));
}

} // namespace vestrel
