#include "exclusions/entry_matcher.h"

#include "common/ascii.h"
#include "common/errors.h"

#include <algorithm>
#include <cstring> // memmem
#include <deque>

namespace vestrel {

namespace {

constexpr uint32_t kRoot = 0;

bool EndsLine(char c) {
    return c == '\r' || c == '\n';
}

} // namespace

void EntryMatcher::FoldCase(std::string& text) {
    for (char& c : text) {
        c = AsciiUpper(c);
    }
}

EntryMatcher::EntryMatcher(std::string text) : text_(std::move(text)) {
    if (text_.size() >= (size_t(1) << 31)) {
        throw Error("An exclusion list of 2 GB or more cannot be searched");
    }
    FoldCase(text_);
    std::vector<Span> entries;
    entries.reserve(size_t(std::count_if(text_.begin(), text_.end(), EndsLine)) + 1);
    size_t start = 0;
    for (size_t i = 0; i <= text_.size(); ++i) {
        if (i < text_.size() && !EndsLine(text_[i])) {
            continue;
        }
        // CR LF leaves an empty span between its two bytes, and empty entries count for nothing.
        const size_t length = i - start;
        if (length > kTrieEntryLimit) {
            longEntries_.push_back({uint32_t(start), uint32_t(length)});
            shortestLongEntry_ = std::min(shortestLongEntry_, length);
        } else if (length > 0) {
            entries.push_back({uint32_t(start), uint32_t(length)});
        }
        start = i + 1;
    }
    Build(std::move(entries));
    LinkFailures();
}

uint32_t EntryMatcher::NewNode(unsigned char label) {
    nodes_.emplace_back();
    labels_.push_back(label);
    return uint32_t(nodes_.size() - 1);
}

// Sorted entries make the trie level by level: the entries below a node are a run of the
// sorted list, and its children split that run by the next byte.
void EntryMatcher::Build(std::vector<Span> entries) {
    auto view = [this](const Span& s) {
        return std::string_view(text_).substr(s.offset, s.length);
    };
    std::sort(entries.begin(), entries.end(),
              [&view](const Span& a, const Span& b) { return view(a) < view(b); });
    entries.erase(std::unique(entries.begin(), entries.end(),
                              [&view](const Span& a, const Span& b) { return view(a) == view(b); }),
                  entries.end());

    struct Pending {
        uint32_t node;
        uint32_t first; // the node's run of entries, [first, last)
        uint32_t last;
        uint32_t depth; // every entry of the run begins with the node's path of this length
    };
    // Most lists need a node or two per entry; what is reserved and never used stays untouched.
    nodes_.reserve(2 * entries.size() + 1);
    labels_.reserve(2 * entries.size() + 1);
    NewNode(0);
    std::deque<Pending> queue;
    if (!entries.empty()) {
        queue.push_back({kRoot, 0, uint32_t(entries.size()), 0});
    }
    while (!queue.empty()) {
        const Pending p = queue.front();
        queue.pop_front();
        nodes_[p.node].firstChildOrTail = uint32_t(nodes_.size());
        uint32_t i = p.first;
        // Shorter sorts first, so an entry that ends at this node leads the run.
        if (entries[i].length == p.depth) {
            nodes_[p.node].flags |= kEntryEnds;
            ++i;
        }
        while (i < p.last) {
            const auto byte = static_cast<unsigned char>(text_[entries[i].offset + p.depth]);
            uint32_t j = i + 1;
            while (j < p.last &&
                   static_cast<unsigned char>(text_[entries[j].offset + p.depth]) == byte) {
                ++j;
            }
            const uint32_t child = NewNode(byte);
            ++nodes_[p.node].childCount;
            if (j - i > 1) {
                queue.push_back({child, i, j, p.depth + 1});
            } else if (entries[i].length == p.depth + 1) {
                nodes_[child].flags |= kEntryEnds;
            } else {
                nodes_[child].flags |= kTail;
                nodes_[child].firstChildOrTail = entries[i].offset + p.depth + 1;
            }
            i = j;
        }
    }
}

// Breadth first, so a node's failure target (a shorter path) is complete before the node.
void EntryMatcher::LinkFailures() {
    rootNext_.fill(kRoot);
    for (uint32_t c = 0; c < nodes_[kRoot].childCount; ++c) {
        const uint32_t child = nodes_[kRoot].firstChildOrTail + c;
        rootNext_[labels_[child]] = child;
    }
    for (uint32_t n = 0; n < nodes_.size(); ++n) {
        const uint32_t first = nodes_[n].firstChildOrTail;
        for (uint32_t c = first; c < first + nodes_[n].childCount; ++c) {
            const uint32_t target = n == kRoot ? kRoot : Step(nodes_[n].fail, labels_[c]);
            Node& child = nodes_[c];
            child.fail = target;
            child.flags |= nodes_[target].flags & kEntryEnds;
            child.nextTail = (nodes_[target].flags & kTail) ? target : nodes_[target].nextTail;
        }
    }
}

uint32_t EntryMatcher::Child(uint32_t state, unsigned char byte) const {
    if (state == kRoot) {
        return rootNext_[byte];
    }
    const Node& node = nodes_[state];
    if (node.childCount == 0) {
        return kRoot;
    }
    const auto first = labels_.begin() + node.firstChildOrTail;
    const auto last = first + node.childCount;
    const auto it = std::lower_bound(first, last, byte);
    return (it != last && *it == byte) ? uint32_t(it - labels_.begin()) : kRoot;
}

uint32_t EntryMatcher::Step(uint32_t state, unsigned char byte) const {
    for (;;) {
        const uint32_t next = Child(state, byte);
        if (next != kRoot || state == kRoot) {
            return next;
        }
        state = nodes_[state].fail;
    }
}

bool EntryMatcher::TailOccursAt(uint32_t node, std::string_view address, size_t from) const {
    for (size_t t = nodes_[node].firstChildOrTail; t < text_.size() && !EndsLine(text_[t]);
         ++t, ++from) {
        if (from >= address.size() || AsciiUpper(address[from]) != text_[t]) {
            return false;
        }
    }
    return true;
}

bool EntryMatcher::MatchesLongEntry(std::string_view address) const {
    std::string upper(address);
    FoldCase(upper);
    for (const Span& entry : longEntries_) {
        if (entry.length <= upper.size() &&
            ::memmem(upper.data(), upper.size(), text_.data() + entry.offset, entry.length) !=
                nullptr) {
            return true;
        }
    }
    return false;
}

bool EntryMatcher::Matches(std::string_view address) const {
    if (address.size() >= shortestLongEntry_ && MatchesLongEntry(address)) {
        return true;
    }
    uint32_t state = kRoot;
    for (size_t i = 0; i < address.size(); ++i) {
        state = Step(state, static_cast<unsigned char>(AsciiUpper(address[i])));
        const Node& node = nodes_[state];
        if (node.flags & kEntryEnds) {
            return true;
        }
        // Every tail node whose path ends here: its entry occurs when its tail follows.
        for (uint32_t t = (node.flags & kTail) ? state : node.nextTail; t != 0;
             t = nodes_[t].nextTail) {
            if (TailOccursAt(t, address, i + 1)) {
                return true;
            }
        }
    }
    return false;
}

} // namespace vestrel
