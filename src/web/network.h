// The network: what every request needs to be sent (its headers, time-outs, limits and retries)
// and the transfer set that sends it. One lives as long as its front end; runs borrow it.
#pragma once

#include "common/run_port.h"
#include "web/cookie_jar.h"
#include "web/http_request.h"
#include "web/proxy_pool.h"
#include "web/transfer_set.h"

#include <cstdint>
#include <map>
#include <memory>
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
    // The proxy every request goes through, or the list requests are spread over.
    ProxySetting Proxy;
    // "CA certificates": the bundle TLS peers must chain to; empty for the system's.
    std::string CaFile;
    // How every request is written.
    RequestStyle Style = RequestStyle::Classic;
    // The cookie jar of `key` (an engine and the proxy it is asked through) for the run.
    std::shared_ptr<CookieJar> Jar(const std::string& key);
    // A new run: every jar empty.
    void ForgetCookies() { jars_.clear(); }
    const std::map<std::string, std::shared_ptr<CookieJar>>& Jars() const { return jars_; }
    // Where the jars are kept between runs ("Keep engine cookies"); empty: not kept.
    std::string CookieFile;
    // How long a proxy of the list that failed is left out (doubled each time it fails again).
    std::chrono::milliseconds ProxyCoolDown = std::chrono::minutes(1);

    // The proxies of the list, as Proxy names them now; empty without a list.
    ProxyPool& Pool();
    // What a query is paced by: the proxies of the list not set aside at `now` (their addresses
    // without passwords), or one empty lane without a list.
    std::vector<std::string> Lanes(ProxyPool::Clock::time_point now);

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
    ProxyPool pool_;
    std::map<std::string, std::shared_ptr<CookieJar>> jars_;
    TransferSet transfers_;
};

} // namespace vestrel
