// The result list's duplicate index: which rows hold an address, letters compared without case.
#pragma once

#include "common/result_row.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vestrel {

// Row numbers in an open-addressing table, found through the rows' own addresses: an address
// is kept once, in its row, however long it is. Each slot holds a row number and its address's
// hash; the table is at most half full.
class UrlIndex {
public:
    explicit UrlIndex(const std::vector<ResultRow>& rows) : rows_(rows) {}

    // Takes in rows_[row], which must be in place already.
    void Add(size_t row);
    // Lets go of rows_[row] while its address is still what it was added with.
    void Forget(size_t row);
    // The row `row` is about to be erased (and forgotten already): rows after it move up one.
    void CloseGap(size_t row);
    void Clear();
    // Makes room for this many rows at once.
    void Reserve(size_t rows);

    bool Contains(std::string_view url) const;
    // Whether some row holds exactly this address, letter case counted.
    bool ContainsExactly(std::string_view url) const;

private:
    struct Slot {
        uint32_t rowPlusOne = 0; // 0: empty
        uint32_t hash = 0;
    };

    static uint32_t Hash(std::string_view url);
    bool SameAddress(const Slot& slot, uint32_t hash, std::string_view url) const;
    template <class Same> bool Find(std::string_view url, Same&& same) const;
    void Resize(size_t size);
    void Place(Slot slot);

    const std::vector<ResultRow>& rows_;
    std::vector<Slot> slots_; // a power of two in size, or empty
    size_t used_ = 0;
};

} // namespace vestrel
