// A page's text as a person reads it, gathered beside the harvest: character references decoded
// to UTF-8, blanks folded (it never starts with a blank nor holds two in a row), words on either
// side of a block element's edge kept apart. Links
// and elements name their text by where it stands in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vestrel {

// Where a piece of the page's text stands: [Begin, End).
struct TextRange {
    std::uint32_t Begin = 0;
    std::uint32_t End = 0;

    bool Empty() const { return End <= Begin; }
};

class PageText {
public:
    // A text run as the page has it (HtmlText::Raw).
    void Append(std::string_view raw);
    // An element's edge that a browser shows as a break ("<p>", "</div>", "<br>").
    void Break();
    std::uint32_t Size() const { return static_cast<std::uint32_t>(text_.size()); }
    const std::string& Text() const { return text_; }
    std::string Take();

private:
    std::string text_;
};

// Whether a tag (upper-case name, "/" in front for an end tag) ends a line of text in a browser.
bool BreaksText(std::string_view tagName);

// The text of `range` of a page's text without the pieces in `cuts` (in any order, overlapping or
// not), blanks folded and trimmed, at most `limit` bytes (cut before a character, "..." added).
std::string TextWithout(const std::string& text, TextRange range, std::vector<TextRange> cuts,
                        std::size_t limit);

// Whether the text is all an address a page shows beside a result: "www.example.com",
// "https://example.com/a/b", "en.wikipedia.org › wiki › Rent", "› wiki".
bool IsShownAddress(std::string_view text);
// No shown address is longer.
inline constexpr std::size_t kMaxShownAddress = 300;

} // namespace vestrel
