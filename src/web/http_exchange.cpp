#include "web/http_exchange.h"

#include "common/ascii.h"
#include "web/cookie_jar.h"
#include "web/tls_trust.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace vestrel {
namespace {

const char* const kUnresolved = "can't resolve hostname to IP address";
const char* const kCantConnect = "can't connect: ";
const char* const kProxyLogin = "proxy needs a login";
const char* const kProxyUnresolved = "cannot resolve proxy";
const char* const kProxyRefused = "proxy refused the connection";

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (AsciiLower(text[i]) != AsciiLower(prefix[i])) {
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

// Rows hold readable addresses; a browser would send their odd bytes percent-encoded, and so
// do we. Blanks and controls around the address are dropped as a browser does.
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
        const char c = AsciiLower(address[i]);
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

std::string OsErrorText(CURL* easy) {
    long osErrno = 0;
    curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &osErrno);
    return osErrno != 0 ? std::strerror(static_cast<int>(osErrno)) : std::string();
}

// A value from a setting or a page cannot add a header line of its own: control bytes go.
std::string HeaderValue(std::string_view value) {
    std::string clean;
    clean.reserve(value.size());
    for (const char c : value) {
        if (!IsControl(c)) {
            clean += c;
        }
    }
    return clean;
}

long StallSeconds(std::chrono::milliseconds stall) {
    const long seconds = static_cast<long>((stall.count() + 999) / 1000);
    return std::max(seconds, 1L);
}

} // namespace

HopTarget ParseTarget(const std::string& address) {
    HopTarget target;
    target.Url.reset(curl_url());
    if (!target.Url) {
        target.Error = "out of memory";
        return target;
    }
    const std::string escaped = EscapeForRequest(address);
    if (curl_url_set(target.Url.get(), CURLUPART_URL, escaped.c_str(),
                     CURLU_DEFAULT_SCHEME | CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
        target.Error = "invalid address: " + address;
        return target;
    }
    target.Scheme = UrlPart(target.Url.get(), CURLUPART_SCHEME);
    if (!IsSpokenScheme(target.Scheme)) {
        target.Error = "unsupported protocol: " + target.Scheme;
        return target;
    }
    // Credentials in a harvested address would turn into an Authorization header.
    curl_url_set(target.Url.get(), CURLUPART_USER, nullptr, 0);
    curl_url_set(target.Url.get(), CURLUPART_PASSWORD, nullptr, 0);
    target.Authority = UrlPart(target.Url.get(), CURLUPART_HOST);
    if (target.Authority.empty()) {
        target.Error = "invalid address: " + address;
        return target;
    }
    target.Host = AsciiLower(target.Authority);
    const std::string port = UrlPart(target.Url.get(), CURLUPART_PORT, CURLU_NO_DEFAULT_PORT);
    if (!port.empty()) {
        target.Authority += ':' + port;
    }
    target.Address = UrlPart(target.Url.get(), CURLUPART_URL);
    return target;
}

std::string ResolveLocation(const HopTarget& current, std::string_view location,
                            std::string& error) {
    location = TrimBlanks(location);
    // The new address becomes a row's address as it stands; a control byte in it (a bare CR
    // that split no header line) would break the row's line in a saved search.
    if (std::any_of(location.begin(), location.end(), IsControl)) {
        error = "invalid redirect address: control character in Location";
        return {};
    }
    const std::string scheme = SchemeOf(location);
    if (!scheme.empty()) {
        if (!IsSpokenScheme(scheme)) {
            error = "redirect to an unsupported protocol refused: " + std::string(location);
            return {};
        }
        return std::string(location);
    }
    if (location.starts_with("//")) {
        return current.Scheme + ':' + std::string(location);
    }
    if (location.starts_with("/")) {
        return current.Scheme + "://" + current.Authority + std::string(location);
    }
    const CurlUrl resolved(curl_url_dup(current.Url.get()));
    const std::string escaped = EscapeForRequest(location);
    if (!resolved || curl_url_set(resolved.get(), CURLUPART_URL, escaped.c_str(), 0) != CURLUE_OK) {
        error = "invalid redirect address: " + std::string(location);
        return {};
    }
    return UrlPart(resolved.get(), CURLUPART_URL);
}

HopExchange::HopExchange(const HttpRequest& request, const HopTarget& target, CurlEasy easy)
    : request_(request), easy_(std::move(easy)), head_(request.Method == HttpMethod::Head) {
    if (!easy_) {
        easy_.reset(curl_easy_init());
    }
    if (!easy_) {
        setupError_ = "can't start the request";
        return;
    }
    const RequestHeaders& h = request.Headers;
    const bool browser = request.Style == RequestStyle::Browser;
    bool ok = true;
    const auto add = [&](const std::string& line) {
        ok = ok && AppendHeader(headers_, line.c_str());
    };
    if (browser) {
        // A browser's lines in its order; curl writes the Host line (":authority" over HTTP/2)
        // and the Cookie line itself.
        for (const std::string& line :
             BrowserHeaderLines({HeaderValue(h.Agent), HeaderValue(h.Accept),
                                 HeaderValue(h.AcceptLanguage), HeaderValue(h.Reference)})) {
            add(line);
        }
    } else {
        // The header lines, all ours and in this order; curl adds none of its own. curl moves
        // a Host line of ours to the top unless its own Host is first cleared: the first
        // "Host:" it finds is the empty one, so it sends none itself and ours keeps its place.
        add("Host:");
        if (!h.Sender.empty()) {
            add("From: " + HeaderValue(h.Sender));
        }
        add("Accept: " + HeaderValue(h.Accept));
        if (!h.Reference.empty()) {
            add("Referer: " + HeaderValue(h.Reference));
        }
        add("User-Agent: " + HeaderValue(h.Agent));
        add("Host: " + target.Authority);
        if (h.NoCache) {
            add("Pragma: no-cache");
        }
    }
    if (!ok) {
        setupError_ = "out of memory";
        easy_.reset();
        return;
    }

    const TransferTimeouts& t = request.Timeouts;
    CURL* const e = easy_.get();
    curl_easy_setopt(e, CURLOPT_URL, target.Address.c_str());
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION,
                     static_cast<long>(browser ? CURL_HTTP_VERSION_2TLS : CURL_HTTP_VERSION_1_0));
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers_.get());
    curl_easy_setopt(e, CURLOPT_NOBODY, head_ ? 1L : 0L);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    // Every exchange on a connection of its own, as HTTP/1.0 means it: an answer longer than
    // its Content-Length would otherwise answer the next request with its leftover bytes.
    if (!browser) {
        curl_easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
    } else {
        // Connections stay in the transfer set's cache for the next request to the host (and
        // proxy); bodies come compressed and are decoded before anyone counts them.
        curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
        if (request.Cookies) {
            curl_easy_setopt(e, CURLOPT_COOKIEFILE, "");
            for (const std::string& line : request.Cookies->Lines()) {
                curl_easy_setopt(e, CURLOPT_COOKIELIST, line.c_str());
            }
        }
        if (!request.SentCookies.empty()) {
            sentCookies_ = HeaderValue(request.SentCookies);
            curl_easy_setopt(e, CURLOPT_COOKIE, sentCookies_.c_str());
        }
    }
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // The proxy is decided here, the environment's included: curl is never left to read it, so
    // what a failure was is known.
    proxy_ = ProxyFor(request.Proxy, target.Scheme, target.Host);
    curl_easy_setopt(e, CURLOPT_PROXY, proxy_.c_str());
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    ApplyTrust(e, CaBundleFor(request.CaFile));
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(std::max<long long>(t.Connect.count(), 1)));
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, StallSeconds(t.Stall));
    if (t.Total.count() > 0) {
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(t.Total.count()));
    }
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorBuffer_);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &HopExchange::OnHeaderLine);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &HopExchange::OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
}

size_t HopExchange::OnHeaderLine(char* data, size_t size, size_t count, void* user) {
    auto& self = *static_cast<HopExchange*>(user);
    const size_t length = size * count;
    std::string_view line(data, length);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
        line.remove_suffix(1);
    }
    if (line.starts_with("HTTP/")) {
        // A new status line: whatever came before belonged to an earlier answer.
        self.status_ = 0;
        self.reason_.clear();
        self.location_.clear();
        self.retryAfter_.clear();
        const size_t space = line.find(' ');
        if (space != std::string_view::npos) {
            std::string_view rest = line.substr(space + 1);
            int status = 0;
            size_t digits = 0;
            while (digits < rest.size() && digits < 3 && IsAsciiDigit(rest[digits])) {
                status = status * 10 + (rest[digits] - '0');
                ++digits;
            }
            self.status_ = status;
            self.reason_ = std::string(TrimBlanks(rest.substr(digits)));
        }
    } else if (StartsWithNoCase(line, "location:")) {
        self.location_ = std::string(TrimBlanks(line.substr(9)));
    } else if (StartsWithNoCase(line, "retry-after:")) {
        self.retryAfter_ = std::string(TrimBlanks(line.substr(12)));
    }
    return length;
}

size_t HopExchange::OnBody(char* data, size_t size, size_t count, void* user) {
    auto& self = *static_cast<HopExchange*>(user);
    const size_t length = size * count;
    // A request that only wants the status closes the connection once it read enough, whatever
    // the body is; the answer counts as it was.
    const std::uint64_t wanted = self.request_.ReadBodyBytes;
    const bool last = wanted != 0 && self.readBytes_ + length >= wanted;
    const size_t taken = last ? size_t(wanted - self.readBytes_) : length;
    self.readBytes_ += taken;
    // Only the final answer's body is kept: not a redirect's, not an error page.
    if (!self.head_ && self.status_ < 400 && self.location_.empty()) {
        const std::uint64_t limit = self.request_.MaxBodyBytes;
        if (limit != 0 && self.bodyBytes_ + taken > limit) {
            self.tooLarge_ = true;
            return 0;
        }
        if (self.request_.Body && taken > 0 && !self.request_.Body(std::string_view(data, taken))) {
            self.sinkFailed_ = true;
            return 0;
        }
        self.bodyBytes_ += taken;
    }
    if (last) {
        self.enough_ = true;
        return 0;
    }
    return length;
}

CurlEasy HopExchange::Release() {
    if (easy_) {
        // A reset keeps a handle's cookies: none may go on to the next request it serves.
        curl_easy_setopt(easy_.get(), CURLOPT_COOKIELIST, "ALL");
        curl_easy_reset(easy_.get());
    }
    return std::move(easy_);
}

HopOutcome HopExchange::Failed(const std::string& error, HttpFailure failure) const {
    HopOutcome outcome;
    outcome.Failure = failure;
    outcome.Status = status_;
    outcome.Reason = reason_;
    outcome.Error = error;
    outcome.BodyBytes = bodyBytes_;
    return outcome;
}

HopOutcome HopExchange::Finish(CURLcode code) {
    if (!setupError_.empty()) {
        return Failed(setupError_);
    }
    CURL* const e = easy_.get();
    if (request_.Cookies) {
        // The jar takes back its cookies with those the answer set.
        curl_slist* list = nullptr;
        if (curl_easy_getinfo(e, CURLINFO_COOKIELIST, &list) == CURLE_OK) {
            const CurlSlist owned(list);
            std::vector<std::string> lines;
            for (const curl_slist* item = list; item != nullptr; item = item->next) {
                lines.emplace_back(item->data);
            }
            request_.Cookies->Replace(std::move(lines));
        }
    }
    if (code == CURLE_OK || (code == CURLE_WRITE_ERROR && enough_)) {
        long status = 0;
        curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
        HopOutcome outcome;
        outcome.Status = static_cast<int>(status);
        outcome.Reason = reason_;
        outcome.Location = location_;
        outcome.RetryAfter = retryAfter_;
        outcome.BodyBytes = bodyBytes_;
        return outcome;
    }
    const std::string curlText = errorBuffer_[0] != '\0' ? errorBuffer_ : curl_easy_strerror(code);
    if (!proxy_.empty()) {
        long connectCode = 0;
        curl_easy_getinfo(e, CURLINFO_HTTP_CONNECTCODE, &connectCode);
        if (connectCode == 407) {
            return Failed(kProxyLogin, HttpFailure::ProxyLogin);
        }
        if (code == CURLE_COULDNT_RESOLVE_PROXY) {
            return Failed(kProxyUnresolved, HttpFailure::ProxyUnresolved);
        }
        // A connection through a proxy that failed to open is the proxy's: curl reaches the
        // host only through it.
        if (code == CURLE_COULDNT_CONNECT) {
            return Failed(kProxyRefused, HttpFailure::ProxyRefused);
        }
    }
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return Failed(kUnresolved, HttpFailure::Unresolved);
    case CURLE_COULDNT_CONNECT: {
        long osErrno = 0;
        curl_easy_getinfo(e, CURLINFO_OS_ERRNO, &osErrno);
        const std::string reason = OsErrorText(e);
        return Failed(kCantConnect + (reason.empty() ? curlText : reason),
                      osErrno == ECONNREFUSED ? HttpFailure::Refused : HttpFailure::Other);
    }
    case CURLE_OPERATION_TIMEDOUT: {
        curl_off_t connectTime = 0;
        curl_easy_getinfo(e, CURLINFO_CONNECT_TIME_T, &connectTime);
        // Through a proxy, silence before any answer line is the proxy's: a proxy that works
        // answers for a server that does not.
        if (!proxy_.empty() && (connectTime == 0 || status_ == 0)) {
            return Failed("proxy did not answer in time", HttpFailure::ProxyTimedOut);
        }
        if (connectTime == 0) {
            return Failed(std::string(kCantConnect) + "connection timed out",
                          HttpFailure::TimedOut);
        }
        const TransferTimeouts& t = request_.Timeouts;
        curl_off_t total = 0;
        curl_easy_getinfo(e, CURLINFO_TOTAL_TIME_T, &total);
        // curl may end a transfer at its total limit a hair early; a stall needs at least
        // the stall time to pass.
        const long long elapsedMs = static_cast<long long>(total / 1000);
        const long long stallMs = StallSeconds(t.Stall) * 1000LL;
        if (t.Total.count() > 0 && (elapsedMs + 50 >= t.Total.count() || elapsedMs < stallMs)) {
            return Failed("took longer than " + std::to_string(t.Total.count()) + " ms",
                          HttpFailure::TooSlow);
        }
        return Failed("no data received for " + std::to_string(t.Stall.count()) + " ms",
                      HttpFailure::TimedOut);
    }
    case CURLE_PEER_FAILED_VERIFICATION:
        return Failed(kCantConnect + curlText, HttpFailure::Untrusted);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CACERT_BADFILE:
        return Failed(kCantConnect + curlText);
    case CURLE_WRITE_ERROR:
        if (tooLarge_) {
            return Failed("larger than " + std::to_string(request_.MaxBodyBytes) + " bytes",
                          HttpFailure::TooLarge);
        }
        if (sinkFailed_) {
            return Failed("can't write the received data");
        }
        return Failed(curlText);
    default:
        return Failed(curlText);
    }
}

} // namespace vestrel
