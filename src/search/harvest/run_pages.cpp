#include "search/harvest/run_pages.h"

#include "common/ascii.h"
#include "web/url_tools.h"

#include <algorithm>
#include <unordered_set>

namespace vestrel {

std::size_t KeptPage::Bytes() const {
    std::size_t bytes =
        sizeof(KeptPage) + Engine.size() + Phrase.size() + Links.Bytes() + Contexts.Bytes();
    for (const auto& final : Finals) {
        bytes += sizeof(final) + final.second.capacity();
    }
    return bytes;
}

void RunPages::Clear() {
    pages_.clear();
    bytes_ = 0;
}

void RunPages::Keep(KeptPage page) {
    const auto same = std::find_if(pages_.begin(), pages_.end(), [&page](const KeptPage& kept) {
        return kept.Engine == page.Engine && kept.Phrase == page.Phrase &&
               kept.Number == page.Number;
    });
    if (same != pages_.end()) {
        bytes_ -= same->Bytes();
        pages_.erase(same);
    }
    bytes_ += page.Bytes();
    pages_.push_back(std::move(page));
    // The newest page stays, however large.
    while (bytes_ > budget_ && pages_.size() > 1) {
        bytes_ -= pages_.front().Bytes();
        pages_.pop_front();
    }
}

const KeptPage* RunPages::Find(const std::string& engine, const std::string& phrase,
                               const std::string& address) const {
    const KeptPage* first = nullptr;
    const std::string sought = AsciiLower(address);
    for (const KeptPage& page : pages_) {
        if (page.Engine != engine || page.Phrase != phrase) {
            continue;
        }
        if (!sought.empty()) {
            for (const std::string& listed : RowAddresses(page)) {
                if (AsciiLower(listed) == sought) {
                    return &page;
                }
            }
        }
        if (first == nullptr || page.Number < first->Number) {
            first = &page;
        }
    }
    return first;
}

std::vector<const KeptPage*> RunPages::OthersOf(const KeptPage& page) const {
    std::vector<const KeptPage*> others;
    for (const KeptPage& kept : pages_) {
        if (kept.Engine == page.Engine && &kept != &page) {
            others.push_back(&kept);
        }
    }
    return others;
}

std::vector<std::string> EntryAddresses(const LinkList& links) {
    std::vector<std::string> addresses;
    addresses.reserve(links.size());
    for (std::size_t n = 0; n < links.size(); ++n) {
        addresses.push_back(AdmittedAddress(links[n]));
    }
    return addresses;
}

std::vector<PageLink> PageLinks(const KeptPage& page, const std::vector<std::size_t>& entries) {
    std::unordered_map<std::size_t, const std::string*> finals;
    for (const auto& [n, final] : page.Finals) {
        finals.emplace(n, &final);
    }
    std::vector<PageLink> links;
    std::unordered_map<std::string, std::size_t> seen; // lower-cased address, its link
    for (const std::size_t n : entries) {
        if (n >= page.Links.size()) {
            continue;
        }
        const auto final = finals.find(n);
        std::string address =
            final != finals.end() ? *final->second : AdmittedAddress(page.Links[n]);
        if (address.empty()) {
            continue;
        }
        const auto [at, added] = seen.emplace(AsciiLower(address), links.size());
        if (added) {
            links.push_back({std::move(address), {}, {}});
        }
        PageLink& link = links[at->second];
        link.Entries.push_back(n);
        // A result's picture links to it too: its title is what says what it is.
        if (link.Text.empty()) {
            link.Text = std::string(page.Contexts.Text(n));
        }
    }
    return links;
}

std::vector<PageLink> PageLinks(const KeptPage& page) {
    std::vector<std::size_t> every(page.Links.size());
    for (std::size_t n = 0; n < every.size(); ++n) {
        every[n] = n;
    }
    return PageLinks(page, every);
}

std::vector<std::string> RowAddresses(const KeptPage& page,
                                      const std::vector<std::size_t>& entries) {
    std::vector<std::string> addresses;
    for (PageLink& link : PageLinks(page, entries)) {
        addresses.push_back(std::move(link.Address));
    }
    return addresses;
}

std::vector<std::string> RowAddresses(const KeptPage& page) {
    std::vector<std::string> addresses;
    for (PageLink& link : PageLinks(page)) {
        addresses.push_back(std::move(link.Address));
    }
    return addresses;
}

} // namespace vestrel
