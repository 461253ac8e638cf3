/*
 * Folds result rows that stand for the same result into one entry, scores and sorts the entries,
 * and groups them by domain. The overloads differ only in where a row's details come from: each
 * wraps its source in two callbacks and hands them to one shared template. That template makes one
 * pass over the rows to collect titles and engine positions, a second over the entries to compute
 * scores, and then sorts. Grouping works on the sorted list and refers to its entries by index, so
 * that list must not be reordered afterwards.
 */
#include "documents/merged_results.h"

#include "web/registrable_domain.h"
#include "web/same_result.h"

#include <algorithm>
#include <limits>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace vestrel {

namespace {

// One engine's position for one phrase within one merged result; the texts are those of the
// rows and of their details, which outlive the merge.
struct Position {
    // An index into the merged list rather than a pointer, because that list may move its entries
    // as it grows.
    std::size_t Result = 0;
    std::string_view Phrase;
    std::string_view Engine;

    bool operator==(const Position&) const = default;
};

// Hashes the same three fields that equality compares, so equal positions get equal hashes. The
// shifts of `h` make the order of the texts count, so swapping phrase and engine normally gives
// another hash.
struct PositionHash {
    std::size_t operator()(const Position& p) const {
        const std::hash<std::string_view> text;
        std::size_t h = std::hash<std::size_t>()(p.Result);
        h ^= text(p.Phrase) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        h ^= text(p.Engine) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        return h;
    }
};

// The merge over any keeping of the details: `titleOf(row)` gives the row's title (nullopt for
// a row without details) and `forEachFound(row, each)` calls each(engine, rank) for every
// engine of its "found by"; both are asked of one row at a time.
template <typename TitleOf, typename ForEachFound>
std::vector<MergedResult> Merge(const std::vector<ResultRow>& rows, TitleOf&& titleOf,
                                ForEachFound&& forEachFound) {
    std::vector<MergedResult> merged;
    std::unordered_map<std::string, std::size_t> byKey;
    // Which engine's position for which phrase each result holds already.
    std::unordered_set<Position, PositionHash> positions;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const ResultRow& r = rows[row];
        // The next free index is offered with the key. If the key is new, the entry pushed below
        // lands at that index; if not, the offer is ignored and `found` gives the earlier entry.
        const auto [found, added] = byKey.emplace(SameResultKey(r.Url), merged.size());
        if (added) {
            merged.push_back({r.Url, {}, {}, 0, 0, 0, {}});
        }
        MergedResult& result = merged[found->second];
        result.Rows.push_back(row);
        const std::optional<std::string_view> title = titleOf(row);
        if (result.Title.empty() && title) {
            result.Title = std::string(*title);
        }
        bool any = false;
        const auto take = [&](std::string_view engine, int rank) {
            // The first rank for a given result, phrase and engine stays; a later one is dropped
            // even if it is smaller. The same engine under another phrase is a new position and is
            // added.
            if (positions.insert({found->second, r.Phrase, engine}).second) {
                result.FoundBy.push_back({std::string(engine), rank});
            }
        };
        // An empty title still means the row has details, so its engines are read; only nullopt
        // skips them.
        if (title) {
            forEachFound(row, [&](std::string_view engine, int rank) {
                any = true;
                take(engine, rank);
            });
        }
        // Reached for a row without details and also for one whose details name no engine: the
        // row's caption then stands as the engine, with rank 0.
        if (!any) {
            take(r.Caption, 0);
        }
    }
    // Done with: the sort below needs room of its own.
    std::unordered_map<std::string, std::size_t>().swap(byKey);
    // Swapping with an empty temporary gives the memory back at once, whereas clear() may keep the
    // buckets.
    std::unordered_set<Position, PositionHash>().swap(positions);
    for (MergedResult& result : merged) {
        std::set<std::string> engines;
        for (const EngineRank& engine : result.FoundBy) {
            engines.insert(engine.Engine);
            // Rank 0 adds nothing to the score and must not reach the division, but its engine is
            // still counted. Ranks 2 and 5 give 0.5 + 0.2 = 0.7 and a best rank of 2.
            if (engine.Rank > 0) {
                result.Score += 1.0 / engine.Rank;
                result.BestRank =
                    result.BestRank == 0 ? engine.Rank : std::min(result.BestRank, engine.Rank);
            }
        }
        result.Engines = engines.size();
    }
    // The sort has to be stable, as full ties keep the order of their first rows. One rank of 2
    // and two ranks of 4 both score 0.5, and the first wins by its best rank.
    std::stable_sort(
        merged.begin(), merged.end(), [](const MergedResult& a, const MergedResult& b) {
            if (a.Score != b.Score) {
                return a.Score > b.Score;
            }
            // A known rank comes before none.
            const int ra = a.BestRank == 0 ? std::numeric_limits<int>::max() : a.BestRank;
            const int rb = b.BestRank == 0 ? std::numeric_limits<int>::max() : b.BestRank;
            return ra < rb;
        });
    return merged;
}

} // namespace

std::vector<MergedResult> MergeResults(const std::vector<ResultRow>& rows,
                                       const std::vector<std::optional<ResultDetails>>& details) {
    const auto detailsOf = [&details](std::size_t row) -> const ResultDetails* {
        // The bounds check lets `details` be empty or shorter than the rows; rows past its end
        // count as having none.
        return row < details.size() && details[row] ? &*details[row] : nullptr;
    };
    return Merge(
        rows,
        [&](std::size_t row) -> std::optional<std::string_view> {
            const ResultDetails* d = detailsOf(row);
            return d != nullptr ? std::optional<std::string_view>(d->Title) : std::nullopt;
        },
        [&](std::size_t row, const auto& each) {
            // The pointer is not null here, because the merge asks for the engines only after the
            // title callback has returned a value.
            for (const EngineRank& engine : detailsOf(row)->FoundBy) {
                each(std::string_view(engine.Engine), engine.Rank);
            }
        });
}

std::vector<MergedResult> MergeResults(const std::vector<ResultRow>& rows,
                                       const ResultDetailsStore& details,
                                       const std::function<RowId(std::size_t)>& idOf) {
    return Merge(
        rows,
        [&](std::size_t row) -> std::optional<std::string_view> {
            const RowId id = idOf(row);
            return details.Has(id) ? std::optional<std::string_view>(details.TitleOf(id))
                                   : std::nullopt;
        },
        [&](std::size_t row, const auto& each) { details.ForEachFoundBy(idOf(row), each); });
}

std::vector<MergedResult> MergeResults(const ResultList& list) {
    // The list is captured by reference, which is enough because the ids are asked for only during
    // this call.
    return MergeResults(list.Rows(), list.Details(),
                        [&list](std::size_t row) { return list.IdAt(row); });
}

std::vector<DomainGroup> GroupByDomain(const std::vector<MergedResult>& merged) {
    std::vector<DomainGroup> groups;
    std::unordered_map<std::string, std::size_t> byDomain;
    std::vector<std::set<std::string>> engines;
    for (std::size_t k = 0; k < merged.size(); ++k) {
        const auto [found, added] =
            byDomain.emplace(RegistrableDomainOf(merged[k].Url), groups.size());
        if (added) {
            groups.push_back({found->first, {}, 0});
            // `engines` runs parallel to `groups`, so both must grow together.
            engines.emplace_back();
        }
        // Indexes are added in rising order, so each group keeps the best-first order of the
        // merged list.
        groups[found->second].Results.push_back(k);
        for (const EngineRank& engine : merged[k].FoundBy) {
            engines[found->second].insert(engine.Engine);
        }
    }
    // The counts must be filled in before the sort, which moves the groups but not their engine
    // sets.
    for (std::size_t g = 0; g < groups.size(); ++g) {
        groups[g].Engines = engines[g].size();
    }
    std::stable_sort(groups.begin(), groups.end(), [](const DomainGroup& a, const DomainGroup& b) {
        // No two groups share a domain, so the name settles every tie in size.
        return a.Results.size() != b.Results.size() ? a.Results.size() > b.Results.size()
                                                    : a.Domain < b.Domain;
    });
    return groups;
}

} // namespace vestrel
