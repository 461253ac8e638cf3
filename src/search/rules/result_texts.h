// What a person reads of each link of a result page: a result's title (its link's text, without
// an address shown inside it) and its snippet (the rest of its result block's text).
#pragma once

#include "search/harvest/harvest.h"
#include "search/harvest/link_context.h"
#include "search/rules/result_rule.h"

#include <cstddef>
#include <optional>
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
// it or of an address shown in it. An entry that `isResult` marks
// (one flag per entry; empty: none) also has a snippet: the text of its block without the texts
// of the block's links, "CITE" elements, shown addresses and the elements the block leaves out.
// The block is the nearest element around the link that meets `block`, or without one (or when
// none does) the outermost element around the link holding no other result's link.
// Without contexts nothing has a snippet. With `wanted` (one flag per entry) only the entries it
// marks are read; the others' texts stay empty.
std::vector<ResultText> ReadResultTexts(const LinkList& links, const LinkContexts* contexts,
                                        const std::vector<bool>& isResult, const ResultBlock* block,
                                        const std::vector<bool>* wanted = nullptr);

// The block of a page's results as a rule can name it: the class (or else the tag) that the
// outermost elements around the results' links holding no other result's link share, where at
// least four in five of them have it; nullopt when none is shared so.
std::optional<ResultBlock> LearnResultBlock(const LinkList& links, const LinkContexts& contexts,
                                            const std::vector<bool>& isResult);

} // namespace vestrel
