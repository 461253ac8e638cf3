// The rows of a run as its journal keeps them: each row that joins the list, each that leaves
// it and each a pass marks is a record, so that the list can be built again from the journal.
#pragma once

#include "common/journal_file.h"
#include "common/result_list.h"

#include <cstddef>
#include <vector>

namespace vestrel {

// Writes the list's changes into the journal for as long as it lives. A changed row is not
// written: what a pass does to a row is its mark (MarkRecord).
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

private:
    ResultList& rows_;
    JournalFile& file_;
    size_t first_ = 0;
    size_t last_ = 0;
};

JournalRecord RowRecord(const ResultRow& row);
// The row at `index` as a pass left it: its address and its status.
JournalRecord MarkRecord(size_t index, const ResultRow& row);

// Applies a record of the rows ("row", "gone", "clear", "mark") to `rows`; false for a record
// of another kind or one that does not fit the rows.
bool ApplyRowRecord(const JournalRecord& record, std::vector<ResultRow>& rows);
// The row index a mark record names; npos for any other record.
size_t MarkedIndex(const JournalRecord& record);

} // namespace vestrel
