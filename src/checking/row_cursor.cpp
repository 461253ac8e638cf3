#include "checking/row_cursor.h"

namespace vestrel {

RowCursor::RowCursor(ResultList& list, int* mirror) : list_(list), mirror_(mirror) {
    list_.AddObserver(this);
}

RowCursor::~RowCursor() {
    list_.RemoveObserver(this);
}

void RowCursor::Aim(size_t row) {
    row_ = row;
    aimed_ = true;
    lost_ = false;
    if (mirror_ != nullptr) {
        *mirror_ = static_cast<int>(row);
    }
}

// The mirror follows only while it still names the row under work: Stop sets it to -1 and
// that must stay.
void RowCursor::Move(size_t to) {
    if (mirror_ != nullptr && !lost_ && *mirror_ == static_cast<int>(row_)) {
        *mirror_ = static_cast<int>(to);
    }
    row_ = to;
}

void RowCursor::BeforeInsert(size_t first, size_t last) {
    // Rows put in at the gap a lost row left belong after the pass's position, not before it.
    if (aimed_ && (first < row_ || (first == row_ && !lost_))) {
        Move(row_ + (last - first + 1));
    }
}

void RowCursor::BeforeRemove(size_t first, size_t last) {
    if (!aimed_ || first > row_) {
        return;
    }
    if (last < row_) {
        Move(row_ - (last - first + 1));
        return;
    }
    // The row under work (or, once lost, the row that took its place) goes: what follows the
    // removed block now starts at `first`.
    if (!lost_ && mirror_ != nullptr && *mirror_ == static_cast<int>(row_)) {
        *mirror_ = -1;
    }
    lost_ = true;
    row_ = first;
}

void RowCursor::BeforeReset() {
    reset_ = true;
    if (aimed_ && !lost_ && mirror_ != nullptr && *mirror_ == static_cast<int>(row_)) {
        *mirror_ = -1;
    }
    lost_ = true;
    row_ = 0;
}

} // namespace vestrel
