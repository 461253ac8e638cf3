// Keeps a pass aimed at the row it is working on while rows are removed or added around it.
#pragma once

#include "common/result_list.h"

#include <cstddef>

namespace vestrel {

// The list stays usable while a pass waits for the network, so a row may be deleted (or the
// list emptied) between reading a row and marking it. The cursor follows the row under work,
// and optionally keeps a mirror index (RedirectRow) on it, so a result or a redirect never lands
// on a neighbour.
class RowCursor : public ResultListObserver {
public:
    // `mirror`, when given, is set to the aimed row and follows it; -1 once the row is gone.
    explicit RowCursor(ResultList& list, int* mirror = nullptr);
    ~RowCursor() override;
    RowCursor(const RowCursor&) = delete;
    RowCursor& operator=(const RowCursor&) = delete;

    void Aim(size_t row);
    // The row under work is no longer in the list.
    bool Lost() const { return lost_; }
    // The list was emptied at once (a new search, an opened file): the pass has nothing left.
    bool ListReset() const { return reset_; }
    // Where the row under work stands now; meaningful only while not Lost().
    size_t Row() const { return row_; }
    // Where the first row after the one under work stands now.
    size_t Next() const { return lost_ ? row_ : row_ + 1; }

    void BeforeInsert(size_t first, size_t last) override;
    void AfterInsert() override {}
    void BeforeRemove(size_t first, size_t last) override;
    void AfterRemove() override {}
    void BeforeReset() override;
    void AfterReset() override {}
    void RowChanged(size_t) override {}

private:
    void Move(size_t to);

    ResultList& list_;
    int* mirror_;
    size_t row_ = 0;
    bool aimed_ = false;
    bool lost_ = false;
    bool reset_ = false;
};

} // namespace vestrel
