#include "search/run/link_probes.h"

#include "common/ascii.h"
#include "search/run/link_admission.h"
#include "web/same_result.h"
#include "web/url_tools.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <utility>

namespace vestrel {
namespace {

// How far past the link whose turn it is the look-ahead reads: far enough to reach the next
// pages' links while one host's are held back, near enough to stay cheap on a page of repeats.
constexpr size_t kLookAheadLinks = 2048;

} // namespace

LinkProbes::LinkProbes(const SearchContext& context, ProbeMemory& memory, SearchJournal* journal,
                       std::function<void()> pump)
    : context_(context), memory_(memory), journal_(journal), pump_(std::move(pump)) {}

LinkProbes::~LinkProbes() {
    for (const auto& [address, id] : probing_) {
        context_.Net.Transfers().Drop(id);
    }
}

size_t LinkProbes::Append(const std::string& engineBase, const LinkList& links,
                          std::vector<LinkDetails> details,
                          const std::vector<std::string>& addresses) {
    const size_t first = links_.size();
    bases_.push_back(engineBase);
    links_.reserve(first + links.size());
    for (size_t k = 0; k < links.size(); ++k) {
        Link link;
        link.Address = k < addresses.size() ? addresses[k] : AdmittedAddress(links[k]);
        link.Base = bases_.size() - 1;
        link.InPage = k;
        if (k < details.size()) {
            link.Details = std::move(details[k]);
        }
        links_.push_back(std::move(link));
    }
    return first;
}

LinkProbes::Link& LinkProbes::Prepared(size_t k) {
    Link& link = links_[k];
    if (link.Probe == State::Unseen) {
        link.Host = AsciiLower(UrlHost(link.Address));
        link.Probe = State::NoProbe;
    }
    return link;
}

bool LinkProbes::Probe(size_t k) {
    Link& link = links_[k];
    if (std::optional<std::string> known = memory_.Find(link.Address)) {
        link.Final = std::move(*known);
        link.Probe = State::Known;
        return false;
    }
    if (context_.Rows.ContainsUrl(link.Address)) {
        // A listed address ended where it is: its entry was let go when its row came in.
        link.Final = link.Address;
        link.Probe = State::Known;
        return false;
    }
    if (const auto waiting = inFlight_.find(link.Address); waiting != inFlight_.end()) {
        link.Probe = State::Probing;
        waiting->second.push_back(k);
        return false;
    }
    Network& net = context_.Net;
    if (context_.Remembered != nullptr && !context_.Stop.Requested()) {
        if (std::optional<std::string> final =
                context_.Remembered->Recall(CheckKind::Probe, link.Address)) {
            // Remembered from an earlier run: no request, and the headers as one would leave them.
            net.Headers.Reference = bases_[link.Base];
            net.Headers.Sender = bases_[link.Base];
            memory_.Emplace(link.Address, *final);
            link.Final = std::move(*final);
            link.Probe = State::Known;
            return false;
        }
    }
    context_.Port.SetStatusText("Checking Redirect... Item(" + std::to_string(link.InPage) + ")");
    // Every probe carries the engine's base as referrer and sender, and later requests keep
    // them.
    net.Headers.Reference = bases_[link.Base];
    net.Headers.Sender = bases_[link.Base];
    if (context_.Stop.Requested()) {
        // Stop came with the announcement: nothing is sent, the link stays as harvested.
        link.Final = link.Address;
        link.Probe = State::Known;
        context_.Port.SetStatusText("");
        return false;
    }
    link.Probe = State::Probing;
    inFlight_[link.Address].push_back(k);
    const std::string address = link.Address;
    ++hostProbes_[link.Host];
    probing_[address] =
        net.Transfers().Add(net.Request(HttpMethod::Head, address),
                            [this, address](const HttpResult& result) { Ended(address, result); });
    return true;
}

void LinkProbes::Ended(const std::string& address, const HttpResult& result) {
    probing_.erase(address);
    if (const auto host = hostProbes_.find(AsciiLower(UrlHost(address)));
        host != hostProbes_.end() && --host->second <= 0) {
        hostProbes_.erase(host);
    }
    const std::string final = AddressWithoutControls(result.Location);
    // An aborted probe leaves the link where it had got to, as a failed one does; only what a
    // finished probe found is kept for the run.
    if (!result.Aborted) {
        memory_.Emplace(address, final);
        if (result.Answered) {
            memory_.Emplace(final, final);
        }
    }
    // For later runs, only an answer: a failure is asked again.
    if (context_.Remembered != nullptr && result.Succeeded() && !result.Aborted) {
        context_.Remembered->Keep(CheckKind::Probe, address, final);
        if (result.Answered && final != address) {
            context_.Remembered->Keep(CheckKind::Probe, final, final);
        }
    }
    const auto waiting = inFlight_.find(address);
    if (waiting != inFlight_.end()) {
        for (const size_t k : waiting->second) {
            links_[k].Final = final;
            links_[k].Probe = State::Known;
        }
        inFlight_.erase(waiting);
    }
    context_.Port.SetStatusText("");
}

bool LinkProbes::HostHasRoom(const std::string& host) const {
    const auto found = hostProbes_.find(host);
    return found == hostProbes_.end() || found->second < std::max(context_.Net.Limits.PerHost, 1);
}

void LinkProbes::LookAhead() {
    TransferSet& transfers = context_.Net.Transfers();
    const size_t window = context_.Net.Limits.QueueWindow();
    const auto room = [&] { return !context_.Stop.Requested() && transfers.Active() < window; };
    // Links set aside first, as their hosts have room again: they come before later links.
    for (auto it = waiting_.begin(); it != waiting_.end() && room();) {
        std::deque<size_t>& links = it->second;
        while (!links.empty() && room() && HostHasRoom(it->first)) {
            const size_t k = links.front();
            links.pop_front();
            if (k > turn_ && links_[k].Probe == State::NoProbe && Allowed(links_[k].Address)) {
                Probe(k);
            }
        }
        it = links.empty() ? waiting_.erase(it) : std::next(it);
    }
    nextLook_ = std::max(nextLook_, turn_ + 1);
    while (room() && nextLook_ < links_.size() && nextLook_ < turn_ + 1 + kLookAheadLinks) {
        const size_t k = nextLook_++;
        Link& link = Prepared(k);
        // Excluded now: not requested; its turn tests again, as the file may change meanwhile.
        if (link.Address.empty() || !Allowed(link.Address)) {
            continue;
        }
        if (!HostHasRoom(link.Host)) {
            waiting_[link.Host].push_back(k);
            continue;
        }
        Probe(k);
    }
}

bool LinkProbes::Admit(size_t n, const std::string& title, const std::string& phrase) {
    turn_ = n;
    Link& link = Prepared(n);
    if (link.Address.empty()) {
        return false; // an "A" tag before any link of the page: no address to list
    }
    std::string final = link.Address;
    const bool allowed = Allowed(link.Address);
    const std::uint64_t list = context_.Exclusions.Version();
    bool waited = false;
    if (allowed) {
        if (link.Probe == State::NoProbe && !context_.Stop.Requested()) {
            Probe(n);
        }
        LookAhead();
        while (link.Probe == State::Probing) {
            context_.Net.Transfers().Step();
            waited = true;
            if (link.Probe == State::Probing) {
                LookAhead();
                if (pump_) {
                    pump_();
                }
            }
        }
        if (link.Probe == State::Known) {
            final = link.Final;
        }
    }
    // One exclusion test per link: the answer just taken holds for the same address while the
    // list is the one it was taken with and nothing (no wait, no message) ran between.
    std::optional<bool> known;
    if (final == link.Address && !waited && list == context_.Exclusions.Version()) {
        known = allowed;
    }
    RowId added = 0;
    const bool admitted = AdmitLink(context_, final, title, phrase, &added, known);
    if (added != 0) {
        // The row now says where its address ends.
        memory_.ForgetIfSelf(final);
    }
    if (link.Details && link.Details->Rank > 0 && (added != 0 || !admitted)) {
        NoteDetails(link, final, title, added);
    }
    link.Details.reset();
    return admitted;
}

void LinkProbes::TakeOver(size_t firstRow, const std::vector<SeenResult>* seen) {
    if (seen != nullptr) {
        for (const SeenResult& result : *seen) {
            sameResults_[result.Key].Engines.push_back(result.Engine);
        }
    }
    const ResultList& rows = context_.Rows;
    for (size_t k = firstRow; k < rows.Count(); ++k) {
        const RowId id = rows.IdAt(k);
        if (!rows.Details().Has(id)) {
            continue;
        }
        SameResult& same = sameResults_[SameResultKey(rows.At(k).Url)];
        // Each row of one result names the same engines, those seen before it came too.
        if (same.Rows.empty()) {
            same.Engines = rows.Details().FoundByOf(id);
        }
        same.Rows.push_back(id);
    }
}

void LinkProbes::NoteDetails(Link& link, const std::string& final, const std::string& title,
                             RowId added) {
    // Where the link did not move, the key its rank was counted by is the one.
    LinkDetails& details = *link.Details;
    const auto entry =
        sameResults_
            .try_emplace(final == link.Address && !details.Key.empty() ? std::move(details.Key)
                                                                       : SameResultKey(final))
            .first;
    SameResult& same = entry->second;
    ResultList& rows = context_.Rows;
    // Rows the user deleted name no engine any more: what they named is seen without a row.
    std::erase_if(same.Rows, [&rows](RowId id) { return !rows.IndexOf(id); });
    const bool newEngine =
        std::none_of(same.Engines.begin(), same.Engines.end(),
                     [&title](const EngineRank& engine) { return engine.Engine == title; });
    if (newEngine) {
        same.Engines.push_back({title, details.Rank});
        // What no row says, the journal keeps for a run that goes on.
        if (added == 0 && same.Rows.empty() && journal_ != nullptr) {
            journal_->ResultSeen(entry->first, same.Engines.back());
        }
    }
    if (newEngine) {
        for (const RowId id : same.Rows) {
            rows.SetFoundBy(id, same.Engines);
        }
    }
    if (added != 0) {
        rows.SetDetails(added, {details.Rank, details.Page, std::move(details.Title),
                                std::move(details.Snippet), same.Engines});
        same.Rows.push_back(added);
    }
}

} // namespace vestrel
