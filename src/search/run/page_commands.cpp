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
#include "web/same_result.h"
#include "web/url_tools.h"

#include <memory>
#include <optional>
#include <unordered_map>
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
    // The engine's rule gives its results' snippets; only "Results only" needs it to list.
    std::vector<EngineProfile> profiles;
    if (!options.EngineTitle.empty()) {
        try {
            profiles = ReadProfiles(options.ProfilesPath);
        } catch (const Error&) {
            if (options.ResultsOnly) {
                throw;
            }
        }
    }
    const EngineRules rules(profiles);
    const ResultRule* rule = rules.For(options.EngineTitle);
    std::vector<bool> keep;
    if (rule != nullptr) {
        keep = PageRule(*rule, page.Contexts).MatchAll();
        keep.resize(page.Links.size());
    }
    if (options.ResultsOnly) {
        result.RuleProblem = rules.ProblemOf(options.EngineTitle);
        result.RuleApplied = rule != nullptr;
    }
    const std::vector<ResultText> texts =
        ReadResultTexts(page.Links, &page.Contexts, keep, rules.BlockFor(options.EngineTitle));
    std::unique_ptr<ExclusionFilter> exclusions;
    if (!options.ExclusionPath.empty()) {
        exclusions = std::make_unique<ExclusionFilter>(options.ExclusionPath);
    }
    // As a search lists them: each address once, ranked among the listed links.
    std::unordered_set<std::string> seen;
    std::unordered_map<std::string, int> ranks;
    for (std::size_t n = 0; n < page.Links.size(); ++n) {
        if (result.RuleApplied && !keep[n]) {
            continue;
        }
        const std::string address = AdmittedAddress(page.Links[n]);
        if (address.empty()) {
            continue;
        }
        const int rank = ranks.emplace(SameResultKey(address), int(ranks.size()) + 1).first->second;
        if (!seen.insert(AsciiLower(address)).second ||
            (exclusions && !exclusions->IsAllowed(address))) {
            continue;
        }
        result.Links.push_back(address);
        result.Results.push_back({rank, texts[n].Title, texts[n].Snippet});
    }
    return result;
}

LearnedProfile LearnProfile(const std::string& pagePath, const std::string& base,
                            const std::vector<std::string>& marked, const std::string& engineTitle,
                            const std::string& profilesPath, const std::string& nextLink,
                            const std::vector<std::string>& otherPages) {
    // The title is the text before the first comma of its line.
    if (engineTitle.empty() || engineTitle.find_first_of(",\r\n") != std::string::npos) {
        throw Error("No engine title for profiles.lst: \"" + engineTitle + "\"");
    }
    KeptPage page = ReadPage(pagePath, base);
    page.Engine = engineTitle;
    LearnedProfile learned;
    ProposedRule proposal;
    if (!marked.empty()) {
        std::vector<KeptPage> others;
        others.reserve(otherPages.size());
        for (const std::string& other : otherPages) {
            others.push_back(ReadPage(other, base));
            others.back().Engine = engineTitle;
        }
        std::vector<const KeptPage*> pointers;
        for (const KeptPage& other : others) {
            pointers.push_back(&other);
        }
        proposal = LearnResultRule(page, marked, pointers);
        learned.Unfound = proposal.Unfound;
        learned.RuleProblem = proposal.Problem;
    }
    if (!proposal.Rule.empty()) {
        learned.Rule = FormatResultRule(proposal.Rule);
        learned.Block = proposal.Block ? FormatResultBlock(*proposal.Block) : std::string();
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
                        next ? &*next : nullptr, proposal.Block ? &*proposal.Block : nullptr);
    }
    return learned;
}

std::vector<EngineProfile> ListProfiles(const std::string& profilesPath) {
    return ReadProfiles(profilesPath);
}

} // namespace vestrel
