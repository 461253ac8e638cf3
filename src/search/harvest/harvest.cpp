#include "search/harvest/harvest.h"

#include "common/ascii.h"
#include "common/line_file.h"
#include "web/html_parser.h"
#include "web/url_tools.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <variant>

namespace vestrel {
namespace {

// How long the apostrophe at the front of `text` is, written as "'" or "%27"; 0 when none.
size_t LeadingApostrophe(std::string_view text) {
    if (text.starts_with('\'')) {
        return 1;
    }
    if (text.starts_with("%27")) {
        return 3;
    }
    return 0;
}

size_t TrailingApostrophe(std::string_view text) {
    if (text.ends_with('\'')) {
        return 1;
    }
    if (text.ends_with("%27")) {
        return 3;
    }
    return 0;
}

// Blanks around an address are no part of it.
std::string_view WithoutBlanks(std::string_view text) {
    while (text.starts_with(' ')) {
        text.remove_prefix(1);
    }
    while (text.ends_with(' ')) {
        text.remove_suffix(1);
    }
    return text;
}

// An address as the engine's page meant it: absolute ones kept, the rest made absolute against
// the engine's base; empty for a value that holds no address. Pages quote values with apostrophes
// that the tokenizer keeps and admission strips later, so the value is classified without them
// and they are put back around it.
std::string JoinLink(std::string_view value, const std::string& base) {
    const size_t lead = LeadingApostrophe(value);
    std::string_view core = value.substr(lead);
    const size_t trail = TrailingApostrophe(core);
    core.remove_suffix(trail);
    core = WithoutBlanks(core);
    if (core.empty()) {
        return {};
    }

    std::string joined(value.substr(0, lead));
    if (StartsWithUrlScheme(core)) {
        joined += core;
    } else if (core.starts_with("//")) {
        const size_t colon = base.find(':');
        joined += colon == std::string::npos ? std::string_view()
                                             : std::string_view(base).substr(0, colon + 1);
        joined += core;
    } else if (core.starts_with('/')) {
        joined += base;
        joined += core;
    } else {
        joined += base;
        joined += '/';
        joined += core;
    }
    joined += value.substr(value.size() - trail);
    return joined;
}

} // namespace

// Relative links of an engine on another port than the default must go back to that port.
std::string EngineBase(const std::string& beforeTerm) {
    const UrlParts parts = ParseUrl(beforeTerm);
    std::string base = UrlScheme(beforeTerm) + "//" + UrlHost(beforeTerm);
    if (!parts.Port.empty()) {
        base += ":" + parts.Port;
    }
    return base;
}

std::string_view LinkList::operator[](size_t n) const {
    const Span& span = spans_[entries_[n]];
    return std::string_view(texts_).substr(span.at, span.length);
}

LinkList LinkList::Selected(const std::vector<bool>& keep) const {
    LinkList selected;
    selected.texts_ = texts_;
    selected.spans_ = spans_;
    selected.pageText_ = pageText_;
    for (size_t n = 0; n < entries_.size() && n < keep.size(); ++n) {
        if (keep[n]) {
            selected.entries_.push_back(entries_[n]);
            selected.ranges_.push_back(ranges_[n]);
        }
    }
    return selected;
}

size_t LinkList::Bytes() const {
    return texts_.capacity() + spans_.capacity() * sizeof(Span) +
           entries_.capacity() * sizeof(size_t) + pageText_.size() +
           ranges_.size() * sizeof(TextRange);
}

LinkHarvest::LinkHarvest(std::string base, bool withContexts, bool withTexts)
    : base_(std::move(base)), withTexts_(withTexts) {
    if (withContexts) {
        contexts_ = std::make_unique<LinkContextHarvest>();
    }
}

void LinkHarvest::EndOpenEntries() {
    for (; openEntries_ < links_.ranges_.size(); ++openEntries_) {
        links_.ranges_[openEntries_].End = text_.Size();
    }
}

void LinkHarvest::Take(const HtmlElement& element) {
    const HtmlTag* tag = std::get_if<HtmlTag>(&element);
    if (tag == nullptr) {
        if (const HtmlText* text = std::get_if<HtmlText>(&element); text != nullptr) {
            if (withTexts_ && !raw_.Inside()) {
                text_.Append(text->Raw);
            }
            if (contexts_) {
                contexts_->TakeText(text->Text);
            }
        }
        return;
    }
    const bool wasRaw = raw_.Inside();
    raw_.Take(*tag);
    if (withTexts_ && !wasRaw && BreaksText(tag->TagName)) {
        text_.Break();
    }
    if (contexts_) {
        contexts_->Take(*tag, text_.Text());
    }
    // The tokenizer upper-cases tag names.
    const std::string_view name = tag->TagName;
    if (name == "/A" && !wasRaw) {
        EndOpenEntries();
    }
    if (name != "A") {
        return;
    }
    EndOpenEntries();
    for (const HtmlParam& param : tag->Params) {
        if (param.Key != "HREF") {
            continue;
        }
        // Attribute values stay raw in the tokenizer; "&amp;" in an address means "&". Blanks
        // and control bytes count as a browser counts them.
        const std::string link =
            JoinLink(AddressWithoutControls(DecodeEntities(param.Value, AddressCharMap)), base_);
        if (link.empty()) {
            // A placeholder link (a button, a logo): nothing to list, the page goes on.
            return;
        }
        links_.spans_.push_back({links_.texts_.size(), link.size()});
        links_.texts_ += link;
        current_ = links_.spans_.size() - 1;
    }
    links_.entries_.push_back(current_);
    links_.ranges_.push_back({text_.Size(), text_.Size()});
    if (contexts_) {
        contexts_->LinkAdded();
    }
}

LinkList LinkHarvest::TakeLinks() {
    EndOpenEntries();
    LinkList links = std::move(links_);
    links.pageText_ = text_.Take();
    // What the page's text grew by while it was read is no part of what the list keeps.
    links.pageText_.shrink_to_fit();
    links_ = LinkList();
    current_ = 0;
    openEntries_ = 0;
    raw_ = RawTextState();
    return links;
}

LinkContexts LinkHarvest::TakeContexts() {
    return contexts_ ? contexts_->TakeContexts(text_.Text()) : LinkContexts();
}

LinkList ExtractLinks(const std::string& path, const std::string& base,
                      const HtmlParser::KeepGoing& keepGoing, LinkContexts* contexts,
                      const ElementSeen& alsoSee, bool withTexts) {
    const std::string page = ReadFileBytes(path);
    LinkHarvest harvest(base, contexts != nullptr, withTexts);
    HtmlParser parser;
    parser.ParsePage(
        page,
        [&harvest, &alsoSee](HtmlElement&& element) {
            harvest.Take(element);
            if (alsoSee) {
                alsoSee(element);
            }
        },
        keepGoing);
    if (contexts != nullptr) {
        *contexts = harvest.TakeContexts();
    }
    return harvest.TakeLinks();
}

LinkList HarvestLinks(const std::vector<HtmlElement>& elements, const std::string& base,
                      LinkContexts* contexts) {
    LinkHarvest harvest(base, contexts != nullptr);
    for (const HtmlElement& element : elements) {
        harvest.Take(element);
    }
    if (contexts != nullptr) {
        *contexts = harvest.TakeContexts();
    }
    return harvest.TakeLinks();
}

LinkList HarvestPage(std::string_view page, const std::string& base, LinkContexts* contexts,
                     bool withTexts) {
    LinkHarvest harvest(base, contexts != nullptr, withTexts);
    HtmlParser parser;
    parser.ParsePage(page, [&harvest](HtmlElement&& element) { harvest.Take(element); });
    if (contexts != nullptr) {
        *contexts = harvest.TakeContexts();
    }
    return harvest.TakeLinks();
}

} // namespace vestrel
