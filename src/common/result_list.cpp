#include "common/result_list.h"

#include <algorithm>
#include <iterator>

namespace vestrel {

void ResultList::Share(ResultRow& row) {
    row.Caption = captions_.Intern(row.Caption);
    row.Phrase = phrases_.Intern(row.Phrase);
    row.Status = statuses_.Intern(row.Status);
}

RowId ResultList::Append(ResultRow row) {
    Share(row);
    const size_t at = rows_.size();
    for (ResultListObserver* o : observers_) {
        o->BeforeInsert(at, at);
    }
    rows_.push_back(std::move(row));
    ++revision_;
    const RowId id = nextId_++;
    ids_.PushBack(id);
    urlIndex_.Add(at);
    for (ResultListObserver* o : observers_) {
        o->AfterInsert();
    }
    return id;
}

void ResultList::AppendRows(std::vector<ResultRow> rows,
                            const std::vector<std::optional<ResultDetails>>* details) {
    if (rows.empty()) {
        return;
    }
    for (ResultRow& row : rows) {
        Share(row);
    }
    const size_t first = rows_.size();
    for (ResultListObserver* o : observers_) {
        o->BeforeInsert(first, first + rows.size() - 1);
    }
    if (rows_.empty()) {
        rows_ = std::move(rows);
    } else {
        rows_.reserve(first + rows.size());
        std::move(rows.begin(), rows.end(), std::back_inserter(rows_));
    }
    ++revision_;
    urlIndex_.Reserve(rows_.size());
    if (details != nullptr) {
        details_.Reserve(*details);
    }
    while (ids_.size() < rows_.size()) {
        const size_t k = ids_.size() - first;
        const RowId id = nextId_++;
        ids_.PushBack(id);
        if (details != nullptr && k < details->size() && (*details)[k]) {
            details_.Set(id, *(*details)[k]);
        }
    }
    for (size_t row = first; row < rows_.size(); ++row) {
        urlIndex_.Add(row);
    }
    for (ResultListObserver* o : observers_) {
        o->AfterInsert();
    }
}

void ResultList::AppendRows(std::vector<ResultRow> rows, ResultDetailsStore&& details) {
    // The block's ids follow on from nextId_ in row order, so a position maps to its id by one
    // offset; the details are in before the view hears of the rows.
    const RowId firstId = nextId_;
    const bool any = !rows.empty() && details.size() > 0;
    if (any) {
        details_.Take(std::move(details), firstId);
    }
    AppendRows(std::move(rows));
}

bool ResultList::Remove(size_t row) {
    if (row >= rows_.size()) {
        return false;
    }
    for (ResultListObserver* o : observers_) {
        o->BeforeRemove(row, row);
    }
    urlIndex_.Forget(row);
    details_.Forget(ids_.At(row));
    if (row + 1 < rows_.size()) {
        urlIndex_.CloseGap(row);
    }
    rows_.erase(rows_.begin() + std::ptrdiff_t(row));
    ids_.Erase(row);
    ++revision_;
    for (ResultListObserver* o : observers_) {
        o->AfterRemove();
    }
    return true;
}

void ResultList::Clear() {
    for (ResultListObserver* o : observers_) {
        o->BeforeReset();
    }
    rows_ = std::vector<ResultRow>(); // a large list gives its room back
    ids_.Clear();
    details_.Clear();
    urlIndex_.Clear();
    captions_.Clear();
    phrases_.Clear();
    statuses_.Clear();
    ++revision_;
    for (ResultListObserver* o : observers_) {
        o->AfterReset();
    }
}

bool ResultList::SetUrl(size_t row, const std::string& url) {
    if (row >= rows_.size()) {
        return false;
    }
    // Forget comes before the assignment and Add after it, so each meets the address it is to act
    // on.
    urlIndex_.Forget(row);
    rows_[row].Url = url;
    ++revision_;
    urlIndex_.Add(row);
    for (ResultListObserver* o : observers_) {
        o->RowChanged(row);
    }
    return true;
}

bool ResultList::SetStatus(size_t row, const std::string& status, int imageIndex) {
    if (row >= rows_.size()) {
        return false;
    }
    rows_[row].Status = statuses_.Intern(SharedText(status));
    rows_[row].ImageIndex = imageIndex;
    ++revision_;
    for (ResultListObserver* o : observers_) {
        o->RowChanged(row);
    }
    return true;
}

bool ResultList::SetDetails(RowId id, const ResultDetails& details) {
    const std::optional<size_t> row = IndexOf(id);
    if (!row) {
        return false;
    }
    details_.Set(id, details);
    ++revision_;
    for (ResultListObserver* o : observers_) {
        o->RowChanged(*row);
        o->DetailsSet(*row);
    }
    return true;
}

bool ResultList::SetFoundBy(RowId id, const std::vector<EngineRank>& foundBy) {
    const std::optional<size_t> row = IndexOf(id);
    if (!row || !details_.Has(id)) {
        return false;
    }
    // What stays of the list before: "found by" mostly grows at its end.
    size_t kept = 0;
    if (!observers_.empty()) {
        const std::vector<EngineRank> before = details_.FoundByOf(id);
        while (kept < before.size() && kept < foundBy.size() && before[kept] == foundBy[kept]) {
            ++kept;
        }
    }
    details_.SetFoundBy(id, foundBy);
    ++revision_;
    for (ResultListObserver* o : observers_) {
        o->RowChanged(*row);
        o->FoundByChanged(*row, kept);
    }
    return true;
}

std::vector<std::optional<ResultDetails>> ResultList::AllDetails() const {
    std::vector<std::optional<ResultDetails>> all;
    if (details_.size() == 0) {
        return all;
    }
    all.reserve(ids_.size());
    for (size_t row = 0; row < ids_.size(); ++row) {
        all.push_back(details_.Get(ids_.At(row)));
    }
    return all;
}

std::optional<size_t> ResultList::IndexOf(RowId id) const {
    return ids_.IndexOf(id);
}

bool ResultList::ContainsUrlIgnoringCase(const std::string& url) const {
    return urlIndex_.Contains(url);
}

bool ResultList::ContainsUrl(const std::string& url) const {
    return urlIndex_.ContainsExactly(url);
}

// The pointer is not owned: an observer must be removed before it is destroyed, and not from
// within a notice, whose loop runs over this vector.
void ResultList::AddObserver(ResultListObserver* observer) {
    observers_.push_back(observer);
}

void ResultList::RemoveObserver(ResultListObserver* observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

} // namespace vestrel
