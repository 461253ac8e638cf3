// What of a page's result blocks is no part of their snippets: the elements that every block
// fills with the same words (a size and date line), which a learned block leaves out.
#pragma once

#include "search/harvest/harvest.h"
#include "search/harvest/link_context.h"
#include "search/rules/result_rule.h"

#include <vector>

namespace vestrel {

// The classes ("!.CLASS", at most ResultBlock::kMaxLeftOut) of the outermost classed elements
// inside the blocks that are lines of data: short, much of numbers, and in words (read as a
// snippet reads them, numbers taken as one) that the blocks share, most of each element's words
// being words of most of the others' (a size and date line). `blocks` has one entry per link
// entry, its result's block or null; each block counts once. None where fewer than three blocks
// show such an element, nor a class that a block itself has.
std::vector<RuleCondition> LearnLeftOut(const LinkList& links, const LinkContexts& contexts,
                                        const std::vector<const ContextNode*>& blocks);

} // namespace vestrel
