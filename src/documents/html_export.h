// The HTML export of the result list: a page with the keywords, a table of the rows, a footer.
#pragma once

#include "common/result_row.h"
#include "common/run_port.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vestrel {

inline constexpr char kExportStatusText[] = "Exporting Results to a HTML file...";

// The text as it stands in the UTF-8 page: "&", "<", ">" and '"' replaced by their character
// entity references, control bytes other than tab by numeric ones, and bytes that are not
// UTF-8 mapped as the JSON export maps them (ToLosslessUtf8).
std::string HtmlEscape(std::string_view text);

// True for an address a browser would run or render inline when clicked: "javascript:" or
// "data:" in any letter case, after the blanks and control characters a browser skips.
bool IsScriptAddress(std::string_view url);

// The 13 lines in front of the rows.
std::vector<std::string> ExportHeadLines(const std::string& keywords, size_t rowCount);
// The six lines of one row; `itemNumber` counts from 1.
std::vector<std::string> ExportRowLines(size_t itemNumber, const ResultRow& row);
// The 6 lines after the rows.
std::vector<std::string> ExportFootLines();

// The whole page: head, six lines per row, foot (19 lines for no rows).
std::vector<std::string> ExportLines(const std::string& keywords,
                                     const std::vector<ResultRow>& rows);

// Runs the HTML export the window's way (ExportRows with the HTML format): status text,
// progress per row with the window processing messages after each, then the file written whole
// (FileCreateError on failure, with the status text left standing), then progress 0 and the
// status cleared. It cannot be stopped. The rows are taken as a copy, so a row removed while
// messages are processed cannot pull them away mid-export.
void ExportResults(const std::string& path, const std::string& keywords,
                   std::vector<ResultRow> rows, RunPort& port);

} // namespace vestrel
