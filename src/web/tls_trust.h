// Which certificates a TLS peer must chain to: a bundle file the user names, else the one the
// environment names, else the system's bundle; never a folder searched on every connection.
#pragma once

#include <curl/curl.h>
#include <string>

namespace vestrel {

// The bundle file to trust: `named` when set, else CURL_CA_BUNDLE, else SSL_CERT_FILE (the order
// curl's own tool takes them in); empty for the system's bundle.
std::string CaBundleFor(const std::string& named);

// Sets the trust of a fresh (or reset) easy handle, for the peer and an https:// proxy alike: the
// bundle file alone. A CA folder beside it
// would be searched at every new connection and keeps libcurl from caching the parsed store, which
// costs a TLS connection tens of milliseconds of CPU; the folder stays only when libcurl knows no
// bundle file at all.
void ApplyTrust(CURL* easy, const std::string& bundle);

} // namespace vestrel
