/*
 * Turns the text of a profile line into rules and back. The line is cut at its semicolons: the
 * first piece is the result rule, and each later one is told by its first word. A next-page rule
 * is either counted, when it starts with a question mark, or a link rule handed to the result rule
 * parser. Broken text ends in a RuleSyntaxError, so callers get a complete set of rules or none.
 * Replacing one part goes through the same parser and formatter, so the two must agree on the
 * syntax.
 */
#include "search/paging/next_page_rule.h"

#include "common/ascii.h"
#include "web/url_tools.h"

#include <algorithm>
#include <charconv>

namespace vestrel {
namespace {

bool IsParameterChar(char c) {
    return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '_' || c == '-' || c == '.' || c == '[' ||
           c == ']';
}

// Nine digits at most keep the value below a billion, so neither from_chars nor the sum for the
// last page in CountedRule can overflow. Signs, blanks and an empty text give nullopt.
std::optional<std::uint64_t> Count(std::string_view digits) {
    std::uint64_t value = 0;
    if (digits.empty() || digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), IsAsciiDigit)) {
        return std::nullopt;
    }
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return value;
}

NextPageRule CountedRule(std::string_view text) {
    const auto wrong = [text] {
        return RuleSyntaxError("The next-page rule \"" + std::string(text) +
                               "\" is no ?NAME=FIRST+STEP, such as ?first=1+10");
    };
    const size_t equals = text.find('=');
    // Looking for the plus only from the equals sign on keeps one inside the name from being taken
    // as the separator. In "?first=1+10" the signs are at 6 and 8, giving "first", "1" and "10".
    const size_t plus = text.find('+', equals == std::string_view::npos ? 0 : equals);
    if (equals == std::string_view::npos || plus == std::string_view::npos) {
        throw wrong();
    }
    NextPageRule rule;
    rule.Parameter = std::string(text.substr(1, equals - 1));
    if (rule.Parameter.empty() ||
        !std::all_of(rule.Parameter.begin(), rule.Parameter.end(), IsParameterChar)) {
        throw wrong();
    }
    if (rule.Parameter.size() > NextPageRule::kMaxParameter) {
        throw RuleSyntaxError("The next-page parameter \"" + rule.Parameter.substr(0, 20) +
                              "...\" is longer than " +
                              std::to_string(NextPageRule::kMaxParameter) + " characters");
    }
    const auto first = Count(text.substr(equals + 1, plus - equals - 1));
    const auto step = Count(text.substr(plus + 1));
    if (!first || !step) {
        throw wrong();
    }
    rule.First = *first;
    rule.Step = *step;
    if (rule.Step == 0) {
        throw RuleSyntaxError("The next-page rule \"" + std::string(text) +
                              "\" asks the same page again: its step is 0");
    }
    // The last page is checked here, so that a search cannot pass the limit midway: "?first=1+10"
    // reaches 1 + 10 * 9 = 91, while a step of 111112 would reach 1000009 and is refused.
    const std::uint64_t last = rule.First + rule.Step * std::uint64_t(kMaxResultPages - 1);
    if (last > NextPageRule::kMaxCount) {
        throw RuleSyntaxError(
            "The next-page rule \"" + std::string(text) + "\" would ask " + rule.Parameter + "=" +
            std::to_string(last) + " on page " + std::to_string(kMaxResultPages) + ", more than " +
            std::to_string(NextPageRule::kMaxCount) + " that a query address takes");
    }
    return rule;
}

std::string_view ResultPart(std::string_view text) {
    return text.substr(0, text.find(';'));
}

// Empty both without a semicolon and when nothing follows it, so the caller has to look for the
// semicolon itself to tell the two apart.
std::string_view NextPart(std::string_view text) {
    const size_t semicolon = text.find(';');
    return semicolon == std::string_view::npos ? std::string_view() : text.substr(semicolon + 1);
}

} // namespace

NextPageRule ParseNextPageRule(std::string_view text) {
    text = TrimAsciiBlanks(text);
    if (text.starts_with('?')) {
        return CountedRule(text);
    }
    NextPageRule rule;
    rule.Link = ParseResultRule(text);
    return rule;
}

std::string FormatNextPageRule(const NextPageRule& rule) {
    if (!rule.Link.empty()) {
        return FormatResultRule(rule.Link);
    }
    return "?" + rule.Parameter + "=" + std::to_string(rule.First) + "+" +
           std::to_string(rule.Step);
}

std::string CountedPageAddress(const NextPageRule& rule, const std::string& query, int number) {
    // The clamp keeps a number below 1 from wrapping round to a huge unsigned value; such pages
    // get First, as page 1 does. With 1+10, page 3 gets 1 + 10 * 2 = 21.
    const std::uint64_t value = rule.First + rule.Step * std::uint64_t(std::max(number - 1, 0));
    return WithQueryParameter(query, rule.Parameter, std::to_string(value));
}

ProfileRules ParseProfileRules(std::string_view text) {
    ProfileRules rules;
    if (const std::string_view results = TrimAsciiBlanks(ResultPart(text)); !results.empty()) {
        rules.Results = ParseResultRule(results);
    }
    // The parts after the result rule, each named by its first word.
    for (std::string_view rest = NextPart(text); text.find(';') != std::string_view::npos;) {
        const std::string_view part = TrimAsciiBlanks(ResultPart(rest));
        const std::string_view word = part.substr(0, part.find_first_of(" \t"));
        const std::string_view value = TrimAsciiBlanks(part.substr(word.size()));
        // A second "next" or "block" fails its condition and ends in the error branch, as does the
        // empty part after a trailing semicolon. Cookies may repeat and keep their order.
        if (word == "next" && !rules.Next) {
            if (value.empty()) {
                throw RuleSyntaxError("The next-page rule after \"next\" is missing");
            }
            rules.Next = ParseNextPageRule(value);
        } else if (word == "block" && !rules.Block) {
            if (value.empty()) {
                throw RuleSyntaxError("The result block after \"block\" is missing");
            }
            rules.Block = ParseResultBlock(value);
        } else if (word == "cookie") {
            const size_t equals = value.find('=');
            // The name must be non-empty and free of blanks and commas; the value may hold them or
            // be empty. Without any such character the search gives npos, which is never below the
            // position of the equals sign.
            if (equals == 0 || equals == std::string_view::npos ||
                value.find_first_of(" \t,") < equals) {
                throw RuleSyntaxError("A cookie after \"cookie\" is NAME=VALUE, not \"" +
                                      std::string(value) + "\"");
            }
            rules.Cookies.emplace_back(value);
        } else {
            throw RuleSyntaxError("After \";\" a rule line holds \"next\" and the next-page rule "
                                  "or \"block\" and the result block, not \"" +
                                  std::string(part) + "\"");
        }
        if (rest.find(';') == std::string_view::npos) {
            break;
        }
        rest = NextPart(rest);
    }
    return rules;
}

std::string FormatProfileRules(const ProfileRules& rules) {
    std::string text = rules.Results.empty() ? std::string() : FormatResultRule(rules.Results);
    if (rules.Block) {
        // With no text before it, a part still starts with a semicolon, so the parser sees an
        // empty result rule instead of reading "block" as one. Parts come out as block, next,
        // cookies, whatever their order was when read.
        text += (text.empty() ? "; block " : " ; block ") + FormatResultBlock(*rules.Block);
    }
    if (rules.Next) {
        text += (text.empty() ? "; next " : " ; next ") + FormatNextPageRule(*rules.Next);
    }
    for (const std::string& cookie : rules.Cookies) {
        text += (text.empty() ? "; cookie " : " ; cookie ") + cookie;
    }
    return text;
}

std::string WithResultRule(std::string_view text, const ResultRule& results) {
    // The whole text is parsed first, so an unreadable part throws before anything is replaced. An
    // empty result rule drops that part from the line.
    ProfileRules rules = ParseProfileRules(text);
    rules.Results = results;
    return FormatProfileRules(rules);
}

std::string WithNextPageRule(std::string_view text, const NextPageRule& next) {
    ProfileRules rules = ParseProfileRules(text);
    rules.Next = next;
    return FormatProfileRules(rules);
}

} // namespace vestrel
