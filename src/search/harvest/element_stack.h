// The elements open at a point of a page, kept over the tokenizer's flat tags: what a link is
// inside.
#pragma once

#include "web/html_parser.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vestrel {

// One open element: its upper-cased tag name and its class and id values as written.
struct OpenElement {
    std::string Name;
    std::string Classes; // the CLASS value, quotes removed; blank-separated names
    std::string Id;
    // Whoever keeps the element beyond the stack marks it here (a context node); the stack only
    // carries the mark.
    uint32_t Mark = kUnmarked;
    uint32_t TextAt = 0; // where its text begins in the page's text, for whoever keeps that
    // Which of the names that other starts close implicitly it has (kNoSlot: none of them).
    uint8_t Slot = kNoSlot;

    static constexpr uint32_t kUnmarked = UINT32_MAX;
    static constexpr uint8_t kNoSlot = UINT8_MAX;
};

// Tags go in as the tokenizer makes them. An end tag closes back to the nearest open element of
// its name and is ignored when none is open; void elements and self-closed tags are never
// pushed; everything between <script> (or <style>) and its end tag is the script's text, not
// markup; an "A" start closes an open "A", and list items, table cells and rows, options and
// paragraphs close the open one of their kind the way browsers do. So an element left open
// never outlives its parent's end. The stack holds at most kMaxDepth elements: deeper ones are
// only counted, so that their end tags close nothing above them and a page of unclosed tags
// costs no more than a page of closed ones.
class ElementStack {
public:
    static constexpr std::size_t kMaxDepth = 256;

    // True when the tag opened an element that is now on top of the stack.
    bool Take(const HtmlTag& tag);

    // Bottom (outermost) first.
    std::span<const OpenElement> Open() const { return {open_.data(), depth_}; }
    std::span<OpenElement> Open() { return {open_.data(), depth_}; }
    bool InRawText() const { return !rawTextEnd_.empty(); }
    // Told of every element as it closes, innermost first, while it is still on the stack.
    using CloseWatcher = std::function<void(const OpenElement&)>;
    void WatchCloses(CloseWatcher watcher) { watcher_ = std::move(watcher); }

private:
    void Push(const HtmlTag& tag, std::string_view name);
    // Pops everything down to and including open_[at].
    void CloseFrom(std::size_t at);
    // The nearest open element named `name` above any element named in `boundaries`; npos when
    // there is none.
    std::size_t FindOpen(std::string_view name,
                         std::initializer_list<std::string_view> boundaries) const;
    void CloseImplied(std::string_view name);
    void End(std::string_view name);

    // The open elements are the first depth_; the slots behind them keep their buffers for the
    // next ones.
    std::vector<OpenElement> open_;
    std::size_t depth_ = 0;
    // How many elements of each slot's name are open: a start closes nothing of a name none of
    // whose elements is open, without a look at the stack.
    std::array<std::uint32_t, 12> openOfSlot_{};
    // Elements opened beyond kMaxDepth, by name; they are closed before anything of the stack.
    std::unordered_map<std::string, std::size_t> overflow_;
    std::size_t overflowTotal_ = 0;
    std::string rawTextEnd_; // the end tag that ends the script or style under way
    CloseWatcher watcher_;
};

// Whether a page is inside a script or a style, told tag by tag the way ElementStack tells it,
// for a reader that keeps no stack.
class RawTextState {
public:
    void Take(const HtmlTag& tag);
    bool Inside() const { return !end_.empty(); }

private:
    std::string end_;
};

// Elements that never have content (upper-case names: "IMG", "BR"...), so never stay open.
bool IsVoidElement(std::string_view name);

// The value of an attribute as a page means it: the first attribute of that (upper-case) key,
// its single quotes removed; a single-quoted value that the tokenizer split at a blank is joined
// again. Empty when the tag has no such attribute.
std::string AttributeValue(const HtmlTag& tag, std::string_view key);
// The same into `out`, which keeps its buffer.
void AttributeValueInto(const HtmlTag& tag, std::string_view key, std::string& out);

} // namespace vestrel
