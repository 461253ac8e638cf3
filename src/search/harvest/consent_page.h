// A consent wall: the page an engine shows instead of its results until a cookie says the user
// agreed (a redirect to a consent address, or a page with a consent form and no results).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vestrel {

// What a run report says of such a page.
inline constexpr const char* kConsentPage = "consent page";

// Whether an address is a consent page's: a host that starts with "consent." or a path that
// holds "consent".
bool IsConsentAddress(const std::string& address);

// Whether the start of a page holds a form that posts a consent ("consent" in its action).
bool HasConsentForm(std::string_view pageStart);

// Whether a page the engine answered with is a consent wall: it came from a consent address,
// or it holds a consent form and no results (none kept by the engine's rule, or without one
// fewer than three links).
bool IsConsentWall(const std::string& finalAddress, std::string_view pageStart, std::size_t results,
                   bool byRule);

} // namespace vestrel
