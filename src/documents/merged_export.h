// The merged and domain views of a saved search as CSV, JSON or TSV files (vestrel-cli export
// --merged / --by-domain).
#pragma once

#include "documents/export_format.h"
#include "documents/merged_results.h"

#include <string>
#include <vector>

namespace vestrel {

// "The merged and domain views are written as CSV, JSON or TSV".
inline constexpr const char* kViewFormats =
    "The merged and domain views are written as CSV, JSON or TSV";

// The lines of the merged view: title, url, found_by ("Bing 2, Yahoo 5"), engines, best_rank
// and score, one result a line, best first. Throws Error (kViewFormats) for HTML.
std::vector<std::string> MergedViewLines(const ExportFormat& format,
                                         const std::vector<MergedResult>& merged);

// The lines of the domain view: domain, results, engines and the results' addresses (in CSV
// and TSV blank-separated, in JSON an array), one domain a line. Throws Error for HTML.
std::vector<std::string> DomainViewLines(const ExportFormat& format,
                                         const std::vector<MergedResult>& merged,
                                         const std::vector<DomainGroup>& domains);

} // namespace vestrel
