// What the run history keeps of one search: when it ran, what it was asked, what each engine
// did, and every row with its details and status.
#pragma once

#include "common/result_list.h"
#include "common/result_row.h"
#include "search/run/run_report.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vestrel {

using HistoryRunId = std::int64_t;

// A ticked engine as the run asked it.
struct RecordedEngine {
    std::string Title;
    std::string BeforeTerm;
    std::string AfterTerm;

    bool operator==(const RecordedEngine&) const = default;
};

// One row of a run with what is known of it beside the row's four fields.
struct RecordedRow {
    ResultRow Row;
    std::optional<int> Rank; // among the engine's results for the phrase, 1 for the first
    std::optional<int> Page; // the engine's result page it came from, 1 for the first
    std::string Title;
    std::string Snippet;
    std::string FoundBy; // "Bing 2, Yahoo 5"

    bool operator==(const RecordedRow&) const = default;
};

// How a recorded search ended.
inline constexpr const char* kRunCompleted = "completed";
inline constexpr const char* kRunStopped = "stopped";

// What a run list shows of a run: everything but its rows and outcomes.
struct RunSummary {
    HistoryRunId Id = 0;
    std::int64_t Started = 0; // seconds since 1970, UTC
    std::int64_t Ended = 0;
    std::vector<std::string> Phrases;
    std::vector<RecordedEngine> Engines;
    int Pages = 1;
    bool ResultsOnly = false;
    bool Whole = false; // the phrase searched as a whole
    bool AutoVerify = false;
    std::string Outcome; // kRunCompleted or kRunStopped
    std::string EndText; // the status line's words at the end
    std::int64_t RowCount = 0;

    // Whether the two runs asked the same phrases of the same engines.
    bool SameQuestion(const RunSummary& other) const;
};

struct RunRecord {
    RunSummary Summary;
    // What each engine did for each phrase and page.
    std::vector<EngineOutcome> Outcomes;
    std::vector<RecordedRow> Rows;
};

// The rows listed, each with the details the search kept of it, in list order; a row without a
// rank of its own gets its place among the rows of its engine and phrase.
std::vector<RecordedRow> RecordedRowsOf(const ResultList& rows);

// The details a recorded row holds, as the result list keeps them ("found by" read back from
// its text: "Bing 2, Yahoo 5").
ResultDetails DetailsOf(const RecordedRow& row);

// Gives every row without a rank its place among the rows of its engine and phrase, in list
// order (which is page order): what a rank is when the search kept none.
void RankByListOrder(std::vector<RecordedRow>& rows);

// A key of the rows' engines, phrases and addresses in order: a saved search's rows find the
// run they came from by it.
std::string RowsKey(const std::vector<ResultRow>& rows);

} // namespace vestrel
