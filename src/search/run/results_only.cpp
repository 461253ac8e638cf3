/*
 * Turns profile lines into rules by engine title and applies them to harvested pages. EngineRules
 * parses the lines when it is made and hands out pointers into its own map, null standing for no
 * usable rule. A ResultsPage takes such pointers, harvests a saved page, has PageRule mark the
 * links to keep, and holds the listed links, their addresses and their texts in one order. Harvest
 * has to come first, since the getters and Keep work on what it left.
 */
#include "search/run/results_only.h"

#include "web/url_tools.h"

#include <utility>

namespace vestrel {

EngineRules::EngineRules(const std::vector<EngineProfile>& profiles) {
    for (const EngineProfile& profile : profiles) {
        // The last line of a title wins, as for the editor.
        rules_.erase(profile.Title);
        // With both maps cleared a title is in one of them at most: a broken line after a readable
        // one leaves no old rule, and a readable one after a broken one no old problem.
        problems_.erase(profile.Title);
        try {
            rules_.emplace(profile.Title, ParseProfileRules(profile.Rule));
        } catch (const RuleSyntaxError& problem) {
            problems_.emplace(profile.Title, problem.what());
        }
    }
}

EngineRules EngineRules::Read(const std::string& engineListPath) {
    return EngineRules(ReadProfiles(ProfilesPath(engineListPath)));
}

// A line that parses but has no result part also gives null. The pointer leads into rules_, so it
// must not outlive this object.
const ResultRule* EngineRules::For(const std::string& title) const {
    const auto found = rules_.find(title);
    return found == rules_.end() || found->second.Results.empty() ? nullptr
                                                                  : &found->second.Results;
}

const NextPageRule* EngineRules::NextFor(const std::string& title) const {
    const auto found = rules_.find(title);
    return found == rules_.end() || !found->second.Next ? nullptr : &*found->second.Next;
}

const ResultBlock* EngineRules::BlockFor(const std::string& title) const {
    const auto found = rules_.find(title);
    return found == rules_.end() || !found->second.Block ? nullptr : &*found->second.Block;
}

std::string EngineRules::CookiesFor(const std::string& title) const {
    const auto found = rules_.find(title);
    std::string cookies;
    if (found != rules_.end()) {
        for (const std::string& cookie : found->second.Cookies) {
            cookies += (cookies.empty() ? "" : "; ") + cookie;
        }
    }
    return cookies;
}

std::string EngineRules::ProblemOf(const std::string& title) const {
    const auto found = problems_.find(title);
    return found == problems_.end() ? std::string() : found->second;
}

// An engine whose line cannot be read counts as without a rule, because For gives null for it too.
std::vector<std::string> EnginesWithoutRule(const EngineRules& rules,
                                            const std::vector<std::string>& titles) {
    std::vector<std::string> without;
    for (const std::string& title : titles) {
        if (rules.For(title) == nullptr) {
            without.push_back(title);
        }
    }
    return without;
}

LinkList ResultLinks(const LinkList& links, const LinkContexts& contexts, const ResultRule& rule) {
    std::vector<bool> keep = PageRule(rule, contexts).MatchAll();
    // One mark per link: links past the end of the marks are dropped.
    keep.resize(links.size());
    return links.Selected(keep);
}

// "Results only" does nothing for an engine without a rule, whose links are all listed. The
// keeper, rule and block are held as pointers and must outlive the page.
ResultsPage::ResultsPage(const ResultFilter& filter, const ResultRule* rule, bool withContexts,
                         const ResultBlock* block)
    : keeper_(filter.KeepPages), rule_(rule), block_(block),
      filtering_(filter.ResultsOnly && rule != nullptr), withContexts_(withContexts) {}

void ResultsPage::Harvest(const std::string& path, const std::string& base,
                          const HtmlParser::KeepGoing& keepGoing, const ElementSeen& alsoSee,
                          bool texts) {
    // A rule's results have blocks, which their snippets come from.
    const bool withContexts =
        filtering_ || keeper_ != nullptr || withContexts_ || (texts && rule_ != nullptr);
    links_ =
        ExtractLinks(path, base, keepGoing, withContexts ? &contexts_ : nullptr, alsoSee, texts);
    // Stays empty when no rule is matched. Each case that matches one below also set withContexts,
    // so PageRule has the contexts it reads.
    std::vector<bool> keep;
    if (rule_ != nullptr && (filtering_ || texts)) {
        keep = PageRule(*rule_, contexts_).MatchAll();
        keep.resize(links_.size());
    }
    if (filtering_) {
        kept_ = links_.Selected(keep);
    }
    // Taken only after kept_ is filled, as the addresses must follow the listed links. They are
    // read before the return below, so they are there without texts too.
    const LinkList& listed = Listed();
    addresses_.clear();
    addresses_.reserve(listed.size());
    for (std::size_t n = 0; n < listed.size(); ++n) {
        addresses_.push_back(AdmittedAddress(listed[n]));
    }
    if (!texts) {
        return;
    }
    // Under "Results only" the texts of the links the rule drops are never read.
    std::vector<ResultText> all = ReadResultTexts(links_, withContexts ? &contexts_ : nullptr, keep,
                                                  block_, filtering_ ? &keep : nullptr);
    if (!filtering_) {
        texts_ = std::move(all);
        return;
    }
    texts_.reserve(kept_.size());
    // Texts come by place among all links, while kept_ has closed the gaps: with marks 1, 0, 1 the
    // texts 0 and 2 become 0 and 1, beside their links.
    for (std::size_t n = 0; n < all.size(); ++n) {
        if (keep[n]) {
            texts_.push_back(std::move(all[n]));
        }
    }
}

void ResultsPage::Keep(const std::string& engine, const std::string& phrase, int number,
                       const ProbeMemory& probed) {
    if (keeper_ == nullptr) {
        return;
    }
    // A copy: the search may still hold the listed links.
    KeptPage page{engine, phrase, links_, contexts_, {}, number};
    // Goes over every link of the page, also those the rule dropped, so n is a place in page.Links
    // and not in Listed().
    for (std::size_t n = 0; n < page.Links.size(); ++n) {
        const std::string address = AdmittedAddress(page.Links[n]);
        std::optional<std::string> final = probed.Find(address);
        // A link never probed and one that ended at its own address are both left out, so it makes
        // no difference here whether ForgetIfSelf has already let the latter go.
        if (final && *final != address) {
            page.Finals.emplace_back(n, std::move(*final));
        }
    }
    keeper_->Keep(std::move(page));
}

} // namespace vestrel
