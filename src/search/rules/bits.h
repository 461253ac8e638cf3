// Bits: a set of small numbers (a page's entries or addresses), as the rule learner counts them.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vestrel {

// Packs a set of numbers into 64-bit words, so that counting, comparing and combining sets handle
// 64 numbers at a time. Operations on two sets walk this set's words and index the other's alike,
// so both must be built for the same size. Nothing checks a number against that size; a
// default-constructed set has no words and can hold none.
class Bits {
public:
    Bits() = default;
    // Rounds up to whole words, all zero at first: size 64 takes one word, 65 takes two, 0 none.
    explicit Bits(std::size_t size) : words_((size + 63) / 64) {}

    // Number 70 is bit 6 of word 1. The one is widened first because shifting a plain int that far
    // would be undefined.
    void Set(std::size_t k) { words_[k / 64] |= uint64_t(1) << (k % 64); }
    void Reset(std::size_t k) { words_[k / 64] &= ~(uint64_t(1) << (k % 64)); }
    bool Test(std::size_t k) const { return (words_[k / 64] >> (k % 64)) & 1; }
    std::size_t Count() const {
        std::size_t count = 0;
        for (const uint64_t w : words_) {
            count += std::size_t(std::popcount(w));
        }
        return count;
    }
    // |this & other|, |this & ~other|
    std::size_t Common(const Bits& other) const {
        std::size_t count = 0;
        for (std::size_t k = 0; k < words_.size(); ++k) {
            count += std::size_t(std::popcount(words_[k] & other.words_[k]));
        }
        return count;
    }
    // True when `other` is a subset, so an empty `other` of the same size is contained.
    bool Contains(const Bits& other) const {
        for (std::size_t k = 0; k < words_.size(); ++k) {
            if ((other.words_[k] & ~words_[k]) != 0) {
                return false;
            }
        }
        return true;
    }
    Bits operator|(const Bits& other) const {
        Bits either = *this;
        either |= other;
        return either;
    }
    Bits& operator|=(const Bits& other) {
        for (std::size_t k = 0; k < words_.size(); ++k) {
            words_[k] |= other.words_[k];
        }
        return *this;
    }
    Bits operator&(const Bits& other) const {
        Bits both = *this;
        for (std::size_t k = 0; k < words_.size(); ++k) {
            both.words_[k] &= other.words_[k];
        }
        return both;
    }
    // The complement also turns on the spare bits past the size, but masking this set's words with
    // it keeps them zero, so Count stays right.
    Bits Without(const Bits& other) const {
        Bits rest = *this;
        for (std::size_t k = 0; k < words_.size(); ++k) {
            rest.words_[k] &= ~other.words_[k];
        }
        return rest;
    }
    bool operator==(const Bits&) const = default;
    // An order for sorted containers, not by size or inclusion: words compare from the first, so
    // {64} sorts before {0}.
    bool operator<(const Bits& other) const { return words_ < other.words_; }

private:
    std::vector<uint64_t> words_;
};

} // namespace vestrel
