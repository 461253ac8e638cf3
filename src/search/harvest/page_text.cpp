#include "search/harvest/page_text.h"

#include "common/ascii.h"
#include "web/html_entities.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace vestrel {
namespace {

bool IsFoldedBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

void AppendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Names result pages use beyond the Latin-1 table.
struct NamedCode {
    std::string_view Name;
    std::uint32_t Code;
};
constexpr std::array<NamedCode, 22> kMoreNames = {
    {{"&apos;", 39},     {"&hellip;", 8230}, {"&mdash;", 8212}, {"&ndash;", 8211},
     {"&lsquo;", 8216},  {"&rsquo;", 8217},  {"&sbquo;", 8218}, {"&ldquo;", 8220},
     {"&rdquo;", 8221},  {"&bdquo;", 8222},  {"&bull;", 8226},  {"&lsaquo;", 8249},
     {"&rsaquo;", 8250}, {"&trade;", 8482},  {"&euro;", 8364},  {"&ensp;", 32},
     {"&emsp;", 32},     {"&thinsp;", 32},   {"&zwj;", 0},      {"&zwnj;", 0},
     {"&lrm;", 0},       {"&rlm;", 0}}};

// The code a reference stands for; -1 when it is none. A code of 0 is a mark of no width.
long ReferenceCode(std::string_view entity) {
    if (entity.size() > 3 && entity[1] == '#') {
        const bool hex = entity[2] == 'x' || entity[2] == 'X';
        const std::string digits(entity.substr(hex ? 3 : 2, entity.size() - (hex ? 4 : 3)));
        if (digits.empty() || digits.size() > 8) {
            return -1;
        }
        char* end = nullptr;
        const long code = std::strtol(digits.c_str(), &end, hex ? 16 : 10);
        if (end == nullptr || *end != '\0' || code <= 0 || code > 0x10FFFF ||
            (code >= 0xD800 && code <= 0xDFFF)) {
            return -1;
        }
        return code;
    }
    if (const std::string_view numeric = FindEntity(entity); !numeric.empty()) {
        return ReferenceCode(numeric);
    }
    for (const NamedCode& named : kMoreNames) {
        if (named.Name == entity) {
            return named.Code;
        }
    }
    return -1;
}

void AppendBlank(std::string& out) {
    if (!out.empty() && out.back() != ' ') {
        out += ' ';
    }
}

} // namespace

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kLows = 0x7F7F7F7F7F7F7F7FULL;

// The high bit of each byte of `word` that is zero, exactly (no borrow runs into the next byte).
constexpr std::uint64_t ZeroBytes(std::uint64_t word) {
    return ~(((word & kLows) + kLows) | word | kLows);
}

// The high bit of each byte below 0x20: the control bytes and the blanks other than " ".
constexpr std::uint64_t ControlBytes(std::uint64_t word) {
    return ~(((word & kLows) + kOnes * (0x80 - 0x20)) | word | kLows);
}

// How far from `from` the raw text folds to itself byte for byte: no control byte, "&" or 0xC2,
// and no blank after a blank (`afterBlank`: the text so far ends with one, or is empty).
std::size_t VerbatimEnd(std::string_view raw, std::size_t from, bool afterBlank) {
    std::size_t at = from;
    if constexpr (std::endian::native == std::endian::little) {
        for (; at + 8 <= raw.size(); at += 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, raw.data() + at, 8);
            const std::uint64_t blanks = ZeroBytes(word ^ (kOnes * ' '));
            const std::uint64_t stops = ControlBytes(word) | ZeroBytes(word ^ (kOnes * '&')) |
                                        ZeroBytes(word ^ (kOnes * 0xC2)) |
                                        (blanks & ((blanks << 8) | (afterBlank ? 0x80 : 0)));
            if (stops != 0) {
                return at + static_cast<std::size_t>(std::countr_zero(stops) / 8);
            }
            afterBlank = (blanks >> 63) != 0;
        }
    }
    for (; at < raw.size(); ++at) {
        const auto c = static_cast<unsigned char>(raw[at]);
        if (c < 0x20 || c == '&' || c == 0xC2 || (c == ' ' && afterBlank)) {
            break;
        }
        afterBlank = c == ' ';
    }
    return at;
}

} // namespace

void PageText::Append(std::string_view raw) {
    for (std::size_t k = 0; k < raw.size(); ++k) {
        // Most of a text folds to itself: a sentence is copied in one run.
        const std::size_t run = VerbatimEnd(raw, k, text_.empty() || text_.back() == ' ');
        text_.append(raw.data() + k, run - k);
        if (run == raw.size()) {
            return;
        }
        k = run;
        const char c = raw[k];
        if (IsFoldedBlank(c)) {
            // A run of blanks (a page's indentation) folds to one.
            AppendBlank(text_);
            while (k + 1 < raw.size() && IsFoldedBlank(raw[k + 1])) {
                ++k;
            }
            continue;
        }
        if (c == '&') {
            const std::size_t end = raw.find_first_of("; &<", k + 1);
            if (end != std::string_view::npos && raw[end] == ';' && end - k <= 12) {
                const long code = ReferenceCode(raw.substr(k, end - k + 1));
                if (code >= 0) {
                    if (code == 0xA0 || IsFoldedBlank(static_cast<char>(code < 128 ? code : 0))) {
                        AppendBlank(text_);
                    } else if (code > 0 && code != 0xAD) {
                        AppendUtf8(text_, static_cast<std::uint32_t>(code));
                    }
                    k = end;
                    continue;
                }
            }
        }
        // A no-break space written as itself folds as a blank does.
        if (c == '\xC2' && k + 1 < raw.size() && raw[k + 1] == '\xA0') {
            AppendBlank(text_);
            ++k;
            continue;
        }
        text_ += c;
    }
}

void PageText::Break() {
    AppendBlank(text_);
}

std::string PageText::Take() {
    std::string taken = std::move(text_);
    text_ = std::string();
    return taken;
}

bool BreaksText(std::string_view tagName) {
    if (tagName.starts_with('/')) {
        tagName.remove_prefix(1);
    }
    if (tagName.ends_with('/')) {
        tagName.remove_suffix(1);
    }
    // Every tag of a page comes here: told by length and first letter before any comparison.
    const auto is = [tagName](std::string_view name) { return tagName == name; };
    switch (tagName.size()) {
    case 1:
        return tagName[0] == 'P';
    case 2:
        switch (tagName[0]) {
        case 'H':
            return (tagName[1] >= '1' && tagName[1] <= '6') || tagName[1] == 'R';
        case 'B':
            return tagName[1] == 'R';
        case 'D':
            return tagName[1] == 'D' || tagName[1] == 'L' || tagName[1] == 'T';
        case 'L':
            return tagName[1] == 'I';
        case 'O':
        case 'U':
            return tagName[1] == 'L';
        case 'T':
            return tagName[1] == 'D' || tagName[1] == 'R';
        default:
            return false;
        }
    case 3:
        return is("DIV") || is("NAV");
    case 4:
        return is("FORM") || is("MAIN");
    case 5:
        return is("ASIDE") || is("TABLE");
    case 6:
        return is("FIGURE") || is("FOOTER") || is("HEADER");
    case 7:
        return is("ADDRESS") || is("ARTICLE") || is("SECTION");
    case 10:
        return is("BLOCKQUOTE");
    default:
        return false;
    }
}

std::string TextWithout(const std::string& text, TextRange range, std::vector<TextRange> cuts,
                        std::size_t limit) {
    range.End = std::min<std::uint32_t>(range.End, static_cast<std::uint32_t>(text.size()));
    std::sort(cuts.begin(), cuts.end(),
              [](const TextRange& a, const TextRange& b) { return a.Begin < b.Begin; });
    std::string out;
    std::uint32_t at = range.Begin;
    // A page's text has no two blanks in a row, so only a blank where a piece starts can
    // meet one already kept; the rest of the piece is copied whole.
    const auto take = [&](std::uint32_t end) {
        if (at < end && text[at] == ' ') {
            AppendBlank(out);
            ++at;
        }
        if (at < end) {
            out.append(text, at, end - at);
            at = end;
        }
    };
    for (const TextRange& cut : cuts) {
        if (cut.End <= at || cut.Begin >= range.End) {
            continue;
        }
        take(std::max(at, cut.Begin));
        // What stood on either side of a cut stays apart.
        AppendBlank(out);
        at = std::max(at, std::min(cut.End, range.End));
    }
    take(range.End);
    // Trimmed in place: no second string.
    const std::string_view kept = TrimAsciiBlanks(out);
    const auto lead = static_cast<std::size_t>(kept.data() - out.data());
    out.resize(lead + kept.size());
    out.erase(0, lead);
    if (out.size() > limit) {
        std::size_t cut = limit;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        out.resize(cut);
        out += "...";
    }
    return out;
}

namespace {

// "www.example.com", "example.co.uk", "https://example.com/a": a word that names a host.
bool LooksLikeAddress(std::string_view word) {
    if (word.starts_with("http://") || word.starts_with("https://")) {
        return true;
    }
    const std::string_view host = word.substr(0, word.find('/'));
    const std::size_t dot = host.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || host.size() - dot < 3) {
        return false;
    }
    const auto hostChar = [](char c) {
        return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '.' || c == '-' || c == ':';
    };
    return std::all_of(host.begin(), host.end(), hostChar) &&
           std::all_of(host.begin() + std::ptrdiff_t(dot) + 1, host.end(), IsAsciiLetter);
}

bool IsPathSeparator(std::string_view word) {
    return word == "\xE2\x80\xBA" || word == ">" || word == "\xC2\xBB";
}

} // namespace

bool IsShownAddress(std::string_view text) {
    // The words one by one, none kept: the path after the host ("› wiki › Rent") has a
    // separator before each part, so every other word from the first separator on is one.
    std::size_t index = 0;
    bool fromSeparator = false;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t end = std::min(text.find(' ', pos), text.size());
        if (end > pos) {
            const std::string_view word = text.substr(pos, end - pos);
            if (index == 0) {
                fromSeparator = IsPathSeparator(word);
                if (!fromSeparator && !LooksLikeAddress(word)) {
                    return false;
                }
            } else if ((index % 2 == 0) == fromSeparator && !IsPathSeparator(word)) {
                return false;
            }
            ++index;
        }
        pos = end + 1;
    }
    return index > 0;
}

} // namespace vestrel
