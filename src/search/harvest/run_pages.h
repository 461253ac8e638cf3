// The engine pages of the last search, kept in memory with their links' contexts, so that a
// result rule can be learned from rows the user marks.
#pragma once

#include "search/harvest/harvest.h"
#include "search/harvest/link_context.h"

#include <cstddef>
#include <deque>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vestrel {

// One result page of a run: every link it gave (not only those a rule kept), their contexts,
// and where the run found that a link's redirects end.
struct KeptPage {
    std::string Engine; // the engine's title
    std::string Phrase; // as searched
    LinkList Links;
    LinkContexts Contexts;
    // Entry n and the address its probe ended at, for the entries whose address changed.
    std::vector<std::pair<std::size_t, std::string>> Finals;
    int Number = 1; // of the engine's result pages for the phrase

    std::size_t Bytes() const;
};

class RunPages {
public:
    // Pages beyond this many bytes push out the oldest ones.
    static constexpr std::size_t kDefaultBudget = std::size_t(64) << 20;

    explicit RunPages(std::size_t budget = kDefaultBudget) : budget_(budget) {}

    void Clear();
    // Keeps the page; a page of the same engine, phrase and number is replaced.
    void Keep(KeptPage page);
    // The page of that engine and phrase that lists `address` (letter case ignored), or else its
    // first page kept; null when none is kept.
    const KeptPage* Find(const std::string& engine, const std::string& phrase,
                         const std::string& address = {}) const;
    // The engine's other pages: those of every other phrase and the phrase's other pages.
    std::vector<const KeptPage*> OthersOf(const KeptPage& page) const;
    std::size_t size() const { return pages_.size(); }
    std::size_t Bytes() const { return bytes_; }

private:
    std::size_t budget_;
    std::size_t bytes_ = 0;
    std::deque<KeptPage> pages_; // oldest first
};

// The addresses of a page's entries as rows would list them before their redirects (the
// admitted address), empty for an entry without one.
std::vector<std::string> EntryAddresses(const LinkList& links);

// The addresses of the given entries of a kept page as its rows show them (where the probe
// ended, when the run probed it), each once (letter case ignored), in page order; entries
// without an address are left out.
std::vector<std::string> RowAddresses(const KeptPage& page,
                                      const std::vector<std::size_t>& entries);
// The same for every entry of the page.
std::vector<std::string> RowAddresses(const KeptPage& page);

// One link of a kept page as a person sees it: its address as rows show it, what its link says
// (the first of its entries that says anything), and its entries.
struct PageLink {
    std::string Address;
    std::string Text;
    std::vector<std::size_t> Entries;
};
// The given entries' links, each address once (letter case ignored), in page order.
std::vector<PageLink> PageLinks(const KeptPage& page, const std::vector<std::size_t>& entries);
std::vector<PageLink> PageLinks(const KeptPage& page);

} // namespace vestrel
