// The table of export formats (HTML first, then CSV, JSON, TSV) and how a name or a dialog
// filter picks one of them.
#pragma once

#include "documents/export_format.h"

#include <span>
#include <string>
#include <string_view>

namespace vestrel {

// Every format, in the order the save dialog offers them; HTML is the first.
std::span<const ExportFormat> ExportFormats();

// The HTML page, the first entry.
const ExportFormat& HtmlExportFormat();

// The format whose suffix this is (without the dot, any letter case); nullptr for none.
const ExportFormat* FormatForSuffix(std::string_view suffix);

// The format the suffix of the path's file name names ("out.CSV": CSV); nullptr when the name
// has no suffix or one of no format.
const ExportFormat* FormatForPath(std::string_view path);

// The format whose dialog entry this is ("CSV Files (*.csv)|*.csv"); nullptr for none.
const ExportFormat* FormatForFilter(std::string_view filter);

// Every format's dialog entry joined by "|": the save dialog's filter list.
std::string ExportFilterList();

// Where an export goes and in which format.
struct ExportTarget {
    std::string Path;
    const ExportFormat* Format = nullptr;
};

// The file and format of an export whose name was typed with `chosen` as the dialog's filter.
// A suffix of a format decides the format, whichever filter was chosen, so the file always
// holds what its name says ("results.csv" under the HTML filter is a CSV file). Otherwise the
// chosen filter decides, and a name without a suffix gets the format's suffix; any other suffix
// stays as the user typed it.
ExportTarget ChooseExportTarget(const std::string& path, const ExportFormat& chosen);

} // namespace vestrel
