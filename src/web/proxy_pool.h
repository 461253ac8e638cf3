// Many proxies for one run: each one's address (its password kept in memory only), which of them
// failed and for how long each is set aside, and the turn in which the rest are handed out.
#pragma once

#include "web/http_request.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vestrel {

// A proxy that failed, as a report names it: its address without the password, what happened
// the last time, how often it was set aside in the run and for how long the last time.
struct ProxySetAside {
    std::string Proxy;
    std::string Reason;
    int Times = 0;
    std::chrono::milliseconds CoolDown{0};

    bool operator==(const ProxySetAside&) const = default;
};

// Whether a request failed because of its proxy, so that another proxy may do better: refused,
// unresolvable, asking for a login, or not reached in time. With `stallCounts`, a request that
// got no data in time counts too: an engine's page, whose server answers as a rule (a link
// may well be dead behind any proxy).
bool IsProxyFailure(const HttpResult& result, bool stallCounts);

// What a page asked through no proxy at all ends with when every proxy is set aside.
inline constexpr const char* kNoProxyLeft = "no proxy left";

class ProxyPool {
public:
    using Clock = std::chrono::steady_clock;

    // `addresses` as requests are to use them (passwords put in); repeats count once.
    explicit ProxyPool(std::vector<std::string> addresses = {},
                       std::chrono::milliseconds coolDown = std::chrono::minutes(1));

    bool Empty() const { return proxies_.empty(); }
    std::size_t Size() const { return proxies_.size(); }
    const std::vector<std::string>& Addresses() const { return addresses_; }
    // The address requests use, password included.
    const std::string& Address(std::size_t proxy) const { return proxies_[proxy].Address; }
    // The address without its password: what reports show, and the key of the proxy's pace.
    const std::string& Shown(std::size_t proxy) const { return proxies_[proxy].Shown; }
    // The proxy with that address (with or without its password).
    std::optional<std::size_t> Find(const std::string& address) const;

    bool Available(std::size_t proxy, Clock::time_point now) const;
    // The shown addresses of the proxies not set aside at `now`, in the list's order.
    std::vector<std::string> AvailableShown(Clock::time_point now) const;

    // The next proxy in turn that is not set aside and that `room` accepts; none when no proxy
    // is available (`exhausted` then true) or none has room.
    std::optional<std::size_t> Next(Clock::time_point now,
                                    const std::function<bool(std::size_t)>& room, bool& exhausted);

    // The proxy failed at `now`: it is left out for the cool-down, doubled each time again.
    void SetAside(std::size_t proxy, const std::string& reason, Clock::time_point now);
    // The proxies set aside since the last Forget, in the order they first failed.
    std::vector<ProxySetAside> SetAsides() const;
    // A new run: no proxy is set aside, none has failed.
    void Forget();

private:
    struct Proxy {
        std::string Address;
        std::string Shown;
        Clock::time_point AsideUntil{};
        int Times = 0;
        std::string Reason;
        std::chrono::milliseconds CoolDown{0};
        std::size_t FailedOrder = 0;
    };

    std::vector<std::string> addresses_;
    std::vector<Proxy> proxies_;
    std::chrono::milliseconds coolDown_;
    std::size_t turn_ = 0;
    std::size_t failures_ = 0;
};

// The proxy addresses of a list file: one a line, blank lines and lines starting with "#" left
// out. `problems` gets a line for each address that cannot be used ("line 3: ..."), which is
// left out too. Throws FileOpenError when the file cannot be read.
std::vector<std::string> ReadProxyList(const std::string& path, std::vector<std::string>& problems);

} // namespace vestrel
