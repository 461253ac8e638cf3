// From a query address to a list of links: download a page, clean file names, harvest links.
#pragma once

#include "search/link_context.h"
#include "search/page_download.h"
#include "search/workbench.h"
#include "web/html_parser.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vestrel {

// Fetches the address into the file (named through SafeFileName) with GET. Request failures are
// absorbed; a request that received nothing leaves no file, nor does a file that could not be
// written or closed. Throws FileCreateError when the file cannot be created.
DownloadResult DownloadToFile(Workbench& wb, const std::string& path, const std::string& address);

// The path with the characters a file name must not hold removed from its file name part.
std::string SafeFileName(const std::string& path);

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

private:
    friend class LinkHarvest;
    struct Span {
        std::size_t at = 0;
        std::size_t length = 0;
    };
    std::string texts_;                // every link the page set, back to back
    std::vector<Span> spans_{Span{}};  // where each one is; the first is the empty text
    std::vector<std::size_t> entries_; // the span of each entry
};

// Gathers the links of one page from its elements as the tokenizer makes them.
class LinkHarvest {
public:
    // `base` stands for the engine's base address. With `withContexts` the harvest also keeps
    // what each link is inside; without, that costs nothing.
    explicit LinkHarvest(std::string base, bool withContexts = false);

    void Take(const THTMLElement& element);
    // The links gathered so far; the harvest starts again empty.
    LinkList TakeLinks();
    // The contexts of the links gathered so far, one per entry (none without `withContexts`).
    LinkContexts TakeContexts();

private:
    std::string base_;
    LinkList links_;
    std::unique_ptr<LinkContextHarvest> contexts_;
    std::size_t current_ = 0; // the span of the current link; a tag without HREF repeats it
};

// One entry per "A" tag of the saved page, in page order, made absolute against EngineBaseUrl.
// Each element is harvested as the tokenizer makes it and none is kept. After every few
// megabytes of the page the window processes messages; a Stop heard then ends the harvest with
// the links of the part already read, which the run treats as those of a page whose download
// Stop cut short.
// With `contexts`, what each entry is inside goes there, one context per entry.
LinkList ExtractLinks(Workbench& wb, const std::string& path, LinkContexts* contexts = nullptr);

// The harvest over a page already tokenized: what ExtractLinks lists, with `base` standing for
// the engine's base address.
LinkList HarvestLinks(const std::vector<THTMLElement>& elements, const std::string& base,
                      LinkContexts* contexts = nullptr);

// The harvest of a whole page's bytes, tokenized as it goes.
LinkList HarvestPage(std::string_view page, const std::string& base,
                     LinkContexts* contexts = nullptr);

} // namespace vestrel
