/*
 * Drives many HTTP requests over one curl multi handle from a single thread. transfers_ owns each
 * request until its result is handed over, while its id moves between queue_, waiting_ and
 * completed_, or is in none of them while curl works on it. Step wakes finished waits, starts
 * queued ids within the limits, lets curl work and delivers results. FinishHop decides whether an
 * ended hop leads to another, to a wait or to the end. Done callbacks run only from Deliver.
 */
#include "web/transfer_set.h"

#include "common/errors.h"
#include "web/failure_words.h"
#include "web/http_exchange.h"
#include "web/proxy_pool.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <thread>

namespace vestrel {

size_t TransferLimits::QueueWindow() const {
    // Limits below 1 count as 1. The defaults 8 and 2 give 16; 1 and 2 give 1, as the host limit
    // can't hold anything back when the total is no larger.
    const size_t c = size_t(std::max(MaxInFlight, 1));
    const size_t p = size_t(std::max(PerHost, 1));
    return c <= p ? c : 2 * c;
}
namespace {

// How long one wait for curl lasts before the caller's pump gets its turn.
constexpr int kSliceMs = 15;
// Handles kept for reuse at most: more than any pass keeps in flight.
constexpr size_t kMaxIdleHandles = 128;

bool AsksToComeBack(int status) {
    return status == 429 || status == 503;
}

bool RefusesHead(int status) {
    return status == 405 || status == 501;
}

} // namespace

std::chrono::milliseconds RetryDelay(const RetryPolicy& policy, const std::string& retryAfter,
                                     int retry, std::time_t now) {
    using std::chrono::milliseconds;
    using std::chrono::seconds;
    std::optional<milliseconds> asked;
    if (!retryAfter.empty() && std::all_of(retryAfter.begin(), retryAfter.end(),
                                           [](char c) { return c >= '0' && c <= '9'; })) {
        // More digits than any wait worth having: the cap says it.
        asked = retryAfter.size() > 9 ? policy.Cap : seconds(std::stol(retryAfter));
    } else if (!retryAfter.empty()) {
        // curl_getdate gives -1 for text it can't read, which leaves the choice to the policy's
        // delays. A date already past means no wait.
        const std::time_t when = curl_getdate(retryAfter.c_str(), nullptr);
        if (when != -1) {
            asked = seconds(std::max<std::time_t>(when - now, 0));
        }
    }
    milliseconds delay{0};
    if (asked) {
        delay = *asked;
    } else if (!policy.Delays.empty()) {
        // Retries beyond the list repeat its last delay: with three delays, retry 5 uses index 2.
        // The inner max keeps a retry of 0 from wrapping to a huge index.
        const size_t index = std::min(size_t(std::max(retry, 1) - 1), policy.Delays.size() - 1);
        delay = policy.Delays[index];
    }
    return std::min(delay, policy.Cap);
}

// One request from Add to Done, across all its hops and retries. The map holds it by pointer, so
// its address stays fixed while curl carries it as CURLOPT_PRIVATE.
struct TransferSet::Transfer {
    TransferId Id = 0;
    HttpRequest Request;
    Done OnDone;
    HttpResult Result;
    std::string Address; // of the hop to come or under way
    // A null Url means that Address has yet to be parsed, so each step that queues another hop
    // resets this.
    HopTarget Target;
    std::unique_ptr<HopExchange> Exchange; // while a hop is under way
    // While true, running_ and perHost_[HostKey] count this transfer, so HostKey must not change
    // until Detach.
    bool Attached = false;
    int Retries = 0;
    // Its proxy setting is a list: the proxy is picked as it starts, and changed when it fails.
    bool Pooled = false;
    std::string HostKey; // what the per-host limit counts: the host and the proxy
};

namespace {

// The newline keeps host and proxy apart. PickProxy builds the same key by hand to look up
// perHost_, so a change of form here must be made there too.
std::string HostKey(const std::string& host, const HttpRequest& request) {
    return request.Proxy.Mode == ProxyMode::Manual ? host + '\n' + ShownProxy(request.Proxy.Address)
                                                   : host + '\n';
}

} // namespace

TransferSet::TransferSet(TransferLimits limits, std::function<void()> pump)
    : limits_(limits), pump_(std::move(pump)) {
    EnsureCurlGlobalInit();
    multi_.reset(curl_multi_init());
    share_.reset(curl_share_init());
    if (!multi_ || !share_) {
        throw Error("Cannot start the HTTP client");
    }
    // One thread uses the handles, so the share needs no lock functions.
    curl_share_setopt(share_.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
}

TransferSet::~TransferSet() {
    // Takes the easy handles off the multi handle first. The members then go in reverse order of
    // declaration: idle handles before the share they use, the share before the multi handle.
    Cancel();
}

void TransferSet::SetLimits(TransferLimits limits) {
    // Read again at each start, so a lower limit holds back new hops but cuts off none under way.
    limits_ = limits;
}

void TransferSet::SetPump(std::function<void()> pump) {
    pump_ = std::move(pump);
}

TransferId TransferSet::Add(HttpRequest request, Done done) {
    auto transfer = std::make_unique<Transfer>();
    transfer->Id = nextId_++;
    transfer->Address = request.Url;
    transfer->Result.Location = request.Url;
    // Remembered here because PickProxy overwrites the request's mode once it has a proxy.
    transfer->Pooled = request.Proxy.Mode == ProxyMode::List;
    transfer->Request = std::move(request);
    transfer->OnDone = std::move(done);
    const TransferId id = transfer->Id;
    transfers_.emplace(id, std::move(transfer));
    queue_.push_back(id);
    return id;
}

void TransferSet::AbortAll() {
    if (!transfers_.empty()) {
        // Only a flag, since the call may come from a callback while curl's messages or the lists
        // are being walked; Settle does the work. It stays down on an empty set, or it would end
        // requests added later.
        abortRequested_ = true;
    }
}

void TransferSet::Cancel() {
    for (auto& [id, transfer] : transfers_) {
        // The handle must leave the multi handle before clear destroys the exchange that holds it.
        Detach(*transfer);
    }
    transfers_.clear();
    queue_.clear();
    completed_.clear();
    waiting_.clear();
    abortRequested_ = false;
}

void TransferSet::Drop(TransferId id) {
    const auto found = transfers_.find(id);
    if (found == transfers_.end()) {
        return;
    }
    Detach(*found->second);
    transfers_.erase(found);
    queue_.erase(std::remove(queue_.begin(), queue_.end(), id), queue_.end());
    completed_.erase(std::remove(completed_.begin(), completed_.end(), id), completed_.end());
    waiting_.erase(id);
    // An abort asked for transfers that are all gone has nothing left to end: it must not end
    // the next run's.
    if (transfers_.empty()) {
        abortRequested_ = false;
    }
}

void TransferSet::RunAll() {
    while (!Idle()) {
        Step();
    }
}

void TransferSet::Step() {
    // An abort asked for between two Steps is carried out before anything new starts.
    Settle();
    const std::chrono::milliseconds untilWake = WakeWaiting();
    StartQueued();
    // Requests that ended in StartQueued, for a bad address or for want of a proxy, never reach
    // curl, so they are handed over here.
    Deliver();
    if (running_ == 0) {
        // Requests still queued, such as those a Done callback has just added, are left to the
        // next Step and not slept over.
        if (!waiting_.empty() && queue_.empty()) {
            // Only waits are left: the time passes in slices, the pump runs after each, so
            // Stop ends the wait.
            std::this_thread::sleep_for(std::min(untilWake, std::chrono::milliseconds(kSliceMs)));
            if (pump_) {
                pump_();
            }
            Settle();
        }
        return;
    }
    // What ended is handed over before the pump runs, so the caller acts on it first, as it
    // would after a request of its own.
    Perform();
    if (!completed_.empty() || abortRequested_) {
        Settle();
        return;
    }
    // Returns early when a socket has something to do. A retry that falls due meanwhile is noticed
    // at the next Step, so it can start about a slice late.
    curl_multi_poll(multi_.get(), nullptr, 0, kSliceMs, nullptr);
    Perform();
    if (!completed_.empty() || abortRequested_) {
        Settle();
        return;
    }
    if (pump_) {
        pump_();
    }
    // An abort asked for by the pump takes effect before Step returns.
    Settle();
}

void TransferSet::Settle() {
    if (abortRequested_) {
        AbortNow();
    }
    Deliver();
}

std::chrono::milliseconds TransferSet::WakeWaiting() {
    const auto now = std::chrono::steady_clock::now();
    auto next = std::chrono::steady_clock::time_point::max();
    std::vector<TransferId> due;
    for (const auto& [id, when] : waiting_) {
        if (when <= now) {
            due.push_back(id);
        } else {
            next = std::min(next, when);
        }
    }
    // In the order they were added, ahead of requests not yet begun, as a redirect's next hop.
    for (auto it = due.rbegin(); it != due.rend(); ++it) {
        waiting_.erase(*it);
        // waiting_ is ordered by id, so due is too. Pushing 5 and then 3 leaves 3 at the front.
        queue_.push_front(*it);
    }
    if (next == std::chrono::steady_clock::time_point::max()) {
        // Nothing is waiting: callers look at the value only when waiting_ has entries.
        return std::chrono::milliseconds(0);
    }
    // Rounded up, so that a remainder under a millisecond doesn't become a sleep of zero.
    return std::chrono::ceil<std::chrono::milliseconds>(next - now);
}

bool TransferSet::WaitToRetry(Transfer& transfer, const HopOutcome& outcome) {
    const RetryPolicy& policy = transfer.Request.Retries;
    // False makes the 429 or 503 the final answer. With MaxRetries 2 the first two such answers
    // wait and the third ends the request; the count runs over all hops.
    if (!AsksToComeBack(outcome.Status) || transfer.Retries >= policy.MaxRetries) {
        return false;
    }
    ++transfer.Retries;
    transfer.Result.Retries = transfer.Retries;
    const std::chrono::milliseconds delay =
        RetryDelay(policy, outcome.RetryAfter, transfer.Retries, std::time(nullptr));
    // The callback hears the wait before TimeScale, in whole seconds rounded up: 1500 ms is told
    // as 2 s.
    if (policy.OnWait) {
        policy.OnWait(outcome.Status, transfer.Address,
                      std::chrono::ceil<std::chrono::seconds>(delay), transfer.Retries);
    }
    // A TimeScale of 0.5 makes 2000 ms into 1000; a negative one counts as 0, which makes the
    // retry due at once.
    const auto scaled = std::chrono::milliseconds(
        std::llround(double(delay.count()) * std::max(policy.TimeScale, 0.0)));
    transfer.Target = HopTarget();
    waiting_[transfer.Id] = std::chrono::steady_clock::now() + scaled;
    return true;
}

void TransferSet::StartQueued() {
    const int maxInFlight = std::max(limits_.MaxInFlight, 1);
    const int perHost = std::max(limits_.PerHost, 1);
    // Each branch either erases the id or steps past it. Complete only notes an id and runs no
    // Done, so no such callback can change queue_ under the iterator.
    for (auto it = queue_.begin(); it != queue_.end() && running_ < size_t(maxInFlight);) {
        Transfer& transfer = *transfers_.at(*it);
        if (transfer.Target.Url == nullptr) {
            transfer.Target = ParseTarget(transfer.Address);
        }
        // An address that failed to parse skips the proxy and the host limit, as it needs neither,
        // and goes to Start to be given its error.
        if (transfer.Target.Error.empty() && transfer.Request.Proxy.Mode == ProxyMode::List) {
            bool ended = false;
            if (!PickProxy(transfer, ended)) {
                if (ended) {
                    it = queue_.erase(it);
                    Complete(transfer);
                } else {
                    ++it; // this host is busy through every proxy left
                }
                continue;
            }
        }
        // Made only now, because the key includes the proxy just picked.
        transfer.HostKey = HostKey(transfer.Target.Host, transfer.Request);
        if (transfer.Target.Error.empty() && perHost_[transfer.HostKey] >= perHost) {
            ++it; // this host is busy; a later request to another host may go first
            continue;
        }
        it = queue_.erase(it);
        if (!Start(transfer)) {
            Complete(transfer);
        }
    }
}

// Begins the transfer's next hop; false when it ended before reaching the network.
bool TransferSet::Start(Transfer& transfer) {
    transfer.Result.Started = true;
    if (!transfer.Target.Error.empty()) {
        transfer.Result.Error = transfer.Target.Error;
        transfer.Result.Status = kClientFailureStatus;
        transfer.Result.Failure = HttpFailure::Other;
        return false;
    }
    transfer.Exchange =
        std::make_unique<HopExchange>(transfer.Request, transfer.Target, TakeHandle());
    CURL* const easy = transfer.Exchange->Handle();
    if (easy == nullptr || curl_multi_add_handle(multi_.get(), easy) != CURLM_OK) {
        // Finish is called even though nothing was sent, for the error text the exchange may hold.
        // Attached is still false, so ending the exchange leaves the counts alone, and the handle
        // is not kept.
        const HopOutcome outcome = transfer.Exchange->Finish(CURLE_FAILED_INIT);
        EndExchange(transfer, false);
        transfer.Result.Error = outcome.Error.empty() ? "can't start the request" : outcome.Error;
        transfer.Result.Status = kClientFailureStatus;
        transfer.Result.Failure = HttpFailure::Other;
        return false;
    }
    // Leads Perform from a finished handle back to its transfer; set at each start, because
    // handles pass from one transfer to another.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &transfer);
    transfer.Attached = true;
    ++running_;
    ++perHost_[transfer.HostKey];
    return true;
}

bool TransferSet::PickProxy(Transfer& transfer, bool& ended) {
    ended = false;
    // Starts true so that a missing or empty pool ends the transfer instead of leaving it queued
    // for good.
    bool exhausted = true;
    std::optional<std::size_t> proxy;
    if (pool_ != nullptr && !pool_->Empty()) {
        const int perHost = std::max(limits_.PerHost, 1);
        const std::string& host = transfer.Target.Host;
        proxy = pool_->Next(
            std::chrono::steady_clock::now(),
            [&](std::size_t k) {
                // Looked up with find, as operator[] would add an entry for each proxy merely
                // considered.
                const auto found = perHost_.find(host + '\n' + pool_->Shown(k));
                return found == perHost_.end() || found->second < perHost;
            },
            exhausted);
    }
    if (proxy) {
        // As Manual the transfer keeps this proxy through redirects and retries, until ProxyFailed
        // sets the mode back to List.
        transfer.Request.Proxy.Mode = ProxyMode::Manual;
        transfer.Request.Proxy.Address = pool_->Address(*proxy);
        return true;
    }
    if (exhausted) {
        HttpResult& result = transfer.Result;
        result.Started = true;
        result.Status = kClientFailureStatus;
        result.Error = kNoProxyLeft;
        result.Failure = HttpFailure::NoProxy;
        ended = true;
    }
    return false;
}

// True means the transfer is queued again and the caller must leave it alone. A change of proxy
// counts neither as a hop nor as a retry; it is the pool running out that ends a row of failures.
bool TransferSet::ProxyFailed(Transfer& transfer, const HttpResult& failure) {
    if (pool_ == nullptr || !IsProxyFailure(failure, false)) {
        return false;
    }
    const std::optional<std::size_t> proxy = pool_->Find(transfer.Request.Proxy.Address);
    if (!proxy) {
        return false;
    }
    // Done before the Pooled test, so a proxy the caller picked itself is set aside too if the
    // pool knows it.
    pool_->SetAside(*proxy, FailureWords(failure, DownloadLimits()),
                    std::chrono::steady_clock::now());
    if (!transfer.Pooled) {
        return false; // its caller picked the proxy, and picks again
    }
    transfer.Request.Proxy.Mode = ProxyMode::List;
    transfer.Request.Proxy.Address.clear();
    transfer.Target = HopTarget();
    queue_.push_front(transfer.Id);
    return true;
}

CurlEasy TransferSet::TakeHandle() {
    CurlEasy easy;
    if (!idleHandles_.empty()) {
        easy = std::move(idleHandles_.back());
        idleHandles_.pop_back();
    } else {
        easy.reset(curl_easy_init());
        if (easy) {
            // Set once, when the handle is made: curl_easy_reset leaves the share in place. A
            // failed init returns an empty handle, which Start checks for.
            curl_easy_setopt(easy.get(), CURLOPT_SHARE, share_.get());
        }
    }
    return easy;
}

void TransferSet::EndExchange(Transfer& transfer, bool reuse) {
    // Comes before Release, since Detach reaches the handle through the exchange.
    Detach(transfer);
    if (transfer.Exchange == nullptr) {
        return;
    }
    CurlEasy easy = transfer.Exchange->Release();
    transfer.Exchange.reset();
    if (reuse && easy && idleHandles_.size() < kMaxIdleHandles) {
        idleHandles_.push_back(std::move(easy));
    }
}

void TransferSet::Detach(Transfer& transfer) {
    // Makes a second call harmless, so the counts go down exactly once for each start.
    if (!transfer.Attached) {
        return;
    }
    curl_multi_remove_handle(multi_.get(), transfer.Exchange->Handle());
    transfer.Attached = false;
    --running_;
    // Erased at zero, so the map doesn't keep every host ever asked.
    if (--perHost_[transfer.HostKey] <= 0) {
        perHost_.erase(transfer.HostKey);
    }
}

void TransferSet::Perform() {
    int stillRunning = 0;
    curl_multi_perform(multi_.get(), &stillRunning);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_.get(), &queued)) {
        if (message->msg != CURLMSG_DONE) {
            continue;
        }
        void* owner = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &owner);
        if (owner != nullptr) {
            // FinishHop takes the handle off the multi handle, after which curl's message is no
            // longer valid; the result is therefore passed by value and message is not read again.
            FinishHop(*static_cast<Transfer*>(owner), message->data.result);
        }
    }
}

// A hop ended: the request either goes on at the redirect's address or is over.
void TransferSet::FinishHop(Transfer& transfer, CURLcode code) {
    // The outcome and the proxy are both taken before EndExchange destroys the exchange.
    const HopOutcome outcome = transfer.Exchange->Finish(code);
    const std::string proxy = transfer.Exchange->Proxy();
    EndExchange(transfer, true);
    HttpResult& result = transfer.Result;
    // A sum over all hops and retries, while Status and Reason are those of the latest hop.
    result.BytesReceived += outcome.BodyBytes;
    result.Proxy = proxy.empty() ? std::string() : ShownProxy(proxy);
    if (!outcome.Error.empty()) {
        result.Status = kClientFailureStatus;
        result.Error = outcome.Error;
        result.Failure = outcome.Failure;
        if (ProxyFailed(transfer, result)) {
            // The transfer goes on through another proxy, so the failed attempt must not show in
            // its final result.
            result.Error.clear();
            result.Failure = HttpFailure::None;
            return;
        }
        Complete(transfer);
        return;
    }
    result.Status = outcome.Status;
    result.Reason = outcome.Reason;
    if (outcome.Status == 407) {
        // 407 comes from the proxy, not the site. The failure is marked on a copy, so result stays
        // unmarked if another proxy takes over.
        HttpResult refused = result;
        refused.Failure = HttpFailure::Status;
        if (ProxyFailed(transfer, refused)) {
            return;
        }
    }
    if (WaitToRetry(transfer, outcome)) {
        return;
    }
    HttpRequest& request = transfer.Request;
    if (request.Method == HttpMethod::Head && request.GetWhenHeadRefused && !result.HeadRefused &&
        RefusesHead(outcome.Status)) {
        // The server refuses the method, which says nothing of the address: a GET asks again
        // and closes once it has read a little.
        result.HeadRefused = true;
        request.Method = HttpMethod::Get;
        request.ReadBodyBytes = kRefusedHeadReadBytes;
        transfer.Target = HopTarget();
        queue_.push_front(transfer.Id);
        return;
    }
    if (outcome.Location.empty() || !transfer.Request.Redirects.Follow) {
        // A redirect that isn't followed ends here with Answered false and, being below 400, no
        // error. A 404 without a Location is Answered and a failure both.
        result.Answered = outcome.Location.empty();
        if (outcome.Status >= 400) {
            result.Failure = HttpFailure::Status;
            result.Error = outcome.Reason.empty() ? "HTTP error " + std::to_string(outcome.Status)
                                                  : outcome.Reason;
        }
        Complete(transfer);
        return;
    }
    // With MaxHops 5, five redirects are followed and the sixth ends the request.
    if (result.Hops >= transfer.Request.Redirects.MaxHops) {
        result.Error = "too many redirects (more than " +
                       std::to_string(transfer.Request.Redirects.MaxHops) + ")";
        result.Failure = HttpFailure::Other;
        Complete(transfer);
        return;
    }
    std::string error;
    // Resolved against the hop just ended, so Target may be reset only afterwards.
    const std::string next = ResolveLocation(transfer.Target, outcome.Location, error);
    if (!error.empty()) {
        result.Error = error;
        result.Failure = HttpFailure::Other;
        Complete(transfer);
        return;
    }
    ++result.Hops;
    transfer.Address = next;
    result.Location = next;
    transfer.Target = HopTarget();
    if (transfer.Request.OnLocationChange) {
        transfer.Request.OnLocationChange(next);
    }
    // The next hop waits for a slot like any request, ahead of those not yet begun.
    queue_.push_front(transfer.Id);
}

void TransferSet::Complete(Transfer& transfer) {
    // The transfer stays in transfers_ until Deliver, so the caller's reference remains good.
    completed_.push_back(transfer.Id);
}

void TransferSet::AbortNow() {
    // Lowered before any Done runs, so an abort asked for by one of those callbacks counts as a
    // new one.
    abortRequested_ = false;
    queue_.clear();
    waiting_.clear();
    // Queued, waiting and running transfers are all in this map, so one pass reaches them. Started
    // is left as it was, false for those never begun.
    for (auto& [id, transfer] : transfers_) {
        if (std::find(completed_.begin(), completed_.end(), id) != completed_.end()) {
            continue; // ended before the abort: its own result stands
        }
        EndExchange(*transfer, true);
        transfer->Result.Aborted = true;
        transfer->Result.Error = kAbortedMessage;
        transfer->Result.Failure = HttpFailure::Aborted;
        transfer->Result.Status = kClientFailureStatus;
        completed_.push_back(id);
    }
}

// Done callbacks run here, one at a time, with the set's own books already straight: a
// callback may add requests or abort the rest.
void TransferSet::Deliver() {
    while (!completed_.empty()) {
        const TransferId id = completed_.front();
        completed_.pop_front();
        const auto found = transfers_.find(id);
        if (found == transfers_.end()) {
            continue;
        }
        // Taken out of the map before Done runs, so Active no longer counts it and a callback that
        // calls Cancel can't destroy the transfer it was called for.
        std::unique_ptr<Transfer> transfer = std::move(found->second);
        transfers_.erase(found);
        if (transfer->OnDone) {
            transfer->OnDone(transfer->Result);
        }
    }
}

} // namespace vestrel
