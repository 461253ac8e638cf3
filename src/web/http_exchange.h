// One hop of a request on a curl easy handle: the address taken apart, our header lines, what
// the answer said, and a failed transfer in words.
#pragma once

#include "web/curl_handles.h"
#include "web/http_request.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vestrel {

// An address taken apart for a request. `Error` is set when it cannot be requested.
struct HopTarget {
    CurlUrl Url;
    std::string Scheme;
    std::string Host;      // lower-cased host, what the per-host limit counts
    std::string Authority; // host, and the port when it is not the scheme's own
    std::string Address;   // what curl is given: escaped, without credentials
    std::string Error;
};

HopTarget ParseTarget(const std::string& address);

// The absolute address a Location header points to, seen from the address that answered;
// empty with `error` set when it cannot be followed.
std::string ResolveLocation(const HopTarget& current, std::string_view location,
                            std::string& error);

// How one exchange ended.
struct HopOutcome {
    int Status = 0;
    std::string Reason;
    std::string Location; // the answer's Location header, when it redirected
    std::string Error;    // empty when the exchange itself succeeded
    HttpFailure Failure = HttpFailure::None;
    std::string RetryAfter; // the answer's Retry-After header
    std::uint64_t BodyBytes = 0;
};

// One exchange, set up on an easy handle of its own; the owner attaches it to a multi handle.
class HopExchange {
public:
    // `easy` is a handle fresh or reset; a null one makes a new handle.
    HopExchange(const HttpRequest& request, const HopTarget& target, CurlEasy easy = {});
    HopExchange(const HopExchange&) = delete;
    HopExchange& operator=(const HopExchange&) = delete;

    // Null when curl could not make a handle; Outcome() then says why.
    CURL* Handle() const { return easy_.get(); }
    // The outcome once curl reported `code` for the handle.
    HopOutcome Finish(CURLcode code);
    // The proxy the exchange goes through, password included; empty for none.
    const std::string& Proxy() const { return proxy_; }
    // What the exchange had when it could not be started at all.
    HopOutcome Failed(const std::string& error, HttpFailure failure = HttpFailure::Other) const;
    // The handle, reset to curl's defaults (its TLS sessions and share kept), for the next
    // exchange; call once it is off the multi handle.
    CurlEasy Release();

private:
    static size_t OnHeaderLine(char* data, size_t size, size_t count, void* user);
    static size_t OnBody(char* data, size_t size, size_t count, void* user);

    const HttpRequest& request_;
    CurlEasy easy_;
    CurlSlist headers_;
    char errorBuffer_[CURL_ERROR_SIZE] = {};
    bool head_;
    int status_ = 0;
    std::string reason_;
    std::string location_;
    std::string retryAfter_;
    std::uint64_t bodyBytes_ = 0;
    std::uint64_t readBytes_ = 0; // of every answer's body, for ReadBodyBytes
    bool enough_ = false;         // ReadBodyBytes reached: the answer stands as it was
    bool sinkFailed_ = false;
    bool tooLarge_ = false;
    std::string setupError_;
    std::string proxy_; // the proxy in use; empty for none
    std::string sentCookies_;
};

} // namespace vestrel
