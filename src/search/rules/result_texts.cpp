#include "search/rules/result_texts.h"

#include "common/ascii.h"
#include "search/harvest/page_text.h"
#include "search/rules/block_left_out.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace vestrel {
namespace {

// The pieces of `all` (in page order of where they begin) that begin inside `range`.
template <typename T, typename RangeOf>
void AddInside(const std::vector<T>& all, TextRange range, const RangeOf& rangeOf,
               std::vector<TextRange>& out) {
    auto it = std::lower_bound(all.begin(), all.end(), range.Begin,
                               [&](const T& r, std::uint32_t at) { return rangeOf(r).Begin < at; });
    for (; it != all.end() && rangeOf(*it).Begin < range.End; ++it) {
        if (!rangeOf(*it).Empty()) {
            out.push_back(rangeOf(*it));
        }
    }
}

void AddInside(const std::vector<TextRange>& all, TextRange range, std::vector<TextRange>& out) {
    AddInside(
        all, range, [](const TextRange& r) { return r; }, out);
}

// An element around all of the range (a link whose text runs on from the address it shows
// with no blank between) says nothing of which part is the address.
void DropCovering(std::vector<TextRange>& cuts, TextRange range) {
    std::erase_if(cuts, [range](const TextRange& cut) {
        return cut.Begin <= range.Begin && cut.End >= range.End;
    });
}

std::string TitleOf(const LinkList& links, const LinkContexts* contexts, std::size_t n) {
    TextRange range = links.TextOf(n);
    if (contexts == nullptr) {
        return TextWithout(links.PageText(), range, {}, kMaxTitleBytes);
    }
    // A heading inside the link is its title; what else the link shows is not.
    std::vector<TextRange> headings;
    AddInside(contexts->Headings(), range, headings);
    for (const TextRange& heading : headings) {
        if (heading.End <= range.End) {
            range = heading;
            break;
        }
    }
    // The address a link shows beside its title is no part of it, unless it is all there is.
    std::vector<TextRange> cuts;
    AddInside(contexts->Cites(), range, cuts);
    AddInside(contexts->ShownAddresses(), range, cuts);
    DropCovering(cuts, range);
    std::string title = TextWithout(links.PageText(), range, std::move(cuts), kMaxTitleBytes);
    return title.empty() ? TextWithout(links.PageText(), range, {}, kMaxTitleBytes) : title;
}

// Whether a heading's text lies inside the range (a link's).
bool HoldsHeading(const LinkContexts& contexts, TextRange range) {
    std::vector<TextRange> headings;
    AddInside(contexts.Headings(), range, headings);
    return std::any_of(headings.begin(), headings.end(),
                       [range](const TextRange& h) { return h.End <= range.End; });
}

// The first heading inside the block in whose text no link of entries [first, last) begins;
// empty when there is none.
TextRange LinkFreeHeading(const LinkContexts& contexts, TextRange block,
                          const std::vector<TextRange>& linkRanges, std::size_t first,
                          std::size_t last) {
    std::vector<TextRange> headings;
    AddInside(contexts.Headings(), block, headings);
    for (const TextRange& heading : headings) {
        if (heading.End > block.End) {
            continue;
        }
        const bool linked =
            std::any_of(linkRanges.begin() + std::ptrdiff_t(first),
                        linkRanges.begin() + std::ptrdiff_t(last), [heading](const TextRange& r) {
                            return r.Begin >= heading.Begin && r.Begin < heading.End;
                        });
        if (!linked) {
            return heading;
        }
    }
    return {};
}

bool IsPageFrame(std::string_view tag) {
    return tag == "BODY" || tag == "HTML";
}

bool HasClass(std::string_view value, std::string_view name) {
    for (std::size_t pos = 0; pos < value.size();) {
        const std::size_t end = std::min(value.find_first_of(" \t\n\r\f", pos), value.size());
        if (value.substr(pos, end - pos) == name) {
            return true;
        }
        pos = end + 1;
    }
    return false;
}

// The name of a block's element among the page's names; kNoString when the page has none.
uint32_t ElementName(const LinkContexts& contexts, const RuleCondition& element) {
    return contexts.Strings().Find(IsTagKind(element.Kind) ? AsciiUpper(element.Name)
                                                           : element.Name);
}

// The nearest element around entry n's link that has the name; null when none has.
const ContextNode* NearestWith(const LinkContexts& contexts, std::size_t n,
                               const RuleCondition& element, uint32_t name) {
    if (name == kNoString) {
        return nullptr;
    }
    for (const ContextNode* node = contexts.Parent(contexts.Link(n)); node != nullptr;
         node = contexts.Parent(*node)) {
        if (element.Kind == ConditionKind::InsideTag) {
            if (node->Tag == name) {
                return node;
            }
            continue;
        }
        const auto classes = contexts.Classes(*node);
        if (std::find(classes.begin(), classes.end(), name) != classes.end()) {
            return node;
        }
    }
    return nullptr;
}

// The block of each result entry, as a node of the contexts; null for an entry that is none.
std::vector<const ContextNode*> Blocks(const LinkList& links, const LinkContexts& contexts,
                                       const std::vector<bool>& isResult,
                                       const ResultBlock* block) {
    const std::size_t count = std::min({links.size(), contexts.size(), isResult.size()});
    std::vector<const ContextNode*> blocks(count, nullptr);
    const StringPool& strings = contexts.Strings();
    const uint32_t blockName = block == nullptr ? kNoString : ElementName(contexts, block->Element);
    // Which result owns each element around a result's link: the first result's address, or
    // kShared once a second one is found inside it.
    constexpr int kNobody = -1;
    constexpr int kShared = -2;
    std::unordered_map<const ContextNode*, int> owners;
    std::unordered_map<std::string_view, int> addresses;
    std::vector<int> addressOf(count, kNobody);
    for (std::size_t n = 0; n < count; ++n) {
        if (!isResult[n]) {
            continue;
        }
        addressOf[n] = addresses.emplace(links[n], int(addresses.size())).first->second;
        for (const ContextNode* node = contexts.Parent(contexts.Link(n)); node != nullptr;
             node = contexts.Parent(*node)) {
            int& owner = owners.emplace(node, kNobody).first->second;
            if (owner == kNobody) {
                owner = addressOf[n];
            } else if (owner != addressOf[n]) {
                owner = kShared;
            }
        }
    }
    for (std::size_t n = 0; n < count; ++n) {
        if (!isResult[n]) {
            continue;
        }
        const ContextNode* named =
            block == nullptr ? nullptr : NearestWith(contexts, n, block->Element, blockName);
        const ContextNode* own = &contexts.Link(n);
        for (const ContextNode* node = contexts.Parent(contexts.Link(n));
             named == nullptr && node != nullptr; node = contexts.Parent(*node)) {
            if (owners[node] == kShared) {
                break;
            }
            if (!IsPageFrame(strings[node->Tag])) {
                own = node;
            }
        }
        blocks[n] = named != nullptr ? named : own;
    }
    return blocks;
}

} // namespace

std::optional<ResultBlock> LearnResultBlock(const LinkList& links, const LinkContexts& contexts,
                                            const std::vector<bool>& isResult) {
    const std::vector<const ContextNode*> blocks = Blocks(links, contexts, isResult, nullptr);
    // Each block once: a result of two kept links has one block.
    std::vector<const ContextNode*> distinct;
    for (const ContextNode* block : blocks) {
        if (block != nullptr &&
            std::find(distinct.begin(), distinct.end(), block) == distinct.end()) {
            distinct.push_back(block);
        }
    }
    if (distinct.size() < 2) {
        return std::nullopt;
    }
    // A name holds when, for a result, the nearest element around its link that has it is the
    // result's block; the one that holds for most results is taken, if for four in five.
    std::vector<ResultBlock> candidates;
    const StringPool& strings = contexts.Strings();
    for (const ContextNode* b : distinct) {
        for (const uint32_t c : contexts.Classes(*b)) {
            candidates.push_back({{ConditionKind::InsideClass, std::string(strings[c])}, {}});
        }
        if (const std::string tag = AsciiLower(strings[b->Tag]); tag != "a") {
            candidates.push_back({{ConditionKind::InsideTag, tag}, {}});
        }
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const ResultBlock& a, const ResultBlock& b) { return a.Element < b.Element; });
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    std::optional<ResultBlock> chosen;
    std::size_t chosenHolds = 0;
    for (const ResultBlock& candidate : candidates) {
        const uint32_t name = ElementName(contexts, candidate.Element);
        std::size_t holds = 0;
        for (std::size_t n = 0; n < blocks.size(); ++n) {
            holds += blocks[n] != nullptr &&
                             NearestWith(contexts, n, candidate.Element, name) == blocks[n]
                         ? 1
                         : 0;
        }
        // Classes come before tags in the order: of two that hold as often, a class wins.
        if (holds > chosenHolds) {
            chosen = candidate;
            chosenHolds = holds;
        }
    }
    std::size_t results = 0;
    for (const ContextNode* b : blocks) {
        results += b != nullptr ? 1 : 0;
    }
    if (!chosen || chosenHolds * 5 < results * 4) {
        return std::nullopt;
    }
    chosen->LeftOut = LearnLeftOut(links, contexts, Blocks(links, contexts, isResult, &*chosen));
    return chosen;
}

std::vector<ResultText> ReadResultTexts(const LinkList& links, const LinkContexts* contexts,
                                        const std::vector<bool>& isResult, const ResultBlock* block,
                                        const std::vector<bool>* wanted) {
    std::vector<ResultText> texts(links.size());
    const auto isWanted = [wanted](std::size_t n) {
        return wanted == nullptr || (n < wanted->size() && (*wanted)[n]);
    };
    for (std::size_t n = 0; n < links.size(); ++n) {
        if (isWanted(n)) {
            texts[n].Title = TitleOf(links, contexts, n);
        }
    }
    if (contexts == nullptr || contexts->empty() || isResult.empty()) {
        return texts;
    }
    std::vector<TextRange> linkRanges(links.size());
    for (std::size_t n = 0; n < links.size(); ++n) {
        linkRanges[n] = links.TextOf(n);
    }
    // The class values of the elements the block leaves out.
    std::vector<bool> leftOut(contexts->ClassValues().size(), false);
    if (block != nullptr && !block->LeftOut.empty()) {
        for (uint32_t v = 0; v < leftOut.size(); ++v) {
            for (const RuleCondition& condition : block->LeftOut) {
                leftOut[v] = leftOut[v] || HasClass(contexts->ClassValues()[v], condition.Name);
            }
        }
    }
    const std::vector<const ContextNode*> blocks = Blocks(links, *contexts, isResult, block);
    // Whether each entry's link shows only an address (or nothing), read once when first asked.
    enum Shows : std::uint8_t { kUnknown, kAddressOnly, kMore };
    std::vector<Shows> shows(links.size(), kUnknown);
    for (std::size_t n = 0; n < blocks.size(); ++n) {
        if (blocks[n] == nullptr || !isWanted(n)) {
            continue;
        }
        const TextRange range = blocks[n]->Text;
        // The links inside the block: entries [first, last).
        const auto byBegin = [](const TextRange& r, std::uint32_t at) { return r.Begin < at; };
        const std::size_t first = std::size_t(
            std::lower_bound(linkRanges.begin(), linkRanges.end(), range.Begin, byBegin) -
            linkRanges.begin());
        const std::size_t last =
            std::size_t(std::lower_bound(linkRanges.begin(), linkRanges.end(), range.End, byBegin) -
                        linkRanges.begin());
        // A rule may keep a result's picture or address link: its title is then that of the
        // block's first link to the same address that has one.
        const auto addressOnly = [&](std::size_t m) {
            if (shows[m] == kUnknown) {
                const std::string all =
                    TextWithout(links.PageText(), links.TextOf(m), {}, kMaxTitleBytes);
                shows[m] = all.empty() || IsShownAddress(all) ? kAddressOnly : kMore;
            }
            return shows[m] == kAddressOnly;
        };
        std::size_t titled = n;
        if (addressOnly(n)) {
            for (std::size_t m = first; m < last; ++m) {
                if (m != n && links[m] == links[n] && !addressOnly(m)) {
                    titled = m;
                    break;
                }
            }
        }
        // Where the block's title link is none the harvest lists (Baidu's heading holds a link
        // of no address it can read), and the kept link shows no heading of its own, the
        // block's heading that holds no listed link is the title.
        TextRange heading;
        if (addressOnly(n) && !HoldsHeading(*contexts, links.TextOf(titled))) {
            heading = LinkFreeHeading(*contexts, range, linkRanges, first, last);
        }
        std::vector<TextRange> cuts;
        // The block's other links are no part of its snippet, unless they lead to the result
        // itself (a snippet that is a link of its own).
        for (std::size_t m = first; m < last; ++m) {
            if (m == n || m == titled || links[m] != links[n]) {
                cuts.push_back(linkRanges[m]);
            }
        }
        AddInside(contexts->Cites(), range, cuts);
        AddInside(contexts->ShownAddresses(), range, cuts);
        DropCovering(cuts, range);
        if (block != nullptr && !block->LeftOut.empty()) {
            const auto& classed = contexts->ClassedElements();
            auto it = std::lower_bound(
                classed.begin(), classed.end(), range.Begin,
                [](const LinkContexts::Classed& c, std::uint32_t at) { return c.Text.Begin < at; });
            for (; it != classed.end() && it->Text.Begin < range.End; ++it) {
                if (leftOut[it->Value]) {
                    cuts.push_back(it->Text);
                }
            }
        }
        cuts.push_back(links.TextOf(n));
        cuts.push_back(links.TextOf(titled));
        if (!heading.Empty()) {
            cuts.push_back(heading);
        }
        texts[n].Snippet = TextWithout(links.PageText(), range, std::move(cuts), kMaxSnippetBytes);
        if (!heading.Empty()) {
            texts[n].Title = TextWithout(links.PageText(), heading, {}, kMaxTitleBytes);
        } else if (titled != n) {
            texts[n].Title =
                isWanted(titled) ? texts[titled].Title : TitleOf(links, contexts, titled);
        }
    }
    return texts;
}

} // namespace vestrel
