// Learning an engine's result rule from the links a user marks as results on one of its pages.
#pragma once

#include "search/result_rule.h"
#include "search/run_pages.h"

#include <cstddef>
#include <string>
#include <vector>

namespace vestrel {

struct ProposedRule {
    ResultRule Rule;                  // empty when no marked link is on the page
    std::vector<std::size_t> Kept;    // the page's entries the rule keeps, in page order
    std::vector<std::string> Unfound; // marked addresses that no link of the page gives
};

// Proposes the smallest rule that keeps every marked link of the page and as few others as
// possible. `marked` are the rows' addresses (a link's address before or after its redirects,
// letter case ignored); `others` are the same engine's pages for other phrases, whose links
// count as the engine's own. Conditions that a repeated group of links shares with the marked
// ones are preferred: the rest of the group are most likely the results not marked.
ProposedRule LearnResultRule(const KeptPage& page, const std::vector<std::string>& marked,
                             const std::vector<const KeptPage*>& others = {});

// The same, for the page of that engine and phrase among the run's pages, learned with the
// engine's other pages of the run. An empty proposal when the run kept no such page.
ProposedRule LearnFromRun(const RunPages& pages, const std::string& engine,
                          const std::string& phrase, const std::vector<std::string>& marked);

} // namespace vestrel
