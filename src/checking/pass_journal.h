// What a pass over the rows (Verify, Get All) writes into its journal, and what a pass that goes
// on from the journal takes back: which rows the pass covers, each row as it was marked, and for
// Get All the file each row's page went into before the file was made.
#pragma once

#include "common/journal_file.h"
#include "common/result_row.h"

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vestrel {

enum class PassKind { Verify, GetAll };

// "verify", "get-all".
std::string PassKindWords(PassKind kind);

// The start of a pass: its kind, Get All's folder, and the rows it covers by their index (none
// named: every row).
JournalRecord PassRecord(PassKind kind, const std::string& folder,
                         const std::vector<std::size_t>& rows);

// What a pass's journal says was done.
struct PassResume {
    bool Begun = false;
    PassKind Kind = PassKind::Verify;
    std::string Folder;
    std::optional<std::vector<std::size_t>> Rows; // nothing: every row
    std::set<std::size_t> Marked;
    // Files made for rows that were never marked: what a cut download left, by row.
    std::map<std::size_t, std::string> Unfinished;

    // The rows of `count` still to do, in order.
    std::vector<std::size_t> RowsLeft(std::size_t count) const;
};

// Reads a pass record ("pass", "file", "mark") into `resume`; false for another record.
bool ApplyPassRecord(const JournalRecord& record, PassResume& resume);

// Writes a pass's steps into its journal, each reaching the file at once.
class PassJournal {
public:
    explicit PassJournal(JournalFile& file) : file_(file) {}

    // The row's page goes into the file of this name in the pass's folder; written before the
    // file is made.
    void FileChosen(std::size_t row, const std::string& name);
    void Marked(std::size_t row, const ResultRow& marked);

private:
    JournalFile& file_;
};

} // namespace vestrel
