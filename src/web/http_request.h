// HTTP as values: what one request asks for and what it came to, hops and failure included.
#pragma once

#include "web/browser_request.h"
#include "web/proxy.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vestrel {

class CookieJar;

enum class HttpMethod { Get, Head };

// The header lines every request carries, in this order: From (when set), Accept, Referer (when
// set), User-Agent, Host, Pragma (when NoCache).
struct RequestHeaders {
    std::string Sender; // "From: "
    std::string Accept = "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*";
    std::string Reference; // "Referer: "
    std::string Agent = "Mozilla/3.0 (compatible)";
    bool NoCache = true;
    // The browser style's "Accept-Language: ".
    std::string AcceptLanguage = "en-US,en;q=0.5";
};

struct RedirectPolicy {
    bool Follow = true;
    // A chain longer than this fails: it is a loop, or as good as one.
    int MaxHops = 20;
};

struct TransferTimeouts {
    std::chrono::milliseconds Connect{15000};
    // A transfer that receives nothing for this long fails.
    std::chrono::milliseconds Stall{30000};
    // The whole exchange of one hop, body included; zero for no limit.
    std::chrono::milliseconds Total{0};
};

// How long a download (a result page, a file of Get All) may take and how large it may be.
struct DownloadLimits {
    std::chrono::milliseconds Time{std::chrono::minutes(10)};
    std::uint64_t PageBytes = 100ull * 1024 * 1024; // of a result page or a saved file
};

// A 429 or 503 answer asks the client to come back later: the request is sent again, up to
// MaxRetries more times, after what the answer's Retry-After says (seconds or a date), else
// after the next of Delays, never after more than Cap. Every wait is multiplied by TimeScale
// (tests make the waits short without making them fake).
struct RetryPolicy {
    int MaxRetries = 0;
    std::vector<std::chrono::milliseconds> Delays{std::chrono::seconds(1), std::chrono::seconds(4)};
    std::chrono::milliseconds Cap{std::chrono::seconds(30)};
    double TimeScale = 1.0;
    // Raised as a wait begins: the status that asked for it, the address, the wait as the
    // answer asked for it (before TimeScale), and which retry follows (1, 2...).
    std::function<void(int status, const std::string& address, std::chrono::seconds wait,
                       int retry)>
        OnWait;
};

// Receives the body of the final answer piece by piece; false ends the transfer as a failure
// (the sink could not keep the bytes).
using BodySink = std::function<bool(std::string_view bytes)>;

struct HttpRequest {
    HttpMethod Method = HttpMethod::Head;
    std::string Url;
    RequestHeaders Headers;
    BodySink Body; // GET only; without one the body is read and dropped
    RedirectPolicy Redirects;
    TransferTimeouts Timeouts;
    // Bytes of body accepted before the transfer fails; zero for no limit.
    std::uint64_t MaxBodyBytes = 0;
    // Bytes of body read before the connection is closed with the answer as it stood (a GET
    // that only wants the status); zero to read it all.
    std::uint64_t ReadBodyBytes = 0;
    RetryPolicy Retries;
    ProxySetting Proxy;
    // The bundle of certificates a TLS peer must chain to, instead of the system's; empty for the
    // environment's (CURL_CA_BUNDLE, SSL_CERT_FILE) or else the system's.
    std::string CaFile;
    // How the request is written; Classic is the program's own request, byte for byte.
    RequestStyle Style = RequestStyle::Classic;
    // Browser style: the jar the answers' cookies go to and the request's come from (none: no
    // cookies at all), and cookies sent besides ("NAME=VALUE; NAME=VALUE").
    std::shared_ptr<CookieJar> Cookies;
    std::string SentCookies;
    // A HEAD answered 405 or 501 (the server refuses the method, not the address) is asked
    // again once as a GET that reads at most kRefusedHeadReadBytes; the result is the GET's.
    bool GetWhenHeadRefused = false;
    // Raised for every redirect, with the new absolute address, before it is followed.
    std::function<void(const std::string& location)> OnLocationChange;
};

// Why a request failed, for callers that put it in the user's words.
enum class HttpFailure {
    None,
    Unresolved,      // the host name did not resolve
    Refused,         // nothing listens at the address
    TimedOut,        // no connection, or no data, within the time-outs
    TooSlow,         // over the total time limit
    TooLarge,        // over the body size limit
    Untrusted,       // the TLS peer's certificate was not trusted
    ProxyUnresolved, // the proxy's host name did not resolve
    ProxyRefused,    // the proxy could not be reached
    ProxyLogin,      // the proxy asked for a login (407)
    ProxyTimedOut,   // no connection to the proxy within the connect time-out
    NoProxy,         // every proxy of the list is set aside
    Status,          // the server answered 400 or above
    Aborted,         // ended by an abort
    Other,
};

inline constexpr std::uint64_t kRefusedHeadReadBytes = 64 * 1024;

// What a request came to. A failure keeps the address and status it had reached.
struct HttpResult {
    std::string Location; // the address the request ended at (the request's own without redirect)
    int Status = 0;       // of the last answer; the client's own failures report 404
    std::string Reason;   // the last answer's reason phrase
    int Hops = 0;         // redirects followed
    std::string Error;    // empty when the request succeeded
    bool Aborted = false; // ended by an abort
    bool Started = false; // at least one exchange was begun (false: aborted while queued)
    // The chain ended at an answer that sent it nowhere else (whatever its status): asking the
    // final address again would end there too.
    bool Answered = false;
    std::uint64_t BytesReceived = 0; // body bytes handed to the sink
    HttpFailure Failure = HttpFailure::None;
    int Retries = 0;          // times a 429 or 503 was asked again
    bool HeadRefused = false; // the HEAD was refused and the result is a GET's
    // The proxy the last exchange went through, without its password; empty for none.
    std::string Proxy;

    bool Succeeded() const { return Error.empty(); }
};

// Status and messages of the client's own failures.
inline constexpr int kClientFailureStatus = 404;
inline constexpr const char* kAbortedMessage = "Connection aborted on request";

} // namespace vestrel
