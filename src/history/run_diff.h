// What changed between two runs: per engine and phrase, each result new, gone, moved or the
// same, with its rank in each.
#pragma once

#include "history/run_record.h"

#include <optional>
#include <string>
#include <vector>

namespace vestrel {

enum class RankChange { New, Gone, Moved, Same };

struct RankDifference {
    std::string Engine;
    std::string Phrase;
    std::string Url;
    RankChange Change = RankChange::Same;
    std::optional<int> OldRank; // none for a new result
    std::optional<int> NewRank; // none for a gone one

    bool operator==(const RankDifference&) const = default;
};

// "new", "gone", "moved", "same".
const char* RankChangeWords(RankChange change);

// What a result did since the older run, as the window marks it: "new", "up 2" (two places
// nearer the top), "down 1", "same", or "gone".
std::string RankChangeText(const RankDifference& difference);

// Groups in the order the newer run lists them (then those only the older one has); in a
// group, the newer run's results by rank, then the gone ones by their old rank. A result is its
// address; listed twice in one group, its best rank counts.
std::vector<RankDifference> DiffRuns(const std::vector<RecordedRow>& older,
                                     const std::vector<RecordedRow>& newer);

} // namespace vestrel
