// A search run: every phrase against every ticked engine, the links of each result page admitted
// in harvest order. The run object exists while the search runs and hands back its report.
#pragma once

#include "search/run/engine_pace.h"
#include "search/run/run_cache.h"
#include "search/run/run_report.h"
#include "search/run/search_context.h"
#include "search/run/search_journal.h"
#include "search/run/search_options.h"

#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vestrel {

class PhraseSearch;
struct SearchEngine;

// How far a run has come, for a front end to show.
struct RunProgress {
    std::size_t PhrasesDone = 0;
    std::size_t Phrases = 0;
    std::size_t Rows = 0;
    std::size_t Suspended = 0; // engines suspended now
    std::chrono::steady_clock::duration Gone{};
};

// "3/20 phrases, 140 rows, 1 suspended, 0:42 gone, ~4:12 left": short enough for a
// terminal's line beside a bar.
std::string ProgressWords(const RunProgress& progress);

class SearchRun {
public:
    // `journal`, when given, gets each page and phrase as it is finished.
    SearchRun(const SearchContext& context, SearchOptions options,
              SearchJournal* journal = nullptr);
    ~SearchRun();
    SearchRun(const SearchRun&) = delete;
    SearchRun& operator=(const SearchRun&) = delete;

    // Every phrase until Stop (cleared first). The engine list is read afresh for each phrase.
    // With `resume`, what a cut run of the same phrases finished stands in the report and is
    // not asked again: the run goes on from the first page it did not finish.
    void Run(const std::vector<std::string>& phrases, const SearchResume* resume = nullptr);
    // What each engine did so far; the run's end hands it over.
    const RunReport& Report() const { return report_; }
    RunReport TakeReport() { return std::move(report_); }
    // The title of the engine whose links are being admitted, for progress.
    const std::string& CurrentEngine() const { return currentEngine_; }
    RunProgress Progress() const;

private:
    // A phrase made before its turn, with the engine list and rules it was made from.
    struct AheadPhrase {
        std::size_t Index = 0;
        std::string Lists;
        std::unique_ptr<PhraseSearch> Search;
    };

    // The engine list and rules are read afresh for each phrase: a phrase made ahead is used
    // only when they read as they did when it was made.
    void AskPhrase(const std::vector<std::string>& phrases, std::size_t index,
                   const std::vector<FinishedPage>* finished);
    std::unique_ptr<PhraseSearch> MakePhrase(const std::vector<std::string>& phrases,
                                             std::size_t index,
                                             const std::vector<FinishedPage>* finished);
    // Makes the phrases after `index` that may be fetched ahead; one whose lists cannot be read
    // is left to its turn.
    void FillAhead(const std::vector<std::string>& phrases, std::size_t index);
    // Lets the phrases made ahead fetch and harvest, each after those before it.
    void PumpAhead();
    // The bytes of the engine list and its profiles, as a phrase reads them.
    std::string ListsAsRead() const;
    // What the cut run finished counts as this run's: its outcomes, and its engines' blocks.
    void TakeOver(const std::vector<std::string>& phrases, const SearchResume& resume);

    const SearchContext context_;
    const SearchOptions options_;
    SearchJournal* journal_;
    ProbeMemory probes_;
    RunReport report_;
    EnginePace pace_;
    RunCache cache_;
    std::string currentEngine_;
    PhraseSearch* current_ = nullptr; // the phrase whose links are admitted
    std::deque<AheadPhrase> ahead_;   // the phrases after it, in order
    std::size_t phrasesDone_ = 0;
    std::size_t resumedRowsFrom_ = 0;     // where the rows of the phrase a cut run was in begin
    std::vector<SeenResult> resumedSeen_; // and the results it saw without a row
    std::size_t phrases_ = 0;
    std::chrono::steady_clock::time_point started_;
};

} // namespace vestrel
