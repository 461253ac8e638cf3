#include "documents/merged_results.h"

#include "web/registrable_domain.h"
#include "web/same_result.h"

#include <algorithm>
#include <limits>
#include <set>
#include <unordered_map>
#include <utility>

namespace vestrel {

std::vector<MergedResult> MergeResults(const std::vector<ResultRow>& rows,
                                       const std::vector<std::optional<ResultDetails>>& details) {
    std::vector<MergedResult> merged;
    std::unordered_map<std::string, std::size_t> byKey;
    // Which engine's position for which phrase each result holds already.
    std::vector<std::set<std::pair<std::string, std::string>>> positions;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const ResultRow& r = rows[row];
        const auto [found, added] = byKey.emplace(SameResultKey(r.Url), merged.size());
        if (added) {
            merged.push_back({r.Url, {}, {}, 0, 0, 0, {}});
            positions.emplace_back();
        }
        MergedResult& result = merged[found->second];
        result.Rows.push_back(row);
        const ResultDetails* d = row < details.size() && details[row] ? &*details[row] : nullptr;
        if (result.Title.empty() && d != nullptr) {
            result.Title = d->Title;
        }
        const std::vector<EngineRank> own = {{r.Caption, 0}};
        for (const EngineRank& engine : d != nullptr && !d->FoundBy.empty() ? d->FoundBy : own) {
            if (positions[found->second].emplace(r.Phrase, engine.Engine).second) {
                result.FoundBy.push_back(engine);
            }
        }
    }
    for (MergedResult& result : merged) {
        std::set<std::string> engines;
        for (const EngineRank& engine : result.FoundBy) {
            engines.insert(engine.Engine);
            if (engine.Rank > 0) {
                result.Score += 1.0 / engine.Rank;
                result.BestRank =
                    result.BestRank == 0 ? engine.Rank : std::min(result.BestRank, engine.Rank);
            }
        }
        result.Engines = engines.size();
    }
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

std::vector<DomainGroup> GroupByDomain(const std::vector<MergedResult>& merged) {
    std::vector<DomainGroup> groups;
    std::unordered_map<std::string, std::size_t> byDomain;
    std::vector<std::set<std::string>> engines;
    for (std::size_t k = 0; k < merged.size(); ++k) {
        const auto [found, added] =
            byDomain.emplace(RegistrableDomainOf(merged[k].Url), groups.size());
        if (added) {
            groups.push_back({found->first, {}, 0});
            engines.emplace_back();
        }
        groups[found->second].Results.push_back(k);
        for (const EngineRank& engine : merged[k].FoundBy) {
            engines[found->second].insert(engine.Engine);
        }
    }
    for (std::size_t g = 0; g < groups.size(); ++g) {
        groups[g].Engines = engines[g].size();
    }
    std::stable_sort(groups.begin(), groups.end(), [](const DomainGroup& a, const DomainGroup& b) {
        return a.Results.size() != b.Results.size() ? a.Results.size() > b.Results.size()
                                                    : a.Domain < b.Domain;
    });
    return groups;
}

} // namespace vestrel
