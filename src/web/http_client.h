// The HTTP client: synchronous HTTP/1.0 GET and HEAD over libcurl that keep the window alive
// while they wait, follow redirects themselves, and can be aborted from inside that wait.
#pragma once

#include "common/errors.h"

#include <chrono>
#include <functional>
#include <memory>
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
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    std::string Agent = "Mozilla/3.0 (compatible)";
    std::string Accept = "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*";
    bool NoCache = true;
    std::string URL;
    std::string Reference; // sent as "Referer: " when not empty
    std::string Sender;    // sent as "From: " when not empty
    std::ostream* ReceiveStream = nullptr;
    // Raised for every redirect, after Location() took the new address, before it is followed.
    std::function<void()> OnLocationChange;

    std::chrono::milliseconds ConnectTimeout{15000};
    // A transfer that receives nothing for this long fails.
    std::chrono::milliseconds StallTimeout{30000};
    int MaxRedirects = 20;

    const std::string& Location() const { return location_; }
    int StatusCode() const { return statusCode_; }
    bool Busy() const { return busy_; }

    void SetMessagePump(std::function<void()> processMessages);

    // Both throw HttpError on failure; the status stays readable afterwards.
    void Get();
    void Head();
    // Ends the request under way at once; does nothing while idle.
    void Abort();

private:
    struct Impl;
    void Request(bool head);

    std::unique_ptr<Impl> impl_;
    std::function<void()> processMessages_;
    std::string location_;
    int statusCode_ = 0;
    bool busy_ = false;
    bool abortRequested_ = false;
};

} // namespace vestrel
