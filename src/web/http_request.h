// HTTP as values: what one request asks for and what it came to, hops and failure included.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vestrel {

enum class HttpMethod { Get, Head };

// The header lines every request carries, in this order: From (when set), Accept, Referer (when
// set), User-Agent, Host, Pragma (when NoCache).
struct RequestHeaders {
    std::string Sender; // "From: "
    std::string Accept = "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*";
    std::string Reference; // "Referer: "
    std::string Agent = "Mozilla/3.0 (compatible)";
    bool NoCache = true;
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
    // Raised for every redirect, with the new absolute address, before it is followed.
    std::function<void(const std::string& location)> OnLocationChange;
};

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

    bool Succeeded() const { return Error.empty(); }
};

// Status and messages of the client's own failures.
inline constexpr int kClientFailureStatus = 404;
inline constexpr const char* kAbortedMessage = "Connection aborted on request";

} // namespace vestrel
