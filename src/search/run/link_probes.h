// The redirect probes of a phrase's result pages, several in flight at once and across pages,
// while the links are still admitted one by one in harvest order, page after page: link k is
// admitted only once its own probe has ended, and before anything of link k + 1.
#pragma once

#include "search/harvest/harvest.h"
#include "search/run/search_context.h"
#include "search/run/search_journal.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vestrel {

// What a search knows of a harvested link besides its address: what its row's details begin as.
struct LinkDetails {
    int Rank = 0; // 0: it has none (an "A" tag before any link)
    int Page = 0;
    std::string Title;
    std::string Snippet;
    std::string Key; // SameResultKey of the link's address, which its rank is counted by
};

class LinkProbes {
public:
    // What the probes find goes to `memory`; a result seen without a row, to `journal` if any.
    // `pump`, when set, runs while a link's turn waits for its probe; it must not touch these
    // probes.
    LinkProbes(const SearchContext& context, ProbeMemory& memory, SearchJournal* journal = nullptr,
               std::function<void()> pump = {});
    // Probes still in flight (the link loop ended early) are dropped; other requests stay.
    ~LinkProbes();
    LinkProbes(const LinkProbes&) = delete;
    LinkProbes& operator=(const LinkProbes&) = delete;

    // Adds a page's links after those added before; their probes carry `engineBase` as referrer
    // and sender. `details`, when given, has one entry per link, and so has `addresses`, the
    // links' addresses as admission reads them (read here when not given). Returns the number of
    // the page's first link.
    size_t Append(const std::string& engineBase, const LinkList& links,
                  std::vector<LinkDetails> details = {},
                  const std::vector<std::string>& addresses = {});

    // Admits link n once its redirects are followed; n runs 0, 1, 2... An excluded link
    // is never requested; a link whose address a probe of this run already answered, or one that is
    // in flight, is not requested again; no probe is begun after Stop.
    // A link with details gives its row details; the links of the same result (SameResultKey of
    // where they ended) are gathered, so each such row's "found by" names every engine that
    // listed it, a link dropped as a duplicate too. All of it is one phrase's.
    bool Admit(size_t n, const std::string& title, const std::string& phrase);

    // The phrase goes on where a cut run left it: the list's rows from `firstRow` on are the
    // results its pages gave, and `seen` those its links listed without a row, so a later link
    // of the same result joins their "found by".
    void TakeOver(size_t firstRow, const std::vector<SeenResult>* seen);

private:
    enum class State { Unseen, NoProbe, Probing, Known };
    struct Link {
        size_t Base = 0;     // the engine base of its page, in bases_
        size_t InPage = 0;   // its number on its page
        std::string Host;    // of Address, what the per-host limit counts
        std::string Address; // as admission reads it; empty for an "A" tag without a link
        State Probe = State::Unseen;
        std::string Final; // where its redirects ended, once Known
        std::optional<LinkDetails> Details;
    };
    // The engines that listed one result, and the rows it became.
    struct SameResult {
        std::vector<EngineRank> Engines;
        std::vector<RowId> Rows;
    };
    void NoteDetails(Link& link, const std::string& final, const std::string& title, RowId added);

    Link& Prepared(size_t k);
    // Starts the probes of links after the one whose turn it is, while the limits leave room: a
    // link whose host has its share of probes under way waits aside, and links of other hosts
    // (the next pages') go ahead of it.
    void LookAhead();
    // Whether a probe to the link's host may begin now.
    bool HostHasRoom(const std::string& host) const;
    // Begins the probe of link k, or joins one of the same address; false when none is needed.
    bool Probe(size_t k);
    void Ended(const std::string& address, const HttpResult& result);
    bool Allowed(const std::string& address) { return context_.Exclusions.IsAllowed(address); }

    const SearchContext& context_;
    ProbeMemory& memory_;
    SearchJournal* journal_;
    std::function<void()> pump_;
    std::vector<std::string> bases_;
    std::vector<Link> links_;
    std::unordered_map<std::string, TransferId> probing_; // the probes this object began
    std::unordered_map<std::string, int> hostProbes_;     // of those, per host
    // Links the look-ahead passed over while their host had no room, in link order.
    std::unordered_map<std::string, std::deque<size_t>> waiting_;
    size_t turn_ = 0;     // the link admitted next
    size_t nextLook_ = 0; // the first link the look-ahead has not considered
    // Links waiting for the probe of an address in flight.
    std::unordered_map<std::string, std::vector<size_t>> inFlight_;
    std::unordered_map<std::string, SameResult> sameResults_; // by SameResultKey
};

} // namespace vestrel
