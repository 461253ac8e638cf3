// A page's redirect probes, several in flight at once, while its links are still admitted one
// by one in harvest order: link k is admitted only once its own probe has ended, and before
// anything of link k + 1.
#pragma once

#include "search/harvest.h"
#include "search/search_context.h"

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vestrel {

class LinkProbes {
public:
    // Probes carry `engineBase` as their referrer and sender; what they find goes to `memory`.
    LinkProbes(const SearchContext& context, ProbeMemory& memory, std::string engineBase,
               const LinkList& links);
    // Probes still in flight (the link loop ended early) are dropped.
    ~LinkProbes();
    LinkProbes(const LinkProbes&) = delete;
    LinkProbes& operator=(const LinkProbes&) = delete;

    // Admits link n of the page once its redirects are followed; n runs 0, 1, 2... An excluded link
    // is never requested; a link whose address a probe of this run already answered, or one that is
    // in flight, is not requested again; no probe is begun after Stop.
    bool Admit(size_t n, const std::string& title, const std::string& phrase);

private:
    enum class State { Unseen, NoProbe, Probing, Known };
    struct Link {
        std::string Address; // as admission reads it; empty for an "A" tag without a link
        State Probe = State::Unseen;
        std::string Final; // where its redirects ended, once Known
    };

    Link& Prepared(size_t k);
    // Starts the probes of links after the one whose turn it is, while the limits leave room.
    void LookAhead();
    // Begins the probe of link k, or joins one of the same address; false when none is needed.
    bool Probe(size_t k);
    void Ended(const std::string& address, const HttpResult& result);
    bool Allowed(const std::string& address) { return context_.Exclusions.IsAllowed(address); }

    const SearchContext& context_;
    ProbeMemory& memory_;
    const std::string engineBase_;
    const LinkList& texts_;
    std::vector<Link> links_;
    size_t turn_ = 0;     // the link admitted next
    size_t nextLook_ = 0; // the first link the look-ahead has not considered
    // Links waiting for the probe of an address in flight.
    std::unordered_map<std::string, std::vector<size_t>> inFlight_;
};

} // namespace vestrel
