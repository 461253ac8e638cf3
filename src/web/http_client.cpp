// The HTTP client over libcurl's multi interface: one exchange per hop, redirects followed here.
#include "web/http_client.h"

#include "web/curl_handles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace vestrel {

namespace {

// How long one wait for curl lasts before the window gets its turn.
constexpr long kSliceMs = 15;
constexpr int kClientFailure = 404;

const char* const kAborted = "Connection aborted on request";
const char* const kBusy = "HTTP component is busy";
const char* const kUnresolved = "can't resolve hostname to IP address";
const char* const kCantConnect = "can't connect: ";

[[noreturn]] void Fail(const std::string& message, int status = kClientFailure) {
    throw HttpError(message, status);
}

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (LowerAscii(text[i]) != LowerAscii(prefix[i])) {
            return false;
        }
    }
    return true;
}

bool IsBlankOrControl(unsigned char c) {
    return c <= 0x20;
}

bool IsControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlankOrControl(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlankOrControl(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return text;
}

// Bytes that may not stand in an address as they are: blanks, controls, 8-bit bytes and the
// few printable characters the address grammar leaves out. '%' stays, it may be an escape.
bool NeedsEscape(unsigned char c) {
    if (c <= 0x20 || c >= 0x7F) {
        return true;
    }
    return std::strchr("\"<>\\^`{|}", c) != nullptr;
}

// Harvested addresses come decoded; a browser would send their odd bytes percent-encoded, and
// so do we. Blanks and controls around the address are dropped as a browser does.
std::string EscapeForRequest(std::string_view address) {
    static const char kHex[] = "0123456789ABCDEF";
    address = TrimBlanks(address);
    std::string escaped;
    escaped.reserve(address.size());
    for (const char ch : address) {
        const auto c = static_cast<unsigned char>(ch);
        if (NeedsEscape(c)) {
            escaped += '%';
            escaped += kHex[c >> 4];
            escaped += kHex[c & 0x0F];
        } else {
            escaped += ch;
        }
    }
    return escaped;
}

// The scheme an address starts with, in lower case; empty when it has none.
std::string SchemeOf(std::string_view address) {
    const size_t colon = address.find(':');
    if (colon == std::string_view::npos || colon == 0) {
        return {};
    }
    std::string scheme;
    for (size_t i = 0; i < colon; ++i) {
        const char c = LowerAscii(address[i]);
        const bool letter = c >= 'a' && c <= 'z';
        const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!letter && !(i > 0 && other)) {
            return {};
        }
        scheme += c;
    }
    return scheme;
}

bool IsSpokenScheme(const std::string& scheme) {
    return scheme == "http" || scheme == "https";
}

std::string UrlPart(CURLU* url, CURLUPart part, unsigned int flags = 0) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK || text == nullptr) {
        return {};
    }
    const CurlText owned(text);
    return owned.get();
}

// One address taken apart for a request.
struct Target {
    CurlUrl url;
    std::string scheme;
    std::string authority; // host, and the port when it is not the scheme's own
    std::string address;   // what curl is given: escaped, without credentials
};

Target ParseTarget(const std::string& address) {
    Target target;
    target.url.reset(curl_url());
    if (!target.url) {
        Fail("out of memory");
    }
    const std::string escaped = EscapeForRequest(address);
    if (curl_url_set(target.url.get(), CURLUPART_URL, escaped.c_str(),
                     CURLU_DEFAULT_SCHEME | CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
        Fail("invalid address: " + address);
    }
    target.scheme = UrlPart(target.url.get(), CURLUPART_SCHEME);
    if (!IsSpokenScheme(target.scheme)) {
        Fail("unsupported protocol: " + target.scheme);
    }
    // Credentials in a harvested address would turn into an Authorization header.
    curl_url_set(target.url.get(), CURLUPART_USER, nullptr, 0);
    curl_url_set(target.url.get(), CURLUPART_PASSWORD, nullptr, 0);
    target.authority = UrlPart(target.url.get(), CURLUPART_HOST);
    if (target.authority.empty()) {
        Fail("invalid address: " + address);
    }
    const std::string port = UrlPart(target.url.get(), CURLUPART_PORT, CURLU_NO_DEFAULT_PORT);
    if (!port.empty()) {
        target.authority += ':' + port;
    }
    target.address = UrlPart(target.url.get(), CURLUPART_URL);
    return target;
}

// The absolute address a Location header points to, seen from the address that answered.
// A failure here keeps `status`, that of the answer that redirected.
std::string ResolveLocation(const Target& current, std::string_view location, int status) {
    location = TrimBlanks(location);
    // The new address becomes a row's address as it stands; a control byte in it (a bare CR
    // that split no header line) would break the row's line in a saved search.
    if (std::any_of(location.begin(), location.end(), IsControl)) {
        Fail("invalid redirect address: control character in Location", status);
    }
    const std::string scheme = SchemeOf(location);
    if (!scheme.empty()) {
        if (!IsSpokenScheme(scheme)) {
            Fail("redirect to an unsupported protocol refused: " + std::string(location), status);
        }
        return std::string(location);
    }
    if (location.starts_with("//")) {
        return current.scheme + ':' + std::string(location);
    }
    if (location.starts_with("/")) {
        return current.scheme + "://" + current.authority + std::string(location);
    }
    const CurlUrl resolved(curl_url_dup(current.url.get()));
    const std::string escaped = EscapeForRequest(location);
    if (!resolved || curl_url_set(resolved.get(), CURLUPART_URL, escaped.c_str(), 0) != CURLUE_OK) {
        Fail("invalid redirect address: " + std::string(location), status);
    }
    return UrlPart(resolved.get(), CURLUPART_URL);
}

// What one exchange's callbacks saw of the answer.
struct Answer {
    std::ostream* sink = nullptr; // null for HEAD
    int status = 0;
    std::string reason;
    std::string location;
    bool sinkFailed = false;
};

size_t OnHeaderLine(char* data, size_t size, size_t count, void* user) {
    auto& answer = *static_cast<Answer*>(user);
    const size_t length = size * count;
    std::string_view line(data, length);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
        line.remove_suffix(1);
    }
    if (line.starts_with("HTTP/")) {
        // A new status line: whatever came before belonged to an earlier answer.
        std::ostream* const sink = answer.sink;
        answer = Answer();
        answer.sink = sink;
        const size_t space = line.find(' ');
        if (space != std::string_view::npos) {
            std::string_view rest = line.substr(space + 1);
            int status = 0;
            size_t digits = 0;
            while (digits < rest.size() && digits < 3 && rest[digits] >= '0' &&
                   rest[digits] <= '9') {
                status = status * 10 + (rest[digits] - '0');
                ++digits;
            }
            answer.status = status;
            answer.reason = std::string(TrimBlanks(rest.substr(digits)));
        }
    } else if (StartsWithNoCase(line, "location:")) {
        answer.location = std::string(TrimBlanks(line.substr(9)));
    }
    return length;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto& answer = *static_cast<Answer*>(user);
    const size_t length = size * count;
    // Only the final answer's body is kept: not a redirect's, not an error page.
    if (answer.sink == nullptr || answer.status >= 400 || !answer.location.empty()) {
        return length;
    }
    answer.sink->write(data, static_cast<std::streamsize>(length));
    if (!*answer.sink) {
        answer.sinkFailed = true;
        return 0;
    }
    return length;
}

std::string OsErrorText(CURL* easy) {
    long osErrno = 0;
    curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &osErrno);
    return osErrno != 0 ? std::strerror(static_cast<int>(osErrno)) : std::string();
}

[[noreturn]] void FailTransfer(CURL* easy, CURLcode code, const char* errorBuffer,
                               const Answer& answer, std::chrono::milliseconds stall) {
    const std::string curlText = errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(code);
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        Fail(kUnresolved);
    case CURLE_COULDNT_CONNECT: {
        const std::string reason = OsErrorText(easy);
        Fail(kCantConnect + (reason.empty() ? curlText : reason));
    }
    case CURLE_OPERATION_TIMEDOUT: {
        curl_off_t connectTime = 0;
        curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connectTime);
        if (connectTime == 0) {
            Fail(std::string(kCantConnect) + "connection timed out");
        }
        Fail("no data received for " + std::to_string(stall.count()) + " ms");
    }
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
        Fail(kCantConnect + curlText);
    case CURLE_WRITE_ERROR:
        if (answer.sinkFailed) {
            Fail("can't write the received data");
        }
        Fail(curlText);
    default:
        Fail(curlText);
    }
}

long StallSeconds(std::chrono::milliseconds stall) {
    const long seconds = static_cast<long>((stall.count() + 999) / 1000);
    return std::max(seconds, 1L);
}

} // namespace

struct HttpClient::Impl {
    CurlMulti multi;

    // One request and its answer at one address.
    Answer Exchange(HttpClient& owner, const Target& target, bool head) {
        const CurlEasy easy(curl_easy_init());
        if (!easy) {
            Fail("can't start the request");
        }
        // The header lines, all ours and in this order; curl adds none of its own.
        CurlSlist headers;
        const auto add = [&headers](const std::string& line) {
            if (!AppendHeader(headers, line.c_str())) {
                Fail("out of memory");
            }
        };
        // curl moves a Host line of ours to the top unless its own Host is first cleared: the
        // first "Host:" it finds is the empty one, so it sends none itself and ours keeps its
        // place below.
        add("Host:");
        if (!owner.Sender.empty()) {
            add("From: " + owner.Sender);
        }
        add("Accept: " + owner.Accept);
        if (!owner.Reference.empty()) {
            add("Referer: " + owner.Reference);
        }
        add("User-Agent: " + owner.Agent);
        add("Host: " + target.authority);
        if (owner.NoCache) {
            add("Pragma: no-cache");
        }

        Answer answer;
        answer.sink = head ? nullptr : owner.ReceiveStream;
        char errorBuffer[CURL_ERROR_SIZE] = {};
        CURL* const h = easy.get();
        curl_easy_setopt(h, CURLOPT_URL, target.address.c_str());
        curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
        curl_easy_setopt(h, CURLOPT_NOBODY, head ? 1L : 0L);
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
        // Every exchange on a connection of its own, as HTTP/1.0 means it: an answer longer than
        // its Content-Length would otherwise answer the next request with its leftover bytes.
        curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(h, CURLOPT_PROXY, ""); // never a proxy from the environment
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(std::max<long long>(owner.ConnectTimeout.count(), 1)));
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, StallSeconds(owner.StallTimeout));
        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
        curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, OnHeaderLine);
        curl_easy_setopt(h, CURLOPT_HEADERDATA, &answer);
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, OnBody);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &answer);

        const CURLcode result = Wait(owner, h);
        if (result != CURLE_OK) {
            FailTransfer(h, result, errorBuffer, answer, owner.StallTimeout);
        }
        long status = 0;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
        answer.status = static_cast<int>(status);
        return answer;
    }

    // Runs one exchange to its end, letting the window work between slices.
    CURLcode Wait(HttpClient& owner, CURL* easy) {
        const CurlTransfer transfer(multi.get(), easy);
        if (!transfer.Attached()) {
            Fail("can't start the request");
        }
        for (;;) {
            int running = 0;
            if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
                Fail("can't run the request");
            }
            if (running == 0) {
                break;
            }
            curl_multi_poll(multi.get(), nullptr, 0, kSliceMs, nullptr);
            if (owner.processMessages_) {
                owner.processMessages_();
            }
            if (owner.abortRequested_) {
                Fail(kAborted);
            }
        }
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
                return message->data.result;
            }
        }
        return CURLE_RECV_ERROR;
    }
};

HttpClient::HttpClient(std::function<void()> processMessages)
    : impl_(std::make_unique<Impl>()), processMessages_(std::move(processMessages)) {
    EnsureCurlGlobalInit();
    impl_->multi.reset(curl_multi_init());
    if (!impl_->multi) {
        throw Error("Cannot start the HTTP client");
    }
}

HttpClient::~HttpClient() = default;

void HttpClient::SetMessagePump(std::function<void()> processMessages) {
    processMessages_ = std::move(processMessages);
}

void HttpClient::Get() {
    Request(false);
}

void HttpClient::Head() {
    Request(true);
}

void HttpClient::Abort() {
    if (busy_) {
        abortRequested_ = true;
    }
}

void HttpClient::Request(bool head) {
    if (busy_) {
        throw HttpError(kBusy, statusCode_);
    }
    busy_ = true;
    abortRequested_ = false;
    struct BusyReset {
        HttpClient& client;
        ~BusyReset() {
            client.busy_ = false;
            client.abortRequested_ = false;
        }
    } busyReset{*this};

    location_ = URL;
    statusCode_ = 0;
    try {
        std::string address = URL;
        for (int hops = 0;; ++hops) {
            const Target target = ParseTarget(address);
            const Answer answer = impl_->Exchange(*this, target, head);
            statusCode_ = answer.status;
            if (answer.location.empty()) {
                if (answer.status >= 400) {
                    throw HttpError(answer.reason.empty()
                                        ? "HTTP error " + std::to_string(answer.status)
                                        : answer.reason,
                                    answer.status);
                }
                return;
            }
            if (hops >= MaxRedirects) {
                throw HttpError("too many redirects (more than " + std::to_string(MaxRedirects) +
                                    ")",
                                statusCode_);
            }
            address = ResolveLocation(target, answer.location, answer.status);
            location_ = address;
            if (OnLocationChange) {
                OnLocationChange();
            }
            if (abortRequested_) {
                Fail(kAborted);
            }
        }
    } catch (const HttpError& error) {
        statusCode_ = error.Status();
        throw;
    }
}

} // namespace vestrel
