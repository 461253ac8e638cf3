// How a search finds an engine's next result page: the engine's own rule for it, or else the
// page's own link to it (rel="next", a link that says "next", the number of the next page).
//
// A next-page rule is one of:
//   a link rule, as result rules are written ("a.sb_pagN", ".pagination a.next"): the first link
//     of the page that it keeps leads to the next page;
//   "?NAME=FIRST+STEP": page n is the engine's query address with its parameter NAME set to
//     FIRST + (n - 1) * STEP ("?first=1+10": page 2 asks first=11, page 3 first=21).
#pragma once

#include "search/harvest.h"
#include "search/result_rule.h"
#include "web/html_parser.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vestrel {

struct NextPageRule {
    static constexpr std::size_t kMaxParameter = 64;
    // The most a counted parameter may reach on the last page a search reads.
    static constexpr std::uint64_t kMaxCount = 1000000;

    ResultRule Link;       // set: the link rule
    std::string Parameter; // otherwise: the query address's parameter that counts
    std::uint64_t First = 0;
    std::uint64_t Step = 0;

    bool operator==(const NextPageRule&) const = default;
};

// The most pages a search reads per engine and phrase.
inline constexpr int kMaxResultPages = 10;

// Reads a next-page rule; throws RuleSyntaxError, also for a counted parameter whose name or
// count on the last page a search may read would pass what a query address takes.
NextPageRule ParseNextPageRule(std::string_view text);
std::string FormatNextPageRule(const NextPageRule& rule);
// The address of page `number` (2 and up) under a counted-parameter rule.
std::string CountedPageAddress(const NextPageRule& rule, const std::string& query, int number);

// The result rule and next-page rule of one engine, as one profile line holds them:
// "RESULT RULE ; next NEXT RULE", either part may be missing.
struct ProfileRules {
    ResultRule Results;
    std::optional<NextPageRule> Next;
};

// Throws RuleSyntaxError; an empty text is no rule at all.
ProfileRules ParseProfileRules(std::string_view text);
// The text ParseProfileRules reads back to the same rules.
std::string FormatProfileRules(const ProfileRules& rules);
// The profile text with one part replaced and the other kept as written. Throws RuleSyntaxError
// when the kept part cannot be read.
std::string WithResultRule(std::string_view text, const ResultRule& results);
std::string WithNextPageRule(std::string_view text, const NextPageRule& next);

// The links of a page that may lead to its next page, found as the tokenizer makes its tags.
class NextLinkFinder {
public:
    // `page` is the number of the page being read: 1 for the first.
    explicit NextLinkFinder(int page) : page_(page) {}

    void Take(const HtmlElement& element);
    // The addresses as the page wrote them (entities read), best first: rel="next", then a link
    // whose label, title or text says "next", then one whose id or class does, then the link
    // numbered with the next page. Within each kind, in page order.
    std::vector<std::string> Candidates();

private:
    struct OpenLink {
        std::string Href;
        std::string Rel, Id, Class, Label, Title;
        std::string Text;
    };
    void Close();

    int page_;
    std::optional<OpenLink> open_;
    std::vector<std::string> kinds_[4];
};

// The addresses of the page's links that a next-page link rule keeps, in page order.
std::vector<std::string> RuleLinks(const LinkList& links, const LinkContexts& contexts,
                                   const ResultRule& rule);

// The first candidate that may be read as the next page of `page` (an absolute address): made
// absolute against it, an http or https address on the page's own host and port, none of
// `read` (page addresses without their "#part"). Empty when none may.
std::string ChooseNextPage(const std::string& page, const std::vector<std::string>& candidates,
                           const std::set<std::string>& read);

// Whether a link's words say "next page" in one of the languages engines answer in: "Next",
// "Nächste", "Suivant", "»"...
bool SaysNext(std::string_view words);

} // namespace vestrel
