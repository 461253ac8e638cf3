#include "web/url_tools.h"

#include "common/ascii.h"

#include <algorithm>
#include <climits>
#include <string_view>
#include <utility>
#include <vector>

namespace vestrel {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

bool IsPlainForQuery(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool InSchemeSet(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// Trimming drops blanks and control characters only; bytes 128-255 are text.
bool IsTrimmed(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

int32_t HexValue(std::string_view text) {
    if (!text.empty() && AsciiUpper(text.back()) == 'H') {
        text.remove_suffix(1);
    }
    // Unsigned so that more than eight digits wrap instead of overflowing.
    uint32_t value = 0;
    for (const char c : text) {
        const int digit = HexDigit(AsciiUpper(c));
        if (digit < 0) {
            return 0;
        }
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    return static_cast<int32_t>(value);
}

// Whether the escape of `code` may be decoded in a link without changing what it addresses.
// Reserved characters delimit or carry data ("%26" inside a query value is not "&"), "%25" would
// start a new escape, a browser reads a bare "\" as "/", and control bytes never stand bare in an
// address. Blanks, 8-bit bytes and the other printable characters are sent escaped again.
bool DecodableInLink(unsigned char code) {
    if (code < 32 || code == 127) {
        return false;
    }
    if (code >= 128) {
        return true;
    }
    return std::string_view(":/?#[]@!$&'()*+,;=%\\").find(static_cast<char>(code)) ==
           std::string_view::npos;
}

// The code of the escape at `at` ("%" and two hexadecimal digits of either case), or -1.
int EscapeAt(std::string_view text, size_t at) {
    if (at + 2 >= text.size() || text[at] != '%') {
        return -1;
    }
    const int high = HexDigit(AsciiUpper(text[at + 1]));
    const int low = HexDigit(AsciiUpper(text[at + 2]));
    return (high < 0 || low < 0) ? -1 : high * 16 + low;
}

// Whether decoding `code` behind `out` would make a new escape of a "%" left as written there
// ("%%41", "%4%31"): such a digit stays escaped.
bool CompletesEscape(std::string_view out, int code) {
    if (HexDigit(AsciiUpper(static_cast<char>(code))) < 0) {
        return false;
    }
    const size_t n = out.size();
    return (n >= 1 && out[n - 1] == '%') || (n >= 2 && out[n - 2] == '%');
}

// Blanks around an address, written or escaped: the span of the link between them.
std::pair<size_t, size_t> InnerSpan(std::string_view text) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last) {
        if (text[first] == ' ') {
            ++first;
        } else if (EscapeAt(text, first) == ' ') {
            first += 3;
        } else {
            break;
        }
    }
    while (last > first) {
        if (text[last - 1] == ' ') {
            --last;
        } else if (last >= first + 3 && EscapeAt(text, last - 3) == ' ') {
            last -= 3;
        } else {
            break;
        }
    }
    return {first, last};
}

// The text from 1-based position `start`, at most `count` characters; a start below 1 counts as 1.
std::string_view SubText(std::string_view text, int64_t start, int64_t count) {
    if (start < 1) {
        start = 1;
    }
    const auto length = static_cast<int64_t>(text.size());
    if (start > length || count <= 0) {
        return {};
    }
    return text.substr(static_cast<size_t>(start - 1),
                       static_cast<size_t>(std::min(count, length - start + 1)));
}

std::string_view Trimmed(std::string_view text) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && IsTrimmed(text[first])) {
        ++first;
    }
    while (last > first && IsTrimmed(text[last - 1])) {
        --last;
    }
    return text.substr(first, last - first);
}

struct Search {
    int64_t found = 0; // occurrences seen
    size_t offset = 0; // offset, in the walked order, of the last one seen
};

// Walks the text once (Knuth-Morris-Pratt), counting overlapping occurrences of the pattern
// until the wanted one, so even a long text with many near-matches stays linear.
template <class It> Search FindNth(It text, It textEnd, It pattern, It patternEnd, int64_t wanted) {
    const auto m = static_cast<size_t>(patternEnd - pattern);
    const auto n = static_cast<size_t>(textEnd - text);
    std::vector<size_t> border(m, 0);
    for (size_t i = 1, k = 0; i < m; ++i) {
        while (k > 0 && pattern[i] != pattern[k]) {
            k = border[k - 1];
        }
        if (pattern[i] == pattern[k]) {
            ++k;
        }
        border[i] = k;
    }
    Search result;
    for (size_t i = 0, k = 0; i < n; ++i) {
        while (k > 0 && text[i] != pattern[k]) {
            k = border[k - 1];
        }
        if (text[i] == pattern[k]) {
            ++k;
        }
        if (k == m) {
            ++result.found;
            result.offset = i + 1 - m;
            if (result.found == wanted) {
                return result;
            }
            k = border[k - 1];
        }
    }
    return result;
}

// 1-based position of the first `c`, 0 when there is none.
int PosOf(char c, std::string_view text) {
    const size_t found = text.find(c);
    return found == std::string_view::npos ? 0 : static_cast<int>(found) + 1;
}

} // namespace

std::string UrlEncode(const std::string& text, bool blankAsPlus) {
    std::string out;
    out.reserve(text.size() * 3);
    for (const char c : text) {
        if (IsPlainForQuery(c)) {
            out += c;
        } else if (c == ' ' && blankAsPlus) {
            out += '+';
        } else {
            const auto code = static_cast<unsigned char>(c);
            out += '%';
            out += kHexDigits[code >> 4];
            out += kHexDigits[code & 0x0F];
        }
    }
    return out;
}

std::string UrlDecode(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    const std::string_view view(text);
    for (size_t i = 0; i < view.size(); ++i) {
        const char c = view[i];
        if (c == '%') {
            if (view.size() - i - 1 < 2) {
                // A cut-off escape reads as an invalid digit pair: code 0, and the text ends.
                out += '\0';
                break;
            }
            out += static_cast<char>(static_cast<unsigned char>(HexValue(view.substr(i + 1, 2))));
            i += 2;
        } else if (c == '+') {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

std::string UrlDecodeLink(std::string_view link) {
    // An escaped blank at either end would be dropped with the blanks around the address once
    // decoded: those stay escaped.
    const auto [first, last] = InnerSpan(link);
    std::string out(link.substr(0, first));
    out.reserve(link.size());
    for (size_t i = first; i < last; ++i) {
        // Up to the next "%" every byte stays.
        if (link[i] != '%') {
            const size_t escape = std::min(link.find('%', i), last);
            out.append(link.substr(i, escape - i));
            i = escape - 1;
            continue;
        }
        const int code = i + 2 < last ? EscapeAt(link, i) : -1;
        if (code >= 0 && DecodableInLink(static_cast<unsigned char>(code)) &&
            !CompletesEscape(out, code)) {
            out += static_cast<char>(code);
            i += 2;
        } else {
            out += link[i];
        }
    }
    out += link.substr(last);
    return out;
}

std::string AddressWithoutControls(std::string_view address) {
    address = Trimmed(address);
    // Most addresses hold no control byte at all: a copy.
    if (std::none_of(address.begin(), address.end(), [](char c) {
            const auto code = static_cast<unsigned char>(c);
            return code < 32 || code == 127;
        })) {
        return std::string(address);
    }
    std::string out;
    out.reserve(address.size());
    for (const char c : address) {
        const auto code = static_cast<unsigned char>(c);
        if (c == '\t' || c == '\r' || c == '\n') {
            continue;
        }
        if (code < 32 || code == 127) {
            out += '%';
            out += kHexDigits[code >> 4];
            out += kHexDigits[code & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

int32_t HexToInt(const std::string& text) {
    return HexValue(text);
}

std::string CopyTrimmed(const std::string& text, int start, int count) {
    return std::string(Trimmed(SubText(text, start, count)));
}

void ParseUrl(const std::string& address, std::string& scheme, std::string& user,
              std::string& password, std::string& host, std::string& port, std::string& path) {
    scheme.clear();
    user.clear();
    password.clear();
    host.clear();
    port.clear();
    path.clear();
    if (address.empty()) {
        return;
    }
    const std::string_view url(address);

    // p: 1-based position of the first "://", 0 when absent or when its scheme is not well formed.
    int p = 0;
    if (const size_t sep = url.find("://"); sep != std::string_view::npos) {
        p = static_cast<int>(sep) + 1;
        for (size_t i = 0; i < sep; ++i) {
            if (!InSchemeSet(url[i])) {
                p = 0;
                scheme = "http";
                break;
            }
        }
    }

    // k: how many leading characters come before the authority.
    size_t k = 0;
    if (p > 0) {
        scheme = std::string(url.substr(0, static_cast<size_t>(p) - 1));
        k = static_cast<size_t>(p) + 2;
    } else if (url[0] == '/') {
        scheme = "http";
        if (url.size() > 1 && url[1] != '/') {
            path = address;
            return;
        }
        k = 1;
    } else if (AsciiLower(url.substr(0, 5)) == "http:") {
        scheme = "http";
        if (url.size() > 6 && url[6] != '/') {
            path = std::string(url.substr(5));
            return;
        }
        k = 6;
    } else if (AsciiLower(url.substr(0, 7)) == "mailto:") {
        scheme = "mailto";
        k = static_cast<size_t>(PosOf(':', url));
    }

    const std::string_view rest = url.substr(std::min(k, url.size()));
    std::string_view authority = rest;
    if (const size_t slash = rest.find('/'); slash != std::string_view::npos) {
        path = std::string(rest.substr(slash));
        authority = rest.substr(0, slash);
    }

    const size_t colon = authority.rfind(':');
    const size_t at = authority.rfind('@');
    // 1-based, 0 when absent.
    const size_t c = colon == std::string_view::npos ? 0 : colon + 1;
    const size_t a = at == std::string_view::npos ? 0 : at + 1;
    if (c == 0 && a == 0) {
        host = std::string(authority);
        return;
    }
    std::string_view userInfo;
    if (c > a) {
        port = std::string(authority.substr(c));
        host = std::string(authority.substr(a, c - a - 1));
        if (a == 0) {
            return;
        }
    } else {
        host = std::string(authority.substr(a));
    }
    userInfo = authority.substr(0, a - 1);

    if (const size_t sep = userInfo.find(':'); sep != std::string_view::npos) {
        user = std::string(userInfo.substr(0, sep));
        password = std::string(userInfo.substr(sep + 1));
    } else {
        user = std::string(userInfo);
    }
}

UrlParts ParseUrl(const std::string& address) {
    UrlParts parts;
    ParseUrl(address, parts.Scheme, parts.User, parts.Password, parts.Host, parts.Port, parts.Path);
    return parts;
}

std::string UrlScheme(const std::string& address) {
    return CopyTrimmed(address, 1, PosOf(':', address));
}

std::string UrlHost(const std::string& address) {
    return ParseUrl(address).Host;
}

std::string UrlDocumentName(const std::string& address) {
    const std::string path = ParseUrl(address).Path;
    const int start = PosOfOccurrence("/", path, -1) + 1;
    if (const int q = PosOf('?', path); q > 0) {
        return CopyTrimmed(path, start, q - start);
    }
    return CopyTrimmed(path, start, static_cast<int>(path.size()));
}

int PosOfOccurrence(const std::string& sought, const std::string& text, int count) {
    if (count == 0) {
        return 0;
    }
    const auto length = static_cast<int64_t>(text.size());
    if (count > 0) {
        Search hit;
        if (sought.size() == 1) {
            // One character: the library's scan is linear and fast.
            for (size_t from = 0; hit.found < count;) {
                const size_t found = text.find(sought[0], from);
                if (found == std::string::npos) {
                    break;
                }
                ++hit.found;
                hit.offset = found;
                from = found + 1;
            }
        } else if (!sought.empty()) {
            hit = FindNth(text.begin(), text.end(), sought.begin(), sought.end(), count);
        }
        if (hit.found == count) {
            return static_cast<int>(hit.offset) + 1;
        }
        // Missing occurrences push the answer past the end; saturate rather than wrap negative.
        return static_cast<int>(std::min<int64_t>(length + (count - hit.found), INT_MAX));
    }

    const int64_t wanted = -static_cast<int64_t>(count);
    if (sought.empty()) {
        return 0;
    }
    if (sought.size() == 1) {
        int64_t found = 0;
        for (size_t from = text.size(); from > 0;) {
            const size_t at = text.rfind(sought[0], from - 1);
            if (at == std::string::npos) {
                break;
            }
            if (++found == wanted) {
                return static_cast<int>(at) + 1;
            }
            from = at;
        }
        return 0;
    }
    // Walking both texts backwards finds the occurrences from the end, last one first.
    const Search hit = FindNth(text.rbegin(), text.rend(), sought.rbegin(), sought.rend(), wanted);
    if (hit.found != wanted) {
        return 0;
    }
    return static_cast<int>(length - static_cast<int64_t>(hit.offset) -
                            static_cast<int64_t>(sought.size())) +
           1;
}

bool StartsWithUrlScheme(std::string_view text) {
    if (text.empty() || !IsAsciiLetter(text[0])) {
        return false;
    }
    for (size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ':') {
            return true;
        }
        if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    return false;
}

namespace {

// One apostrophe off each end, written or escaped: what quoted HREF values leave around an
// address.
std::string_view WithoutApostrophes(std::string_view link) {
    for (const std::string_view mark : {"'", "%27"}) {
        if (link.starts_with(mark)) {
            link.remove_prefix(mark.size());
            break;
        }
    }
    for (const std::string_view mark : {"'", "%27"}) {
        if (link.ends_with(mark)) {
            link.remove_suffix(mark.size());
            break;
        }
    }
    return link;
}

} // namespace

std::string AdmittedAddress(std::string_view text) {
    // Read as a browser reads it first, so that blanks around the quotes do not hide them; the
    // blanks inside the quotes go with the second reading.
    const std::string address = AddressWithoutControls(text);
    const std::string_view unquoted = WithoutApostrophes(address);
    // Without an escape the decoding changes nothing, and the first reading left no control
    // byte: only the blanks inside the quotes are left to trim.
    if (unquoted.find('%') == std::string_view::npos) {
        return std::string(Trimmed(unquoted));
    }
    return AddressWithoutControls(UrlDecodeLink(unquoted));
}

namespace {

// Where the scheme and host of an absolute address end: the first "/", "?" or "#" after "//".
size_t AuthorityEnd(std::string_view address) {
    const size_t slashes = address.find("//");
    const size_t from = slashes == std::string_view::npos ? 0 : slashes + 2;
    const size_t end = address.find_first_of("/?#", from);
    return end == std::string_view::npos ? address.size() : end;
}

} // namespace

std::string ResolveAddress(std::string_view page, std::string_view link) {
    if (StartsWithUrlScheme(link)) {
        return std::string(link);
    }
    const size_t fragment = page.find('#');
    const std::string_view whole = page.substr(0, fragment);
    if (link.starts_with("//")) {
        const size_t colon = whole.find(':');
        return std::string(whole.substr(0, colon == std::string_view::npos ? 0 : colon + 1)) +
               std::string(link);
    }
    const size_t authority = AuthorityEnd(whole);
    if (link.starts_with('/')) {
        return std::string(whole.substr(0, authority)) + std::string(link);
    }
    const size_t query = whole.find('?', authority);
    const std::string_view path = whole.substr(0, query);
    if (link.empty() || link.starts_with('#')) {
        return std::string(whole) + std::string(link);
    }
    if (link.starts_with('?')) {
        return std::string(path) + std::string(link);
    }
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos || slash < authority) {
        return std::string(path) + "/" + std::string(link);
    }
    return std::string(path.substr(0, slash + 1)) + std::string(link);
}

std::string WithQueryParameter(std::string_view address, std::string_view name,
                               std::string_view value) {
    const size_t hash = address.find('#');
    const std::string_view fragment =
        hash == std::string_view::npos ? std::string_view() : address.substr(hash);
    std::string_view rest = address.substr(0, hash);
    const size_t mark = rest.find('?');
    const std::string pair = std::string(name) + "=" + std::string(value);
    if (mark == std::string_view::npos) {
        return std::string(rest) + "?" + pair + std::string(fragment);
    }
    for (size_t at = mark + 1; at <= rest.size();) {
        size_t end = rest.find('&', at);
        if (end == std::string_view::npos) {
            end = rest.size();
        }
        const std::string_view field = rest.substr(at, end - at);
        if (field == name || field.starts_with(std::string(name) + "=")) {
            return std::string(rest.substr(0, at)) + pair + std::string(rest.substr(end)) +
                   std::string(fragment);
        }
        at = end + 1;
    }
    const bool bare = rest.size() == mark + 1 || rest.ends_with('&');
    return std::string(rest) + (bare ? "" : "&") + pair + std::string(fragment);
}

std::string FormEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (IsAsciiLetter(c) || IsAsciiDigit(c) || c == '*' || c == '-' || c == '.' || c == '_') {
            encoded += c;
        } else if (c == ' ') {
            encoded += '+';
        } else {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0xF];
        }
    }
    return encoded;
}

} // namespace vestrel
