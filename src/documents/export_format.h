// One export format (name, file filter, suffix, writer) and the one routine that writes any of
// them the window's way: status text, progress per row, the file replaced whole at the end.
#pragma once

#include "common/result_details.h"
#include "common/result_row.h"
#include "common/run_port.h"

#include <cstddef>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vestrel {

// The lines of a format, without their line ends: every line of an export file, the last one
// included, ends with CR LF.
struct ExportWriter {
    // The lines in front of the rows.
    std::vector<std::string> (*Head)(const std::string& keywords, size_t rowCount);
    // The lines of the row at `index` (from 0) of `rowCount` rows; `details` null for a row
    // without.
    std::vector<std::string> (*Row)(const ResultRow& row, const ResultDetails* details,
                                    size_t index, size_t rowCount);
    // The lines after the rows.
    std::vector<std::string> (*Foot)();
};

struct ExportFormat {
    std::string_view Name;       // "HTML", "CSV", ...
    std::string_view Filter;     // the save dialog's entry: "CSV Files (*.csv)|*.csv"
    std::string_view Suffix;     // the file suffix without its dot, in small letters: "csv"
    std::string_view StatusText; // shown while the export runs
    ExportWriter Writer;
};

// A row's details by its position in the rows written, made when the row is written, so an
// export holds one record at a time; nullopt for a row without.
using DetailsLookup = std::function<std::optional<ResultDetails>(size_t row)>;

// The whole file as lines: head, the lines of every row in list order, foot.
// `details` has each row's details (RowDetails), or is empty.
std::vector<std::string> ExportFileLines(const ExportFormat& format, const std::string& keywords,
                                         const std::vector<ResultRow>& rows,
                                         const RowDetails& details = {});
void ExportRows(const std::string& path, const ExportFormat& format, const std::string& keywords,
                const std::vector<ResultRow>& rows, RunPort& port, const DetailsLookup& details);

// The whole file as its bytes: every line followed by CR LF.
std::string ExportFileBytes(const ExportFormat& format, const std::string& keywords,
                            const std::vector<ResultRow>& rows, const RowDetails& details = {});

// Writes the rows to `path` in `format`: the format's status text, progress per row with the
// port processing messages after each, each row's lines going to a temporary file as they are
// made, which replaces the file at the end (FileCreateError on failure, with the status text
// left standing and any old file kept), then progress 0 and the status cleared. It cannot be
// stopped. The rows are read in place, neither copied nor held as a whole file: nothing may
// change them while the export runs (the window runs no other command meanwhile).
void ExportRows(const std::string& path, const ExportFormat& format, const std::string& keywords,
                const std::vector<ResultRow>& rows, RunPort& port, const RowDetails& details = {});
void ExportRows(const std::string& path, const ExportFormat& format, const std::string& keywords,
                const std::vector<ResultRow>& rows, RunPort& port, const DetailsLookup& details);

// Writes the file's bytes to `out` (standard output) line by line; false when a write failed.
bool ExportToStream(std::FILE* out, const ExportFormat& format, const std::string& keywords,
                    const std::vector<ResultRow>& rows, const RowDetails& details = {});
bool ExportToStream(std::FILE* out, const ExportFormat& format, const std::string& keywords,
                    const std::vector<ResultRow>& rows, const DetailsLookup& details);

} // namespace vestrel
