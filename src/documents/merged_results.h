// The merged view of a search: one entry per distinct result (the same result as "found by"
// tells it) with every engine that listed it, scored by its positions; and the same results
// grouped by registrable domain.
#pragma once

#include "common/result_details.h"
#include "common/result_list.h"
#include "common/result_row.h"
#include "common/row_ids.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vestrel {

struct MergedResult {
    std::string Url;   // of its first row
    std::string Title; // the first of its rows' titles that is not empty
    // Each engine's rank for each phrase that listed it, in the order of the rows; an engine of
    // a row without details stands with rank 0.
    std::vector<EngineRank> FoundBy;
    std::size_t Engines = 0;       // distinct engines among FoundBy
    int BestRank = 0;              // the smallest rank among FoundBy; 0 when none is known
    double Score = 0;              // the sum over FoundBy of 1 / rank
    std::vector<std::size_t> Rows; // its rows, in list order

    bool operator==(const MergedResult&) const = default;
};

// The distinct results of the rows (`details` one entry per row, or empty), best first: by
// score, then best rank, then the order of their first rows.
std::vector<MergedResult> MergeResults(const std::vector<ResultRow>& rows,
                                       const std::vector<std::optional<ResultDetails>>& details);
// The same with each row's details read where they are kept, one row at a time: row `row`'s
// under the id `idOf(row)` in `details`. No copy of every row's details is made.
std::vector<MergedResult> MergeResults(const std::vector<ResultRow>& rows,
                                       const ResultDetailsStore& details,
                                       const std::function<RowId(std::size_t)>& idOf);
// The rows of the list, their details read from its store.
std::vector<MergedResult> MergeResults(const ResultList& list);

struct DomainGroup {
    std::string Domain;               // registrable domain, in small letters
    std::vector<std::size_t> Results; // its merged results, best first
    std::size_t Engines = 0;          // distinct engines that listed any of them
};

// The merged results by registrable domain: most results first, then by name.
std::vector<DomainGroup> GroupByDomain(const std::vector<MergedResult>& merged);

} // namespace vestrel
