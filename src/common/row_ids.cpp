#include "common/row_ids.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string>

namespace vestrel {

void RowIds::PushBack(RowId id) {
    if (runs_.empty() || runs_.back().FirstId + LengthOf(runs_.size() - 1) != id) {
        runs_.push_back({size_, id});
    }
    ++size_;
}

std::size_t RowIds::RunOf(std::size_t row) const {
    // Most asks are of the rows last added.
    if (runs_.back().First <= row) {
        return runs_.size() - 1;
    }
    const auto after =
        std::upper_bound(runs_.begin(), runs_.end(), row,
                         [](std::size_t r, const Run& run) { return r < run.First; });
    return std::size_t(std::prev(after) - runs_.begin());
}

RowId RowIds::At(std::size_t row) const {
    if (row >= size_) {
        throw std::out_of_range("row " + std::to_string(row) + " of " + std::to_string(size_));
    }
    const Run& run = runs_[RunOf(row)];
    return run.FirstId + (row - run.First);
}

std::optional<std::size_t> RowIds::IndexOf(RowId id) const {
    const auto after = std::upper_bound(runs_.begin(), runs_.end(), id,
                                        [](RowId i, const Run& run) { return i < run.FirstId; });
    if (after == runs_.begin()) {
        return std::nullopt;
    }
    const std::size_t run = std::size_t(std::prev(after) - runs_.begin());
    const RowId offset = id - runs_[run].FirstId;
    if (offset >= LengthOf(run)) {
        return std::nullopt;
    }
    return runs_[run].First + std::size_t(offset);
}

std::size_t RowIds::Insert(RowId id) {
    if (runs_.empty() || runs_.back().FirstId + LengthOf(runs_.size() - 1) <= id) {
        PushBack(id);
        return size_ - 1;
    }
    // The first run of ids above it: the id goes just before that run's first row.
    const std::size_t next =
        std::size_t(std::upper_bound(runs_.begin(), runs_.end(), id,
                                     [](RowId i, const Run& run) { return i < run.FirstId; }) -
                    runs_.begin());
    const std::size_t at = runs_[next].First;
    const bool joinsBefore = next > 0 && runs_[next - 1].FirstId + LengthOf(next - 1) == id;
    const bool joinsAfter = runs_[next].FirstId == id + 1;
    std::size_t movesFrom = next + 1;
    if (joinsBefore && joinsAfter) {
        runs_.erase(runs_.begin() + std::ptrdiff_t(next)); // the two runs become one
        movesFrom = next;
    } else if (joinsBefore) {
        movesFrom = next;
    } else if (joinsAfter) {
        runs_[next].FirstId = id;
    } else {
        runs_.insert(runs_.begin() + std::ptrdiff_t(next), Run{at, id});
        movesFrom = next + 1;
    }
    for (std::size_t k = movesFrom; k < runs_.size(); ++k) {
        ++runs_[k].First;
    }
    ++size_;
    return at;
}

void RowIds::Shift(RowId offset) {
    for (Run& run : runs_) {
        run.FirstId += offset;
    }
}

void RowIds::Erase(std::size_t row) {
    if (row >= size_) {
        return;
    }
    std::size_t run = RunOf(row);
    const std::size_t length = LengthOf(run);
    const std::size_t offset = row - runs_[run].First;
    std::size_t movesFrom = run + 1; // the first run whose rows move up one
    if (length == 1) {
        runs_.erase(runs_.begin() + std::ptrdiff_t(run));
        movesFrom = run;
    } else if (offset == 0) {
        ++runs_[run].FirstId;
    } else if (offset + 1 < length) {
        // Split: the rows after it begin a run of their own where it stood.
        runs_.insert(runs_.begin() + std::ptrdiff_t(run) + 1,
                     Run{row + 1, runs_[run].FirstId + offset + 1});
    }
    for (std::size_t k = movesFrom; k < runs_.size(); ++k) {
        --runs_[k].First;
    }
    --size_;
}

void RowIds::Clear() {
    runs_ = std::vector<Run>();
    size_ = 0;
}

} // namespace vestrel
