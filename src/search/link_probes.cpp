#include "search/link_probes.h"

#include "search/link_admission.h"
#include "web/url_tools.h"

#include <algorithm>

namespace vestrel {
LinkProbes::LinkProbes(Workbench& wb, const LinkList& links)
    : wb_(wb), texts_(links), links_(links.size()) {
    wb_.Transfers.SetLimits(wb_.Limits);
}

LinkProbes::~LinkProbes() {
    wb_.Transfers.Cancel();
}

LinkProbes::Link& LinkProbes::Prepared(size_t k) {
    Link& link = links_[k];
    if (link.Probe == State::Unseen) {
        link.Address = AdmittedAddress(texts_[k]);
        link.Probe = State::NoProbe;
    }
    return link;
}

bool LinkProbes::Probe(size_t k) {
    Link& link = links_[k];
    const auto known = wb_.ProbeCache.find(link.Address);
    if (known != wb_.ProbeCache.end()) {
        link.Final = known->second;
        link.Probe = State::Known;
        return false;
    }
    if (const auto waiting = inFlight_.find(link.Address); waiting != inFlight_.end()) {
        link.Probe = State::Probing;
        waiting->second.push_back(k);
        return false;
    }
    wb_.RedirectRow = -1;
    BeginProbe(wb_, link.Address, k);
    if (wb_.StopRequested) {
        // Stop came with the announcement: nothing is sent, the link stays as harvested.
        link.Final = link.Address;
        link.Probe = State::Known;
        wb_.Port.SetStatusText("");
        return false;
    }
    link.Probe = State::Probing;
    inFlight_[link.Address].push_back(k);
    const std::string address = link.Address;
    wb_.Transfers.Add(ProbeRequest(wb_, address),
                      [this, address](const HttpResult& result) { Ended(address, result); });
    return true;
}

void LinkProbes::Ended(const std::string& address, const HttpResult& result) {
    const std::string final = AddressWithoutControls(result.Location);
    // An aborted probe leaves the link where it had got to, as a failed one does; only what a
    // finished probe found is kept for the run.
    if (!result.Aborted) {
        wb_.ProbeCache.emplace(address, final);
        if (result.Answered) {
            wb_.ProbeCache.emplace(final, final);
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
    wb_.Port.SetStatusText("");
}

void LinkProbes::LookAhead() {
    const size_t window = wb_.Limits.QueueWindow();
    nextLook_ = std::max(nextLook_, turn_ + 1);
    while (!wb_.StopRequested && nextLook_ < links_.size() && nextLook_ < turn_ + 1 + 4 * window &&
           wb_.Transfers.Active() < window) {
        const size_t k = nextLook_++;
        Link& link = Prepared(k);
        // Excluded now: not requested; its turn tests again, as the file may change meanwhile.
        if (!link.Address.empty() && IsLinkAllowed(wb_, link.Address)) {
            Probe(k);
        }
    }
}

bool LinkProbes::Admit(size_t n, const std::string& title, const std::string& phrase) {
    turn_ = n;
    Link& link = Prepared(n);
    if (link.Address.empty()) {
        return false; // an "A" tag before any link of the page: no address to list
    }
    std::string final = link.Address;
    if (IsLinkAllowed(wb_, link.Address)) {
        if (link.Probe == State::NoProbe && !wb_.StopRequested) {
            Probe(n);
        }
        LookAhead();
        while (link.Probe == State::Probing) {
            wb_.Transfers.Step();
            if (link.Probe == State::Probing) {
                LookAhead();
            }
        }
        if (link.Probe == State::Known) {
            final = link.Final;
        }
    }
    return FinishAdmission(wb_, final, title, phrase);
}

} // namespace vestrel
