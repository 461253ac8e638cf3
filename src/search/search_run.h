// The search run: every phrase against every ticked engine, and the Stop command.
#pragma once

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
    // Which engines are asked: entry i for the engine list's i-th engine (lbEngines' ticks);
    // an entry past the end is not ticked. Without a list every engine is.
    std::optional<std::vector<bool>> Ticked;

    bool IsTicked(size_t engine) const;
};

// Runs the search; returns the phrase-file field's new text (emptied after a multiple-file run).
std::string btnGoClick(Workbench& wb, const GoInputs& inputs);
// The whole run for phrases given as a list (the command line's): the rows are cleared, each
// phrase searched until Stop, then the verification pass when asked for and the completion.
void SearchPhrases(Workbench& wb, const std::vector<std::string>& phrases, const GoInputs& inputs);
void SearchPhrase(Workbench& wb, const std::string& phrase, const GoInputs& inputs);
void btnStopClick(Workbench& wb);

} // namespace vestrel
