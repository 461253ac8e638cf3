// Whether two addresses are the same result: what "found by" gathers across engines.
#pragma once

#include <string>
#include <string_view>

namespace vestrel {

// The address as results are compared: without its scheme, a leading "www.", the scheme's
// default port, the "#fragment", the tracking parameters (IsTrackingParameter) and a trailing
// "/"; the host in small letters, the rest as written.
// "https://www.Example.com:443/a/?utm_source=x#top" and "http://example.com/a" give the same key,
// "example.com/a". Looser than the duplicate test, which it leaves alone.
std::string SameResultKey(std::string_view address);

// The query parameters that only say who sent a visitor ("utm_source", "gclid", "fbclid",
// "msclkid" and the like, one table); letter case does not count.
bool IsTrackingParameter(std::string_view name);

} // namespace vestrel
