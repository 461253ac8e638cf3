#include "search/harvest/element_stack.h"

#include "common/ascii.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <utility>

namespace vestrel {
namespace {

// A set of tag names that every tag of a page is looked up in: most tags are in none, so the
// first letter is told before any comparison.
template <std::size_t N> class NameSet {
public:
    constexpr explicit NameSet(const std::array<std::string_view, N>& names) : names_(names) {
        for (const std::string_view name : names) {
            first_[static_cast<unsigned char>(name[0])] = true;
        }
    }
    constexpr bool Contains(std::string_view name) const {
        return !name.empty() && first_[static_cast<unsigned char>(name[0])] &&
               std::find(names_.begin(), names_.end(), name) != names_.end();
    }

private:
    std::array<std::string_view, N> names_;
    std::array<bool, 256> first_{};
};

// Elements that never have content, so never stay open.
constexpr NameSet kVoid(std::array<std::string_view, 16>{
    "AREA", "BASE", "BASEFONT", "BGSOUND", "BR", "COL", "EMBED", "HR", "IMG", "INPUT", "KEYGEN",
    "LINK", "META", "SOURCE", "TRACK", "WBR"});

// Starts that end an open paragraph.
constexpr NameSet kEndsParagraph(std::array<std::string_view, 38>{
    "ADDRESS", "ARTICLE", "ASIDE",   "BLOCKQUOTE", "CENTER",   "DD",         "DETAILS", "DIALOG",
    "DIR",     "DIV",     "DL",      "DT",         "FIELDSET", "FIGCAPTION", "FIGURE",  "FOOTER",
    "FORM",    "H1",      "H2",      "H3",         "H4",       "H5",         "H6",      "HEADER",
    "HGROUP",  "HR",      "LI",      "MAIN",       "MENU",     "NAV",        "OL",      "P",
    "PRE",     "SECTION", "SUMMARY", "TABLE",      "UL",       "XMP"});

// The names that a start may close implicitly, each with its slot of the open counts.
constexpr std::array<std::string_view, 12> kSlotNames = {
    "P", "A", "LI", "DT", "DD", "OPTION", "TR", "TD", "TH", "TBODY", "THEAD", "TFOOT"};

// Every tag of a page asks: told by length before any comparison.
constexpr uint8_t SlotOf(std::string_view name) {
    const auto slot = [name](std::initializer_list<std::pair<std::string_view, uint8_t>> names) {
        for (const auto& [known, k] : names) {
            if (known == name) {
                return k;
            }
        }
        return OpenElement::kNoSlot;
    };
    switch (name.size()) {
    case 1:
        return name[0] == 'P' ? 0 : name[0] == 'A' ? 1 : OpenElement::kNoSlot;
    case 2:
        return slot({{"LI", 2}, {"DT", 3}, {"DD", 4}, {"TR", 6}, {"TD", 7}, {"TH", 8}});
    case 5:
        return slot({{"TBODY", 9}, {"THEAD", 10}, {"TFOOT", 11}});
    case 6:
        return slot({{"OPTION", 5}});
    default:
        return OpenElement::kNoSlot;
    }
}

constexpr bool SlotsFollowTheNames() {
    for (std::size_t k = 0; k < kSlotNames.size(); ++k) {
        if (SlotOf(kSlotNames[k]) != k) {
            return false;
        }
    }
    return true;
}
static_assert(SlotsFollowTheNames());

// A tag name as markup writes one; the tokenizer also makes "tags" of the "<" and ">" in
// scripts and running text, which open nothing.
bool IsElementName(std::string_view name) {
    if (name.empty() || !IsAsciiLetter(name.front())) {
        return false;
    }
    return std::all_of(name.begin(), name.end(), [](char c) {
        return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '-' || c == '_' || c == ':' || c == '.';
    });
}

bool IsRawText(std::string_view name) {
    return name == "SCRIPT" || name == "STYLE";
}

// A script's "<" starts a tag that runs to the next ">": after "if(0<e){...}</script>" that is
// the script's own end, its "<" dropped, so the tag ends with "/script".
bool EndsRawText(std::string_view raw, std::string_view end) {
    while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\n')) {
        raw.remove_suffix(1);
    }
    if (raw.size() <= end.size()) {
        return false;
    }
    const std::string_view tail = raw.substr(raw.size() - end.size());
    return std::equal(tail.begin(), tail.end(), end.begin(),
                      [](char a, char b) { return AsciiUpper(a) == b; });
}

std::string_view WithoutSingleQuotes(std::string_view value) {
    if (value.starts_with('\'')) {
        value.remove_prefix(1);
        if (value.ends_with('\'')) {
            value.remove_suffix(1);
        }
    }
    return value;
}

} // namespace

bool IsVoidElement(std::string_view name) {
    return kVoid.Contains(name);
}

std::string AttributeValue(const HtmlTag& tag, std::string_view key) {
    std::string value;
    AttributeValueInto(tag, key, value);
    return value;
}

namespace {

// The value of the tag's parameter i as AttributeValue reads it.
void ParamValueInto(const HtmlTag& tag, std::size_t i, std::string& out) {
    const auto& params = tag.Params;
    const std::string& value = params[i].Value;
    // The tokenizer splits only outside double quotes: class='a b' arrives as "'a" and "b'".
    if (value.starts_with('\'') && (value.size() == 1 || !value.ends_with('\''))) {
        out = value;
        for (std::size_t j = i + 1; j < params.size(); ++j) {
            out += ' ';
            out += params[j].Raw;
            if (params[j].Raw.ends_with('\'')) {
                break;
            }
        }
        out.assign(WithoutSingleQuotes(std::string(out)));
        return;
    }
    out.assign(WithoutSingleQuotes(value));
}

} // namespace

void AttributeValueInto(const HtmlTag& tag, std::string_view key, std::string& out) {
    for (std::size_t i = 0; i < tag.Params.size(); ++i) {
        if (tag.Params[i].Key == key) {
            ParamValueInto(tag, i, out);
            return;
        }
    }
    out.clear();
}

bool ElementStack::Take(const HtmlTag& tag) {
    std::string_view name = tag.TagName;
    if (InRawText()) {
        if (name == rawTextEnd_ || EndsRawText(tag.Raw, rawTextEnd_)) {
            const std::string ended = rawTextEnd_.substr(1);
            rawTextEnd_.clear();
            End(ended);
        }
        return false;
    }
    const bool end = name.starts_with('/');
    if (end) {
        name.remove_prefix(1);
    }
    bool selfClosed = name.ends_with('/');
    if (selfClosed) {
        name.remove_suffix(1);
    }
    if (!IsElementName(name)) {
        return false;
    }
    if (end) {
        End(name);
        return false;
    }
    selfClosed = selfClosed || (!tag.Params.empty() && tag.Params.back().Raw == "/");
    CloseImplied(name);
    if (IsVoidElement(name) || (selfClosed && !IsRawText(name))) {
        return false;
    }
    if (IsRawText(name)) {
        rawTextEnd_ = "/" + std::string(name);
    }
    if (depth_ >= kMaxDepth) {
        ++overflow_[std::string(name)];
        ++overflowTotal_;
        return false;
    }
    Push(tag, name);
    return true;
}

void ElementStack::Push(const HtmlTag& tag, std::string_view name) {
    if (depth_ == open_.size()) {
        open_.emplace_back();
    }
    OpenElement& element = open_[depth_++];
    element.Name.assign(name);
    // The first CLASS and the first ID, found in one pass over the parameters.
    element.Classes.clear();
    element.Id.clear();
    bool classSeen = false;
    bool idSeen = false;
    for (std::size_t i = 0; i < tag.Params.size() && !(classSeen && idSeen); ++i) {
        const std::string& key = tag.Params[i].Key;
        if (!classSeen && key == "CLASS") {
            ParamValueInto(tag, i, element.Classes);
            classSeen = true;
        } else if (!idSeen && key == "ID") {
            ParamValueInto(tag, i, element.Id);
            idSeen = true;
        }
    }
    element.Mark = OpenElement::kUnmarked;
    element.TextAt = 0;
    element.Slot = SlotOf(name);
    if (element.Slot != OpenElement::kNoSlot) {
        ++openOfSlot_[element.Slot];
    }
}

void ElementStack::CloseFrom(std::size_t at) {
    for (std::size_t k = depth_; k > at; --k) {
        if (watcher_) {
            watcher_(open_[k - 1]);
        }
        if (open_[k - 1].Slot != OpenElement::kNoSlot) {
            --openOfSlot_[open_[k - 1].Slot];
        }
    }
    depth_ = std::min(depth_, at);
    // Whatever was opened beyond the depth limit lay inside what just closed.
    if (overflowTotal_ > 0) {
        overflow_.clear();
        overflowTotal_ = 0;
    }
}

std::size_t ElementStack::FindOpen(std::string_view name,
                                   std::initializer_list<std::string_view> boundaries) const {
    if (const uint8_t slot = SlotOf(name); slot != OpenElement::kNoSlot && openOfSlot_[slot] == 0) {
        return std::string_view::npos;
    }
    for (std::size_t k = depth_; k > 0; --k) {
        const std::string& open = open_[k - 1].Name;
        if (open == name) {
            return k - 1;
        }
        if (std::find(boundaries.begin(), boundaries.end(), open) != boundaries.end()) {
            break;
        }
    }
    return std::string_view::npos;
}

void ElementStack::CloseImplied(std::string_view name) {
    // Closes the nearest of the open elements found (npos: not found).
    const auto close = [this](std::initializer_list<std::size_t> found) {
        std::size_t at = std::string_view::npos;
        for (const std::size_t k : found) {
            if (k != std::string_view::npos && (at == std::string_view::npos || k > at)) {
                at = k;
            }
        }
        if (at != std::string_view::npos) {
            CloseFrom(at);
        }
    };

    if (openOfSlot_[0] > 0 && kEndsParagraph.Contains(name)) {
        close({FindOpen("P", {"BUTTON", "TABLE", "TD", "TH", "CAPTION", "HTML", "OBJECT",
                              "TEMPLATE", "MARQUEE", "APPLET", "SVG", "MATH"})});
    }
    // The starts below all have a slot of their own.
    if (SlotOf(name) == OpenElement::kNoSlot) {
        return;
    }
    if (name == "A") {
        close({FindOpen("A", {})});
    } else if (name == "LI") {
        close({FindOpen("LI", {"UL", "OL", "MENU"})});
    } else if (name == "DT" || name == "DD") {
        close({FindOpen("DT", {"DL"}), FindOpen("DD", {"DL"})});
    } else if (name == "OPTION") {
        close({FindOpen("OPTION", {"SELECT", "DATALIST", "OPTGROUP"})});
    } else if (name == "TR") {
        close({FindOpen("TR", {"TABLE", "TBODY", "THEAD", "TFOOT"})});
    } else if (name == "TD" || name == "TH") {
        close({FindOpen("TD", {"TR", "TABLE"}), FindOpen("TH", {"TR", "TABLE"})});
    } else if (name == "TBODY" || name == "THEAD" || name == "TFOOT") {
        close({FindOpen("TBODY", {"TABLE"}), FindOpen("THEAD", {"TABLE"}),
               FindOpen("TFOOT", {"TABLE"})});
    }
}

void ElementStack::End(std::string_view name) {
    if (overflowTotal_ > 0) {
        const auto deep = overflow_.find(std::string(name));
        if (deep != overflow_.end() && deep->second > 0) {
            --deep->second;
            --overflowTotal_;
            return;
        }
    }
    // A stray end tag, one of an element that is not open, closes nothing.
    const std::size_t at = FindOpen(name, {});
    if (at != std::string_view::npos) {
        CloseFrom(at);
    }
}

void RawTextState::Take(const HtmlTag& tag) {
    std::string_view name = tag.TagName;
    if (Inside()) {
        if (name == end_ || EndsRawText(tag.Raw, end_)) {
            end_.clear();
        }
        return;
    }
    // As for the stack, even a self-closed script runs to its end tag.
    if (name.ends_with('/')) {
        name.remove_suffix(1);
    }
    if (IsRawText(name)) {
        end_ = "/" + std::string(name);
    }
}

} // namespace vestrel
