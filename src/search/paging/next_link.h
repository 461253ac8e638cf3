// How a search finds an engine's next result page on the page itself: the links that say they
// lead there, and which of them may be read next.
#pragma once

#include "search/harvest/harvest.h"
#include "search/rules/result_rule.h"
#include "web/html_parser.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vestrel {

// The links of a page that may lead to its next page, found as the tokenizer makes its tags.
class NextLinkFinder {
public:
    // `page` is the number of the page being read: 1 for the first.
    explicit NextLinkFinder(int page) : page_(page) {}

    void Take(const HtmlElement& element);
    // The addresses as the page wrote them (entities read), best first: rel="next", then a link
    // whose label, title or text says "next" or a form whose button does (asked as its address
    // with its fields, as a browser sends a form by GET), then a link whose id or class names
    // "next", then the link numbered with the next page. Within each kind, in page order.
    std::vector<std::string> Candidates();

private:
    struct OpenLink {
        std::string Href;
        std::string Rel, Id, Class, Label, Title;
        std::string Text;
    };
    // A form, its fields so far, and whether a button of it says "next".
    struct OpenForm {
        std::string Action;
        std::vector<std::pair<std::string, std::string>> Fields;
        bool SaysNext = false;
        bool InButton = false;
        std::string ButtonText;
    };
    void Close();
    void TakeFormTag(const std::string& name, const HtmlTag& tag);
    void CloseForm();

    int page_;
    std::optional<OpenLink> open_;
    std::optional<OpenForm> form_;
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
