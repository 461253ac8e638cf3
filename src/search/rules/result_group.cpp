#include "search/rules/result_group.h"

#include "search/rules/condition_cost.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>
#include <utility>

namespace vestrel {
namespace {

// The share of the marked links' common classes a link must have to be of their group.
constexpr double kShapeClassShare = 0.6;
// How many wrappers more than the marked links' a link of their title's own classes may sit in
// and still look like them (an ad in a result's markup, a few boxes deeper).
constexpr std::size_t kExtraWrappers = 4;

// Marked links of one kind, from the link out to the element that holds every marked link: each
// element's tag, the classes they share there, and the headings their titles hold.
struct Shape {
    std::vector<uint32_t> Tags;
    std::vector<std::vector<uint32_t>> Classes; // sorted
    std::vector<uint32_t> Headings;             // sorted
};

// A link's element and every element around it, out to the page's root.
std::vector<const ContextNode*> Chain(const LinkContexts& contexts, std::size_t n) {
    std::vector<const ContextNode*> chain;
    for (const ContextNode* node = &contexts.Link(n); node != nullptr;
         node = contexts.Parent(*node)) {
        chain.push_back(node);
    }
    return chain;
}

std::vector<uint32_t> SortedClasses(const LinkContexts& contexts, const ContextNode& node) {
    const auto own = contexts.Classes(node);
    std::vector<uint32_t> sorted(own.begin(), own.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

// How many of `classes` the element has.
std::size_t ClassesOn(const LinkContexts& contexts, const ContextNode& node,
                      const std::vector<uint32_t>& classes) {
    const auto own = contexts.Classes(node);
    return std::size_t(std::count_if(classes.begin(), classes.end(), [&own](uint32_t c) {
        return std::find(own.begin(), own.end(), c) != own.end();
    }));
}

bool HasAll(const LinkContexts& contexts, const ContextNode& node,
            const std::vector<uint32_t>& classes) {
    return ClassesOn(contexts, node, classes) == classes.size();
}

// The headings a link holds, sorted: a title's, which the block's other links lack.
std::vector<uint32_t> HeadingsOf(const LinkContexts& contexts, std::size_t n) {
    std::vector<uint32_t> headings;
    for (const uint32_t tag : contexts.Held(n)) {
        if (IsHeading(contexts.Strings()[tag])) {
            headings.push_back(tag);
        }
    }
    std::sort(headings.begin(), headings.end());
    return headings;
}

// Whether a link's own element is the shape's title: its tag, and at least the title's classes
// and headings. The link's own classes tell a result's title from its other links ("cached").
bool IsTitle(const LinkContexts& contexts, const ContextNode& link,
             const std::vector<uint32_t>& headings, const Shape& shape) {
    return link.Tag == shape.Tags[0] && HasAll(contexts, link, shape.Classes[0]) &&
           std::includes(headings.begin(), headings.end(), shape.Headings.begin(),
                         shape.Headings.end());
}

// The nearest element around every marked link; none where they share none.
const ContextNode* CommonHolder(const std::vector<std::vector<const ContextNode*>>& chains) {
    for (const ContextNode* node : chains.front()) {
        const bool common = std::all_of(chains.begin() + 1, chains.end(), [node](const auto& c) {
            return std::find(c.begin(), c.end(), node) != c.end();
        });
        if (common) {
            return node;
        }
    }
    return nullptr;
}

// The shapes of the marked links out to the holder: marked links of different kinds (other tags
// on the way) make shapes of their own, and one kind keeps what its links share. How far out
// from a marked link the element the holder repeats for each result is goes to `blockDistance`.
std::vector<Shape> MarkedShapes(const LinkContexts& contexts,
                                const std::vector<std::vector<const ContextNode*>>& chains,
                                const std::vector<std::size_t>& representatives,
                                const ContextNode* holder, std::size_t& blockDistance) {
    std::vector<Shape> shapes;
    for (std::size_t r = 0; r < chains.size(); ++r) {
        const auto& chain = chains[r];
        Shape own;
        own.Headings = HeadingsOf(contexts, representatives[r]);
        const auto end =
            holder == nullptr ? chain.end() : std::find(chain.begin(), chain.end(), holder);
        for (auto it = chain.begin(); it != end; ++it) {
            own.Tags.push_back((*it)->Tag);
            own.Classes.push_back(SortedClasses(contexts, **it));
        }
        if (holder != nullptr && end != chain.begin()) {
            blockDistance = std::min(blockDistance, std::size_t(end - chain.begin()) - 1);
        }
        const auto same = std::find_if(shapes.begin(), shapes.end(), [&own](const Shape& shape) {
            return shape.Tags == own.Tags;
        });
        if (same == shapes.end()) {
            shapes.push_back(std::move(own));
            continue;
        }
        for (std::size_t level = 0; level < own.Tags.size(); ++level) {
            std::vector<uint32_t> shared;
            std::set_intersection(same->Classes[level].begin(), same->Classes[level].end(),
                                  own.Classes[level].begin(), own.Classes[level].end(),
                                  std::back_inserter(shared));
            same->Classes[level] = std::move(shared);
        }
        std::vector<uint32_t> headings;
        std::set_intersection(same->Headings.begin(), same->Headings.end(), own.Headings.begin(),
                              own.Headings.end(), std::back_inserter(headings));
        same->Headings = std::move(headings);
    }
    return shapes;
}

// Whether a link of the marked title's own element sits in other wrappers than the marked links:
// most of the shape's classes around it, within a few boxes more. Qwant wraps the ads it lists
// among its results a few boxes deeper, so marked ads find the results and marked results the
// ads. A bare <a> is every link's element: the title needs a class.
bool WrappedOtherwise(const LinkContexts& contexts, const std::vector<const ContextNode*>& chain,
                      const std::vector<uint32_t>& headings, const Shape& shape) {
    if (shape.Tags.empty() || shape.Classes[0].empty() ||
        !IsTitle(contexts, *chain[0], headings, shape)) {
        return false;
    }
    std::vector<uint32_t> around;
    for (std::size_t level = 1; level < chain.size() && level < shape.Tags.size() + kExtraWrappers;
         ++level) {
        const auto own = contexts.Classes(*chain[level]);
        around.insert(around.end(), own.begin(), own.end());
    }
    std::sort(around.begin(), around.end());
    std::size_t required = 0;
    std::size_t met = 0;
    for (std::size_t level = 1; level < shape.Tags.size(); ++level) {
        for (const uint32_t c : shape.Classes[level]) {
            ++required;
            met += std::binary_search(around.begin(), around.end(), c) ? 1 : 0;
        }
    }
    return required > 0 && double(met) >= kShapeClassShare * double(required);
}

} // namespace

Bits AdEntries(const LinkContexts& contexts, std::size_t count) {
    Bits ads(count);
    std::vector<signed char> adName(contexts.Strings().size(), -1);
    for (std::size_t n = 0; n < count; ++n) {
        for (const ContextNode* node = &contexts.Link(n); node != nullptr && !ads.Test(n);
             node = contexts.Parent(*node)) {
            for (const uint32_t c : contexts.Classes(*node)) {
                if (adName[c] < 0) {
                    adName[c] = NamesAnAd(contexts.Strings()[c]) ? 1 : 0;
                }
                if (adName[c] > 0) {
                    ads.Set(n);
                    break;
                }
            }
        }
    }
    return ads;
}

// The repeated group the marked links belong to: the links whose elements, from the link up to
// the element that holds every marked link, have the tags of a marked link's and at least the
// classes that the marked links of that shape share, inside that holder. Links of the same shape
// in a look-alike holder elsewhere (its tag, at least its classes), and links of a marked title's
// own element in other wrappers, may be results or the engine's own block of the same markup:
// they are only "alike".
ResultGroup FindResultGroup(const LinkContexts& contexts, const std::vector<int>& addressOf,
                            std::size_t addressCount, const Bits& marked, const Bits& engine,
                            const std::vector<std::size_t>& representatives) {
    ResultGroup found;
    found.Group = marked;
    found.Alike = Bits(addressCount);
    if (representatives.size() < 2) {
        return found;
    }
    std::vector<std::vector<const ContextNode*>> chains;
    for (const std::size_t n : representatives) {
        chains.push_back(Chain(contexts, n));
    }
    const ContextNode* holder = CommonHolder(chains);
    const std::vector<Shape> shapes =
        MarkedShapes(contexts, chains, representatives, holder, found.BlockDistance);
    const std::vector<uint32_t> holderClasses =
        holder == nullptr ? std::vector<uint32_t>() : SortedClasses(contexts, *holder);

    // Ads take a result's markup and a name that says so; unless the marked links are ads too,
    // such a link is none of theirs.
    const Bits ads = AdEntries(contexts, addressOf.size());
    found.MarkedAreAds = std::all_of(representatives.begin(), representatives.end(),
                                     [&ads](std::size_t n) { return ads.Test(n); });
    // A result block's links that fit the shape best: its title, not the snippet's link beside it
    // that lacks one of the title's classes.
    struct Fitting {
        std::size_t Missing = 0;                             // classes of the shape the links lack
        std::vector<std::pair<std::size_t, bool>> Addresses; // and whether in the holder
    };
    std::unordered_map<const ContextNode*, Fitting> fitting;
    for (std::size_t n = 0; n < addressOf.size(); ++n) {
        if (addressOf[n] < 0 || (!found.MarkedAreAds && ads.Test(n))) {
            continue;
        }
        const std::vector<const ContextNode*> chain = Chain(contexts, n);
        const std::vector<uint32_t> headings = HeadingsOf(contexts, n);
        bool placed = false;
        for (const Shape& shape : shapes) {
            const std::size_t depth = shape.Tags.size();
            if (chain.size() < depth + (holder == nullptr ? 0 : 1)) {
                continue;
            }
            bool fits = (holder == nullptr || (chain[depth]->Tag == holder->Tag &&
                                               HasAll(contexts, *chain[depth], holderClasses))) &&
                        (depth == 0 || IsTitle(contexts, *chain[0], headings, shape));
            // The tags must be the marked links' own; of their shared classes, most will do:
            // two marked links share some by chance (the first two results are both "first").
            std::size_t required = 0;
            std::size_t met = 0;
            for (std::size_t level = 1; fits && level < depth; ++level) {
                fits = chain[level]->Tag == shape.Tags[level];
                required += shape.Classes[level].size();
                met += ClassesOn(contexts, *chain[level], shape.Classes[level]);
            }
            fits = fits && double(met) >= kShapeClassShare * double(required);
            if (fits) {
                const ContextNode* block = depth == 0 ? chain[0] : chain[depth - 1];
                Fitting& best = fitting[block];
                const std::size_t missing = required - met;
                if (best.Addresses.empty() || missing < best.Missing) {
                    best = {missing, {}};
                }
                if (missing == best.Missing) {
                    best.Addresses.emplace_back(std::size_t(addressOf[n]),
                                                holder == nullptr || chain[depth] == holder);
                }
                placed = true;
                break;
            }
        }
        if (!placed && std::any_of(shapes.begin(), shapes.end(), [&](const Shape& shape) {
                return WrappedOtherwise(contexts, chain, headings, shape);
            })) {
            found.Alike.Set(std::size_t(addressOf[n]));
        }
    }
    for (const auto& [block, best] : fitting) {
        for (const auto& [address, inHolder] : best.Addresses) {
            (inHolder ? found.Group : found.Alike).Set(address);
        }
    }
    found.Group = found.Group.Without(engine);
    found.Alike = found.Alike.Without(found.Group).Without(engine);
    return found;
}

} // namespace vestrel
