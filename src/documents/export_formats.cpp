#include "documents/export_formats.h"

#include "common/ascii.h"
#include "common/program_paths.h"
#include "documents/csv_export.h"
#include "documents/html_export.h"
#include "documents/json_export.h"
#include "documents/tsv_export.h"

namespace vestrel {
namespace {

// The page of the rows keeps its four columns.
std::vector<std::string> HtmlRowLines(const ResultRow& row, const ResultDetails*, size_t index,
                                      size_t) {
    return ExportRowLines(index + 1, row);
}

// HTML must stay at index 0, where HtmlExportFormat takes it, and suffixes must be in small
// letters because FormatForSuffix lowers only its argument.
constexpr ExportFormat kFormats[] = {
    {"HTML",
     "HTML Files (*.html)|*.html",
     "html",
     kExportStatusText,
     {&ExportHeadLines, &HtmlRowLines, &ExportFootLines}},
    {"CSV",
     "CSV Files (*.csv)|*.csv",
     "csv",
     "Exporting Results to a CSV file...",
     {&CsvHeadLines, &CsvRowLines, &CsvFootLines}},
    {"JSON",
     "JSON Files (*.json)|*.json",
     "json",
     "Exporting Results to a JSON file...",
     {&JsonHeadLines, &JsonRowLines, &JsonFootLines}},
    {"TSV",
     "TSV Files (*.tsv)|*.tsv",
     "tsv",
     "Exporting Results to a TSV file...",
     {&TsvHeadLines, &TsvRowLines, &TsvFootLines}},
};

// Where the file name's suffix starts, after its last dot; npos when the name holds no dot.
std::string_view::size_type SuffixStart(std::string_view path) {
    const size_t sep = path.rfind(kPathSeparator);
    const size_t nameStart = sep == std::string_view::npos ? 0 : sep + 1;
    const size_t dot = path.rfind('.');
    // A dot in a directory name does not count. A name ending in a dot has an empty suffix, not
    // npos, so "out." matches no format but gets nothing appended either.
    if (dot == std::string_view::npos || dot < nameStart) {
        return std::string_view::npos;
    }
    return dot + 1;
}

} // namespace

std::span<const ExportFormat> ExportFormats() {
    return kFormats;
}

const ExportFormat& HtmlExportFormat() {
    return kFormats[0];
}

const ExportFormat* FormatForSuffix(std::string_view suffix) {
    const std::string lower = AsciiLower(suffix);
    for (const ExportFormat& format : kFormats) {
        if (format.Suffix == lower) {
            return &format;
        }
    }
    return nullptr;
}

const ExportFormat* FormatForPath(std::string_view path) {
    const size_t start = SuffixStart(path);
    return start == std::string_view::npos ? nullptr : FormatForSuffix(path.substr(start));
}

const ExportFormat* FormatForFilter(std::string_view filter) {
    for (const ExportFormat& format : kFormats) {
        if (format.Filter == filter) {
            return &format;
        }
    }
    return nullptr;
}

std::string ExportFilterList() {
    std::string list;
    for (const ExportFormat& format : kFormats) {
        if (!list.empty()) {
            list += '|';
        }
        list += format.Filter;
    }
    return list;
}

ExportTarget ChooseExportTarget(const std::string& path, const ExportFormat& chosen) {
    if (const ExportFormat* named = FormatForPath(path)) {
        return {path, named};
    }
    if (SuffixStart(path) == std::string_view::npos) {
        // Under the CSV filter "results" becomes "results.csv", while "results.txt" keeps its name
        // and is still written as CSV.
        return {path + "." + std::string(chosen.Suffix), &chosen};
    }
    return {path, &chosen};
}

} // namespace vestrel
