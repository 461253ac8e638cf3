// What each harvested link of a page is inside: its own classes, id and attribute names, and the
// tags, classes and ids of the elements open around it, kept compactly for the result rules.
#pragma once

#include "search/harvest/element_stack.h"
#include "search/harvest/page_text.h"
#include "search/harvest/string_pool.h"
#include "web/html_parser.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vestrel {

// One element that a link is inside (or the link's own "A" tag). Tag names are upper-cased as
// the tokenizer gives them, attribute names lower-cased; classes and ids stay as written.
struct ContextNode {
    static constexpr uint32_t kNoNode = UINT32_MAX;

    uint32_t Tag = kNoString;
    uint32_t Id = kNoString;
    uint32_t Parent = kNoNode; // the element around this one
    uint32_t First = 0;        // its class names, then its attribute names, in the item list
    uint16_t ClassCount = 0;
    uint16_t AttributeCount = 0; // kept for links only
    TextRange Text;              // its text in the page's text (LinkList::PageText)
};

// The contexts of one page: one per entry of its link list, each the link's own node and,
// through the parents, the elements around it. Elements around several links are kept once.
class LinkContexts {
public:
    // The number of link entries.
    std::size_t size() const { return links_.size(); }
    bool empty() const { return links_.empty(); }
    const StringPool& Strings() const { return strings_; }

    // The "A" tag of entry n.
    const ContextNode& Link(std::size_t n) const { return nodes_[links_[n]]; }
    // The element around `node`; null at the outside of the page.
    const ContextNode* Parent(const ContextNode& node) const {
        return node.Parent == ContextNode::kNoNode ? nullptr : &nodes_[node.Parent];
    }
    std::span<const uint32_t> Classes(const ContextNode& node) const {
        return {items_.data() + node.First, node.ClassCount};
    }
    std::span<const uint32_t> Attributes(const ContextNode& node) const {
        return {items_.data() + node.First + node.ClassCount, node.AttributeCount};
    }

    // The tags of the elements inside entry n's link ("H3" for a title's heading, "IMG" for a
    // picture), each once, in the order written.
    std::span<const uint32_t> Held(std::size_t n) const {
        if (n >= held_.size()) {
            return {};
        }
        return {heldItems_.data() + held_[n].first, held_[n].second - held_[n].first};
    }
    static constexpr std::size_t kMaxHeldTags = 16;

    // The text a person reads on entry n's link (blanks collapsed, at most kMaxLinkText bytes);
    // empty for a link of no text (a picture).
    std::string_view Text(std::size_t n) const {
        return n < texts_.size() ? std::string_view(texts_[n]) : std::string_view();
    }
    static constexpr std::size_t kMaxLinkText = 160;

    // The "CITE" elements of the page (the address a result shows) and its headings ("H1" to
    // "H6"), each as its text in the page's text, in page order.
    const std::vector<TextRange>& Cites() const { return cites_; }
    const std::vector<TextRange>& Headings() const { return headings_; }
    // The elements whose whole text is an address a page shows ("www.example.com › wiki"), in
    // page order.
    const std::vector<TextRange>& ShownAddresses() const { return addresses_; }
    // The elements that have a class, each with its CLASS value (in ClassValues()), in page order.
    struct Classed {
        TextRange Text;
        uint32_t Value = kNoString;
    };
    const std::vector<Classed>& ClassedElements() const { return classed_; }
    const StringPool& ClassValues() const { return classValues_; }

    // A readable account of entry n: the link, then the elements around it, nearest first.
    std::string Describe(std::size_t n) const;
    // About how much memory the contexts take.
    std::size_t Bytes() const;

private:
    friend class LinkContextHarvest;
    StringPool strings_;
    std::vector<ContextNode> nodes_;
    std::vector<uint32_t> items_;
    std::vector<uint32_t> links_;
    std::vector<std::string> texts_;                  // per entry
    std::vector<std::pair<uint32_t, uint32_t>> held_; // per entry: its range of heldItems_
    std::vector<uint32_t> heldItems_;
    std::vector<TextRange> cites_;
    std::vector<TextRange> headings_;
    std::vector<TextRange> addresses_;
    std::vector<Classed> classed_;
    StringPool classValues_;
};

// Builds a page's contexts from its tags as the tokenizer makes them, alongside the harvest.
class LinkContextHarvest {
public:
    LinkContextHarvest();
    LinkContextHarvest(const LinkContextHarvest&) = delete;
    LinkContextHarvest& operator=(const LinkContextHarvest&) = delete;

    // Every tag of the page, in order; `pageText` is the page's text so far (PageText).
    void Take(const HtmlTag& tag, const std::string& pageText);
    void Take(const HtmlTag& tag) { Take(tag, std::string()); }
    // The "A" tag taken last made an entry of the link list.
    void LinkAdded();
    // Text of the page, in order: what stands inside a link is that link's text.
    void TakeText(std::string_view text);
    // The contexts gathered so far, `pageText` the page's whole text; the collector starts again
    // empty.
    LinkContexts TakeContexts(const std::string& pageText = {});

private:
    // The node of the open element at `depth` (counted from the outside, 1 for the outermost),
    // making it and the missing ones around it; kNoNode for depth 0.
    uint32_t NodeOfOpen(std::size_t depth);
    uint32_t AddNode(std::string_view tag, std::string_view classes, std::string_view id,
                     uint32_t parent, const HtmlTag* attributesOf);

    // A start tag inside the open link goes to the held tags of its entries.
    void TakeHeld(const HtmlTag& tag);
    // What an element's text is, once it closes.
    void Closed(const OpenElement& element);
    void WatchStack();

    const std::string* pageText_ = nullptr; // the page's text up to the tag being taken

    ElementStack stack_;
    LinkContexts contexts_;
    uint32_t lastLink_ = ContextNode::kNoNode;
    bool inLink_ = false; // text goes to the last entry's link
    // Where the open link of the last entries stands on the stack (0: none is open), and its
    // first entry.
    std::size_t heldDepth_ = 0;
    std::size_t heldFirstEntry_ = 0;
    std::size_t linkDepth_ = 0; // of the link taken last; 0 when it was not pushed
};

} // namespace vestrel
