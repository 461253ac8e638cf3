/*
 * Compares two lists of recorded rows. Each list is first reduced to groups of engine and phrase,
 * holding the best rank of each address. DiffRuns then walks the groups of both, looks up each
 * newer address among the older ones, and lists the older addresses left over as gone.
 * RankChangeText turns one such difference into the words shown for it.
 */
#include "history/run_diff.h"

#include <algorithm>
#include <map>
#include <utility>

namespace vestrel {
namespace {

using GroupKey = std::pair<std::string, std::string>; // engine, phrase

// Each group's results with their best rank, the groups in list order.
struct Ranked {
    std::vector<GroupKey> order;
    std::map<GroupKey, std::map<std::string, int>> groups;
};

Ranked RankedResults(const std::vector<RecordedRow>& rows) {
    Ranked ranked;
    for (const RecordedRow& row : rows) {
        const GroupKey key{row.Row.Caption, row.Row.Phrase};
        auto [group, added] = ranked.groups.try_emplace(key);
        if (added) {
            ranked.order.push_back(key);
        }
        // A row without a rank counts as 0, ahead of positive ranks. An address listed at 5 and
        // then at 2 in one group ends with 2.
        const int rank = row.Rank.value_or(0);
        auto [result, first] = group->second.try_emplace(row.Row.Url, rank);
        if (!first && rank < result->second) {
            result->second = rank;
        }
    }
    return ranked;
}

std::vector<std::pair<std::string, int>> ByRank(const std::map<std::string, int>& results) {
    // The map hands its results over by address, and the stable sort keeps that order among equal
    // ranks, so the same input gives the same list.
    std::vector<std::pair<std::string, int>> sorted(results.begin(), results.end());
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
    return sorted;
}

} // namespace

const char* RankChangeWords(RankChange change) {
    switch (change) {
    case RankChange::New:
        return "new";
    case RankChange::Gone:
        return "gone";
    case RankChange::Moved:
        return "moved";
    case RankChange::Same:
        break;
    }
    return "same";
}

std::string RankChangeText(const RankDifference& d) {
    if (d.Change == RankChange::Moved && d.OldRank && d.NewRank) {
        // A smaller rank is nearer the top: from 5 to 3 gives 2, "up 2"; from 1 to 2 gives -1,
        // "down 1".
        const int places = *d.OldRank - *d.NewRank;
        return (places > 0 ? "up " : "down ") + std::to_string(places > 0 ? places : -places);
    }
    return RankChangeWords(d.Change);
}

std::vector<RankDifference> DiffRuns(const std::vector<RecordedRow>& older,
                                     const std::vector<RecordedRow>& newer) {
    const Ranked was = RankedResults(older);
    const Ranked now = RankedResults(newer);
    std::vector<GroupKey> order = now.order;
    for (const GroupKey& key : was.order) {
        if (!now.groups.contains(key)) {
            order.push_back(key);
        }
    }
    // Stands in for a group that one run lacks, so its results all come out as new or all as gone.
    // Being static, it outlives the references bound to it below.
    static const std::map<std::string, int> kNone;
    std::vector<RankDifference> differences;
    for (const GroupKey& key : order) {
        const auto oldGroup = was.groups.find(key);
        const auto newGroup = now.groups.find(key);
        const auto& oldResults = oldGroup != was.groups.end() ? oldGroup->second : kNone;
        const auto& newResults = newGroup != now.groups.end() ? newGroup->second : kNone;
        for (const auto& [url, rank] : ByRank(newResults)) {
            RankDifference d{key.first, key.second, url, RankChange::New, std::nullopt, rank};
            if (const auto it = oldResults.find(url); it != oldResults.end()) {
                d.OldRank = it->second;
                d.Change = it->second == rank ? RankChange::Same : RankChange::Moved;
            }
            differences.push_back(std::move(d));
        }
        for (const auto& [url, rank] : ByRank(oldResults)) {
            if (!newResults.contains(url)) {
                differences.push_back(
                    {key.first, key.second, url, RankChange::Gone, rank, std::nullopt});
            }
        }
    }
    return differences;
}

} // namespace vestrel
