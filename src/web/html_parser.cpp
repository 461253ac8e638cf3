#include "web/html_parser.h"

#include "common/ascii.h"
#include "web/html_entities.h"

#include <utility>

namespace vestrel {

namespace {

// A digit's value in `base` (10 or 16), or -1.
int DigitValue(char c, int base) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (base == 16 && c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (base == 16 && c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The code a number text stands for, or -1 unless it has 1 to 3 characters, is a whole number
// ("+" or "-" and decimal digits, or "x", "X", "$", "0x", "0X" and hex digits) and lies in 0-255.
int NumberCode(std::string_view text) {
    if (text.empty() || text.size() > 3) {
        return -1;
    }
    int base = 10;
    std::string_view digits = text;
    if (text[0] == '+' || text[0] == '-') {
        digits.remove_prefix(1);
    } else if (text[0] == 'x' || text[0] == 'X' || text[0] == '$') {
        base = 16;
        digits.remove_prefix(1);
    } else if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        digits.remove_prefix(2);
    }
    if (digits.empty()) {
        return -1;
    }
    int value = 0;
    for (const char c : digits) {
        const int digit = DigitValue(c, base);
        if (digit < 0) {
            return -1;
        }
        value = value * base + digit;
    }
    if (text[0] == '-') {
        value = -value;
    }
    return (value >= 0 && value <= 255) ? value : -1;
}

// "&#" and at least one more character before the terminator.
bool IsNumericEntity(std::string_view entity) {
    return entity.size() > 2 && entity[1] == '#';
}

// The code of a numeric entity ("&#" number terminator), or -1 when it stays as written.
int NumericEntityCode(std::string_view entity) {
    return NumberCode(entity.substr(2, entity.size() - 3));
}

// The attribute text at `pos`: up to the next blank outside double quotes (an unbalanced quote
// takes the rest). Moves `pos` past it and past the one blank that ended it; runs of blanks give
// empty attributes.
std::string_view NextAttribute(std::string_view raw, std::size_t& pos) {
    const std::size_t begin = pos;
    bool inQuotes = false;
    while (pos < raw.size() && (raw[pos] != ' ' || inQuotes)) {
        if (raw[pos] == '"') {
            inQuotes = !inQuotes;
        }
        ++pos;
    }
    const std::string_view attribute = raw.substr(begin, pos - begin);
    if (pos < raw.size()) {
        ++pos;
    }
    return attribute;
}

} // namespace

void THTMLParam::SetRaw(const std::string& text) {
    Raw = text;
    Value.clear();
    const std::string_view raw = Raw;
    std::string_view key = raw;
    const std::size_t equals = raw.find('=');
    if (equals != std::string_view::npos) {
        key = raw.substr(0, equals);
        std::string_view value = raw.substr(equals + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        Value = value;
    }
    Key = AsciiUpper(key);
}

void THTMLTag::SetRaw(const std::string& text) {
    Raw = text;
    Params.clear();
    const std::string_view raw = Raw;
    // Only code 32 ends the name; a tab stays part of it.
    const std::size_t blank = raw.find(' ');
    TagName = AsciiUpper(raw.substr(0, blank));
    if (blank == std::string_view::npos) {
        return;
    }
    for (std::size_t pos = blank; pos < raw.size();) {
        const std::string_view attribute = NextAttribute(raw, pos);
        if (!attribute.empty()) {
            Params.emplace_back().SetRaw(std::string(attribute));
        }
    }
}

void THTMLText::SetRaw(const std::string& text) {
    Raw = text;
    // Line feeds become blanks and every run of blanks one blank, in a single pass.
    std::string collapsed;
    collapsed.reserve(Raw.size());
    for (char c : Raw) {
        if (c == '\n') {
            c = ' ';
        }
        if (c == ' ' && !collapsed.empty() && collapsed.back() == ' ') {
            continue;
        }
        collapsed.push_back(c);
    }
    Text = DecodeEntities(collapsed);
}

std::string DecodeEntities(std::string_view text) {
    // `out` is the scanned part of the text with its replacements made; the entity under way is
    // always its tail from `start`, since nothing behind the scan position changes while an
    // entity is collected. That keeps the pass linear however long the entities or the runs of
    // "&" get.
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    bool inEntity = false;
    for (const char c : text) {
        if (c == '&') {
            start = out.size(); // a second "&" starts the entity afresh
            inEntity = true;
        }
        out.push_back(c);
        if (!inEntity || (c != ';' && c != ' ')) {
            continue;
        }
        inEntity = false;
        const std::string_view entity = std::string_view(out).substr(start);
        // A known name turns into its numeric form, which is rescanned at once and always
        // decodes. An unknown name holds no "&", ";" or blank before its end, so scanning it
        // again would change nothing: carry on behind it.
        const std::string_view numeric = IsNumericEntity(entity) ? entity : FindEntity(entity);
        if (numeric.empty()) {
            continue;
        }
        const int code = NumericEntityCode(numeric);
        if (code < 0) {
            continue;
        }
        // The decoded character (and a blank that ended the entity) are behind the scan: a
        // decoded "&" or blank is never taken as markup again.
        out.resize(start);
        out.push_back(static_cast<char>(EntityCharMap[static_cast<std::size_t>(code)]));
    }
    return out;
}

void THTMLParser::Parse() {
    PendingText.clear();
    PendingTag.clear();
    InTag = false;
    for (const std::string& line : SourceLines) {
        std::size_t pos = 0;
        while (pos < line.size()) {
            std::size_t mark = pos;
            while (mark < line.size() && line[mark] != '<' && line[mark] != '>') {
                ++mark;
            }
            (InTag ? PendingTag : PendingText).append(line, pos, mark - pos);
            if (mark == line.size()) {
                break;
            }
            if (line[mark] == '<') {
                // A "<" inside a tag only disappears; the tag goes on collecting.
                FlushText();
                InTag = true;
            } else {
                FlushTag();
            }
            pos = mark + 1;
        }
        // A tag over several lines has its lines joined with nothing between them.
        if (!InTag && !PendingText.empty()) {
            PendingText.push_back('\n');
        }
    }
    if (InTag && !PendingTag.empty()) {
        FlushTag();
    }
    if (!InTag && !PendingText.empty()) {
        FlushText();
    }
}

void THTMLParser::FlushText() {
    if (InTag || PendingText.empty()) {
        return;
    }
    THTMLText text;
    text.SetRaw(PendingText);
    PendingText.clear();
    Elements.emplace_back(std::move(text));
}

void THTMLParser::FlushTag() {
    // Also for a ">" outside any tag: an empty tag lands before the text that goes on collecting.
    InTag = false;
    THTMLTag tag;
    tag.SetRaw(PendingTag);
    PendingTag.clear();
    Elements.emplace_back(std::move(tag));
}

} // namespace vestrel
