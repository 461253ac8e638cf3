// Whether a harvested link becomes a result row, and the redirect handler of the HTTP client.
#pragma once

#include "search/workbench.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace vestrel {

// Adds at most one "Pending" row; false when the link was dropped as a duplicate (or empty).
bool AdmitLink(Workbench& wb, std::string_view text, size_t n, const std::string& title,
               const std::string& phrase);
// The address a harvested link is admitted with, before its redirects are followed: one
// apostrophe ("'" or "%27") off each end, the escapes decoded that keep its meaning, no control
// byte. Empty: an "A" tag before any link of the page, nothing to list.
std::string AdmittedAddress(std::string_view text);
bool IsLinkAllowed(Workbench& wb, const std::string& address);
bool IsDuplicateLink(const Workbench& wb, const std::string& address);
// Bound to get2's redirect event: rewrites the address of row RedirectRow, if there is one.
void get2LocationChange(Workbench& wb);

// The steps of an admission, for a caller that probes links ahead of their turn.

// Sets get2's address, referrer and sender for the probe of `link`, as every probe does (later
// requests keep the referrer and sender), and announces the probe of item n.
void BeginProbe(Workbench& wb, const std::string& link, size_t n);
// What the probe of `link` sends: HEAD, get2's headers, get2's limits.
HttpRequest ProbeRequest(const Workbench& wb, const std::string& link);
// The rest of an admission once `link` is where its redirects ended: the duplicate test, the
// row, and the exclusion test of the final address. Same result as AdmitLink.
bool FinishAdmission(Workbench& wb, const std::string& link, const std::string& title,
                     const std::string& phrase);

} // namespace vestrel
