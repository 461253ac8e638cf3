// Whether a harvested link, once its redirects are followed, becomes a result row.
#pragma once

#include "search/run/search_context.h"

#include <optional>
#include <string>

namespace vestrel {

// The duplicate test, the "Pending" row, and the exclusion test of the address the link's
// redirects ended at (`link`). False when the link was dropped as a duplicate.
// `added`, when given, gets the id of the row the link became, 0 when it became none.
// `allowed` is the exclusion test's answer for `link` when the caller has just taken it.
bool AdmitLink(const SearchContext& context, const std::string& link, const std::string& title,
               const std::string& phrase, RowId* added = nullptr,
               std::optional<bool> allowed = std::nullopt);

} // namespace vestrel
