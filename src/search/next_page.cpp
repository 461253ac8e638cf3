#include "search/next_page.h"

#include "common/ascii.h"
#include "web/url_tools.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <variant>

namespace vestrel {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool IsParameterChar(char c) {
    return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '_' || c == '-' || c == '.' || c == '[' ||
           c == ']';
}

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
    const std::uint64_t last = rule.First + rule.Step * std::uint64_t(kMaxResultPages - 1);
    if (last > NextPageRule::kMaxCount) {
        throw RuleSyntaxError(
            "The next-page rule \"" + std::string(text) + "\" would ask " + rule.Parameter + "=" +
            std::to_string(last) + " on page " + std::to_string(kMaxResultPages) + ", more than " +
            std::to_string(NextPageRule::kMaxCount) + " that a query address takes");
    }
    return rule;
}

// Arrows that stand for "next" beside a word or alone.
constexpr std::array<std::string_view, 5> kArrows = {">", "»", "›", "→", "≫"};

std::string_view WithoutArrows(std::string_view words, bool& hadArrow) {
    for (bool again = true; again;) {
        again = false;
        words = Trimmed(words);
        for (const std::string_view arrow : kArrows) {
            if (words.ends_with(arrow)) {
                words.remove_suffix(arrow.size());
                hadArrow = again = true;
            } else if (words.starts_with(arrow)) {
                words.remove_prefix(arrow.size());
                hadArrow = again = true;
            }
        }
    }
    return words;
}

constexpr std::array<std::string_view, 28> kNextWords = {"next",
                                                         "next page",
                                                         "next results",
                                                         "nächste",
                                                         "nächste seite",
                                                         "weiter",
                                                         "suivant",
                                                         "page suivante",
                                                         "siguiente",
                                                         "página siguiente",
                                                         "successiva",
                                                         "pagina successiva",
                                                         "successivo",
                                                         "próxima",
                                                         "próxima página",
                                                         "volgende",
                                                         "volgende pagina",
                                                         "следующая",
                                                         "Следующая",
                                                         "следующая страница",
                                                         "Следующая страница",
                                                         "下一页",
                                                         "下一頁",
                                                         "次へ",
                                                         "次のページ",
                                                         "다음",
                                                         "다음 페이지",
                                                         "dalej"};

bool HasToken(std::string_view list, std::string_view token) {
    for (size_t at = 0; at < list.size();) {
        while (at < list.size() && IsBlank(list[at])) {
            ++at;
        }
        size_t end = at;
        while (end < list.size() && !IsBlank(list[end])) {
            ++end;
        }
        if (AsciiLower(list.substr(at, end - at)) == token) {
            return true;
        }
        at = end;
    }
    return false;
}

bool NamesNext(std::string_view names) {
    return AsciiLower(names).find("next") != std::string::npos;
}

// An attribute value as the page meant it: apostrophes around it off, entities read.
std::string AttributeText(const std::string& value) {
    std::string_view text = value;
    if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') {
        text = text.substr(1, text.size() - 2);
    }
    return DecodeEntities(text);
}

// "HTTP://Host/" read as "http://Host/": the address functions know the scheme in lower case.
std::string WithLowerScheme(const std::string& address) {
    const size_t colon = address.find(':');
    return colon == std::string::npos
               ? address
               : AsciiLower(std::string_view(address).substr(0, colon)) + address.substr(colon);
}

std::string_view ResultPart(std::string_view text) {
    return text.substr(0, text.find(';'));
}

std::string_view NextPart(std::string_view text) {
    const size_t semicolon = text.find(';');
    return semicolon == std::string_view::npos ? std::string_view() : text.substr(semicolon + 1);
}

} // namespace

NextPageRule ParseNextPageRule(std::string_view text) {
    text = Trimmed(text);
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
    const std::uint64_t value = rule.First + rule.Step * std::uint64_t(std::max(number - 1, 0));
    return WithQueryParameter(query, rule.Parameter, std::to_string(value));
}

ProfileRules ParseProfileRules(std::string_view text) {
    ProfileRules rules;
    if (const std::string_view results = Trimmed(ResultPart(text)); !results.empty()) {
        rules.Results = ParseResultRule(results);
    }
    if (text.find(';') == std::string_view::npos) {
        return rules;
    }
    const std::string_view next = Trimmed(NextPart(text));
    if (!next.starts_with("next") || (next.size() > 4 && !IsBlank(next[4]))) {
        throw RuleSyntaxError(
            "After \";\" a rule line holds \"next\" and the next-page rule, not \"" +
            std::string(next) + "\"");
    }
    if (Trimmed(next.substr(4)).empty()) {
        throw RuleSyntaxError("The next-page rule after \"next\" is missing");
    }
    rules.Next = ParseNextPageRule(next.substr(4));
    return rules;
}

std::string FormatProfileRules(const ProfileRules& rules) {
    std::string text = rules.Results.empty() ? std::string() : FormatResultRule(rules.Results);
    if (rules.Next) {
        text += (text.empty() ? "; next " : " ; next ") + FormatNextPageRule(*rules.Next);
    }
    return text;
}

std::string WithResultRule(std::string_view text, const ResultRule& results) {
    ProfileRules rules = ParseProfileRules(text);
    rules.Results = results;
    return FormatProfileRules(rules);
}

std::string WithNextPageRule(std::string_view text, const NextPageRule& next) {
    ProfileRules rules = ParseProfileRules(text);
    rules.Next = next;
    return FormatProfileRules(rules);
}

bool SaysNext(std::string_view words) {
    bool hadArrow = false;
    const std::string_view bare = WithoutArrows(words, hadArrow);
    if (bare.empty()) {
        return hadArrow;
    }
    const std::string lower = AsciiLower(bare);
    return std::find(kNextWords.begin(), kNextWords.end(), lower) != kNextWords.end();
}

void NextLinkFinder::Take(const HtmlElement& element) {
    if (const HtmlText* text = std::get_if<HtmlText>(&element)) {
        // Enough of the text to read a label; a link holding a whole article is no next link.
        if (open_ && open_->Text.size() < 200) {
            open_->Text += text->Text;
            open_->Text += ' ';
        }
        return;
    }
    const HtmlTag& tag = std::get<HtmlTag>(element);
    const std::string name = AsciiUpper(tag.TagName);
    if (name != "A" && name != "/A" && name != "LINK") {
        return;
    }
    Close();
    if (name == "/A") {
        return;
    }
    OpenLink link;
    for (const HtmlParam& param : tag.Params) {
        if (param.Key == "HREF") {
            link.Href = AdmittedAddress(
                AddressWithoutControls(DecodeEntities(param.Value, AddressCharMap)));
        } else if (param.Key == "REL") {
            link.Rel = AttributeText(param.Value);
        } else if (param.Key == "ID") {
            link.Id = AttributeText(param.Value);
        } else if (param.Key == "CLASS") {
            link.Class = AttributeText(param.Value);
        } else if (param.Key == "ARIA-LABEL") {
            link.Label = AttributeText(param.Value);
        } else if (param.Key == "TITLE") {
            link.Title = AttributeText(param.Value);
        }
    }
    if (name == "LINK") {
        if (!link.Href.empty() && HasToken(link.Rel, "next")) {
            kinds_[0].push_back(std::move(link.Href));
        }
        return;
    }
    open_ = std::move(link);
}

void NextLinkFinder::Close() {
    if (!open_) {
        return;
    }
    OpenLink link = std::move(*open_);
    open_.reset();
    if (link.Href.empty() || link.Href.starts_with('#')) {
        return;
    }
    if (HasToken(link.Rel, "next")) {
        kinds_[0].push_back(std::move(link.Href));
    } else if (SaysNext(link.Label) || SaysNext(link.Title) || SaysNext(link.Text)) {
        kinds_[1].push_back(std::move(link.Href));
    } else if (NamesNext(link.Id) || NamesNext(link.Class)) {
        kinds_[2].push_back(std::move(link.Href));
    } else if (Trimmed(link.Text) == std::to_string(page_ + 1)) {
        kinds_[3].push_back(std::move(link.Href));
    }
}

std::vector<std::string> NextLinkFinder::Candidates() {
    Close();
    std::vector<std::string> all;
    for (const std::vector<std::string>& kind : kinds_) {
        all.insert(all.end(), kind.begin(), kind.end());
    }
    return all;
}

std::vector<std::string> RuleLinks(const LinkList& links, const LinkContexts& contexts,
                                   const ResultRule& rule) {
    std::vector<std::string> kept;
    if (contexts.size() != links.size()) {
        return kept;
    }
    const PageRule resolved(rule, contexts);
    for (size_t n = 0; n < links.size(); ++n) {
        if (resolved.Matches(n)) {
            if (std::string address = AdmittedAddress(links[n]); !address.empty()) {
                kept.push_back(std::move(address));
            }
        }
    }
    return kept;
}

std::string ChooseNextPage(const std::string& page, const std::vector<std::string>& candidates,
                           const std::set<std::string>& read) {
    const UrlParts from = ParseUrl(WithLowerScheme(page));
    for (const std::string& candidate : candidates) {
        std::string address = ResolveAddress(page, candidate);
        address.resize(std::min(address.size(), address.find('#')));
        const std::string scheme = AsciiLower(UrlScheme(address));
        if (scheme != "http:" && scheme != "https:") {
            continue;
        }
        const UrlParts to = ParseUrl(WithLowerScheme(address));
        if (AsciiLower(to.Host) != AsciiLower(from.Host) || to.Port != from.Port ||
            read.count(address) > 0) {
            continue;
        }
        return address;
    }
    return {};
}

} // namespace vestrel
