#include "common/result_list.h"

#include "common/ascii.h"

#include <algorithm>

namespace vestrel {

RowId ResultList::Append(ResultRow row) {
    const size_t at = rows_.size();
    for (ResultListObserver* o : observers_) {
        o->BeforeInsert(at, at);
    }
    IndexUrl(row.Url);
    rows_.push_back(std::move(row));
    const RowId id = nextId_++;
    ids_.push_back(id);
    for (ResultListObserver* o : observers_) {
        o->AfterInsert();
    }
    return id;
}

bool ResultList::Remove(size_t row) {
    if (row >= rows_.size()) {
        return false;
    }
    for (ResultListObserver* o : observers_) {
        o->BeforeRemove(row, row);
    }
    UnindexUrl(rows_[row].Url);
    rows_.erase(rows_.begin() + std::ptrdiff_t(row));
    ids_.erase(ids_.begin() + std::ptrdiff_t(row));
    for (ResultListObserver* o : observers_) {
        o->AfterRemove();
    }
    return true;
}

void ResultList::Clear() {
    for (ResultListObserver* o : observers_) {
        o->BeforeReset();
    }
    rows_.clear();
    ids_.clear();
    urlIndex_.clear();
    for (ResultListObserver* o : observers_) {
        o->AfterReset();
    }
}

bool ResultList::SetUrl(size_t row, const std::string& url) {
    if (row >= rows_.size()) {
        return false;
    }
    UnindexUrl(rows_[row].Url);
    rows_[row].Url = url;
    IndexUrl(url);
    for (ResultListObserver* o : observers_) {
        o->RowChanged(row);
    }
    return true;
}

bool ResultList::SetStatus(size_t row, const std::string& status, int imageIndex) {
    if (row >= rows_.size()) {
        return false;
    }
    rows_[row].Status = status;
    rows_[row].ImageIndex = imageIndex;
    for (ResultListObserver* o : observers_) {
        o->RowChanged(row);
    }
    return true;
}

std::optional<size_t> ResultList::IndexOf(RowId id) const {
    const auto found = std::lower_bound(ids_.begin(), ids_.end(), id);
    if (found == ids_.end() || *found != id) {
        return std::nullopt;
    }
    return size_t(found - ids_.begin());
}

bool ResultList::ContainsUrlIgnoringCase(const std::string& url) const {
    return urlIndex_.count(AsciiLower(url)) != 0;
}

void ResultList::AddObserver(ResultListObserver* observer) {
    observers_.push_back(observer);
}

void ResultList::RemoveObserver(ResultListObserver* observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void ResultList::IndexUrl(const std::string& url) {
    ++urlIndex_[AsciiLower(url)];
}

void ResultList::UnindexUrl(const std::string& url) {
    const auto it = urlIndex_.find(AsciiLower(url));
    if (it != urlIndex_.end() && --it->second == 0) {
        urlIndex_.erase(it);
    }
}

} // namespace vestrel
