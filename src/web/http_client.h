// The HTTP client get2: synchronous HTTP/1.0 GET and HEAD, one at a time, that keep the window
// alive while they wait, follow redirects themselves and can be aborted from inside that wait.
// It is the one-at-a-time front over the transfer set.
#pragma once

#include "common/errors.h"
#include "web/http_request.h"
#include "web/transfer_set.h"

#include <chrono>
#include <functional>
#include <ostream>
#include <string>

namespace vestrel {

// A failed request: its message, and the status the client was left with.
class HttpError : public Error {
public:
    HttpError(const std::string& message, int status) : Error(message), status_(status) {}
    int Status() const { return status_; }

private:
    int status_;
};

class HttpClient {
public:
    explicit HttpClient(std::function<void()> processMessages = {});
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    std::string Agent = RequestHeaders().Agent;
    std::string Accept = RequestHeaders().Accept;
    bool NoCache = true;
    std::string URL;
    std::string Reference; // sent as "Referer: " when not empty
    std::string Sender;    // sent as "From: " when not empty
    std::ostream* ReceiveStream = nullptr;
    // Raised for every redirect, after Location() took the new address, before it is followed.
    std::function<void()> OnLocationChange;

    TransferTimeouts Timeouts;
    int MaxRedirects = RedirectPolicy().MaxHops;
    // Body bytes a GET accepts; zero for no limit.
    std::uint64_t MaxBodyBytes = 0;

    const std::string& Location() const { return location_; }
    int StatusCode() const { return statusCode_; }
    bool Busy() const { return busy_; }

    void SetMessagePump(std::function<void()> processMessages);

    // The header set of every request this client sends.
    RequestHeaders Headers() const;
    // A request with this client's headers, redirect limit, time-outs and size limit.
    HttpRequest RequestFor(HttpMethod method, const std::string& url) const;

    // Both throw HttpError on failure; the status stays readable afterwards.
    void Get();
    void Head();
    // Runs one request to its end as Get and Head do (Location and StatusCode follow it), with
    // the result as a value instead of an HttpError. Busy fails it without touching either.
    HttpResult Send(HttpRequest request);
    // Ends the request under way at once; does nothing while idle.
    void Abort();

private:
    void Request(HttpMethod method);
    HttpResult Run(HttpRequest request);

    TransferSet transfers_;
    std::string location_;
    int statusCode_ = 0;
    bool busy_ = false;
};

} // namespace vestrel
