// One phrase against the engine list: the pages of the ticked engines are fetched side by side,
// each when its engine's pause allows, and harvested as they come; their links are admitted page
// after page in list order, so the rows are those of a run that asks one engine at a time. A
// phrase may be made before its turn, so that its pages are fetched while earlier phrases' links
// are still being admitted.
#pragma once

#include "search/run/engine_pace.h"
#include "search/run/results_only.h"
#include "search/run/run_cache.h"
#include "search/run/run_report.h"
#include "search/run/search_context.h"
#include "search/run/search_journal.h"
#include "search/run/search_options.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vestrel {

struct SearchEngine;

// What the phrase works on, all of it the search run's.
struct PhraseRun {
    const SearchContext& Context;
    const SearchOptions& Options;
    ProbeMemory& Probes;              // where each probed link ended, over the whole run
    EnginePace& Pace;                 // when each engine may be asked
    RunReport& Report;                // each engine's outcome is added in list order
    std::string& CurrentEngine;       // the title of the engine whose links are being admitted
    RunCache& Cache;                  // where the run's result pages go
    std::size_t PhraseIndex = 0;      // in the run's phrases
    SearchJournal* Journal = nullptr; // where each finished page goes; none: no journal
    // The pages of this phrase a cut run finished: they are not asked again, and each engine
    // goes on from the page its last one led to.
    const std::vector<FinishedPage>* Finished = nullptr;
    // With them: where the rows the cut run's pages of this phrase gave begin.
    std::size_t FinishedRowsFrom = 0;
    // And the results its links listed without a row.
    const std::vector<SeenResult>* Seen = nullptr;
    // Called while the phrase waits for its pages and between its links: where the phrases
    // after it get their pages fetched and harvested.
    std::function<void()> Pump;
};

class PhraseSearch {
public:
    // `engines` is the engine list as read for this phrase (entry k is the picker's entry k),
    // `rules` the result rules read with it.
    PhraseSearch(PhraseRun run, std::string phrase, std::vector<SearchEngine> engines,
                 EngineRules rules);
    // Pages still being fetched are dropped, and their cache files removed.
    ~PhraseSearch();
    PhraseSearch(const PhraseSearch&) = delete;
    PhraseSearch& operator=(const PhraseSearch&) = delete;

    // Before its turn: starts the page fetches of engines that every phrase in `before` (the
    // earlier phrases still running or waiting) is done asking, when their pause allows and they
    // are not suspended, and harvests the pages that came. No link is probed or admitted, nothing
    // goes to the report or the journal. A failure is kept for the phrase's turn.
    void Ahead(const std::vector<const PhraseSearch*>& before);
    // Whether the phrase has no page of the engine waiting, being fetched or not yet harvested:
    // a later phrase may then ask it without changing the order the engine is asked in.
    bool DoneAsking(const std::string& engine) const;
    // Its turn: every earlier phrase is done. The links are admitted, the report and journal get
    // each page, as though nothing had been fetched ahead.
    void Run();

private:
    class Work;
    std::unique_ptr<Work> work_;
};

// A phrase made and run at once, with nothing fetched ahead.
void SearchPhrase(const PhraseRun& run, const std::string& phrase,
                  const std::vector<SearchEngine>& engines, const EngineRules& rules);

} // namespace vestrel
