// The JSON export: an array with one object per row, keys "engine", "phrase", "url", "status",
// then "rank", "page" (null when not known), "title", "snippet" and "found_by" (an array of
// {"engine", "rank"}).
// The text is valid UTF-8: each field goes through ToLosslessUtf8, so bytes that are not UTF-8
// become characters of a reserved block and FromLosslessUtf8 gives them back exactly.
#pragma once

#include "common/result_details.h"
#include "common/result_row.h"

#include <cstddef>
#include <string>
#include <vector>

namespace vestrel {

// "[".
std::vector<std::string> JsonHeadLines(const std::string& keywords, size_t rowCount);
// One line: the row's object, followed by a comma unless it is the last row.
std::vector<std::string> JsonRowLines(const ResultRow& row, const ResultDetails* details,
                                      size_t index, size_t rowCount);
// "]".
std::vector<std::string> JsonFootLines();

} // namespace vestrel
