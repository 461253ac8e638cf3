// The CSV export (RFC 4180): a header row, then one record per row; bytes are kept as they are.
#pragma once

#include "common/result_details.h"
#include "common/result_row.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vestrel {

// A field as a CSV record holds it: between double quotes, inner quotes doubled, when it holds
// a comma, a double quote, a CR or an LF; as it is otherwise.
std::string CsvField(std::string_view text);

// "engine,phrase,url,status,rank,page,title,snippet,found_by".
std::vector<std::string> CsvHeadLines(const std::string& keywords, size_t rowCount);
// One record: engine, phrase, URL and status, then the details (rank and page empty when not
// known, found_by as "Bing 2, Yahoo 5"; all five empty for a row without details). A quoted
// field may hold line breaks, so the record can span several lines of the file.
std::vector<std::string> CsvRowLines(const ResultRow& row, const ResultDetails* details,
                                     size_t index, size_t rowCount);
// Nothing.
std::vector<std::string> CsvFootLines();

} // namespace vestrel
