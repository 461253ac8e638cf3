// Whether a harvested link becomes a result row, and the redirect handler of the HTTP client.
#pragma once

#include "search/workbench.h"

#include <cstddef>
#include <string>

namespace vestrel {

// Adds at most one "Pending" row; false when the link was dropped as a duplicate.
bool AdmitLink(Workbench& wb, const std::string& text, size_t n, const std::string& title,
               const std::string& phrase);
bool IsLinkAllowed(Workbench& wb, const std::string& address);
bool IsDuplicateLink(const Workbench& wb, const std::string& address);
// Bound to get2's redirect event: rewrites the address of row RedirectRow, if there is one.
void get2LocationChange(Workbench& wb);

} // namespace vestrel
