// What a search writes into its journal as it goes (each finished result page, each finished
// phrase, the engines without a rule) and what a search that goes on from the journal takes back.
#pragma once

#include "common/journal_file.h"
#include "common/result_details.h"
#include "search/run/run_report.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace vestrel {

// One result page whose links were all admitted (or an engine's suspension for a phrase).
struct FinishedPage {
    std::size_t Phrase = 0; // in the run's phrases
    std::size_t Engine = 0; // in the engine list as read for the phrase
    EngineOutcome Outcome;  // its Phrase is the run's phrase of that number
    std::string Address;    // the page's address
    std::string Next;       // the page it led on to; empty where the engine's pages ended
    // The addresses it listed first of the engine's pages for the phrase (lower case), so a
    // later page can tell whether it brings anything new.
    std::vector<std::string> Fresh;
    // The results it ranked first of the engine's pages for the phrase (SameResultKey), in rank
    // order, so a later page's ranks go on from them; kept only where the pages go on.
    std::vector<std::string> Ranked;

    // Whether the engine's pages for the phrase go on after this one.
    bool LeadsOn() const;
};

JournalRecord PageRecord(const FinishedPage& page);

// A result of the phrase under way that a link listed and no row became: the engine is among
// its finders, should a later link of the same result become a row.
struct SeenResult {
    std::string Key; // SameResultKey of where the link ended
    EngineRank Engine;
};

// What a search's journal says was done.
struct SearchResume {
    std::size_t PhrasesDone = 0;     // the phrases finished, from the first
    std::vector<FinishedPage> Pages; // every finished page, in the order finished
    std::vector<std::string> WithoutRule;
    // Where the rows of the phrase under way begin in the rows the run goes on with, so that
    // the results they are can be found again by the engines still to come.
    std::size_t PhraseRowsFrom = 0;
    // The phrase under way's results seen without a row (a link that became none, or a row that
    // was deleted), in the order seen.
    std::vector<SeenResult> Seen;
    // The ranks record read last, for the page record that follows it.
    std::vector<std::string> PendingRanks;
    // The proxy record read last, for the page record that follows it.
    std::string PendingProxy;
};

// Reads a search record ("page", "ranks", "proxy", "seen", "phrase-done", "norule") into `resume`;
// false for a record of another kind or one that does not read. A journal without "proxy"
// records (none was used, or an earlier build wrote it) reads as pages asked without a proxy.
bool ApplySearchRecord(const JournalRecord& record, SearchResume& resume);

// Writes a search's steps into its journal; each finished page or phrase reaches the file at
// once, with the rows that came before it.
class SearchJournal {
public:
    explicit SearchJournal(JournalFile& file) : file_(file) {}

    // A run that goes on after the engine list changed: its engine k of the list is the
    // journal's engine `numbers[k]`, so the journal keeps its own numbering.
    void NumberEngines(std::vector<std::size_t> numbers) { numbers_ = std::move(numbers); }

    void NoteWithoutRule(const std::string& engine);
    void PageFinished(const FinishedPage& page);
    void PhraseFinished(std::size_t phrase);
    // A link of the phrase's result `key` that became no row, listed by `engine`.
    void ResultSeen(const std::string& key, const EngineRank& engine);

private:
    JournalFile& file_;
    std::vector<std::size_t> numbers_; // empty: the list's own numbers
};

} // namespace vestrel
