// The lasting ids of a list's rows in row order, held as runs of ids that follow one another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace vestrel {

using RowId = std::uint64_t;

// Rows join at the end with the next id and leave seldom, so a list of a million rows is mostly
// one run: a few words instead of eight bytes a row.
class RowIds {
public:
    RowIds() = default;
    RowIds(const RowIds&) = default;
    RowIds& operator=(const RowIds&) = default;
    // The ids moved from are left empty.
    RowIds(RowIds&& other) noexcept
        : runs_(std::move(other.runs_)), size_(std::exchange(other.size_, 0)) {
        other.runs_.clear();
    }
    RowIds& operator=(RowIds&& other) noexcept {
        if (this != &other) {
            runs_ = std::move(other.runs_);
            other.runs_.clear();
            size_ = std::exchange(other.size_, 0);
        }
        return *this;
    }

    // `id` comes after every id held.
    void PushBack(RowId id);
    // Puts `id`, held by no row, in its place by id order; returns that place. The rows from
    // there on move down one.
    std::size_t Insert(RowId id);
    // Takes out the id of row `row`; the rows after it move up one. Nothing when out of range.
    void Erase(std::size_t row);
    // Raises every id by `offset`.
    void Shift(RowId offset);
    void Clear();

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // The id of row `row`; throws std::out_of_range past the end.
    RowId At(std::size_t row) const;
    // Where the row with this id stands; nullopt when no row has it.
    std::optional<std::size_t> IndexOf(RowId id) const;
    // How many runs hold the ids (tests).
    std::size_t Runs() const { return runs_.size(); }

private:
    struct Run {
        std::size_t First = 0; // the row the run begins at
        RowId FirstId = 0;     // its id; the run's next rows have the ids after it
    };
    // The run that holds row `row` (< size_).
    std::size_t RunOf(std::size_t row) const;
    std::size_t LengthOf(std::size_t run) const {
        return (run + 1 < runs_.size() ? runs_[run + 1].First : size_) - runs_[run].First;
    }

    std::vector<Run> runs_; // by First, and so by FirstId
    std::size_t size_ = 0;
};

} // namespace vestrel
