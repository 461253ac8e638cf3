// The folder where a desktop's runs keep their journals: each running window takes a journal no
// other holds, and a window that starts finds the runs that were cut short.
#pragma once

#include "session/run_journal.h"

#include <string>
#include <vector>

namespace vestrel {

// The user's data folder's "journals" folder; empty when no data folder can be named.
std::string DefaultJournalFolder();

// A journal for the next run of a window: `kept` (the window's own kept journal) when there is
// one, else the first "window-<n>.journal" that no running window holds and that holds no cut
// run. Makes the folder. Empty when `folder` is.
std::string ChooseJournal(const std::string& folder, const std::string& kept);

// A run that was cut short, as its journal holds it, with every row it holds (AllRows) and not
// the finished rows alone.
struct CutRun {
    std::string Path;
    JournaledRun Run;
};

// The journals of the folder that hold a run and that no running window holds, newest first.
// Files that are no journal of ours are left alone.
std::vector<CutRun> FindCutRuns(const std::string& folder);

} // namespace vestrel
