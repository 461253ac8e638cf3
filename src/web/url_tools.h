// Address functions: encoding a phrase into a query, decoding harvested links, taking
// addresses apart. Texts are 8-bit; positions count from 1, 0 meaning not found.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vestrel {

struct UrlParts {
    std::string Scheme, User, Password, Host, Port, Path;
};

std::string UrlEncode(const std::string& text, bool blankAsPlus);
// A form field's name or value as a browser sends it by GET (application/x-www-form-urlencoded):
// letters, digits and "*-._" as they are, a blank as "+", every other byte as %XX.
std::string FormEncode(std::string_view text);
std::string UrlDecode(const std::string& text);
// A harvested link with the escapes decoded that cannot change what it addresses: those of blanks
// inside the link, of bytes 128-255, of letters, digits and the printable characters a request
// escapes again. Escapes of reserved characters, of "%" and "\", of control bytes and of blanks
// at either end stay as written, and so do malformed ones; "+" stays "+".
std::string UrlDecodeLink(std::string_view link);
// An address as a browser reads it: blanks and control bytes at either end dropped, tab, CR and
// LF inside dropped, every other control byte and DEL percent-encoded. No address of a row holds
// a byte below 32 or 127.
std::string AddressWithoutControls(std::string_view address);
int32_t HexToInt(const std::string& text);
// The text from `start`, at most `count` characters, trimmed of characters of code 32 or less.
std::string CopyTrimmed(const std::string& text, int start, int count);
void ParseUrl(const std::string& address, std::string& scheme, std::string& user,
              std::string& password, std::string& host, std::string& port, std::string& path);
UrlParts ParseUrl(const std::string& address);
std::string UrlScheme(const std::string& address);
std::string UrlHost(const std::string& address);
std::string UrlDocumentName(const std::string& address);
int PosOfOccurrence(const std::string& sought, const std::string& text, int count);

// True when the text opens with a URL scheme and its colon: a letter, then letters, digits,
// "+", "-" or ".", then ":" (any letter case).
bool StartsWithUrlScheme(std::string_view text);

// The address a harvested link is listed with, before its redirects are followed: one
// apostrophe ("'" or "%27") off each end, the escapes decoded that keep its meaning, no control
// byte. Empty: an "A" tag before any link of the page, nothing to list.
std::string AdmittedAddress(std::string_view text);

// Where a link of a page leads, resolved against the page's own absolute address as a browser
// does: an absolute link as it is, "//host/..." with the page's scheme, "/path" on the page's
// scheme and host, "?query" on the page's path, "#part" the page itself, any other beside the
// page's last "/". Dot segments are left as written.
std::string ResolveAddress(std::string_view page, std::string_view link);

// The address with the query parameter `name` set to `value`: in place where the query has it
// (its first occurrence), added at the end of the query otherwise; a "#part" stays last.
std::string WithQueryParameter(std::string_view address, std::string_view name,
                               std::string_view value);

} // namespace vestrel
