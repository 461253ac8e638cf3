// Many requests in flight on one curl multi handle, at most C in all and P per host, waiting in
// short slices that let the caller's pump run, and all of them abortable from that pump.
#pragma once

#include "web/curl_handles.h"
#include "web/http_request.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vestrel {

struct HopOutcome;
class ProxyPool;

struct TransferLimits {
    int MaxInFlight = 8; // C
    int PerHost = 2;     // P

    // How many requests a pass may keep in the set beyond those in flight: requests to a host
    // at its limit wait there while those of other hosts go ahead. One at a time, nothing
    // waits, so the order is exact.
    size_t QueueWindow() const;
};

using TransferId = std::uint64_t;

// How long to wait before retry number `retry` (1, 2...) of an answer that carried
// `retryAfter` (seconds, or an HTTP date read against `now`), before TimeScale: what the
// header says when it says something usable, else the policy's delay for that retry; never
// more than the cap.
std::chrono::milliseconds RetryDelay(const RetryPolicy& policy, const std::string& retryAfter,
                                     int retry, std::time_t now);

class TransferSet {
public:
    // Runs once per transfer when it has ended, from inside Step: succeeded, failed or aborted.
    using Done = std::function<void(const HttpResult& result)>;

    explicit TransferSet(TransferLimits limits = {}, std::function<void()> pump = {});
    // Transfers still queued or in flight are dropped without their Done being called.
    ~TransferSet();
    TransferSet(const TransferSet&) = delete;
    TransferSet& operator=(const TransferSet&) = delete;

    void SetLimits(TransferLimits limits);
    const TransferLimits& Limits() const { return limits_; }
    void SetPump(std::function<void()> pump);
    // The proxies a request whose proxy setting is a list goes through, one picked for it as it
    // starts; a proxy that fails is set aside there and the request asked through another at
    // once. The per-host limit counts each host and proxy apart. Null: no list.
    void SetProxyPool(ProxyPool* pool) { pool_ = pool; }

    // Queues a request; it starts at the next Step that has room for it, in the order added
    // (a redirect's next hop goes before requests that have not started yet).
    TransferId Add(HttpRequest request, Done done);

    // One slice: starts what the limits allow, waits up to a slice for curl, finishes what
    // ended (raising location changes and Done), then calls the pump once.
    void Step();
    // Steps until nothing is queued or in flight.
    void RunAll();

    // Ends every transfer at the next safe point (at once when called from the pump or a
    // callback): each one's Done runs with Aborted set, Started telling whether it had begun.
    // With nothing queued or in flight it does nothing.
    void AbortAll();

    // Drops every transfer at once, without calling its Done and without waiting.
    void Cancel();
    // Drops one transfer the same way; an id that has ended already is passed over.
    void Drop(TransferId id);

    // Transfers queued or in flight.
    size_t Active() const { return transfers_.size(); }
    bool Idle() const { return transfers_.empty(); }
    // Transfers with an exchange under way (what the limits count).
    size_t InFlight() const { return running_; }

private:
    struct Transfer;

    void StartQueued();
    bool Start(Transfer& transfer);
    // Picks the transfer's proxy of the list; false when it must wait for room. A list with no
    // proxy left ends the transfer.
    bool PickProxy(Transfer& transfer, bool& ended);
    // A hop failed through a proxy of the list: the proxy is set aside; true when the transfer
    // goes on through another.
    bool ProxyFailed(Transfer& transfer, const HttpResult& failure);
    void Perform();
    void FinishHop(Transfer& transfer, CURLcode code);
    void Complete(Transfer& transfer);
    void AbortNow();
    void Deliver();
    // Carries out an abort asked for, then hands over what ended.
    void Settle();
    void Detach(Transfer& transfer);
    // Puts a transfer answered 429 or 503 aside until its wait is over; false when it has no
    // retry left.
    bool WaitToRetry(Transfer& transfer, const HopOutcome& outcome);
    // Queues the transfers whose wait is over; the time until the next one ends otherwise.
    std::chrono::milliseconds WakeWaiting();
    // An easy handle for the next exchange: one that served before, else a new one.
    CurlEasy TakeHandle();
    // Ends the transfer's exchange; its handle is kept for a later one when `reuse`.
    void EndExchange(Transfer& transfer, bool reuse);

    TransferLimits limits_;
    std::function<void()> pump_;
    ProxyPool* pool_ = nullptr;
    CurlMulti multi_;
    // TLS sessions shared by every handle, so a new connection to a host seen before resumes.
    CurlShare share_;
    // Handles of exchanges that ended, reset: making and freeing one per request costs more.
    std::vector<CurlEasy> idleHandles_;
    TransferId nextId_ = 1;
    std::map<TransferId, std::unique_ptr<Transfer>> transfers_;
    std::deque<TransferId> queue_;     // waiting for a slot, in start order
    std::deque<TransferId> completed_; // ended, Done not yet called
    // Waiting to be asked again after a 429 or 503, each until its time.
    std::map<TransferId, std::chrono::steady_clock::time_point> waiting_;
    std::map<std::string, int> perHost_;
    size_t running_ = 0;
    bool abortRequested_ = false;
};

} // namespace vestrel
