// A row's details as the text fields the CSV and TSV exports write after its four: rank, page,
// title, snippet, found_by.
#pragma once

#include "common/result_details.h"

#include <array>
#include <string>

namespace vestrel {

// The fields' names, in their order.
inline constexpr std::array<const char*, 5> kDetailFieldNames = {"rank", "page", "title", "snippet",
                                                                 "found_by"};

// Rank and page empty when not known, found_by as "Bing 2, Yahoo 5"; five empty fields for a row
// without details (null).
std::array<std::string, 5> DetailFields(const ResultDetails* details);

} // namespace vestrel
