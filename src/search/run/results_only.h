// "Results only": a search lists, for each engine that has a result rule, only the links its
// rule keeps, and never requests the others; the pages of a search are kept for learning rules.
#pragma once

#include "engines/result_profiles.h"
#include "search/harvest/harvest.h"
#include "search/harvest/link_context.h"
#include "search/harvest/run_pages.h"
#include "search/paging/next_page_rule.h"
#include "search/rules/result_rule.h"
#include "search/rules/result_texts.h"
#include "search/run/probe_memory.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vestrel {

// What a search does about result rules.
struct ResultFilter {
    bool ResultsOnly = false; // "Results only"
    // Where the search keeps its pages for "Learn results", emptied when a search starts; null
    // keeps none.
    RunPages* KeepPages = nullptr;
};

// The engines' rules as the profiles file holds them.
class EngineRules {
public:
    EngineRules() = default;
    explicit EngineRules(const std::vector<EngineProfile>& profiles);
    // The profiles file beside the engine list; none when it is missing.
    static EngineRules Read(const std::string& engineListPath);

    // Null when the engine has no result rule or its rules cannot be read.
    const ResultRule* For(const std::string& title) const;
    // Null when the engine has no next-page rule or its rules cannot be read.
    const NextPageRule* NextFor(const std::string& title) const;
    // The engine's result block; null when its line names none or cannot be read.
    const ResultBlock* BlockFor(const std::string& title) const;
    // The cookies the engine's line names, as a Cookie line's value ("A=1; B=2"); empty for none.
    std::string CookiesFor(const std::string& title) const;
    // Why the engine's rule cannot be read; empty when it can or when there is none.
    std::string ProblemOf(const std::string& title) const;

private:
    std::map<std::string, ProfileRules> rules_;
    std::map<std::string, std::string> problems_;
};

// The titles of those engines that a "Results only" search lists every link of.
std::vector<std::string> EnginesWithoutRule(const EngineRules& rules,
                                            const std::vector<std::string>& titles);

// The links of a harvested page that the rule keeps, in page order.
LinkList ResultLinks(const LinkList& links, const LinkContexts& contexts, const ResultRule& rule);

// One engine page of a search, as the filter wants it harvested, listed and kept.
class ResultsPage {
public:
    // `rule` is the engine's rule, null when it has none, and `block` its result block;
    // `withContexts` gathers the links' contexts also when neither the filter, learning nor the
    // rule's result texts need them.
    ResultsPage(const ResultFilter& filter, const ResultRule* rule, bool withContexts = false,
                const ResultBlock* block = nullptr);

    // Harvests the saved page; contexts are gathered only when a rule or learning needs them.
    // `alsoSee` is handed each element of the page. With `texts`, each listed link's title and
    // snippet are read too (ListedTexts).
    void Harvest(const std::string& path, const std::string& base,
                 const HtmlParser::KeepGoing& keepGoing, const ElementSeen& alsoSee = {},
                 bool texts = false);
    // The links the search lists: those the rule keeps under "Results only", otherwise all.
    const LinkList& Listed() const { return filtering_ ? kept_ : links_; }
    // One text per listed link, in the same order; empty unless the harvest read them.
    const std::vector<ResultText>& ListedTexts() const { return texts_; }
    // The listed links' texts handed over; ListedTexts is empty afterwards.
    std::vector<ResultText> TakeListedTexts() { return std::move(texts_); }
    // Each listed link's address as admission reads it (AdmittedAddress), in the same order:
    // read once for the ranks, the next page's test and the probes.
    const std::vector<std::string>& ListedAddresses() const { return addresses_; }
    // Whether a rule decides what is listed, and how many links the page had before it did.
    bool Filtering() const { return filtering_; }
    size_t AllLinks() const { return links_.size(); }
    // Every link of the page and their contexts (empty when none were gathered).
    const LinkList& EveryLink() const { return links_; }
    const LinkContexts& Contexts() const { return contexts_; }
    // Hands a copy of the page to the filter's keeper, with where the search's probes found its
    // links' redirects to end.
    void Keep(const std::string& engine, const std::string& phrase, int number,
              const ProbeMemory& probed);

private:
    RunPages* keeper_;
    const ResultRule* rule_;
    const ResultBlock* block_;
    bool filtering_;
    bool withContexts_;
    LinkList links_;
    LinkContexts contexts_;
    LinkList kept_;
    std::vector<ResultText> texts_;
    std::vector<std::string> addresses_;
};

} // namespace vestrel
