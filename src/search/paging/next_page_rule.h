// An engine's own rule for finding its next result page, kept after "; next" with its result
// rule in the profiles file. A next-page rule is one of:
//   a link rule, as result rules are written ("a.sb_pagN", ".pagination a.next"): the first link
//     of the page that it keeps leads to the next page;
//   "?NAME=FIRST+STEP": page n is the engine's query address with its parameter NAME set to
//     FIRST + (n - 1) * STEP ("?first=1+10": page 2 asks first=11, page 3 first=21).
#pragma once

#include "search/rules/result_rule.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

// The result rule, the result block and the next-page rule of one engine, as one profile line
// holds them: "RESULT RULE ; block BLOCK ; next NEXT RULE", any part may be missing. Without a
// block, a result's block is the outermost element around its link that holds no other result's
// link.
struct ProfileRules {
    ResultRule Results;
    std::optional<ResultBlock> Block;
    std::optional<NextPageRule> Next;
    // "; cookie NAME=VALUE", as many as given: cookies the browser style sends the engine (its
    // consent cookie, say).
    std::vector<std::string> Cookies;
};

// Throws RuleSyntaxError; an empty text is no rule at all.
ProfileRules ParseProfileRules(std::string_view text);
// The text ParseProfileRules reads back to the same rules.
std::string FormatProfileRules(const ProfileRules& rules);
// The profile text with one part replaced and the other kept as written. Throws RuleSyntaxError
// when the kept part cannot be read.
std::string WithResultRule(std::string_view text, const ResultRule& results);
std::string WithNextPageRule(std::string_view text, const NextPageRule& next);

} // namespace vestrel
