#include "web/proxy_pool.h"

#include "common/ascii.h"
#include "common/line_file.h"
#include "web/proxy.h"

#include <algorithm>

namespace vestrel {
namespace {

// No proxy is left out for longer than an hour, however often it failed.
constexpr std::chrono::milliseconds kLongestCoolDown = std::chrono::hours(1);

} // namespace

bool IsProxyFailure(const HttpResult& result, bool stallCounts) {
    if (result.Proxy.empty()) {
        return false;
    }
    switch (result.Failure) {
    case HttpFailure::ProxyRefused:
    case HttpFailure::ProxyUnresolved:
    case HttpFailure::ProxyLogin:
    case HttpFailure::ProxyTimedOut:
        return true;
    case HttpFailure::TimedOut:
        return stallCounts;
    case HttpFailure::Status:
        // A plain-HTTP request gets the proxy's own refusal as its answer.
        return result.Status == 407;
    default:
        return false;
    }
}

ProxyPool::ProxyPool(std::vector<std::string> addresses, std::chrono::milliseconds coolDown)
    : addresses_(std::move(addresses)),
      coolDown_(std::max(coolDown, std::chrono::milliseconds(1))) {
    for (const std::string& address : addresses_) {
        Proxy proxy;
        proxy.Address = address;
        proxy.Shown = ShownProxy(address);
        const bool repeated = std::any_of(proxies_.begin(), proxies_.end(),
                                          [&](const Proxy& p) { return p.Shown == proxy.Shown; });
        if (!repeated) {
            proxies_.push_back(std::move(proxy));
        }
    }
}

std::optional<std::size_t> ProxyPool::Find(const std::string& address) const {
    for (std::size_t k = 0; k < proxies_.size(); ++k) {
        if (proxies_[k].Address == address || proxies_[k].Shown == address) {
            return k;
        }
    }
    return std::nullopt;
}

bool ProxyPool::Available(std::size_t proxy, Clock::time_point now) const {
    return proxies_[proxy].AsideUntil <= now;
}

std::vector<std::string> ProxyPool::AvailableShown(Clock::time_point now) const {
    std::vector<std::string> shown;
    for (std::size_t k = 0; k < proxies_.size(); ++k) {
        if (Available(k, now)) {
            shown.push_back(proxies_[k].Shown);
        }
    }
    return shown;
}

std::optional<std::size_t> ProxyPool::Next(Clock::time_point now,
                                           const std::function<bool(std::size_t)>& room,
                                           bool& exhausted) {
    exhausted = true;
    for (std::size_t step = 0; step < proxies_.size(); ++step) {
        const std::size_t k = (turn_ + step) % proxies_.size();
        if (!Available(k, now)) {
            continue;
        }
        exhausted = false;
        if (!room || room(k)) {
            turn_ = k + 1;
            return k;
        }
    }
    return std::nullopt;
}

void ProxyPool::SetAside(std::size_t proxy, const std::string& reason, Clock::time_point now) {
    Proxy& p = proxies_[proxy];
    if (p.AsideUntil > now) {
        return; // requests under way when it failed fail too: one failure, one cool-down
    }
    std::chrono::milliseconds coolDown = coolDown_;
    for (int k = 0; k < p.Times && coolDown < kLongestCoolDown; ++k) {
        coolDown *= 2;
    }
    coolDown = std::min(coolDown, kLongestCoolDown);
    if (p.Times == 0) {
        p.FailedOrder = ++failures_;
    }
    ++p.Times;
    p.Reason = reason;
    p.CoolDown = coolDown;
    p.AsideUntil = now + coolDown;
}

std::vector<ProxySetAside> ProxyPool::SetAsides() const {
    std::vector<const Proxy*> failed;
    for (const Proxy& p : proxies_) {
        if (p.Times > 0) {
            failed.push_back(&p);
        }
    }
    std::sort(failed.begin(), failed.end(),
              [](const Proxy* a, const Proxy* b) { return a->FailedOrder < b->FailedOrder; });
    std::vector<ProxySetAside> list;
    for (const Proxy* p : failed) {
        list.push_back({p->Shown, p->Reason, p->Times, p->CoolDown});
    }
    return list;
}

void ProxyPool::Forget() {
    for (Proxy& p : proxies_) {
        p.AsideUntil = {};
        p.Times = 0;
        p.Reason.clear();
        p.CoolDown = {};
        p.FailedOrder = 0;
    }
    failures_ = 0;
}

std::vector<std::string> ReadProxyList(const std::string& path,
                                       std::vector<std::string>& problems) {
    std::vector<std::string> addresses;
    const std::vector<std::string> lines = ReadLines(path);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string line(TrimAsciiBlanks(lines[n]));
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (const std::string problem = ProxyAddressProblem(line); !problem.empty()) {
            problems.push_back("line " + std::to_string(n + 1) + ": " + problem);
            continue;
        }
        addresses.push_back(line);
    }
    return addresses;
}

} // namespace vestrel
