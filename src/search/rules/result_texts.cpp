#include "search/rules/result_texts.h"

#include "common/ascii.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace vestrel {
namespace {

// The pieces of `all` (in page order) that lie inside `range`.
std::vector<TextRange> Inside(const std::vector<TextRange>& all, TextRange range) {
    std::vector<TextRange> inside;
    auto it = std::lower_bound(all.begin(), all.end(), range.Begin,
                               [](const TextRange& r, std::uint32_t at) { return r.Begin < at; });
    for (; it != all.end() && it->Begin < range.End; ++it) {
        if (it->End > it->Begin) {
            inside.push_back(*it);
        }
    }
    return inside;
}

std::string TitleOf(const LinkList& links, const LinkContexts* contexts, std::size_t n) {
    TextRange range = links.TextOf(n);
    std::vector<TextRange> cuts;
    if (contexts != nullptr) {
        // A heading inside the link is its title; what else the link shows is not.
        for (const TextRange& heading : Inside(contexts->Headings(), range)) {
            if (heading.End <= range.End) {
                range = heading;
                break;
            }
        }
        cuts = Inside(contexts->Cites(), range);
    }
    return TextWithout(links.PageText(), range, cuts, kMaxTitleBytes);
}

bool IsPageFrame(std::string_view tag) {
    return tag == "BODY" || tag == "HTML";
}

// The block of each result entry, as a node of the contexts; null for an entry that is none.
std::vector<const ContextNode*> Blocks(const LinkList& links, const LinkContexts& contexts,
                                       const std::vector<bool>& isResult,
                                       const RuleCondition* block) {
    const std::size_t count = std::min({links.size(), contexts.size(), isResult.size()});
    std::vector<const ContextNode*> blocks(count, nullptr);
    const StringPool& strings = contexts.Strings();
    const uint32_t blockName =
        block == nullptr
            ? kNoString
            : strings.Find(IsTagKind(block->Kind) ? AsciiUpper(block->Name) : block->Name);
    const auto meets = [&](const ContextNode& node) {
        if (blockName == kNoString) {
            return false;
        }
        if (block->Kind == ConditionKind::InsideTag) {
            return node.Tag == blockName;
        }
        const auto classes = contexts.Classes(node);
        return std::find(classes.begin(), classes.end(), blockName) != classes.end();
    };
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
        const ContextNode* own = &contexts.Link(n);
        const ContextNode* named = nullptr;
        for (const ContextNode* node = contexts.Parent(contexts.Link(n)); node != nullptr;
             node = contexts.Parent(*node)) {
            if (meets(*node)) {
                named = node;
                break;
            }
            if (owners[node] == addressOf[n] && !IsPageFrame(strings[node->Tag]) && !named) {
                own = node;
            }
            if (owners[node] == kShared && blockName == kNoString) {
                break;
            }
        }
        blocks[n] = named != nullptr ? named : own;
    }
    return blocks;
}

} // namespace

std::vector<ResultText> ReadResultTexts(const LinkList& links, const LinkContexts* contexts,
                                        const std::vector<bool>& isResult,
                                        const RuleCondition* block) {
    std::vector<ResultText> texts(links.size());
    for (std::size_t n = 0; n < links.size(); ++n) {
        texts[n].Title = TitleOf(links, contexts, n);
    }
    if (contexts == nullptr || contexts->empty() || isResult.empty()) {
        return texts;
    }
    std::vector<TextRange> linkRanges(links.size());
    for (std::size_t n = 0; n < links.size(); ++n) {
        linkRanges[n] = links.TextOf(n);
    }
    const std::vector<const ContextNode*> blocks = Blocks(links, *contexts, isResult, block);
    for (std::size_t n = 0; n < blocks.size(); ++n) {
        if (blocks[n] == nullptr) {
            continue;
        }
        const TextRange range = blocks[n]->Text;
        std::vector<TextRange> cuts = Inside(linkRanges, range);
        const std::vector<TextRange> cites = Inside(contexts->Cites(), range);
        cuts.insert(cuts.end(), cites.begin(), cites.end());
        cuts.push_back(links.TextOf(n));
        texts[n].Snippet =
            WithoutLeadingAddress(TextWithout(links.PageText(), range, cuts, kMaxSnippetBytes));
    }
    return texts;
}

} // namespace vestrel
