#include "search/run/page_commands.h"

#include "common/ascii.h"
#include "common/errors.h"
#include "common/line_file.h"
#include "exclusions/exclusion_filter.h"
#include "search/harvest/harvest.h"
#include "search/paging/next_page_learner.h"
#include "search/rules/rule_learner.h"
#include "search/run/profile_update.h"
#include "search/run/results_only.h"
#include "web/url_tools.h"

#include <memory>
#include <optional>
#include <unordered_set>

namespace vestrel {
namespace {

KeptPage ReadPage(const std::string& pagePath, const std::string& base) {
    KeptPage page;
    page.Links = HarvestPage(ReadFileBytes(pagePath), EngineBase(base), &page.Contexts);
    return page;
}

// The distinct admitted addresses of the entries, in order; what the filter excludes left out.
std::vector<std::string> ListedAddresses(const LinkList& links, ExclusionFilter* exclusions) {
    std::vector<std::string> listed;
    std::unordered_set<std::string> seen;
    for (std::size_t n = 0; n < links.size(); ++n) {
        const std::string address = AdmittedAddress(links[n]);
        if (address.empty() || !seen.insert(AsciiLower(address)).second) {
            continue;
        }
        if (exclusions == nullptr || exclusions->IsAllowed(address)) {
            listed.push_back(address);
        }
    }
    return listed;
}

} // namespace

PageHarvestResult HarvestPageFile(const std::string& pagePath, const PageHarvestOptions& options) {
    const KeptPage page = ReadPage(pagePath, options.Base);
    PageHarvestResult result;
    LinkList listed = page.Links;
    if (options.ResultsOnly) {
        const EngineRules rules(ReadProfiles(options.ProfilesPath));
        result.RuleProblem = rules.ProblemOf(options.EngineTitle);
        if (const ResultRule* rule = rules.For(options.EngineTitle)) {
            listed = ResultLinks(page.Links, page.Contexts, *rule);
            result.RuleApplied = true;
        }
    }
    std::unique_ptr<ExclusionFilter> exclusions;
    if (!options.ExclusionPath.empty()) {
        exclusions = std::make_unique<ExclusionFilter>(options.ExclusionPath);
    }
    result.Links = ListedAddresses(listed, exclusions.get());
    return result;
}

LearnedProfile LearnProfile(const std::string& pagePath, const std::string& base,
                            const std::vector<std::string>& marked, const std::string& engineTitle,
                            const std::string& profilesPath, const std::string& nextLink) {
    // The title is the text before the first comma of its line.
    if (engineTitle.empty() || engineTitle.find_first_of(",\r\n") != std::string::npos) {
        throw Error("No engine title for profiles.lst: \"" + engineTitle + "\"");
    }
    KeptPage page = ReadPage(pagePath, base);
    page.Engine = engineTitle;
    LearnedProfile learned;
    ProposedRule proposal;
    if (!marked.empty()) {
        proposal = LearnResultRule(page, marked);
        learned.Unfound = proposal.Unfound;
        learned.RuleProblem = proposal.Problem;
    }
    if (!proposal.Rule.empty()) {
        learned.Rule = FormatResultRule(proposal.Rule);
        std::vector<bool> keep(page.Links.size(), false);
        for (const std::size_t n : proposal.Kept) {
            keep[n] = true;
        }
        learned.Kept = ListedAddresses(page.Links.Selected(keep), nullptr);
    }
    std::optional<NextPageRule> next;
    if (!nextLink.empty()) {
        const LearnedNextRule found = LearnNextPageRule(page, nextLink);
        learned.NextProblem = found.Problem;
        if (!found.Rule.empty()) {
            next = NextPageRule{found.Rule, {}, 0, 0};
            learned.Next = FormatNextPageRule(*next);
        }
    }
    if (!proposal.Rule.empty() || next) {
        SaveEngineRules(profilesPath, engineTitle, proposal.Rule.empty() ? nullptr : &proposal.Rule,
                        next ? &*next : nullptr);
    }
    return learned;
}

std::vector<EngineProfile> ListProfiles(const std::string& profilesPath) {
    return ReadProfiles(profilesPath);
}

} // namespace vestrel
