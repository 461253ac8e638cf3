// The network: what every request needs to be sent (its headers, time-outs, limits and retries)
// and the transfer set that sends it. One lives as long as its front end; runs borrow it.
#pragma once

#include "common/run_port.h"
#include "web/http_request.h"
#include "web/transfer_set.h"

#include <cstdint>
#include <string>

namespace vestrel {

class Network {
public:
    // Every wait for the network lets `port` process messages; retry waits show in its status.
    explicit Network(RunPort& port);
    Network(const Network&) = delete;
    Network& operator=(const Network&) = delete;

    // What every request carries. The referrer and sender are the engine base of the last link
    // probe and stay for later requests, verification's and Get All's included.
    RequestHeaders Headers;
    TransferTimeouts Timeouts;
    int MaxRedirects = RedirectPolicy().MaxHops;
    // Body bytes a request accepts outside the download limits; zero for no limit.
    std::uint64_t MaxBodyBytes = 0;
    // "Parallel requests" and "Per host": 1 gives the one-at-a-time order of every request.
    TransferLimits Limits;
    // How long a download (a result page, a file of Get All) may take and how large it may be.
    DownloadLimits Downloads;
    // How result pages and link checks answered 429 or 503 are asked again.
    RetryPolicy Retries = DefaultRetries();
    // The proxy every request goes through.
    ProxySetting Proxy;
    // "CA certificates": the bundle TLS peers must chain to; empty for the system's.
    std::string CaFile;

    // A request with the headers, redirect limit, time-outs and size limit above.
    HttpRequest Request(HttpMethod method, const std::string& url) const;
    // A GET whose body goes to `sink`, bounded by the download limits.
    HttpRequest Download(const std::string& url, BodySink sink) const;
    // The retry policy with every wait shown in the status line.
    RetryPolicy ShownRetries() const;

    // The transfer set, its limits taken from Limits now: a pass calls it as it starts, and a
    // change of the limits counts from the next pass.
    TransferSet& BeginTransfers();
    TransferSet& Transfers() { return transfers_; }
    // Sends one request by itself and waits, pumping, for its end: the steps whose order the
    // behaviour fixes.
    HttpResult Fetch(HttpRequest request);
    // Ends every request queued or in flight (Stop); does nothing while idle.
    void AbortAll();

    // Two more tries, waits as the answers ask.
    static RetryPolicy DefaultRetries();

private:
    RunPort& port_;
    TransferSet transfers_;
};

} // namespace vestrel
