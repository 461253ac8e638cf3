// The HTML tokenizer: a page as a flat sequence of tags (with attributes) and text runs.
#pragma once

#include "web/html_entities.h"

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vestrel {

class HtmlParam {
public:
    std::string Raw;
    std::string Key;   // upper-cased
    std::string Value; // one pair of double quotes removed; not entity-decoded

    void SetRaw(const std::string& text);
    // Key and Value from Raw as it stands.
    void SplitRaw();
};

class HtmlTag {
public:
    std::string TagName; // upper-cased ("A", "/A", "!--")
    std::string Raw;     // a line break inside the tag stays in it as one line feed
    std::vector<HtmlParam> Params;

    void SetRaw(const std::string& text);
    // The same with `text` taken over; it is left empty (with some buffer).
    void TakeRaw(std::string& text);

private:
    void SplitRaw();
};

class HtmlText {
public:
    std::string Text; // blanks collapsed, entities decoded
    std::string Raw;

    void SetRaw(const std::string& text);
    // The same with `text` taken over; it is left empty (with some buffer).
    void TakeRaw(std::string& text);

private:
    void FoldRaw();
};

using HtmlElement = std::variant<HtmlTag, HtmlText>;

class HtmlParser {
public:
    // Where a streamed parse hands each element as soon as it is made.
    using ElementSink = std::function<void(HtmlElement&&)>;
    // Asked after every kPumpBytes of a page: false ends the parse where it is.
    using KeepGoing = std::function<bool()>;
    static constexpr std::size_t kPumpBytes = std::size_t(2) << 20;

    std::vector<std::string> SourceLines;
    std::vector<HtmlElement> Elements;

    // Appends the elements of SourceLines to Elements (which it does not clear).
    void Parse();

    // The elements of a whole page, its lines ended by CR, LF or CR LF, handed to `sink` one by
    // one instead of kept: what Parse would give for the page's lines, in the same order.
    // SourceLines and Elements are not touched. False when `keepGoing` ended it early.
    bool ParsePage(std::string_view page, const ElementSink& sink, const KeepGoing& keepGoing = {});

private:
    void Start();
    void Scan(std::string_view piece, const ElementSink& sink);
    void EndLine();
    void BetweenLines();
    void Finish(const ElementSink& sink);
    void FlushText(const ElementSink& sink);
    void FlushTag(const ElementSink& sink);

    std::string PendingText;
    std::string PendingTag;
    bool InTag = false;
    // The elements handed to the sink, reused from one to the next with their buffers.
    HtmlElement tag_{HtmlTag()};
    HtmlElement text_{HtmlText()};
};

// The entity pass of a text run: named entities of the table and small numeric references, each
// code turned into the character `charMap` gives for it.
std::string DecodeEntities(std::string_view text,
                           const std::array<unsigned char, 256>& charMap = EntityCharMap);

} // namespace vestrel
