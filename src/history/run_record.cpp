#include "history/run_record.h"

#include <cstdio>
#include <map>
#include <utility>

namespace vestrel {

bool RunSummary::SameQuestion(const RunSummary& other) const {
    if (Phrases != other.Phrases || Engines.size() != other.Engines.size()) {
        return false;
    }
    for (size_t i = 0; i < Engines.size(); ++i) {
        if (Engines[i].Title != other.Engines[i].Title) {
            return false;
        }
    }
    return true;
}

void RankByListOrder(std::vector<RecordedRow>& rows) {
    std::map<std::pair<std::string, std::string>, int> seen;
    for (RecordedRow& row : rows) {
        int& count = seen[{row.Row.Caption, row.Row.Phrase}];
        ++count;
        if (!row.Rank) {
            row.Rank = count;
        }
    }
}

std::string RowsKey(const std::vector<ResultRow>& rows) {
    // FNV-1a over the fields, each ended by a line feed.
    std::uint64_t hash = 14695981039346656037ull;
    const auto add = [&hash](const std::string& text) {
        for (const char c : text) {
            hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        }
        hash = (hash ^ 0x0a) * 1099511628211ull;
    };
    for (const ResultRow& row : rows) {
        add(row.Caption);
        add(row.Phrase);
        add(row.Url);
    }
    char text[24];
    std::snprintf(text, sizeof text, "%016llx-%zu", static_cast<unsigned long long>(hash),
                  rows.size());
    return text;
}

} // namespace vestrel
