// The rows of a run as its journal keeps them: each row that joins the list, each that leaves
// it, each a pass marks and each row's details are records, so that the list can be built again
// from the journal, details and all.
#pragma once

#include "common/journal_file.h"
#include "common/result_list.h"

#include <cstddef>
#include <vector>

namespace vestrel {

// Writes the list's changes into the journal for as long as it lives. A changed row is not
// written: what a pass does to a row is its mark (MarkRecord); what a search learns of it is its
// details (DetailsRecord, FoundByRecord).
class RowsJournal : public ResultListObserver {
public:
    RowsJournal(ResultList& rows, JournalFile& file);
    ~RowsJournal() override;
    RowsJournal(const RowsJournal&) = delete;
    RowsJournal& operator=(const RowsJournal&) = delete;

    void BeforeInsert(size_t first, size_t last) override;
    void AfterInsert() override;
    void BeforeRemove(size_t first, size_t last) override;
    void AfterRemove() override {}
    void BeforeReset() override;
    void AfterReset() override {}
    void RowChanged(size_t) override {}
    void DetailsSet(size_t row) override;
    void FoundByChanged(size_t row, size_t kept) override;

private:
    ResultList& rows_;
    JournalFile& file_;
    size_t first_ = 0;
    size_t last_ = 0;
};

// Writes every row of the list, each with its details; the records reach the file as they go,
// the last of them at the caller's next Flush.
void JournalEveryRow(const ResultList& rows, JournalFile& file);

JournalRecord RowRecord(const ResultRow& row);
// The row at `index` as a pass left it: its address and its status.
JournalRecord MarkRecord(size_t index, const ResultRow& row);
// The details of the row `back` rows before the list's last (0: the last), written compactly:
// empty fields at the end are left out, and a "found by" of the row's own engine alone is left
// to be understood.
JournalRecord DetailsRecord(size_t back, const ResultRow& row, const ResultDetails& details);
// The row's "found by" keeps its first `kept` entries; `foundBy`'s after them follow.
JournalRecord FoundByRecord(size_t back, size_t kept, const std::vector<EngineRank>& foundBy);

// Rows as a journal's records build them, with each row's details in one compact store beside
// them, so a journal of many rows is read back without a record per row.
struct JournalRows {
    std::vector<ResultRow> Rows;
    // The details, each row's under its key in Keys (keys rise with the rows; a deleted row's is
    // not given again).
    ResultDetailsStore Details;
    RowIds Keys;
    RowId NextKey = 0;

    // The details keyed by the row's position (0 for the first), as ResultList::AppendRows takes
    // them; the rows' own store when no row was deleted, else a compact copy made row by row.
    // Leaves Details empty.
    ResultDetailsStore TakeDetails();
    // Every row's details in row order, nullopt for a row without; empty when none has any.
    RowDetails AllDetails() const;
};

// Applies a record of the rows ("row", "gone", "clear", "mark", "det", "found") to `rows`; false
// for a record of another kind or one that does not fit the rows.
bool ApplyRowRecord(const JournalRecord& record, JournalRows& rows);
// Whether the record is one ApplyRowRecord reads.
bool IsRowRecord(const JournalRecord& record);
// The row index a mark record names; npos for any other record.
size_t MarkedIndex(const JournalRecord& record);

} // namespace vestrel
