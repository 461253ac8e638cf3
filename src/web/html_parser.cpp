#include "web/html_parser.h"

#include "common/ascii.h"
#include "web/html_entities.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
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

bool IsAttributeBreak(char c) {
    return c == ' ' || c == '\n';
}

// The attribute text at `pos`, into `out`: up to the next blank or line break outside double
// quotes (an unbalanced quote takes the rest), or up to the quote that closes a value quoted
// right after its "=", so that `href="x"target=y` holds two attributes. A line break inside
// quotes is dropped: the lines of a quoted value join with nothing. Moves `pos` past the
// attribute and past the one blank or line break that ended it; runs of them give empty
// attributes.
void NextAttribute(std::string_view raw, std::size_t& pos, std::string& out) {
    // The bytes looked at one by one; the runs between them are copied whole.
    static constexpr std::array<bool, 256> kSpecial = [] {
        std::array<bool, 256> special{};
        for (const unsigned char c : {' ', '\n', '=', '"'}) {
            special[c] = true;
        }
        return special;
    }();
    out.clear();
    bool inQuotes = false;
    bool quotedValue = false;
    std::size_t equals = std::string_view::npos; // where the first "=" is in `out`
    while (pos < raw.size()) {
        std::size_t run = pos;
        while (run < raw.size() && !kSpecial[static_cast<unsigned char>(raw[run])]) {
            ++run;
        }
        out.append(raw.data() + pos, run - pos);
        pos = run;
        if (pos == raw.size() || (!inQuotes && IsAttributeBreak(raw[pos]))) {
            break;
        }
        const char c = raw[pos++];
        if (c == '\n') {
            continue;
        }
        if (c == '=' && equals == std::string_view::npos) {
            equals = out.size();
        }
        out.push_back(c);
        if (c != '"') {
            continue;
        }
        if (inQuotes && quotedValue) {
            break;
        }
        quotedValue = !inQuotes && equals != std::string_view::npos && out.size() == equals + 2;
        inQuotes = !inQuotes;
    }
    if (pos < raw.size() && IsAttributeBreak(raw[pos])) {
        ++pos;
    }
}

// Where the first "<" or ">" of `piece` is at or after `from`; the piece's size when none is.
// The two differ only in one bit, so eight bytes are tested at a time.
std::size_t NextMarkup(std::string_view piece, std::size_t from) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    constexpr std::uint64_t kBit = 0x0202020202020202ULL;
    constexpr std::uint64_t kClose = kOnes * static_cast<unsigned char>('>');
    std::size_t at = from;
    for (; std::endian::native == std::endian::little && at + 8 <= piece.size(); at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, piece.data() + at, 8);
        const std::uint64_t x = (word | kBit) ^ kClose; // a zero byte where "<" or ">" is
        const std::uint64_t found = (x - kOnes) & ~x & kHighs;
        if (found != 0) {
            // The lowest flag is exact (higher ones may be borrows); bytes are read little-endian.
            return at + static_cast<std::size_t>(std::countr_zero(found) / 8);
        }
    }
    while (at < piece.size() && piece[at] != '<' && piece[at] != '>') {
        ++at;
    }
    return at;
}

} // namespace

namespace {

// `text` upper-cased into `out`, which keeps its buffer.
void AssignUpper(std::string& out, std::string_view text) {
    out.assign(text);
    for (char& c : out) {
        c = AsciiUpper(c);
    }
}

} // namespace

void HtmlParam::SetRaw(const std::string& text) {
    Raw = text;
    SplitRaw();
}

void HtmlParam::SplitRaw() {
    const std::string_view raw = Raw;
    std::string_view key = raw;
    const std::size_t equals = raw.find('=');
    if (equals != std::string_view::npos) {
        key = raw.substr(0, equals);
        std::string_view value = raw.substr(equals + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        Value.assign(value);
    } else {
        Value.clear();
    }
    AssignUpper(Key, key);
}

void HtmlTag::SetRaw(const std::string& text) {
    Raw = text;
    SplitRaw();
}

void HtmlTag::TakeRaw(std::string& text) {
    Raw.swap(text);
    text.clear();
    SplitRaw();
}

void HtmlTag::SplitRaw() {
    const std::string_view raw = Raw;
    // Only a blank or a line break ends the name; a tab stays part of it.
    std::size_t blank = 0;
    while (blank < raw.size() && raw[blank] != ' ' && raw[blank] != '\n') {
        ++blank;
    }
    if (blank == raw.size()) {
        blank = std::string_view::npos;
    }
    AssignUpper(TagName, raw.substr(0, blank));
    // The attributes are read into the entries already there, which keep their buffers: a
    // tokenizer reuses its tag from one to the next.
    std::size_t count = 0;
    if (blank != std::string_view::npos) {
        for (std::size_t pos = blank; pos < raw.size();) {
            if (count == Params.size()) {
                Params.emplace_back();
            }
            HtmlParam& param = Params[count];
            NextAttribute(raw, pos, param.Raw);
            if (!param.Raw.empty()) {
                param.SplitRaw();
                ++count;
            }
        }
    }
    Params.resize(count);
}

void HtmlText::SetRaw(const std::string& text) {
    Raw = text;
    FoldRaw();
}

void HtmlText::TakeRaw(std::string& text) {
    Raw.swap(text);
    text.clear();
    FoldRaw();
}

void HtmlText::FoldRaw() {
    // Line feeds become blanks and every run of blanks one blank, in a single pass that copies
    // the runs between blanks whole.
    Text.clear();
    Text.reserve(Raw.size());
    const char* at = Raw.data();
    const char* const end = at + Raw.size();
    while (at < end) {
        const char* run = at;
        while (run < end && *run != ' ' && *run != '\n') {
            ++run;
        }
        Text.append(at, run);
        if (run == end) {
            break;
        }
        if (Text.empty() || Text.back() != ' ') {
            Text.push_back(' ');
        }
        at = run + 1;
    }
    // Without an "&" the entity pass changes nothing.
    if (Text.find('&') != std::string::npos) {
        Text = DecodeEntities(Text);
    }
}

std::string DecodeEntities(std::string_view text, const std::array<unsigned char, 256>& charMap) {
    // `out` is the scanned part of the text with its replacements made; the entity under way is
    // always its tail from `start`, since nothing behind the scan position changes while an
    // entity is collected. That keeps the pass linear however long the entities or the runs of
    // "&" get.
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    bool inEntity = false;
    for (std::size_t at = 0; at < text.size();) {
        if (!inEntity) {
            // Up to the next "&" nothing changes.
            const std::size_t amp = std::min(text.find('&', at), text.size());
            out.append(text.data() + at, amp - at);
            if (amp == text.size()) {
                break;
            }
            at = amp;
        }
        const char c = text[at++];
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
        out.push_back(static_cast<char>(charMap[static_cast<std::size_t>(code)]));
    }
    return out;
}

void HtmlParser::Parse() {
    const ElementSink keep = [this](HtmlElement&& element) {
        Elements.push_back(std::move(element));
    };
    Start();
    for (std::size_t i = 0; i < SourceLines.size(); ++i) {
        if (i > 0) {
            BetweenLines();
        }
        Scan(SourceLines[i], keep);
        EndLine();
    }
    Finish(keep);
}

bool HtmlParser::ParsePage(std::string_view page, const ElementSink& sink,
                           const KeepGoing& keepGoing) {
    Start();
    // The buffers of a long run need not outlive the page.
    const auto release = [this] {
        std::string().swap(PendingText);
        std::string().swap(PendingTag);
        tag_ = HtmlTag();
        text_ = HtmlText();
        InTag = false;
    };
    std::size_t nextPump = kPumpBytes;
    // False when the caller wants the parse to end at `at`.
    const auto goOn = [&](std::size_t at) {
        if (at < nextPump) {
            return true;
        }
        nextPump = at + kPumpBytes;
        return !keepGoing || keepGoing();
    };
    // Where the next `c` is at or after `from`; the page's size when there is none.
    const auto next = [page](char c, std::size_t from) {
        const std::size_t found = page.find(c, from);
        return found == std::string_view::npos ? page.size() : found;
    };
    // The next CR and the next LF, each looked for once: a line ends at the nearer one.
    std::size_t nextCr = next('\r', 0);
    std::size_t nextLf = next('\n', 0);
    for (std::size_t pos = 0; pos < page.size();) {
        if (nextCr < pos) {
            nextCr = next('\r', pos);
        }
        if (nextLf < pos) {
            nextLf = next('\n', pos);
        }
        std::size_t end = std::min(nextCr, nextLf);
        if (pos > 0) {
            BetweenLines();
        }
        // A line of many megabytes is scanned in slices, so that the caller is asked in time.
        for (std::size_t at = pos;;) {
            if (!goOn(at)) {
                release();
                return false;
            }
            const std::size_t stop = std::min(end, nextPump);
            Scan(page.substr(at, stop - at), sink);
            at = stop;
            if (at == end) {
                break;
            }
        }
        EndLine();
        if (end + 1 < page.size() && page[end] == '\r' && page[end + 1] == '\n') {
            ++end;
        }
        pos = end + 1;
    }
    Finish(sink);
    release();
    return true;
}

void HtmlParser::Start() {
    PendingText.clear();
    PendingTag.clear();
    InTag = false;
}

void HtmlParser::Scan(std::string_view piece, const ElementSink& sink) {
    std::size_t pos = 0;
    while (pos < piece.size()) {
        const std::size_t mark = NextMarkup(piece, pos);
        (InTag ? PendingTag : PendingText).append(piece, pos, mark - pos);
        if (mark == piece.size()) {
            break;
        }
        if (piece[mark] == '<') {
            // A "<" inside a tag only disappears; the tag goes on collecting.
            FlushText(sink);
            InTag = true;
        } else {
            FlushTag(sink);
        }
        pos = mark + 1;
    }
}

void HtmlParser::EndLine() {
    if (!InTag && !PendingText.empty()) {
        PendingText.push_back('\n');
    }
}

void HtmlParser::BetweenLines() {
    // A tag over several lines keeps its line breaks: between attributes they separate them like
    // a blank, inside a quoted value they join its lines with nothing.
    if (InTag) {
        PendingTag.push_back('\n');
    }
}

void HtmlParser::Finish(const ElementSink& sink) {
    if (InTag && !PendingTag.empty()) {
        FlushTag(sink);
    }
    if (!InTag && !PendingText.empty()) {
        FlushText(sink);
    }
}

void HtmlParser::FlushText(const ElementSink& sink) {
    if (InTag || PendingText.empty()) {
        return;
    }
    // The element of the last text run is reused, with its buffers, unless the sink took it.
    if (!std::holds_alternative<HtmlText>(text_)) {
        text_.emplace<HtmlText>();
    }
    // The pending text becomes the element's, and the element's old buffer the next pending one.
    std::get<HtmlText>(text_).TakeRaw(PendingText);
    sink(std::move(text_));
}

void HtmlParser::FlushTag(const ElementSink& sink) {
    // Also for a ">" outside any tag: an empty tag lands before the text that goes on collecting.
    InTag = false;
    if (!std::holds_alternative<HtmlTag>(tag_)) {
        tag_.emplace<HtmlTag>();
    }
    std::get<HtmlTag>(tag_).TakeRaw(PendingTag);
    sink(std::move(tag_));
}

} // namespace vestrel
