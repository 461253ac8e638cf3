#include "session/run_journal.h"

#include "common/rows_journal.h"
#include "common/short_text.h"
#include "web/same_result.h"

#include <algorithm>
#include <string_view>

namespace vestrel {
namespace {

std::string KindWord(RunKind kind) {
    switch (kind) {
    case RunKind::Search:
        return "search";
    case RunKind::Verify:
        return "verify";
    case RunKind::GetAll:
        return "get-all";
    }
    return {};
}

std::optional<RunKind> KindOf(const std::string& word) {
    for (const RunKind kind : {RunKind::Search, RunKind::Verify, RunKind::GetAll}) {
        if (KindWord(kind) == word) {
            return kind;
        }
    }
    return std::nullopt;
}

std::string Flag(bool on) {
    return on ? "1" : "0";
}

std::string OnOff(bool on) {
    return on ? "on" : "off";
}

std::string EngineTitles(const std::vector<JournaledEngine>& engines) {
    std::string titles;
    for (const JournaledEngine& engine : engines) {
        titles += (titles.empty() ? "" : ", ") + engine.Engine.Title;
    }
    return titles.empty() ? "none" : titles;
}

// Reads one record of the description; false when it is none of them.
bool ApplyDescription(const JournalRecord& record, RunDescription& d) {
    const std::vector<std::string>& f = record.Fields;
    if (record.Kind == "phrase" && f.size() == 1) {
        d.Phrases.push_back(f[0]);
        return true;
    }
    if (record.Kind == "engine" && f.size() == 4) {
        const std::size_t index = JournalNumber(f[0]);
        if (index == std::string::npos) {
            return false;
        }
        d.Engines.push_back({index, {f[1], f[2], f[3]}});
        return true;
    }
    if (record.Kind == "option" && f.size() == 2) {
        if (f[0] == "pages") {
            const std::size_t pages = JournalNumber(f[1]);
            if (pages == std::string::npos || pages > 1000) {
                return false;
            }
            d.Pages = int(pages);
            return true;
        }
        const bool on = f[1] == "1";
        if (f[0] == "whole1") {
            d.Whole1 = on;
        } else if (f[0] == "whole2") {
            d.Whole2 = on;
        } else if (f[0] == "results-only") {
            d.ResultsOnly = on;
        } else if (f[0] == "verify") {
            d.AutoVerify = on;
        } else if (f[0] == "multi") {
            d.MultiMode = on;
        } else if (f[0] == "keywords") {
            d.Keywords = f[1];
        } else if (f[0] == "phrase-file") {
            d.PhraseFile = f[1];
        } else if (f[0] == "folder") {
            d.Folder = f[1];
        } else {
            return false;
        }
        return true;
    }
    return false;
}

// Keeps `start` at the first row of the phrase under way while rows before it leave the list.
void KeepPhraseStart(const JournalRecord& record, std::size_t before, std::size_t after,
                     std::size_t& start) {
    if (record.Kind == "clear") {
        start = 0;
    } else if (record.Kind == "gone" && after < before) {
        const std::size_t first = JournalNumber(record.Fields[0]);
        start -= std::min(start, first + (before - after)) - std::min(start, first);
    }
}

// Rows of the phrase under way that leave the list ("gone", "clear") leave the engines that found
// them to its results seen without a row: the search forgets none of them, so a later row of the
// same result names them, and so does the run that goes on.
void KeepFindersOfGoneRows(const JournalRecord& record, const JournalRows& rows,
                           std::size_t phraseStart, std::vector<SeenResult>& seen) {
    std::size_t first = phraseStart;
    std::size_t last = rows.Rows.size();
    if (record.Kind == "gone" && record.Fields.size() == 2) {
        first = std::max(first, JournalNumber(record.Fields[0]));
        last = JournalNumber(record.Fields[1]);
        last = last < rows.Rows.size() ? last + 1 : 0; // a record that does not fit is refused
    } else if (record.Kind != "clear") {
        return;
    }
    for (std::size_t row = first; row < last; ++row) {
        const RowId id = rows.Keys.At(row);
        if (!rows.Details.Has(id)) {
            continue;
        }
        const std::string key = SameResultKey(rows.Rows[row].Url);
        rows.Details.ForEachFoundBy(id, [&](std::string_view engine, int rank) {
            const bool known = std::any_of(seen.begin(), seen.end(), [&](const SeenResult& s) {
                return s.Key == key && s.Engine.Engine == engine;
            });
            if (!known) {
                seen.push_back({key, {std::string(engine), rank}});
            }
        });
    }
}

bool IsStep(const JournalRecord& record) {
    return record.Kind == "begin" || record.Kind == "page" || record.Kind == "phrase-done" ||
           record.Kind == "searched" || record.Kind == "pass" || record.Kind == "mark" ||
           record.Kind == "file";
}

} // namespace

void ForgetRows(JournaledRun& run) {
    run.Rows = {};
    run.AllRows = {};
    run.RowsBeforePass = std::vector<ResultRow>();
}

std::string RunKindWords(RunKind kind) {
    switch (kind) {
    case RunKind::Search:
        return "search";
    case RunKind::Verify:
        return "verification";
    case RunKind::GetAll:
        return "Get All";
    }
    return {};
}

std::string RunDifference(const RunDescription& journal, const RunDescription& now) {
    if (journal.Kind != now.Kind) {
        return "it is the journal of a " + RunKindWords(journal.Kind) + ", not of a " +
               RunKindWords(now.Kind);
    }
    if (journal.Phrases.size() != now.Phrases.size()) {
        return "it has " + std::to_string(journal.Phrases.size()) + " phrases, this run " +
               std::to_string(now.Phrases.size());
    }
    for (std::size_t k = 0; k < journal.Phrases.size(); ++k) {
        if (journal.Phrases[k] != now.Phrases[k]) {
            return "its phrase " + std::to_string(k + 1) + " is \"" +
                   ShortText(journal.Phrases[k]) + "\", this run's \"" + ShortText(now.Phrases[k]) +
                   "\"";
        }
    }
    const auto sameEngine = [](const JournaledEngine& a, const JournaledEngine& b) {
        return a.Engine == b.Engine;
    };
    if (!std::equal(journal.Engines.begin(), journal.Engines.end(), now.Engines.begin(),
                    now.Engines.end(), sameEngine)) {
        const std::string before = EngineTitles(journal.Engines);
        const std::string after = EngineTitles(now.Engines);
        if (before != after) {
            return "its engines are " + before + ", this run's " + after;
        }
        for (std::size_t k = 0; k < journal.Engines.size(); ++k) {
            const SearchEngine& was = journal.Engines[k].Engine;
            const SearchEngine& is = now.Engines[k].Engine;
            if (!(was == is)) {
                return "its engine " + ShortText(was.Title) + " is asked at another address now (" +
                       ShortText(was.BeforeTerm + "..." + was.AfterTerm) + " then, " +
                       ShortText(is.BeforeTerm + "..." + is.AfterTerm) + " now)";
            }
        }
    }
    const auto option = [](const std::string& name, bool before, bool after) {
        return name + " is " + OnOff(before) + " in it, " + OnOff(after) + " in this run";
    };
    // The second box undoes the first: what counts is whether the phrases go out quoted.
    const bool quotedBefore = journal.Whole1 && !journal.Whole2;
    const bool quotedNow = now.Whole1 && !now.Whole2;
    if (quotedBefore != quotedNow) {
        return option("searching phrases whole", quotedBefore, quotedNow);
    }
    if (journal.ResultsOnly != now.ResultsOnly) {
        return option("Results only", journal.ResultsOnly, now.ResultsOnly);
    }
    if (journal.AutoVerify != now.AutoVerify) {
        return option("verifying the links found", journal.AutoVerify, now.AutoVerify);
    }
    if (journal.Pages != now.Pages) {
        return "it reads " + std::to_string(journal.Pages) + " result pages per engine, this run " +
               std::to_string(now.Pages);
    }
    if (journal.Folder != now.Folder) {
        return "its pages go to " + journal.Folder + ", this run's to " + now.Folder;
    }
    return {};
}

std::vector<bool> TicksOf(const std::vector<JournaledEngine>& engines,
                          const std::vector<SearchEngine>& list) {
    std::vector<bool> ticked(list.size(), false);
    for (const JournaledEngine& engine : engines) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (!ticked[i] && list[i] == engine.Engine) {
                ticked[i] = true;
                break;
            }
        }
    }
    return ticked;
}

void BeginRunJournal(JournalFile& file, const RunDescription& d) {
    file.Begin();
    file.Add({"run", {KindWord(d.Kind)}});
    for (const std::string& phrase : d.Phrases) {
        file.Add({"phrase", {phrase}});
    }
    for (const JournaledEngine& engine : d.Engines) {
        file.Add({"engine",
                  {std::to_string(engine.Index), engine.Engine.Title, engine.Engine.BeforeTerm,
                   engine.Engine.AfterTerm}});
    }
    file.Add({"option", {"whole1", Flag(d.Whole1)}});
    file.Add({"option", {"whole2", Flag(d.Whole2)}});
    file.Add({"option", {"results-only", Flag(d.ResultsOnly)}});
    file.Add({"option", {"verify", Flag(d.AutoVerify)}});
    file.Add({"option", {"pages", std::to_string(d.Pages)}});
    file.Add({"option", {"multi", Flag(d.MultiMode)}});
    file.Add({"option", {"keywords", d.Keywords}});
    file.Add({"option", {"phrase-file", d.PhraseFile}});
    file.Add({"option", {"folder", d.Folder}});
    file.Add({"begin", {}});
    file.Sync();
}

std::optional<JournaledRun> ReadRunJournal(const std::string& path, JournalRowsKept kept) {
    const bool keepFinished = kept != JournalRowsKept::All;
    const bool keepAll = kept != JournalRowsKept::Finished;
    // Every row, for the finished rows alone: made only once a record follows the last step.
    std::optional<JournalRows> unfinished;
    // Two passes over the file, one record held at a time: the first finds the last finished
    // step, the second builds the run up to it.
    std::size_t count = 0;
    std::size_t begin = std::string::npos;
    std::size_t lastStep = 0;
    std::uint64_t lastStepEnd = 0;
    ForEachJournalRecord(path, [&](const JournalRecord& record, std::uint64_t end) {
        if (begin == std::string::npos && record.Kind == "begin") {
            begin = count;
        }
        if (begin != std::string::npos && IsStep(record)) {
            lastStep = count;
            lastStepEnd = end;
        }
        ++count;
    });
    const JournalError unreadable(path + " does not read as a Vestrel run; it is left in place");
    JournaledRun run;
    if (count == 0) {
        return std::nullopt;
    }
    bool described = false;
    std::size_t k = 0;
    std::size_t phraseStart = 0; // the first row of the phrase the run was in
    const auto each = [&](const JournalRecord& record, std::uint64_t) {
        const std::size_t at = k++;
        if (at >= count) {
            return; // the file grew since the first pass
        }
        if (at == 0) {
            const std::optional<RunKind> kind = record.Kind == "run" && record.Fields.size() == 1
                                                    ? KindOf(record.Fields[0])
                                                    : std::nullopt;
            if (!kind) {
                throw unreadable;
            }
            run.Description.Kind = *kind;
            return;
        }
        if (begin == std::string::npos || at < begin) {
            if (!ApplyDescription(record, run.Description)) {
                throw unreadable;
            }
            return;
        }
        if (at == begin) {
            described = true;
            return;
        }
        const std::size_t phrases = run.Description.Phrases.size();
        const bool finished = at <= lastStep;
        if (IsRowRecord(record)) {
            // Up to the last finished step both lists take the same records.
            if (finished && keepFinished) {
                const std::size_t before = run.Rows.Rows.size();
                KeepFindersOfGoneRows(record, run.Rows, phraseStart, run.Search.Seen);
                if (!ApplyRowRecord(record, run.Rows)) {
                    throw unreadable;
                }
                KeepPhraseStart(record, before, run.Rows.Rows.size(), phraseStart);
                if (keepAll) {
                    ApplyRowRecord(record, run.AllRows);
                }
            } else if (keepAll) {
                if (!ApplyRowRecord(record, run.AllRows)) {
                    throw unreadable;
                }
            } else {
                // The rows of a page left unfinished must still fit every row before them.
                if (!unfinished) {
                    unfinished.emplace(run.Rows);
                }
                if (!ApplyRowRecord(record, *unfinished)) {
                    throw unreadable;
                }
            }
            if (record.Kind != "mark") {
                return;
            }
        }
        if (!finished) {
            return; // a page left unfinished: its rows count for the rows alone
        }
        if (record.Kind == "searched" && record.Fields.empty()) {
            run.Searched = true;
            return;
        }
        if (record.Kind == "pass" && !run.Pass.Begun) {
            run.RowsBeforePass = run.Rows.Rows;
        }
        if (ApplyPassRecord(record, run.Pass)) {
            return;
        }
        if (record.Kind == "phrase-done") {
            phraseStart = run.Rows.Rows.size();
        }
        if (ApplySearchRecord(record, run.Search)) {
            if (!run.Search.Pages.empty() && run.Search.Pages.back().Phrase >= phrases) {
                throw unreadable;
            }
            return;
        }
        throw unreadable;
    };
    ForEachJournalRecord(path, each);
    unfinished.reset();
    if (k < count) {
        throw unreadable; // the file changed under the reader
    }
    if (!described) {
        return std::nullopt; // cut off before its run began
    }
    run.FinishedBytes = lastStepEnd;
    run.Search.PhraseRowsFrom = std::min(phraseStart, run.Rows.Rows.size());
    if (run.Description.Kind == RunKind::Search &&
        run.Search.PhrasesDone > run.Description.Phrases.size()) {
        throw unreadable;
    }
    return run;
}

} // namespace vestrel
