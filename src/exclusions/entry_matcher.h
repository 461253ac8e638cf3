// Every entry of an exclusion list looked for in an address in one pass, in memory that stays a
// small multiple of the list's own size.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vestrel {

// An Aho-Corasick automaton over the upper-cased entries, cut short where a path belongs to one
// entry only: the rest of that entry (its tail) stays in the list's text and is compared there.
// A trie of one node per byte would cost tens of bytes per byte of list. Entries longer than
// kTrieEntryLimit are looked for one by one; an address rarely holds them.
class EntryMatcher {
public:
    static constexpr size_t kTrieEntryLimit = 4096;

    // `text` is the list: one entry per line (CR, LF or CR LF end a line); letters a-z are
    // upper-cased in place. The text must stay under 2 GB (Error otherwise).
    explicit EntryMatcher(std::string text);

    // True when some entry occurs in the address, letters a-z and A-Z compared without case; an
    // empty entry occurs nowhere.
    bool Matches(std::string_view address) const;

    // The list as the matcher holds it, upper-cased: a list whose upper-cased bytes equal it
    // gives the same answers.
    const std::string& Text() const { return text_; }

    // Upper-cases the letters a-z of a list's text in place.
    static void FoldCase(std::string& text);

private:
    struct Span {
        uint32_t offset;
        uint32_t length;
    };

    // One state of the automaton. A tail node has no children: its first field then holds where
    // its entry's tail begins in text_.
    struct Node {
        uint32_t firstChildOrTail = 0;
        uint32_t fail = 0;
        // The nearest tail node on the failure chain (the node itself not counted); 0 when none.
        uint32_t nextTail = 0;
        uint16_t childCount = 0;
        uint8_t flags = 0;
    };
    static constexpr uint8_t kEntryEnds = 1; // an entry ends here or on the failure chain
    static constexpr uint8_t kTail = 2;      // one entry's path ends here; its tail follows

    void Build(std::vector<Span> entries);
    void LinkFailures();
    uint32_t NewNode(unsigned char label);
    uint32_t Child(uint32_t state, unsigned char byte) const;
    uint32_t Step(uint32_t state, unsigned char byte) const;
    bool TailOccursAt(uint32_t node, std::string_view address, size_t from) const;
    bool MatchesLongEntry(std::string_view address) const;

    std::string text_;
    // Nodes in breadth-first order, so the children of a node are consecutive; their labels are
    // kept apart, sorted within each node's children, for the search among siblings.
    std::vector<Node> nodes_;
    std::vector<unsigned char> labels_;
    std::array<uint32_t, 256> rootNext_{}; // the root branches widely: a direct table
    std::vector<Span> longEntries_;
    size_t shortestLongEntry_ = SIZE_MAX;
};

} // namespace vestrel
