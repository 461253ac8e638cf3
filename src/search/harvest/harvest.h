// The links of a result page: every "A" tag's address made absolute, in page order, and what each
// link is inside when a rule needs it.
#pragma once

#include "search/harvest/element_stack.h"
#include "search/harvest/link_context.h"
#include "search/harvest/page_text.h"
#include "web/html_parser.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vestrel {

// Scheme, "//", host and, when the engine's address names one, its port: what an engine's
// relative links join.
std::string EngineBase(const std::string& beforeTerm);

// The links of one page: one entry per "A" tag that adds one, in page order. An entry that repeats
// the current link shares its text, so a page of bare "A" tags behind a long link stays as small
// as the page.
class LinkList {
public:
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    std::string_view operator[](std::size_t n) const;
    // The entries whose flag is set, in order; `keep` has one flag per entry.
    LinkList Selected(const std::vector<bool>& keep) const;
    // About how much memory the list takes.
    std::size_t Bytes() const;

    // The page's text as a person reads it (PageText), and where entry n's own text stands in
    // it: from its "A" tag to its end, or to the next "A".
    const std::string& PageText() const { return pageText_; }
    TextRange TextOf(std::size_t n) const { return ranges_[n]; }

private:
    friend class LinkHarvest;
    struct Span {
        std::size_t at = 0;
        std::size_t length = 0;
    };
    std::string texts_;                // every link the page set, back to back
    std::vector<Span> spans_{Span{}};  // where each one is; the first is the empty text
    std::vector<std::size_t> entries_; // the span of each entry
    std::string pageText_;
    std::vector<TextRange> ranges_; // per entry
};

// Gathers the links of one page from its elements as the tokenizer makes them.
class LinkHarvest {
public:
    // `base` stands for the engine's base address. With `withContexts` the harvest also keeps
    // what each link is inside; without, that costs nothing. Without `withTexts` it keeps no
    // page text (PageText and TextOf are empty), as a harvest that reads no result's details.
    explicit LinkHarvest(std::string base, bool withContexts = false, bool withTexts = true);

    void Take(const HtmlElement& element);
    // The links gathered so far; the harvest starts again empty.
    LinkList TakeLinks();
    // The contexts of the links gathered so far, one per entry (none without `withContexts`);
    // taken before the links.
    LinkContexts TakeContexts();

private:
    // The text of the entries whose "A" is still open ends here.
    void EndOpenEntries();

    std::string base_;
    LinkList links_;
    std::unique_ptr<LinkContextHarvest> contexts_;
    std::size_t current_ = 0; // the span of the current link; a tag without HREF repeats it
    PageText text_;
    bool withTexts_ = true;
    RawTextState raw_;
    std::size_t openEntries_ = 0; // the first entry whose text has not ended
};

// One entry per "A" tag of the saved page, in page order, made absolute against `base` (the
// engine's base address). Each element is harvested as the tokenizer makes it and none is kept.
// After every few megabytes of the page `keepGoing` is asked (the window processes messages
// there); false ends the harvest with the links of the part already read, which the run treats
// as those of a page whose download Stop cut short.
// With `contexts`, what each entry is inside goes there, one context per entry; `alsoSee` is
// handed each element too (what else reads the page looks there).
using ElementSeen = std::function<void(const HtmlElement&)>;
LinkList ExtractLinks(const std::string& path, const std::string& base,
                      const HtmlParser::KeepGoing& keepGoing, LinkContexts* contexts = nullptr,
                      const ElementSeen& alsoSee = {}, bool withTexts = true);

// The harvest over a page already tokenized: what ExtractLinks lists, with `base` standing for
// the engine's base address.
LinkList HarvestLinks(const std::vector<HtmlElement>& elements, const std::string& base,
                      LinkContexts* contexts = nullptr);

// The harvest of a whole page's bytes, tokenized as it goes.
LinkList HarvestPage(std::string_view page, const std::string& base,
                     LinkContexts* contexts = nullptr, bool withTexts = true);

} // namespace vestrel
