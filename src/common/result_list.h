// The result list: the one store of result rows, watched by whoever shows them.
#pragma once

#include "common/result_row.h"
#include "common/url_index.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vestrel {

// Told before and after every change, so a view can keep its own bookkeeping in step.
class ResultListObserver {
public:
    virtual ~ResultListObserver() = default;
    virtual void BeforeInsert(size_t first, size_t last) = 0;
    virtual void AfterInsert() = 0;
    virtual void BeforeRemove(size_t first, size_t last) = 0;
    virtual void AfterRemove() = 0;
    virtual void BeforeReset() = 0;
    virtual void AfterReset() = 0;
    virtual void RowChanged(size_t row) = 0;
};

// A row's lasting name: it stays with the row whatever is deleted or added around it, and is
// never given to another row of the list.
using RowId = std::uint64_t;

class ResultList {
public:
    ResultList() = default;
    // The index and the observers refer to this list: it is neither copied nor moved.
    ResultList(const ResultList&) = delete;
    ResultList& operator=(const ResultList&) = delete;

    size_t Count() const { return rows_.size(); }
    bool Empty() const { return rows_.empty(); }
    const ResultRow& At(size_t row) const { return rows_.at(row); }
    const std::vector<ResultRow>& Rows() const { return rows_; }

    // Returns the new row's id.
    RowId Append(ResultRow row);
    // Appends every row at once, with one notice for the whole block; into an empty list the
    // rows are taken over without a copy.
    void AppendRows(std::vector<ResultRow> rows);
    // Removing or changing a row that is not there does nothing and returns false.
    bool Remove(size_t row);
    void Clear();
    bool SetUrl(size_t row, const std::string& url);
    bool SetStatus(size_t row, const std::string& status, int imageIndex);

    RowId IdAt(size_t row) const { return ids_.at(row); }
    // Where the row with this id stands now; nullopt once it is gone.
    std::optional<size_t> IndexOf(RowId id) const;

    // Rises with every change to the rows (added, removed, cleared, rewritten, marked), so a
    // front end can tell whether they changed since it last looked.
    std::uint64_t Revision() const { return revision_; }

    // True when some row's address equals the given one, letters compared without case.
    bool ContainsUrlIgnoringCase(const std::string& url) const;

    void AddObserver(ResultListObserver* observer);
    void RemoveObserver(ResultListObserver* observer);

private:
    std::vector<ResultRow> rows_;
    // ids_[i] is the id of rows_[i]; rows only ever join at the end, so ids rise with the index.
    std::vector<RowId> ids_;
    RowId nextId_ = 1;
    std::uint64_t revision_ = 0;
    // Keeps the duplicate test O(1) without a second copy of any address.
    UrlIndex urlIndex_{rows_};
    std::vector<ResultListObserver*> observers_;
};

} // namespace vestrel
