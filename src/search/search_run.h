// The search run: every phrase against every ticked engine, and the Stop command.
#pragma once

#include "search/results_only.h"
#include "search/workbench.h"

#include <string>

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
};

// Runs the search; returns the phrase-file field's new text (emptied after a multiple-file run).
std::string btnGoClick(Workbench& wb, const GoInputs& inputs);
void SearchPhrase(Workbench& wb, const std::string& phrase, bool whole1, bool whole2,
                  const ResultFilter& filter = {});
void btnStopClick(Workbench& wb);

} // namespace vestrel
