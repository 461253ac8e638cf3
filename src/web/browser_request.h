// The request a current desktop browser sends, kept in one place: its agent, what it accepts, the
// languages it asks for and the order of its header lines. The "Browser" request style sends it.
#pragma once

#include <string>
#include <vector>

namespace vestrel {

// How requests are written. Classic: the program's own HTTP/1.0 request, a connection each.
// Browser: HTTP/2 where a TLS server offers it (else HTTP/1.1), connections kept, compressed
// answers, a browser's header lines and each engine's cookies.
enum class RequestStyle { Classic, Browser };

// "classic", "browser".
const char* RequestStyleWord(RequestStyle style);

// The agent of a current desktop browser.
inline constexpr const char* kBrowserAgent =
    "Mozilla/5.0 (X11; Linux x86_64; rv:128.0) Gecko/20100101 Firefox/128.0";
inline constexpr const char* kBrowserAccept =
    "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
// What curl can decode here, in the browser's order.
inline constexpr const char* kBrowserAcceptEncoding = "gzip, deflate, br, zstd";

// The Accept-Language a browser of that locale sends ("de_DE.UTF-8" gives
// "de-DE,de;q=0.8,en-US;q=0.5,en;q=0.3"); English for the C locale or none.
std::string AcceptLanguageFor(const std::string& locale);
// The user's locale as the environment names it (LC_ALL, LC_MESSAGES, then LANG).
std::string EnvironmentLocale();

struct BrowserHeaderValues {
    std::string Agent;
    std::string Accept;
    std::string AcceptLanguage;
    std::string Referer; // empty: none
};

// The header lines in the browser's order, after the Host line curl writes itself (":authority"
// over HTTP/2). No Pragma, no From.
std::vector<std::string> BrowserHeaderLines(const BrowserHeaderValues& values);

} // namespace vestrel
