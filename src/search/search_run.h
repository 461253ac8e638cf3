// The search run: every phrase against every ticked engine, and the Stop command.
#pragma once

#include "search/results_only.h"
#include "search/workbench.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace vestrel {

// What the Go command reads from the window.
struct GoInputs {
    std::string Keywords;    // txtKeywords
    std::string PhraseFile;  // feFilename
    bool MultiMode = false;  // chkMulti
    bool Whole1 = false;     // chkWhole1
    bool Whole2 = false;     // chkWhole2
    bool AutoVerify = false; // chkAutoV
    ResultFilter Filter;     // "Results only", and the pages kept for learning
    // Which engines are asked: entry i for the engine list's i-th engine (lbEngines' ticks);
    // an entry past the end is not ticked. Without a list every engine is.
    std::optional<std::vector<bool>> Ticked;

    bool IsTicked(size_t engine) const;
};

// Scheme, "//", host and, when the engine's address names one, its port: what an engine's
// relative links join.
std::string EngineBase(const std::string& beforeTerm);

// The status text at the end of a search: the run's completion ("Completed Search", or which
// engines failed), and under "Results only" the engines that had no result rule, whose every
// link was listed.
std::string CompletedSearchText(const std::vector<std::string>& enginesWithoutRule,
                                std::string completion = "Completed Search");

// Runs the search; returns the phrase-file field's new text (emptied after a multiple-file run).
std::string btnGoClick(Workbench& wb, const GoInputs& inputs);
// The whole run for phrases given as a list (the command line's): the rows are cleared, each
// phrase searched until Stop, then the verification pass when asked for and the completion.
void SearchPhrases(Workbench& wb, const std::vector<std::string>& phrases, const GoInputs& inputs);
void SearchPhrase(Workbench& wb, const std::string& phrase, const GoInputs& inputs);
void btnStopClick(Workbench& wb);

} // namespace vestrel
