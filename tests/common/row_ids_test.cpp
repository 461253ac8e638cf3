#include "common/row_ids.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <stdexcept>
#include <vector>

namespace vestrel {
namespace {

// Every id where a plain vector of the same ids has it.
void ExpectSame(const RowIds& ids, const std::vector<RowId>& model) {
    ASSERT_EQ(ids.size(), model.size());
    for (std::size_t row = 0; row < model.size(); ++row) {
        ASSERT_EQ(ids.At(row), model[row]) << "row " << row;
        ASSERT_EQ(ids.IndexOf(model[row]), row);
    }
    const RowId last = model.empty() ? 0 : model.back();
    for (RowId id = 0; id <= last + 2; ++id) {
        if (!std::binary_search(model.begin(), model.end(), id)) {
            ASSERT_EQ(ids.IndexOf(id), std::nullopt) << "id " << id;
        }
    }
    EXPECT_THROW(ids.At(model.size()), std::out_of_range);
}

// Rows taken out at the front, inside and at the end of a run, a run of one, and rows added
// after, against a plain vector.
TEST(RowIdsTest, RunsAgreeWithAPlainVector) {
    const struct {
        const char* name;
        std::vector<std::size_t> erased; // rows, in turn, of ids 1..10
    } cases[] = {
        {"none", {}},
        {"the first", {0}},
        {"the last", {9}},
        {"inside", {4}},
        {"a run of one left alone", {4, 3, 3}},
        {"two runs apart, then between them", {2, 5, 2, 2}},
        {"every row", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"out of range", {10, 42}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RowIds ids;
        std::vector<RowId> model;
        RowId next = 1;
        for (; next <= 10; ++next) {
            ids.PushBack(next);
            model.push_back(next);
        }
        EXPECT_EQ(ids.Runs(), 1u);
        for (const std::size_t row : c.erased) {
            ids.Erase(row);
            if (row < model.size()) {
                model.erase(model.begin() + std::ptrdiff_t(row));
            }
            ExpectSame(ids, model);
        }
        for (; next <= 13; ++next) {
            ids.PushBack(next);
            model.push_back(next);
        }
        ExpectSame(ids, model);
    }
}

TEST(RowIdsTest, ManyChangesAgreeWithAPlainVector) {
    std::mt19937 random(11);
    RowIds ids;
    std::vector<RowId> model;
    std::vector<RowId> free; // ids no row holds now, below the next
    RowId next = 1;
    for (int step = 0; step < 4000; ++step) {
        const unsigned what = random() % 12;
        if (what < 6 || model.empty()) {
            const RowId skipped = random() % 4 == 0 ? 1 + random() % 3 : 0; // given to no row
            for (RowId k = 0; k < skipped; ++k) {
                free.push_back(next++);
            }
            ids.PushBack(next);
            model.push_back(next++);
        } else if (what < 9) {
            const std::size_t row = random() % model.size();
            free.push_back(model[row]);
            ids.Erase(row);
            model.erase(model.begin() + std::ptrdiff_t(row));
        } else if (what < 11 && !free.empty()) {
            // An id set again where it belongs: beside a run, between two, or alone.
            const std::size_t k = random() % free.size();
            const RowId id = free[k];
            free.erase(free.begin() + std::ptrdiff_t(k));
            const auto place = std::lower_bound(model.begin(), model.end(), id);
            const std::size_t expected = std::size_t(place - model.begin());
            model.insert(place, id);
            ASSERT_EQ(ids.Insert(id), expected) << "id " << id;
        } else if (what == 11) {
            ids.Clear();
            model.clear();
            free.clear();
        }
        if (step % 100 == 0) {
            ExpectSame(ids, model);
        }
    }
    ExpectSame(ids, model);
    RowIds moved = std::move(ids);
    EXPECT_TRUE(ids.empty());
    EXPECT_THROW(ids.At(0), std::out_of_range);
    moved.Shift(100);
    for (RowId& id : model) {
        id += 100;
    }
    ExpectSame(moved, model);
}

} // namespace
} // namespace vestrel
