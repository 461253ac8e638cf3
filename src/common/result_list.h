// The result list: the one store of result rows, watched by whoever shows them.
#pragma once

#include "common/result_details.h"
#include "common/result_row.h"
#include "common/row_ids.h"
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
    // Told after RowChanged when a row's details were set whole, or when only its "found by"
    // changed: its first `kept` entries stayed as they were.
    virtual void DetailsSet(size_t /*row*/) {}
    virtual void FoundByChanged(size_t /*row*/, size_t /*kept*/) {}
};

// A row's lasting name (RowId): it stays with the row whatever is deleted or added around it,
// and is never given to another row of the list. A row's details are kept under it.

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
    // rows are taken over without a copy. `details`, when given, has one entry per row (nullopt
    // for a row without details).
    void AppendRows(std::vector<ResultRow> rows,
                    const std::vector<std::optional<ResultDetails>>* details = nullptr);
    // The same with the rows' details as a reader filled them, keyed by the row's position in
    // `rows` (0 for the first): the store is taken over, its records neither built nor copied.
    void AppendRows(std::vector<ResultRow> rows, ResultDetailsStore&& details);
    // Removing or changing a row that is not there does nothing and returns false.
    bool Remove(size_t row);
    void Clear();
    bool SetUrl(size_t row, const std::string& url);
    bool SetStatus(size_t row, const std::string& status, int imageIndex);

    // A row's details: set once it is found, its "found by" again as more engines list it.
    // Setting the details of a row that is gone does nothing and returns false; observers hear
    // of the change as of a changed row.
    bool SetDetails(RowId id, const ResultDetails& details);
    bool SetFoundBy(RowId id, const std::vector<EngineRank>& foundBy);
    const ResultDetailsStore& Details() const { return details_; }
    std::optional<ResultDetails> DetailsOf(RowId id) const { return details_.Get(id); }
    std::optional<ResultDetails> DetailsAt(size_t row) const { return details_.Get(IdAt(row)); }
    // Every row's details in list order, nullopt for a row without; empty when no row has any.
    std::vector<std::optional<ResultDetails>> AllDetails() const;

    RowId IdAt(size_t row) const { return ids_.At(row); }
    // Where the row with this id stands now; nullopt once it is gone.
    std::optional<size_t> IndexOf(RowId id) const;

    // Rises with every change to the rows (added, removed, cleared, rewritten, marked), so a
    // front end can tell whether they changed since it last looked.
    std::uint64_t Revision() const { return revision_; }

    // True when some row's address equals the given one, letters compared without case.
    bool ContainsUrlIgnoringCase(const std::string& url) const;
    // True when some row's address is exactly this one.
    bool ContainsUrl(const std::string& url) const;

    void AddObserver(ResultListObserver* observer);
    void RemoveObserver(ResultListObserver* observer);

private:
    std::vector<ResultRow> rows_;
    // The id of each row of rows_; rows only ever join at the end, so ids rise with the index.
    RowIds ids_;
    ResultDetailsStore details_;
    RowId nextId_ = 1;
    std::uint64_t revision_ = 0;
    // Keeps the duplicate test O(1) without a second copy of any address.
    UrlIndex urlIndex_{rows_};
    std::vector<ResultListObserver*> observers_;
    // Equal engine titles, phrases and statuses are held once for all the rows that carry them.
    TextPool captions_;
    TextPool phrases_;
    // A saved search's own statuses, held once however many rows carry one.
    TextPool statuses_;
    void Share(ResultRow& row);
};

} // namespace vestrel
