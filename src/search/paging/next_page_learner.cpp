#include "search/paging/next_page_learner.h"

#include "common/ascii.h"

#include <algorithm>
#include <vector>

namespace vestrel {
namespace {

// How far out from the link a class around it may be, and how many names are tried (alone and
// in pairs): a page of a thousand classes on one link costs no more than one of a few.
constexpr int kLevelsAround = 4;
constexpr std::size_t kMostConditions = 24;

// Attribute names that every link has or that say nothing about its part in the page.
bool TellsNothing(std::string_view name) {
    return name == "href" || name == "class" || name == "id" || name == "style" ||
           name == "target" || name == "onclick" || name == "onmousedown";
}

// Names with digits are often made per page (hashed or numbered) and do not hold on the next.
bool LooksMade(std::string_view name) {
    return std::any_of(name.begin(), name.end(), IsAsciiDigit);
}

bool Writable(const RuleCondition& condition) {
    const std::string text = FormatCondition(condition);
    if (text.find_first_of("|;") != std::string::npos) {
        return false;
    }
    try {
        return ParseResultRule(text).Alternatives.front().front() == condition;
    } catch (const RuleSyntaxError&) {
        return false;
    }
}

std::vector<RuleCondition> ConditionsOf(const LinkContexts& contexts, std::size_t n) {
    std::vector<RuleCondition> own;
    std::vector<RuleCondition> around;
    const StringPool& strings = contexts.Strings();
    const ContextNode& link = contexts.Link(n);
    for (const uint32_t id : contexts.Classes(link)) {
        own.push_back({ConditionKind::LinkClass, std::string(strings[id])});
    }
    for (const uint32_t id : contexts.Attributes(link)) {
        if (!TellsNothing(strings[id])) {
            own.push_back({ConditionKind::LinkAttribute, std::string(strings[id])});
        }
    }
    const ContextNode* node = contexts.Parent(link);
    for (int level = 0; node != nullptr && level < kLevelsAround;
         ++level, node = contexts.Parent(*node)) {
        for (const uint32_t id : contexts.Classes(*node)) {
            around.push_back({ConditionKind::InsideClass, std::string(strings[id])});
        }
    }
    std::vector<RuleCondition> all = own;
    all.insert(all.end(), around.begin(), around.end());
    all.erase(
        std::remove_if(all.begin(), all.end(), [](const RuleCondition& c) { return !Writable(c); }),
        all.end());
    // Names that hold across pages first; the order within stays nearest first.
    std::stable_partition(all.begin(), all.end(),
                          [](const RuleCondition& c) { return !LooksMade(c.Name); });
    all.resize(std::min(all.size(), kMostConditions));
    return all;
}

} // namespace

LearnedNextRule LearnNextPageRule(const KeptPage& page, const std::string& address) {
    LearnedNextRule learned;
    const std::string sought = AsciiLower(address);
    const std::vector<std::string> addresses = EntryAddresses(page.Links);
    std::vector<std::string> shown(addresses.size());
    for (std::size_t n = 0; n < addresses.size(); ++n) {
        shown[n] = AsciiLower(addresses[n]);
    }
    for (const auto& [n, final] : page.Finals) {
        if (AsciiLower(final) == sought && n < shown.size()) {
            shown[n] = sought;
        }
    }
    const auto marked = std::find(shown.begin(), shown.end(), sought);
    if (sought.empty() || marked == shown.end()) {
        learned.Problem = "The next-page link " + address + " is no link of the page";
        return learned;
    }
    if (page.Contexts.size() != page.Links.size()) {
        learned.Problem = "The page was kept without what its links are inside";
        return learned;
    }
    // A pager often leads to the next page twice (its number and "Next"): the names of each link
    // there are tried, in page order, the links' own before those around them.
    std::vector<RuleCondition> conditions;
    for (std::size_t n = std::size_t(marked - shown.begin()); n < shown.size(); ++n) {
        if (shown[n] != sought) {
            continue;
        }
        for (RuleCondition& condition : ConditionsOf(page.Contexts, n)) {
            if (std::find(conditions.begin(), conditions.end(), condition) == conditions.end()) {
                conditions.push_back(std::move(condition));
            }
        }
    }
    std::stable_partition(conditions.begin(), conditions.end(), [](const RuleCondition& c) {
        return c.Kind == ConditionKind::LinkClass || c.Kind == ConditionKind::LinkAttribute;
    });
    conditions.resize(std::min(conditions.size(), kMostConditions));
    // A rule holds when every link it keeps leads where the marked one does; of those that hold,
    // the one keeping fewest links is the least likely to keep another page's other links.
    const auto kept = [&](const ResultRule& rule) -> std::size_t {
        const std::vector<bool> keep = PageRule(rule, page.Contexts).MatchAll();
        std::size_t count = 0;
        for (std::size_t n = 0; n < keep.size() && n < shown.size(); ++n) {
            if (keep[n]) {
                if (shown[n] != sought) {
                    return 0;
                }
                ++count;
            }
        }
        return count;
    };
    std::vector<ResultRule> singles;
    for (const RuleCondition& condition : conditions) {
        singles.push_back(ResultRule{{{condition}}});
    }
    std::vector<ResultRule> pairs;
    for (std::size_t i = 0; i < conditions.size(); ++i) {
        for (std::size_t j = i + 1; j < conditions.size(); ++j) {
            pairs.push_back(ResultRule{{{conditions[i], conditions[j]}}});
        }
    }
    for (const std::vector<ResultRule>* tried : {&singles, &pairs}) {
        std::size_t fewest = 0;
        for (const ResultRule& rule : *tried) {
            const std::size_t count = kept(rule);
            if (count > 0 && (fewest == 0 || count < fewest)) {
                fewest = count;
                learned.Rule = rule;
            }
        }
        if (!learned.Rule.empty()) {
            return learned;
        }
    }
    learned.Problem = "No rule tells the next-page link apart from the page's other links";
    return learned;
}

} // namespace vestrel
