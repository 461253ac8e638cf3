#include "web/network.h"

#include "web/url_tools.h"

#include <utility>

namespace vestrel {

Network::Network(RunPort& port)
    : port_(port), transfers_(TransferLimits{}, [&port] { port.ProcessMessages(); }) {
    transfers_.SetProxyPool(&pool_);
}

ProxyPool& Network::Pool() {
    static const std::vector<std::string> kNone;
    const std::vector<std::string>& list = Proxy.Mode == ProxyMode::List ? Proxy.List : kNone;
    if (pool_.Addresses() != list) {
        pool_ = ProxyPool(list, ProxyCoolDown);
    }
    return pool_;
}

std::shared_ptr<CookieJar> Network::Jar(const std::string& key) {
    std::shared_ptr<CookieJar>& jar = jars_[key];
    if (!jar) {
        jar = std::make_shared<CookieJar>();
    }
    return jar;
}

std::vector<std::string> Network::Lanes(ProxyPool::Clock::time_point now) {
    if (Proxy.Mode != ProxyMode::List) {
        return {std::string()};
    }
    return Pool().AvailableShown(now);
}

RetryPolicy Network::DefaultRetries() {
    RetryPolicy policy;
    policy.MaxRetries = 2;
    return policy;
}

HttpRequest Network::Request(HttpMethod method, const std::string& url) const {
    HttpRequest request;
    request.Method = method;
    request.Url = url;
    request.Headers = Headers;
    request.Redirects.MaxHops = MaxRedirects;
    request.Timeouts = Timeouts;
    request.MaxBodyBytes = MaxBodyBytes;
    request.Proxy = Proxy;
    request.CaFile = CaFile;
    request.Style = Style;
    return request;
}

HttpRequest Network::Download(const std::string& url, BodySink sink) const {
    HttpRequest request = Request(HttpMethod::Get, url);
    request.Body = std::move(sink);
    // Only the total time and the size limit are replaced; the connect and stall time-outs stay
    // those of Timeouts.
    request.Timeouts.Total = Downloads.Time;
    request.MaxBodyBytes = Downloads.PageBytes;
    return request;
}

RetryPolicy Network::ShownRetries() const {
    RetryPolicy policy = Retries;
    // The callback holds the port and the count, not this object, so the policy may outlive the
    // Network but not the port.
    RunPort& port = port_;
    const int most = policy.MaxRetries;
    policy.OnWait = [&port, most](int status, const std::string& address, std::chrono::seconds wait,
                                  int retry) {
        port.SetStatusText(UrlHost(address) + " answered HTTP " + std::to_string(status) +
                           " - asking again in " + std::to_string(wait.count()) + " s (" +
                           std::to_string(retry) + " of " + std::to_string(most) + ")");
    };
    return policy;
}

TransferSet& Network::BeginTransfers() {
    transfers_.SetLimits(Limits);
    Pool();
    return transfers_;
}

HttpResult Network::Fetch(HttpRequest request) {
    Pool();
    TransferSet& set = transfers_;
    HttpResult result;
    bool done = false;
    set.Add(std::move(request), [&](const HttpResult& ended) {
        result = ended;
        done = true;
    });
    while (!done) {
        set.Step();
    }
    return result;
}

void Network::AbortAll() {
    transfers_.AbortAll();
}

} // namespace vestrel
