// Where each link probed during a run ended, by the address it was asked with, held compactly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace vestrel {

// A run asks no address twice: the first answer for an address is kept, a later one for it is
// not. A redirect is its address's bytes once, with where it ended written as what differs
// from the address (it mostly keeps the host and the end of the path), back to back in one
// buffer that only grows; a table of 8-byte slots, at most half full, finds them. An address
// that ended where it is waits apart until its row comes in, which lets it go.
class ProbeMemory {
public:
    ProbeMemory() = default;
    // Holds each address as written, for a table of expected entries (tests).
    ProbeMemory(std::initializer_list<std::pair<std::string_view, std::string_view>> entries);

    // Where `address` ended, when an answer for it is kept.
    std::optional<std::string> Find(std::string_view address) const;
    // Keeps where `address` ended, unless an answer for it is kept already.
    void Emplace(std::string_view address, std::string_view final);
    // Lets go of the entry of `address` when it ended where it is.
    void ForgetIfSelf(std::string_view address);

    std::size_t size() const { return used_ + selves_.size(); }
    bool empty() const { return size() == 0; }
    // About how much memory the entries take.
    std::size_t Bytes() const;

    // The same addresses ending at the same places, whatever the order they came in.
    friend bool operator==(const ProbeMemory& a, const ProbeMemory& b);

private:
    // An entry's place in bytes_ plus one (0: the slot is empty) in the low bits, the high bits
    // of its hash above.
    static constexpr int kPlaceBits = 40;
    static constexpr std::uint64_t kPlaceMask = (std::uint64_t(1) << kPlaceBits) - 1;

    struct Entry {
        std::size_t At = 0;          // where its address begins in bytes_
        std::size_t AddressSize = 0; // its address's length
        std::size_t End = 0;         // just past the entry
    };

    static std::uint64_t Hash(std::string_view address);
    Entry Read(std::size_t at) const;
    bool Holds(const Entry& entry, std::string_view address) const;
    std::string FinalOf(const Entry& entry) const;
    // The slot of `address`, or slots_.size() when it has none.
    std::size_t SlotOf(std::string_view address, std::uint64_t hash) const;
    void Place(std::uint64_t hash, std::size_t at);
    // A larger table for the entries held.
    void Rebuild(std::size_t slots);
    void PutNumber(std::size_t number);
    std::size_t ReadNumber(std::size_t& at) const;

    std::deque<char> bytes_; // grows without moving what it holds
    std::vector<std::uint64_t> slots_;
    std::size_t used_ = 0;
    // Addresses that ended where they are.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>()(text);
        }
    };
    std::unordered_set<std::string, TextHash, std::equal_to<>> selves_;
};

} // namespace vestrel
