#include "common/rows_journal.h"

#include <string>

namespace vestrel {

RowsJournal::RowsJournal(ResultList& rows, JournalFile& file) : rows_(rows), file_(file) {
    rows_.AddObserver(this);
}

RowsJournal::~RowsJournal() {
    rows_.RemoveObserver(this);
}

void RowsJournal::BeforeInsert(size_t first, size_t last) {
    first_ = first;
    last_ = last;
}

void RowsJournal::AfterInsert() {
    for (size_t row = first_; row <= last_ && row < rows_.Count(); ++row) {
        file_.Add(RowRecord(rows_.At(row)));
    }
}

void RowsJournal::BeforeRemove(size_t first, size_t last) {
    file_.Add({"gone", {std::to_string(first), std::to_string(last)}});
}

void RowsJournal::BeforeReset() {
    file_.Add({"clear", {}});
}

JournalRecord RowRecord(const ResultRow& row) {
    return {"row", {row.Caption, row.Phrase, row.Url, row.Status, std::to_string(row.ImageIndex)}};
}

JournalRecord MarkRecord(size_t index, const ResultRow& row) {
    return {"mark", {std::to_string(index), row.Url, row.Status, std::to_string(row.ImageIndex)}};
}

size_t MarkedIndex(const JournalRecord& record) {
    return record.Kind == "mark" && record.Fields.size() == 4 ? JournalNumber(record.Fields[0])
                                                              : std::string::npos;
}

bool ApplyRowRecord(const JournalRecord& record, std::vector<ResultRow>& rows) {
    const std::vector<std::string>& f = record.Fields;
    if (record.Kind == "row" && f.size() == 5) {
        const size_t image = JournalNumber(f[4]);
        if (image > kImageFailed) {
            return false;
        }
        rows.push_back({f[0], f[1], f[2], f[3], int(image)});
        return true;
    }
    if (record.Kind == "gone" && f.size() == 2) {
        const size_t first = JournalNumber(f[0]);
        const size_t last = JournalNumber(f[1]);
        if (first > last || last >= rows.size()) {
            return false;
        }
        rows.erase(rows.begin() + std::ptrdiff_t(first), rows.begin() + std::ptrdiff_t(last + 1));
        return true;
    }
    if (record.Kind == "clear" && f.empty()) {
        rows.clear();
        return true;
    }
    if (const size_t index = MarkedIndex(record); index != std::string::npos) {
        const size_t image = JournalNumber(f[3]);
        if (index >= rows.size() || image > kImageFailed) {
            return false;
        }
        rows[index].Url = f[1];
        rows[index].Status = f[2];
        rows[index].ImageIndex = int(image);
        return true;
    }
    return false;
}

} // namespace vestrel
