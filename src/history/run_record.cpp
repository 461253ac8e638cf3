/*
 * Converts a search's result list into rows for the history, and a kept row back into the result
 * list's details. A page of 0 becomes an empty optional going in and 0 again coming out, while a
 * missing rank is filled in from list order. Runs are compared by what they asked, and lists of
 * rows by a hash key.
 */
#include "history/run_record.h"

#include <cstdio>
#include <map>
#include <utility>

namespace vestrel {

// Order counts: the same phrases or engines listed differently make another question. Of an engine
// only the title is compared, so a changed BeforeTerm or AfterTerm still matches.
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
        // Rows that have a rank are counted too, so unranked, 7, unranked under one caption and
        // phrase come out as 1, 7, 3.
        int& count = seen[{row.Row.Caption, row.Row.Phrase}];
        ++count;
        if (!row.Rank) {
            row.Rank = count;
        }
    }
}

std::vector<RecordedRow> RecordedRowsOf(const ResultList& list) {
    std::vector<RecordedRow> rows;
    rows.reserve(list.Count());
    for (size_t i = 0; i < list.Count(); ++i) {
        RecordedRow recorded{list.At(i), std::nullopt, std::nullopt, {}, {}, {}};
        if (const std::optional<ResultDetails> details = list.DetailsAt(i)) {
            if (details->Rank > 0) {
                recorded.Rank = details->Rank;
            }
            if (details->Page > 0) {
                recorded.Page = details->Page;
            }
            recorded.Title = details->Title;
            recorded.Snippet = details->Snippet;
            recorded.FoundBy = FoundByText(details->FoundBy);
        }
        rows.push_back(std::move(recorded));
    }
    RankByListOrder(rows);
    return rows;
}

ResultDetails DetailsOf(const RecordedRow& row) {
    ResultDetails details;
    details.Rank = row.Rank.value_or(0);
    details.Page = row.Page.value_or(0);
    details.Title = row.Title;
    details.Snippet = row.Snippet;
    // Each entry is a title, a blank and a number; entries are joined by ", ".
    size_t at = 0;
    while (at < row.FoundBy.size()) {
        size_t end = row.FoundBy.find(", ", at);
        if (end == std::string::npos) {
            end = row.FoundBy.size();
        }
        const std::string entry = row.FoundBy.substr(at, end - at);
        const size_t blank = entry.rfind(' ');
        // Only digits may follow the last blank, at most 8 of them, so std::stoi cannot overflow.
        // "Bing 2" has its blank at 4 and a size of 6, which gives "Bing" and 2; an entry of
        // another shape is skipped.
        if (blank != std::string::npos && blank + 1 < entry.size() &&
            entry.find_first_not_of("0123456789", blank + 1) == std::string::npos &&
            entry.size() - blank <= 9) {
            details.FoundBy.push_back({entry.substr(0, blank), std::stoi(entry.substr(blank + 1))});
        }
        at = end + 2;
    }
    return details;
}

std::string RowsKey(const std::vector<ResultRow>& rows) {
    // FNV-1a over the fields, each ended by a line feed.
    std::uint64_t hash = 14695981039346656037ull;
    // Ending each field keeps "ab", "c" from hashing the same bytes as "a", "bc".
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
