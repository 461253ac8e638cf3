// What a person reads of each link of a result page: a result's title (its link's text, without
// an address shown inside it) and its snippet (the rest of its result block's text).
#pragma once

#include "search/harvest/harvest.h"
#include "search/harvest/link_context.h"
#include "search/rules/result_rule.h"

#include <cstddef>
#include <string>
#include <vector>

namespace vestrel {

struct ResultText {
    std::string Title;
    std::string Snippet;

    bool operator==(const ResultText&) const = default;
};

inline constexpr std::size_t kMaxTitleBytes = 512;
inline constexpr std::size_t kMaxSnippetBytes = 1024;

// The texts of every entry of the page, one per entry. An entry's title is its link's text: the
// text of a heading the link holds where it holds one, without the text of a "CITE" element in
// it. An entry that `isResult` marks
// (one flag per entry; empty: none) also has a snippet: the text of its block without the texts
// of the block's links and "CITE" elements and without an address in front. The block is the
// nearest element around the link that meets `block` (".CLASS" or "<TAG>"), or without one (or
// when none does) the outermost element around the link holding no other result's link.
// Without contexts nothing has a snippet.
std::vector<ResultText> ReadResultTexts(const LinkList& links, const LinkContexts* contexts,
                                        const std::vector<bool>& isResult,
                                        const RuleCondition* block);

} // namespace vestrel
