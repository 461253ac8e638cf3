// One phrase against the engine list: the pages of the ticked engines are fetched side by side,
// each when its engine's pause allows, and harvested as they come; their links are admitted page
// after page in list order, so the rows are those of a run that asks one engine at a time.
#pragma once

#include "search/run/engine_pace.h"
#include "search/run/results_only.h"
#include "search/run/run_cache.h"
#include "search/run/run_report.h"
#include "search/run/search_context.h"
#include "search/run/search_journal.h"
#include "search/run/search_options.h"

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
};

// `engines` is the engine list as read for this phrase (entry k is the picker's entry k),
// `rules` the result rules read with it.
void SearchPhrase(const PhraseRun& run, const std::string& phrase,
                  const std::vector<SearchEngine>& engines, const EngineRules& rules);

} // namespace vestrel
