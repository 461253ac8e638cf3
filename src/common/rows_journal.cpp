#include "common/rows_journal.h"

#include <string>

namespace vestrel {
namespace {

constexpr const char* kDetails = "det";
constexpr const char* kFoundBy = "found";

// Where the row `back` rows before the last stands; npos when there is no such row.
size_t RowFromEnd(const std::string& back, size_t count) {
    const size_t distance = JournalNumber(back);
    return distance < count ? count - 1 - distance : std::string::npos;
}

// Reads engine and rank pairs from `fields[from]` on into `foundBy`; false when they do not read.
bool ReadFoundBy(const std::vector<std::string>& fields, size_t from,
                 std::vector<EngineRank>& foundBy) {
    if ((fields.size() - from) % 2 != 0) {
        return false;
    }
    for (size_t k = from; k < fields.size(); k += 2) {
        int rank = 0;
        if (!ReadJournalNumber(fields[k + 1], rank)) {
            return false;
        }
        foundBy.push_back({fields[k], rank});
    }
    return true;
}

void AddFoundBy(std::vector<std::string>& fields, const std::vector<EngineRank>& foundBy,
                size_t from) {
    for (size_t k = from; k < foundBy.size(); ++k) {
        fields.push_back(foundBy[k].Engine);
        fields.push_back(std::to_string(foundBy[k].Rank));
    }
}

} // namespace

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
        // Rows that join with their details (a block taken over) bring them along.
        if (const std::optional<ResultDetails> details = rows_.DetailsAt(row)) {
            file_.Add(DetailsRecord(0, rows_.At(row), *details));
        }
    }
}

void RowsJournal::BeforeRemove(size_t first, size_t last) {
    file_.Add({"gone", {std::to_string(first), std::to_string(last)}});
}

void RowsJournal::BeforeReset() {
    file_.Add({"clear", {}});
}

void RowsJournal::DetailsSet(size_t row) {
    if (const std::optional<ResultDetails> details = rows_.DetailsAt(row)) {
        file_.Add(DetailsRecord(rows_.Count() - 1 - row, rows_.At(row), *details));
    }
}

void RowsJournal::FoundByChanged(size_t row, size_t kept) {
    file_.Add(
        FoundByRecord(rows_.Count() - 1 - row, kept, rows_.Details().FoundByOf(rows_.IdAt(row))));
}

void JournalEveryRow(const ResultList& rows, JournalFile& file) {
    // Written a few hundred kilobytes at a time: held whole until the end, the records of a
    // million rows took more memory than the rows themselves.
    constexpr size_t kRowsPerWrite = 1024;
    for (size_t row = 0; row < rows.Count(); ++row) {
        file.Add(RowRecord(rows.At(row)));
        if (const std::optional<ResultDetails> details = rows.DetailsAt(row)) {
            file.Add(DetailsRecord(0, rows.At(row), *details));
        }
        if ((row + 1) % kRowsPerWrite == 0) {
            file.Flush();
        }
    }
}

JournalRecord RowRecord(const ResultRow& row) {
    return {"row", {row.Caption, row.Phrase, row.Url, row.Status, std::to_string(row.ImageIndex)}};
}

JournalRecord MarkRecord(size_t index, const ResultRow& row) {
    return {"mark", {std::to_string(index), row.Url, row.Status, std::to_string(row.ImageIndex)}};
}

JournalRecord DetailsRecord(size_t back, const ResultRow& row, const ResultDetails& details) {
    JournalRecord record{kDetails,
                         {std::to_string(back), std::to_string(details.Rank),
                          std::to_string(details.Page), details.Title, details.Snippet}};
    const bool ownEngineAlone = details.FoundBy.size() == 1 &&
                                details.FoundBy[0].Engine == std::string_view(row.Caption) &&
                                details.FoundBy[0].Rank == details.Rank;
    if (ownEngineAlone) {
        while (record.Fields.back().empty()) {
            record.Fields.pop_back(); // the page, at least, is always written
        }
    } else if (details.FoundBy.empty()) {
        record.Fields.emplace_back(); // one field alone: no engine at all
    } else {
        AddFoundBy(record.Fields, details.FoundBy, 0);
    }
    return record;
}

JournalRecord FoundByRecord(size_t back, size_t kept, const std::vector<EngineRank>& foundBy) {
    JournalRecord record{kFoundBy, {std::to_string(back), std::to_string(kept)}};
    AddFoundBy(record.Fields, foundBy, kept);
    return record;
}

size_t MarkedIndex(const JournalRecord& record) {
    return record.Kind == "mark" && record.Fields.size() == 4 ? JournalNumber(record.Fields[0])
                                                              : std::string::npos;
}

bool IsRowRecord(const JournalRecord& record) {
    return record.Kind == "row" || record.Kind == "gone" || record.Kind == "clear" ||
           record.Kind == "mark" || record.Kind == kDetails || record.Kind == kFoundBy;
}

ResultDetailsStore JournalRows::TakeDetails() {
    ResultDetailsStore byPosition;
    const bool asPositions = Keys.empty() || (Keys.Runs() == 1 && Keys.At(0) == 0);
    if (asPositions) {
        byPosition = std::move(Details);
    } else {
        for (size_t row = 0; row < Keys.size(); ++row) {
            if (const std::optional<ResultDetails> details = Details.Get(Keys.At(row))) {
                byPosition.Set(row, *details);
            }
        }
    }
    Details.Clear();
    return byPosition;
}

RowDetails JournalRows::AllDetails() const {
    RowDetails all;
    if (Details.size() == 0) {
        return all;
    }
    for (size_t row = 0; row < Keys.size(); ++row) {
        all.push_back(Details.Get(Keys.At(row)));
    }
    return all;
}

bool ApplyRowRecord(const JournalRecord& record, JournalRows& journaled) {
    std::vector<ResultRow>& rows = journaled.Rows;
    ResultDetailsStore& details = journaled.Details;
    const std::vector<std::string>& f = record.Fields;
    if (record.Kind == "row" && f.size() == 5) {
        const size_t image = JournalNumber(f[4]);
        if (image > kImageFailed) {
            return false;
        }
        rows.push_back({f[0], f[1], f[2], f[3], int(image)});
        journaled.Keys.PushBack(journaled.NextKey++);
        return true;
    }
    if (record.Kind == "gone" && f.size() == 2) {
        const size_t first = JournalNumber(f[0]);
        const size_t last = JournalNumber(f[1]);
        if (first > last || last >= rows.size()) {
            return false;
        }
        rows.erase(rows.begin() + std::ptrdiff_t(first), rows.begin() + std::ptrdiff_t(last + 1));
        for (size_t row = last + 1; row-- > first;) {
            details.Forget(journaled.Keys.At(row));
            journaled.Keys.Erase(row);
        }
        return true;
    }
    if (record.Kind == "clear" && f.empty()) {
        rows.clear();
        details.Clear();
        journaled.Keys.Clear();
        journaled.NextKey = 0; // the rows that follow are keyed by their positions again
        return true;
    }
    if (record.Kind == kDetails && f.size() >= 3) {
        const size_t row = RowFromEnd(f[0], rows.size());
        ResultDetails read;
        if (row == std::string::npos || !ReadJournalNumber(f[1], read.Rank) ||
            !ReadJournalNumber(f[2], read.Page)) {
            return false;
        }
        read.Title = f.size() > 3 ? f[3] : std::string();
        read.Snippet = f.size() > 4 ? f[4] : std::string();
        if (f.size() <= 5) {
            read.FoundBy.push_back({rows[row].Caption, read.Rank});
        } else if (!(f.size() == 6 && f[5].empty()) && !ReadFoundBy(f, 5, read.FoundBy)) {
            return false;
        }
        details.Set(journaled.Keys.At(row), read);
        return true;
    }
    if (record.Kind == kFoundBy && f.size() >= 2) {
        const size_t row = RowFromEnd(f[0], rows.size());
        const size_t kept = JournalNumber(f[1]);
        const RowId key = row == std::string::npos ? 0 : journaled.Keys.At(row);
        if (row == std::string::npos || !details.Has(key) || kept > details.FoundCountOf(key)) {
            return false;
        }
        std::vector<EngineRank> foundBy = details.FoundByOf(key);
        std::vector<EngineRank> after;
        if (!ReadFoundBy(f, 2, after)) {
            return false;
        }
        foundBy.resize(kept);
        foundBy.insert(foundBy.end(), after.begin(), after.end());
        details.SetFoundBy(key, foundBy);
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
