// Whether a harvested link becomes a result row, and the redirect handler of the HTTP client.
#pragma once

#include "search/workbench.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace vestrel {

// Adds at most one "Pending" row; false when the link was dropped as a duplicate.
bool AdmitLink(Workbench& wb, std::string_view text, size_t n, const std::string& title,
               const std::string& phrase);
// The address a harvested link is admitted with, before its redirects are followed: one
// apostrophe ("'" or "%27") off each end, the escapes decoded that keep its meaning, no control
// byte.
std::string AdmittedAddress(std::string_view text);
bool IsLinkAllowed(Workbench& wb, const std::string& address);
bool IsDuplicateLink(const Workbench& wb, const std::string& address);
// Bound to get2's redirect event: rewrites the address of row RedirectRow, if there is one.
void get2LocationChange(Workbench& wb);

} // namespace vestrel
