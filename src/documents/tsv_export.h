// The TSV export: a header line, then one line per row, fields between tabs; a backslash, tab,
// LF or CR inside a field is written as "\\", "\t", "\n" or "\r". Other bytes are kept as they
// are.
#pragma once

#include "common/result_details.h"
#include "common/result_row.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vestrel {

// A field with its backslashes, tabs and line breaks escaped.
std::string TsvField(std::string_view text);

// "engine<TAB>phrase<TAB>url<TAB>status<TAB>rank<TAB>page<TAB>title<TAB>snippet<TAB>found_by".
std::vector<std::string> TsvHeadLines(const std::string& keywords, size_t rowCount);
// One line: engine, phrase, URL and status, then the details as the CSV export writes them.
std::vector<std::string> TsvRowLines(const ResultRow& row, const ResultDetails* details,
                                     size_t index, size_t rowCount);
// Nothing.
std::vector<std::string> TsvFootLines();

} // namespace vestrel
