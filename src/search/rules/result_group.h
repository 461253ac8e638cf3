// The group of a page's links that the marked results belong to: what the rule learner takes the
// page's unmarked results to be, and which links only look like them.
#pragma once

#include "search/harvest/link_context.h"
#include "search/rules/bits.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vestrel {

// The first `count` entries of a page that are in or of an element whose class names an ad
// ("ad-result", "b_ad"); each name is read once.
Bits AdEntries(const LinkContexts& contexts, std::size_t count);

// Sets of the page's addresses, the engine's own left out of both.
struct ResultGroup {
    Bits Group; // the marked links and the rest of their group
    Bits Alike; // links of their markup elsewhere: results or the engine's own block
    // How far out from a marked link its result block is (the element its holder repeats).
    std::size_t BlockDistance = SIZE_MAX;
    bool MarkedAreAds = false; // every marked link is an ad (AdEntries)
};

// `addressOf` numbers each entry's address (-1 for an entry without one), `marked` and `engine`
// are addresses (the marked links', the engine's own), `representatives` one entry per marked
// address.
ResultGroup FindResultGroup(const LinkContexts& contexts, const std::vector<int>& addressOf,
                            std::size_t addressCount, const Bits& marked, const Bits& engine,
                            const std::vector<std::size_t>& representatives);

} // namespace vestrel
