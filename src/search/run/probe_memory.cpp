/*
 * Answers where a probed address ended from two stores: a set for addresses that ended where they
 * are, and an open-addressed slot table over one byte buffer for redirects. Emplace looks in both
 * before it writes, so an address is in at most one of them. A redirect goes into bytes_ as
 * length, address, shared start, shared end and middle, and its slot keeps the place; Find walks
 * the slots from the hash's home slot and has FinalOf put the text together again. Redirects are
 * not removed, so the walk needs no marks for deleted slots.
 */
#include "search/run/probe_memory.h"

#include <algorithm>
#include <bit>
#include <functional>

namespace vestrel {
namespace {

std::size_t CommonPrefix(std::string_view a, std::string_view b) {
    return std::size_t(
        std::mismatch(a.begin(), a.begin() + std::min(a.size(), b.size()), b.begin()).first -
        a.begin());
}

} // namespace

ProbeMemory::ProbeMemory(
    std::initializer_list<std::pair<std::string_view, std::string_view>> entries) {
    for (const auto& [address, final] : entries) {
        Emplace(address, final);
    }
}

std::uint64_t ProbeMemory::Hash(std::string_view address) {
    std::uint64_t h = std::hash<std::string_view>()(address);
    // Mixed so that both the low bits (the home slot) and the high ones (the tag) spread.
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return h;
}

// Seven bits to a byte, lowest first, with the high bit set on all but the last: 300 is written as
// 0xAC 0x02, and a number below 128 takes one byte.
void ProbeMemory::PutNumber(std::size_t number) {
    while (number >= 0x80) {
        bytes_.push_back(char(0x80 | (number & 0x7f)));
        number >>= 7;
    }
    bytes_.push_back(char(number));
}

// Leaves `at` just past the number, so the fields of an entry are read one after another. It stops
// only at a byte with the high bit clear, so `at` must be where PutNumber began.
std::size_t ProbeMemory::ReadNumber(std::size_t& at) const {
    std::size_t number = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(bytes_[at++]);
        number |= std::size_t(byte & 0x7f) << shift;
        if ((byte & 0x80) == 0) {
            return number;
        }
    }
}

ProbeMemory::Entry ProbeMemory::Read(std::size_t at) const {
    Entry entry;
    entry.AddressSize = ReadNumber(at);
    entry.At = at;
    at += entry.AddressSize;
    ReadNumber(at); // the shared start
    ReadNumber(at); // the shared end
    entry.End = at + ReadNumber(at);
    return entry;
}

bool ProbeMemory::Holds(const Entry& entry, std::string_view address) const {
    return entry.AddressSize == address.size() &&
           std::equal(address.begin(), address.end(), bytes_.begin() + std::ptrdiff_t(entry.At));
}

std::string ProbeMemory::FinalOf(const Entry& entry) const {
    std::size_t at = entry.At + entry.AddressSize;
    const std::size_t start = ReadNumber(at);
    const std::size_t end = ReadNumber(at);
    const std::size_t middle = ReadNumber(at);
    const auto address = bytes_.begin() + std::ptrdiff_t(entry.At);
    std::string final;
    final.reserve(start + middle + end);
    final.append(address, address + std::ptrdiff_t(start));
    final.append(bytes_.begin() + std::ptrdiff_t(at), bytes_.begin() + std::ptrdiff_t(at + middle));
    // The shared end is cut from the address itself: "/old/page" ending at "/new/page" has start
    // 1, end 5 and middle "new".
    final.append(address + std::ptrdiff_t(entry.AddressSize - end),
                 address + std::ptrdiff_t(entry.AddressSize));
    return final;
}

std::size_t ProbeMemory::SlotOf(std::string_view address, std::uint64_t hash) const {
    // Without a table 0 is also slots_.size(), which callers take as not found.
    if (slots_.empty()) {
        return 0;
    }
    const std::size_t mask = slots_.size() - 1;
    const std::uint64_t tag = hash >> kPlaceBits;
    // Ends because at least half the slots are empty. The tag spares most reads of bytes_, but two
    // addresses may share one, so Holds decides.
    for (std::size_t i = hash & mask; slots_[i] != 0; i = (i + 1) & mask) {
        const std::uint64_t slot = slots_[i];
        if (slot >> kPlaceBits == tag && Holds(Read((slot & kPlaceMask) - 1), address)) {
            return i;
        }
    }
    return slots_.size();
}

std::optional<std::string> ProbeMemory::Find(std::string_view address) const {
    if (selves_.find(address) != selves_.end()) {
        return std::string(address);
    }
    const std::size_t slot = SlotOf(address, Hash(address));
    if (slot >= slots_.size()) {
        return std::nullopt;
    }
    return FinalOf(Read((slots_[slot] & kPlaceMask) - 1));
}

// Needs a table with an empty slot and an address not yet in it, as no duplicate is looked for.
// The place is stored plus one, or the entry at 0 would look like an empty slot.
void ProbeMemory::Place(std::uint64_t hash, std::size_t at) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    while (slots_[i] != 0) {
        i = (i + 1) & mask;
    }
    slots_[i] = (hash >> kPlaceBits << kPlaceBits) | (at + 1);
}

void ProbeMemory::Emplace(std::string_view address, std::string_view final) {
    const std::uint64_t hash = Hash(address);
    if (selves_.find(address) != selves_.end() || SlotOf(address, hash) < slots_.size()) {
        return;
    }
    if (final == address) {
        selves_.emplace(address);
        return;
    }
    // Sizes are powers of two, which the mask relies on: 16 slots take 8 redirects, and the ninth
    // asks for 18, rounded up to 32.
    if ((used_ + 1) * 2 > slots_.size()) {
        Rebuild(std::bit_ceil(std::max<std::size_t>(16, (used_ + 1) * 2)));
    }
    const std::size_t start = CommonPrefix(address, final);
    std::size_t end = 0;
    // Keeps the shared end from running into the shared start. For "aa" ending at "aaa" the start
    // is 2 and the end stays 0, leaving "a" as the middle; with an end of 2 the middle's length
    // would wrap below zero.
    const std::size_t most = std::min(address.size(), final.size()) - start;
    while (end < most && address[address.size() - 1 - end] == final[final.size() - 1 - end]) {
        ++end;
    }
    const std::size_t at = bytes_.size();
    PutNumber(address.size());
    bytes_.insert(bytes_.end(), address.begin(), address.end());
    PutNumber(start);
    PutNumber(end);
    const std::string_view middle = final.substr(start, final.size() - start - end);
    PutNumber(middle.size());
    bytes_.insert(bytes_.end(), middle.begin(), middle.end());
    Place(hash, at);
    ++used_;
}

// A redirect of the address stays. Once a self entry is gone, Find no longer knows the address and
// a later Emplace may keep another answer.
void ProbeMemory::ForgetIfSelf(std::string_view address) {
    if (const auto self = selves_.find(address); self != selves_.end()) {
        selves_.erase(self);
    }
}

void ProbeMemory::Rebuild(std::size_t slots) {
    std::vector<std::uint64_t> old = std::move(slots_);
    slots_.assign(slots, 0);
    std::string address;
    for (const std::uint64_t slot : old) {
        if (slot == 0) {
            continue;
        }
        const std::size_t at = (slot & kPlaceMask) - 1;
        const Entry entry = Read(at);
        address.assign(bytes_.begin() + std::ptrdiff_t(entry.At),
                       bytes_.begin() + std::ptrdiff_t(entry.At + entry.AddressSize));
        // Hashed anew, since a slot keeps only the high bits and not the low ones that choose the
        // home slot. bytes_ is untouched, so the places still hold.
        Place(Hash(address), at);
    }
}

std::size_t ProbeMemory::Bytes() const {
    std::size_t selves = selves_.bucket_count() * sizeof(void*);
    for (const std::string& self : selves_) {
        selves += sizeof(std::string) + self.capacity() + 2 * sizeof(void*);
    }
    return bytes_.size() + slots_.capacity() * sizeof(std::uint64_t) + selves;
}

bool operator==(const ProbeMemory& a, const ProbeMemory& b) {
    if (a.used_ != b.used_ || a.selves_ != b.selves_) {
        return false;
    }
    // One direction is enough: addresses in a table are distinct and both tables hold equally
    // many, so b can have no others.
    for (const std::uint64_t slot : a.slots_) {
        if (slot == 0) {
            continue;
        }
        const ProbeMemory::Entry entry = a.Read((slot & ProbeMemory::kPlaceMask) - 1);
        const std::string address(a.bytes_.begin() + std::ptrdiff_t(entry.At),
                                  a.bytes_.begin() + std::ptrdiff_t(entry.At + entry.AddressSize));
        if (b.Find(address) != a.FinalOf(entry)) {
            return false;
        }
    }
    return true;
}

} // namespace vestrel
