// Learning an engine's result rule from the links a user marks as results on one of its pages.
#pragma once

#include "search/harvest/run_pages.h"
#include "search/rules/result_rule.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace vestrel {

struct ProposedRule {
    ResultRule Rule;                  // empty when none could be learned (see Problem)
    std::vector<std::size_t> Kept;    // the page's entries the rule keeps, in page order
    std::vector<std::string> Unfound; // marked addresses that no link of the page gives
    std::string Problem;              // why no rule was learned; empty when one was
    std::optional<ResultBlock> Block; // the results' block, where one element names it
};

// Why no rule was learned, in the user's words.
inline constexpr const char* kNothingMarkedOnPage =
    "none of the marked results is a link of the engine's page";
inline constexpr const char* kMarkTwo =
    "mark two or more results: one alone does not show what the engine's results share";
inline constexpr const char* kNothingShared =
    "the marked results share nothing that tells them from the page's other links: mark two "
    "results of the same kind (two ordinary results, not an ad and a result)";

// Proposes the smallest rule that keeps every marked link of the page and as few others as
// possible; none (with its Problem) for fewer than two marked links on the page, or for marked
// links that share nothing a rule could name. `marked` are the rows' addresses (a link's address
// before or after its redirects, letter case ignored); `others` are the same engine's pages for
// other phrases, whose links count as the engine's own. Conditions that a repeated group of links
// shares with the marked ones are preferred: the rest of the group are most likely the results not
// marked. The block comes with the rule (LearnResultBlock over the links it keeps).
ProposedRule LearnResultRule(const KeptPage& page, const std::vector<std::string>& marked,
                             const std::vector<const KeptPage*>& others = {});

// The same, for the page of that engine and phrase among the run's pages, learned with the
// engine's other pages of the run. An empty proposal when the run kept no such page.
ProposedRule LearnFromRun(const RunPages& pages, const std::string& engine,
                          const std::string& phrase, const std::vector<std::string>& marked);

} // namespace vestrel
