// Learning an engine's next-page rule from the one link a user marks as its next page.
#pragma once

#include "search/harvest/run_pages.h"
#include "search/rules/result_rule.h"

#include <string>

namespace vestrel {

struct LearnedNextRule {
    ResultRule Rule;     // empty when none was learned
    std::string Problem; // why not, in the user's words
};

// The smallest link rule whose first kept link of the page is the marked one, and which keeps no
// link that leads elsewhere: the link's own class or attribute, else a class around it, else
// two of those together. `address` is the link's address as rows show it (letter case ignored).
LearnedNextRule LearnNextPageRule(const KeptPage& page, const std::string& address);

} // namespace vestrel
