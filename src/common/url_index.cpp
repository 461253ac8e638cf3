#include "common/url_index.h"

#include "common/ascii.h"

#include <algorithm>
#include <bit>

namespace vestrel {

// FNV-1a over the lower-cased bytes, mixed so that the low bits (the home slot) spread well.
uint32_t UrlIndex::Hash(std::string_view url) {
    uint64_t h = 14695981039346656037ull;
    for (const char c : url) {
        h = (h ^ static_cast<unsigned char>(AsciiLower(c))) * 1099511628211ull;
    }
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return uint32_t(h);
}

bool UrlIndex::SameAddress(const Slot& slot, uint32_t hash, std::string_view url) const {
    if (slot.hash != hash) {
        return false;
    }
    // Equal hashes prove nothing by themselves, so the row's own text decides.
    const std::string& held = rows_[slot.rowPlusOne - 1].Url;
    return held.size() == url.size() &&
           std::equal(held.begin(), held.end(), url.begin(),
                      [](char a, char b) { return AsciiLower(a) == AsciiLower(b); });
}

void UrlIndex::Reserve(size_t rows) {
    if (rows * 2 > slots_.size()) {
        Resize(std::bit_ceil(rows * 2));
    }
}

void UrlIndex::Resize(size_t size) {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(std::max<size_t>(size, 16), Slot{});
    for (const Slot& slot : old) {
        if (slot.rowPlusOne != 0) {
            Place(slot);
        }
    }
}

// Equal addresses are not merged: each row takes its own slot, so forgetting one duplicate leaves
// the others findable.
void UrlIndex::Place(Slot slot) {
    const size_t mask = slots_.size() - 1;
    size_t i = slot.hash & mask;
    while (slots_[i].rowPlusOne != 0) {
        i = (i + 1) & mask;
    }
    slots_[i] = slot;
}

void UrlIndex::Add(size_t row) {
    // Grows before placing: with 16 slots the ninth row needs 18, so the table becomes 32.
    Reserve(used_ + 1);
    Place(Slot{uint32_t(row + 1), Hash(rows_[row].Url)});
    ++used_;
}

// Linear probing without tombstones: the slots after the freed one that cannot be found past
// the gap any more move back into it.
void UrlIndex::Forget(size_t row) {
    if (slots_.empty()) {
        return;
    }
    const size_t mask = slots_.size() - 1;
    size_t i = Hash(rows_[row].Url) & mask;
    while (slots_[i].rowPlusOne != row + 1) {
        if (slots_[i].rowPlusOne == 0) {
            return;
        }
        i = (i + 1) & mask;
    }
    // With 16 slots and slot 15 freed, an entry in slot 0 whose home is 14 moves to 15; one whose
    // home is 0 stays.
    for (size_t j = (i + 1) & mask; slots_[j].rowPlusOne != 0; j = (j + 1) & mask) {
        const size_t home = slots_[j].hash & mask;
        // The slot at j stays when its home lies cyclically in (i, j].
        const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
        if (!stays) {
            slots_[i] = slots_[j];
            i = j;
        }
    }
    slots_[i] = Slot{};
    --used_;
}

void UrlIndex::CloseGap(size_t row) {
    for (Slot& slot : slots_) {
        // Hashes do not change, so entries keep their slots; empty ones hold 0 and are never
        // lowered.
        if (slot.rowPlusOne > row + 1) {
            --slot.rowPlusOne;
        }
    }
}

void UrlIndex::Clear() {
    slots_ = std::vector<Slot>();
    used_ = 0;
}

template <class Same> bool UrlIndex::Find(std::string_view url, Same&& same) const {
    if (slots_.empty()) {
        return false;
    }
    const size_t mask = slots_.size() - 1;
    const uint32_t hash = Hash(url);
    for (size_t i = hash & mask; slots_[i].rowPlusOne != 0; i = (i + 1) & mask) {
        if (SameAddress(slots_[i], hash, url) && same(rows_[slots_[i].rowPlusOne - 1].Url)) {
            return true;
        }
    }
    return false;
}

bool UrlIndex::Contains(std::string_view url) const {
    return Find(url, [](const std::string&) { return true; });
}

bool UrlIndex::ContainsExactly(std::string_view url) const {
    return Find(url, [url](const std::string& held) { return held == url; });
}

} // namespace vestrel
