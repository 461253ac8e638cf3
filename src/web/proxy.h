// The proxy requests go through: the system's (the proxy environment variables), none, one the
// user names or a list of them; and the proxy address taken apart so that its password can be
// kept elsewhere.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vestrel {

enum class ProxyMode { System, None, Manual, List };

struct ProxySetting {
    ProxyMode Mode = ProxyMode::System;
    // Manual: "scheme://[user[:password]@]host[:port]" with scheme http, https, socks5 or socks5h.
    std::string Address;
    // List: the file the addresses were read from, and the addresses (passwords put in); the
    // requests of a run are spread over them.
    std::string ListFile;
    std::vector<std::string> List;

    bool operator==(const ProxySetting&) const = default;
};

// Why a typed proxy address cannot be used, in the user's words, naming the address without its
// password; empty when it can.
std::string ProxyAddressProblem(const std::string& address);

// The proxy a request to `scheme`://`host` goes through; empty for none. System reads
// http_proxy (lower case only), https_proxy or HTTPS_PROXY, then all_proxy or ALL_PROXY, and
// leaves out the hosts no_proxy or NO_PROXY names (a name, a domain suffix, or "*"). A list
// names no one proxy: the transfer set picks one of it for each request.
std::string ProxyFor(const ProxySetting& setting, const std::string& scheme,
                     const std::string& host);

// The address's parts that are no secret, and its password (empty when it has none).
struct ProxyCredentials {
    std::string Address; // without the password (the user name stays)
    std::string Password;
};
// An address libcurl cannot read gives up whatever stands where a password would, so that even
// a refused address is never shown or stored with it.
ProxyCredentials SplitProxyPassword(const std::string& address);
// The address as reports show it: without its password, otherwise as it was written.
std::string ShownProxy(const std::string& address);
// The address with the password put in (replacing one it had); unchanged when it names no user.
std::string WithProxyPassword(const std::string& address, const std::string& password);
// Whether the address names a user, so that a password may belong to it.
bool ProxyNamesUser(const std::string& address);

} // namespace vestrel
