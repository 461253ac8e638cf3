// The details file beside a saved search ("links.vsrk.details"): each row's rank, page, title,
// snippet and "found by", so the saved search itself keeps its four fields a row.
//
// Lines end with CR LF. The first is "Vestrel details 1"; the second the number of rows and a
// check of the saved search's rows (their engines and phrases, which neither Verify nor a
// redirect rewrite changes), tab-separated; then one line per row, in the saved search's order:
// "-" for a row without details, else rank, page, title, snippet and then an engine and its rank
// for each engine that found it, tab-separated, each field escaped as the TSV export escapes one.
// A file that does not match its saved search (another program changed the rows) is left unread:
// the rows open without details, never with another row's.
#pragma once

#include "common/result_details.h"
#include "common/result_list.h"
#include "common/result_row.h"
#include "documents/saved_search.h"

#include <optional>
#include <string>
#include <vector>

namespace vestrel {

std::string DetailsFilePath(const std::string& searchPath);

// Writes the details file of the saved search at `searchPath` (`details` one entry per row);
// with no details at all, removes a details file left from before instead. Throws
// FileCreateError.
void WriteDetailsFile(const std::string& searchPath, const std::vector<ResultRow>& rows,
                      const std::vector<std::optional<ResultDetails>>& details);

// The same for the rows of `list` and their details, each line made from the list's store as it
// is written (no record of every row is built).
void WriteDetailsFile(const std::string& searchPath, const ResultList& list);

// Reads the details of the saved search's rows into `into`, keyed by the row's position (0 for
// the first), as the file is read in blocks: no line list, no record per row. False, with `into`
// empty, when there is no details file, it cannot be read or it is not the saved search's.
bool ReadDetailsFile(const std::string& searchPath, const std::vector<ResultRow>& rows,
                     ResultDetailsStore& into);

// A saved search and the details of its rows (keyed by position, as above), the details file
// read meanwhile on a thread of its own. A saved search read only in part has no details. Throws
// as ReadSearchFile does.
struct SearchWithDetails {
    SearchFileReading Reading;
    ResultDetailsStore Details;
};
SearchWithDetails ReadSearchWithDetails(const std::string& searchPath);

// The same as one entry per row; empty when there is none.
std::vector<std::optional<ResultDetails>> ReadDetailsFile(const std::string& searchPath,
                                                          const std::vector<ResultRow>& rows);

} // namespace vestrel
