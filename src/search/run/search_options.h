// How a search asks its phrases: quoting, "Results only", the engines ticked, the pace.
#pragma once

#include "search/run/results_only.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

namespace vestrel {

// How the phrases are asked.
struct SearchOptions {
    bool Whole1 = false; // chkWhole1: the phrase is quoted (unless chkWhole2 is ticked too)
    bool Whole2 = false; // chkWhole2
    ResultFilter Filter; // "Results only", and the pages kept for learning
    // Which engines are asked: entry i for the engine list's i-th engine (lbEngines' ticks);
    // an entry past the end is not ticked. Without a list every engine is.
    std::optional<std::vector<bool>> Ticked;
    // The least wait between two queries to one engine (varied by a quarter either way), and how
    // long an engine that blocked is left alone (doubled each time it blocks again).
    std::chrono::milliseconds EnginePause{0};
    std::chrono::milliseconds CoolDown = std::chrono::minutes(15);
    // How many result pages of each engine are read per phrase, at most.
    int Pages = 1;
    // How many phrases after the one whose links are admitted may have their result pages asked
    // and harvested meanwhile; with one request in flight none is.
    int PhrasesAhead = 2;

    bool IsTicked(std::size_t engine) const {
        return !Ticked || (engine < Ticked->size() && (*Ticked)[engine]);
    }
};

} // namespace vestrel
