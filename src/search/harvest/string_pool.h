// The texts of one page's contexts (tag names, classes, ids, attribute names), each held once and
// named by its number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace vestrel {

inline constexpr uint32_t kNoString = UINT32_MAX;

// Every tag of a page interns a few short texts, so the table is open-addressed and the texts sit
// in blocks that never move: a text read from the pool stays valid while more are added.
class StringPool {
public:
    StringPool() = default;
    StringPool(const StringPool& other);
    StringPool& operator=(const StringPool& other);
    StringPool(StringPool&& other) noexcept;
    StringPool& operator=(StringPool&& other) noexcept;
    ~StringPool() = default;

    uint32_t Intern(std::string_view text);
    // kNoString when the page has no such text.
    uint32_t Find(std::string_view text) const;
    std::string_view operator[](uint32_t id) const { return texts_[id]; }
    std::size_t size() const { return texts_.size(); }
    std::size_t Bytes() const { return bytes_; }

private:
    static std::size_t Hash(std::string_view text);
    // The slot of the table that holds `text`, or the empty one where it would go.
    std::size_t SlotOf(std::string_view text, std::size_t hash) const;
    std::string_view Store(std::string_view text);
    void Grow();

    static constexpr std::size_t kBlockBytes = 4096;
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t blockLeft_ = 0;           // free bytes at the end of the last block
    std::vector<std::string_view> texts_; // by id, into the blocks
    std::vector<uint32_t> hashes_;        // by id, the low bits of each text's hash
    std::vector<uint32_t> table_;         // ids; kNoString for an empty slot
    std::size_t bytes_ = 0;
};

} // namespace vestrel
