// The registrable domain of an address ("bbc.co.uk" of "news.bbc.co.uk"), through the public
// suffix list: what the domain view groups results by.
#pragma once

#include <string>
#include <string_view>

namespace vestrel {

// The host's registrable domain by the public suffix list (libpsl: the system's list, else the
// one built into the library), in small letters; the host itself for an IP address, a name of
// one label ("localhost") or a public suffix; empty for an empty host.
std::string RegistrableDomain(std::string_view host);

// The registrable domain of an address's host.
std::string RegistrableDomainOf(const std::string& address);

} // namespace vestrel
