#include "search/harvest/string_pool.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace vestrel {

StringPool::StringPool(const StringPool& other) : bytes_(other.bytes_) {
    texts_.reserve(other.texts_.size());
    for (const std::string_view text : other.texts_) {
        texts_.push_back(Store(text));
    }
    hashes_ = other.hashes_;
    table_ = other.table_;
}

// What is moved from is left empty, ready for more.
StringPool::StringPool(StringPool&& other) noexcept
    : blocks_(std::exchange(other.blocks_, {})), blockLeft_(std::exchange(other.blockLeft_, 0)),
      texts_(std::exchange(other.texts_, {})), hashes_(std::exchange(other.hashes_, {})),
      table_(std::exchange(other.table_, {})), bytes_(std::exchange(other.bytes_, 0)) {}

StringPool& StringPool::operator=(StringPool&& other) noexcept {
    if (this != &other) {
        blocks_ = std::exchange(other.blocks_, {});
        blockLeft_ = std::exchange(other.blockLeft_, 0);
        texts_ = std::exchange(other.texts_, {});
        hashes_ = std::exchange(other.hashes_, {});
        table_ = std::exchange(other.table_, {});
        bytes_ = std::exchange(other.bytes_, 0);
    }
    return *this;
}

StringPool& StringPool::operator=(const StringPool& other) {
    if (this != &other) {
        StringPool copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// The texts are short names: eight bytes at a time, mixed by a multiply.
std::size_t StringPool::Hash(std::string_view text) {
    constexpr uint64_t kMix = 0x9E3779B97F4A7C15ULL;
    uint64_t h = text.size() * kMix;
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        uint64_t word = 0;
        std::memcpy(&word, text.data() + at, 8);
        h = (h ^ word) * kMix;
        h ^= h >> 29;
    }
    if (at < text.size()) {
        uint64_t word = 0;
        std::memcpy(&word, text.data() + at, text.size() - at);
        h = (h ^ word) * kMix;
        h ^= h >> 29;
    }
    return static_cast<std::size_t>(h ^ (h >> 32));
}

std::size_t StringPool::SlotOf(std::string_view text, std::size_t hash) const {
    const std::size_t mask = table_.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const uint32_t id = table_[slot];
        if (id == kNoString || (hashes_[id] == static_cast<uint32_t>(hash) && texts_[id] == text)) {
            return slot;
        }
    }
}

std::string_view StringPool::Store(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    if (text.size() > blockLeft_) {
        // A text longer than a block has one of its own; the current block stays the last.
        const std::size_t size = std::max(kBlockBytes, text.size());
        auto block = std::make_unique<char[]>(size);
        char* at = block.get();
        std::memcpy(at, text.data(), text.size());
        if (size == kBlockBytes) {
            blocks_.push_back(std::move(block));
            blockLeft_ = kBlockBytes - text.size();
        } else {
            blocks_.insert(blocks_.end() - (blocks_.empty() ? 0 : 1), std::move(block));
        }
        return {at, text.size()};
    }
    char* at = blocks_.back().get() + (kBlockBytes - blockLeft_);
    std::memcpy(at, text.data(), text.size());
    blockLeft_ -= text.size();
    return {at, text.size()};
}

void StringPool::Grow() {
    const std::size_t size = table_.empty() ? 64 : table_.size() * 2;
    table_.assign(size, kNoString);
    const std::size_t mask = size - 1;
    for (uint32_t id = 0; id < texts_.size(); ++id) {
        std::size_t slot = Hash(texts_[id]) & mask;
        while (table_[slot] != kNoString) {
            slot = (slot + 1) & mask;
        }
        table_[slot] = id;
    }
}

uint32_t StringPool::Intern(std::string_view text) {
    // At most half full, so a probe ends soon.
    if ((texts_.size() + 1) * 2 > table_.size()) {
        Grow();
    }
    const std::size_t hash = Hash(text);
    const std::size_t slot = SlotOf(text, hash);
    if (table_[slot] != kNoString) {
        return table_[slot];
    }
    const auto id = static_cast<uint32_t>(texts_.size());
    texts_.push_back(Store(text));
    hashes_.push_back(static_cast<uint32_t>(hash));
    table_[slot] = id;
    bytes_ += text.size() + sizeof(std::string_view) + 3 * sizeof(uint32_t);
    return id;
}

uint32_t StringPool::Find(std::string_view text) const {
    if (table_.empty()) {
        return kNoString;
    }
    return table_[SlotOf(text, Hash(text))];
}

} // namespace vestrel
