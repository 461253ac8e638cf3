// A search run: every phrase against every ticked engine, the links of each result page admitted
// in harvest order. The run object exists while the search runs and hands back its report.
#pragma once

#include "search/results_only.h"
#include "search/run_report.h"
#include "search/search_context.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace vestrel {

struct SearchEngine;

// How the phrases are asked.
struct SearchOptions {
    bool Whole1 = false; // chkWhole1: the phrase is quoted (unless chkWhole2 is ticked too)
    bool Whole2 = false; // chkWhole2
    ResultFilter Filter; // "Results only", and the pages kept for learning
    // Which engines are asked: entry i for the engine list's i-th engine (lbEngines' ticks);
    // an entry past the end is not ticked. Without a list every engine is.
    std::optional<std::vector<bool>> Ticked;

    bool IsTicked(std::size_t engine) const;
};

class SearchRun {
public:
    SearchRun(const SearchContext& context, SearchOptions options);
    SearchRun(const SearchRun&) = delete;
    SearchRun& operator=(const SearchRun&) = delete;

    // Every phrase until Stop (cleared first). The engine list is read afresh for each phrase.
    void Run(const std::vector<std::string>& phrases);
    // What each engine did so far; the run's end hands it over.
    const RunReport& Report() const { return report_; }
    RunReport TakeReport() { return std::move(report_); }
    // The title of the engine being asked, for progress.
    const std::string& CurrentEngine() const { return currentEngine_; }

private:
    void SearchPhrase(const std::string& phrase);
    EngineOutcome AskEngine(const SearchEngine& engine, const std::string& query,
                            const std::string& phrase, const ResultRule* rule);
    // After a step: the animation shows whether the run goes on; true when it is to end.
    bool StopNoticed();

    const SearchContext context_;
    const SearchOptions options_;
    ProbeMemory probes_;
    RunReport report_;
    std::string engineBase_; // scheme, "//" and host of the engine being asked
    std::string currentEngine_;
};

} // namespace vestrel
