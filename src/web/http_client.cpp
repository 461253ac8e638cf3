/*
 * Runs one request at a time and blocks the caller until it ends. Get, Head and Send all go
 * through Run, which adds the request to the transfer set and steps the set until the completion
 * callback fires. The message pump and the redirect callbacks can call back into the client during
 * that wait, so `busy_` turns away a second request and lets Abort act only on a running one.
 */
#include "web/http_client.h"

namespace vestrel {
namespace {

const char* const kBusy = "HTTP component is busy";

} // namespace

HttpClient::HttpClient(std::function<void()> processMessages)
    : transfers_(TransferLimits{1, 1}, std::move(processMessages)) {}

void HttpClient::SetMessagePump(std::function<void()> processMessages) {
    transfers_.SetPump(std::move(processMessages));
}

RequestHeaders HttpClient::Headers() const {
    RequestHeaders headers;
    headers.Sender = Sender;
    headers.Accept = Accept;
    headers.Reference = Reference;
    headers.Agent = Agent;
    headers.NoCache = NoCache;
    return headers;
}

HttpRequest HttpClient::RequestFor(HttpMethod method, const std::string& url) const {
    HttpRequest request;
    request.Method = method;
    request.Url = url;
    request.Headers = Headers();
    request.Redirects.MaxHops = MaxRedirects;
    request.Timeouts = Timeouts;
    request.MaxBodyBytes = MaxBodyBytes;
    return request;
}

void HttpClient::Get() {
    Request(HttpMethod::Get);
}

void HttpClient::Head() {
    Request(HttpMethod::Head);
}

void HttpClient::Abort() {
    if (busy_) {
        transfers_.AbortAll();
    }
}

void HttpClient::Request(HttpMethod method) {
    if (busy_) {
        throw HttpError(kBusy, statusCode_);
    }
    HttpRequest request = RequestFor(method, URL);
    // The stream pointer is copied here, so changing ReceiveStream during the transfer has no
    // effect on it; the stream itself must outlive the request. Returning false after a failed
    // write ends the transfer with an error.
    if (std::ostream* sink = ReceiveStream; sink != nullptr && method == HttpMethod::Get) {
        request.Body = [sink](std::string_view bytes) {
            sink->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            return static_cast<bool>(*sink);
        };
    }
    const HttpResult result = Run(std::move(request));
    if (!result.Succeeded()) {
        throw HttpError(result.Error, result.Status);
    }
}

HttpResult HttpClient::Send(HttpRequest request) {
    // Answers with the address and status of the request under way, and leaves that request
    // running.
    if (busy_) {
        HttpResult refused;
        refused.Location = location_;
        refused.Status = statusCode_;
        refused.Error = kBusy;
        return refused;
    }
    return Run(std::move(request));
}

HttpResult HttpClient::Run(HttpRequest request) {
    busy_ = true;
    // Clears the flag on every way out, including an exception from the pump or a callback;
    // otherwise the client would stay busy for good.
    struct BusyReset {
        bool& busy;
        ~BusyReset() { busy = false; }
    } busyReset{busy_};

    location_ = request.Url;
    statusCode_ = 0;
    // The request's own handler is moved out before its slot is replaced, then called from the
    // wrapper ahead of the client's. Holding it by reference works because the loop below ends
    // before Run returns.
    auto onLocationChange = std::move(request.OnLocationChange);
    request.OnLocationChange = [this, &onLocationChange](const std::string& location) {
        location_ = location;
        if (onLocationChange) {
            onLocationChange(location);
        }
        if (OnLocationChange) {
            OnLocationChange();
        }
    };

    HttpResult result;
    bool done = false;
    transfers_.Add(std::move(request), [&](const HttpResult& ended) {
        result = ended;
        done = true;
    });
    while (!done) {
        transfers_.Step();
    }
    // Takes the final address and status from the result, so both are current before Get or Head
    // throws.
    location_ = result.Location;
    statusCode_ = result.Status;
    return result;
}

} // namespace vestrel
