// The HTML tokenizer: a page as a flat sequence of tags (with attributes) and text runs.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vestrel {

class THTMLParam {
public:
    std::string Raw;
    std::string Key;   // upper-cased
    std::string Value; // one pair of double quotes removed; not entity-decoded

    void SetRaw(const std::string& text);
};

class THTMLTag {
public:
    std::string TagName; // upper-cased ("A", "/A", "!--")
    std::string Raw;
    std::vector<THTMLParam> Params;

    void SetRaw(const std::string& text);
};

class THTMLText {
public:
    std::string Text; // blanks collapsed, entities decoded
    std::string Raw;

    void SetRaw(const std::string& text);
};

using THTMLElement = std::variant<THTMLTag, THTMLText>;

class THTMLParser {
public:
    std::vector<std::string> SourceLines;
    std::vector<THTMLElement> Elements;

    // Appends the elements of SourceLines to Elements (which it does not clear).
    void Parse();

private:
    void FlushText();
    void FlushTag();

    std::string PendingText;
    std::string PendingTag;
    bool InTag = false;
};

// The entity pass of a text run: named entities of the table and small numeric references.
std::string DecodeEntities(std::string_view text);

} // namespace vestrel
