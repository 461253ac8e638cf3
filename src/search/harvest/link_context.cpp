#include "search/harvest/link_context.h"

#include "common/ascii.h"

#include <algorithm>
#include <utility>

namespace vestrel {
namespace {

// Enough for any real page; an element that lists more keeps the first ones.
constexpr std::size_t kMaxClasses = 32;
constexpr std::size_t kMaxAttributes = 32;

bool IsClassBreak(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// An attribute name as markup writes one; the tokenizer also splits stray quotes and broken
// values into "attributes".
bool IsAttributeName(std::string_view key) {
    return !key.empty() && std::none_of(key.begin(), key.end(), [](char c) {
        return c == '"' || c == '\'' || c == '<' || c == '>' || c == '/' || c == '=' ||
               static_cast<unsigned char>(c) <= ' ';
    });
}

// A tag's element name: "IMG" of a self-closed "<img/>" too.
std::string_view ElementName(const HtmlTag& tag) {
    std::string_view name = tag.TagName;
    if (name.ends_with('/')) {
        name.remove_suffix(1);
    }
    return name;
}

} // namespace

std::string LinkContexts::Describe(std::size_t n) const {
    std::string out;
    for (const ContextNode* node = &Link(n); node != nullptr; node = Parent(*node)) {
        if (!out.empty()) {
            out += node == Parent(Link(n)) ? " in " : " < ";
        }
        out += AsciiLower(strings_[node->Tag]);
        if (node->Id != kNoString) {
            out += "#";
            out += strings_[node->Id];
        }
        for (const uint32_t c : Classes(*node)) {
            out += ".";
            out += strings_[c];
        }
        for (const uint32_t a : Attributes(*node)) {
            out += "[";
            out += strings_[a];
            out += "]";
        }
        if (node == &Link(n)) {
            for (const uint32_t tag : Held(n)) {
                out += "<" + AsciiLower(strings_[tag]) + ">";
            }
        }
    }
    return out;
}

std::size_t LinkContexts::Bytes() const {
    std::size_t texts = texts_.capacity() * sizeof(std::string);
    for (const std::string& text : texts_) {
        texts += text.capacity();
    }
    return strings_.Bytes() + nodes_.capacity() * sizeof(ContextNode) +
           (items_.capacity() + links_.capacity() + heldItems_.capacity()) * sizeof(uint32_t) +
           held_.capacity() * sizeof(held_[0]) + texts +
           (cites_.size() + headings_.size()) * sizeof(TextRange);
}

LinkContextHarvest::LinkContextHarvest() {
    WatchStack();
}

void LinkContextHarvest::WatchStack() {
    stack_.WatchCloses([this](const OpenElement& element) { Closed(element); });
}

void LinkContextHarvest::Closed(const OpenElement& element) {
    const auto end = static_cast<uint32_t>(pageText_ == nullptr ? 0 : pageText_->size());
    if (element.Mark != OpenElement::kUnmarked) {
        contexts_.nodes_[element.Mark].Text.End = end;
    }
    if (end <= element.TextAt) {
        return;
    }
    const TextRange range{element.TextAt, end};
    const std::string_view name = element.Name;
    if (name == "CITE") {
        contexts_.cites_.push_back(range);
    } else if (name.size() == 2 && name[0] == 'H' && name[1] >= '1' && name[1] <= '6') {
        contexts_.headings_.push_back(range);
    }
    if (end - element.TextAt <= kMaxShownAddress &&
        IsShownAddress(std::string_view(*pageText_).substr(element.TextAt, end - element.TextAt))) {
        contexts_.addresses_.push_back(range);
    }
    if (!element.Classes.empty()) {
        contexts_.classed_.push_back({range, contexts_.classValues_.Intern(element.Classes)});
    }
}

void LinkContextHarvest::Take(const HtmlTag& tag, const std::string& pageText) {
    pageText_ = &pageText;
    const auto textAt = static_cast<uint32_t>(pageText.size());
    if (tag.TagName == "/A" || tag.TagName == "A") {
        inLink_ = false;
    }
    if (tag.TagName != "A") {
        const bool pushed = stack_.Take(tag);
        if (pushed) {
            stack_.Open().back().TextAt = textAt;
        }
        if (heldDepth_ > 0) {
            // Closed, or closed around: the link holds nothing more.
            const auto& open = stack_.Open();
            if (open.size() < heldDepth_ || open[heldDepth_ - 1].Mark != lastLink_) {
                heldDepth_ = 0;
            } else if (pushed || IsVoidElement(ElementName(tag))) {
                // A picture or a line break is held though never pushed.
                TakeHeld(tag);
            }
        }
        return;
    }
    heldDepth_ = 0;
    // The link's own node hangs under the elements open before it; an "A" still open is closed
    // by this one first.
    const bool pushed = stack_.Take(tag);
    if (pushed) {
        stack_.Open().back().TextAt = textAt;
    }
    const std::size_t around = stack_.Open().size() - (pushed ? 1 : 0);
    const uint32_t parent = NodeOfOpen(around);
    lastLink_ = AddNode("A", AttributeValue(tag, "CLASS"), AttributeValue(tag, "ID"), parent, &tag);
    contexts_.nodes_[lastLink_].Text = {textAt, textAt};
    if (pushed) {
        stack_.Open().back().Mark = lastLink_;
    }
    linkDepth_ = pushed ? stack_.Open().size() : 0;
}

void LinkContextHarvest::TakeHeld(const HtmlTag& tag) {
    const uint32_t id = contexts_.strings_.Intern(ElementName(tag));
    std::vector<uint32_t>& items = contexts_.heldItems_;
    auto& range = contexts_.held_[heldFirstEntry_];
    const auto begin = items.begin() + range.first;
    if (range.second - range.first >= LinkContexts::kMaxHeldTags ||
        std::find(begin, items.end(), id) != items.end()) {
        return;
    }
    items.push_back(id);
    for (std::size_t n = heldFirstEntry_; n < contexts_.held_.size(); ++n) {
        contexts_.held_[n] = {range.first, static_cast<uint32_t>(items.size())};
    }
}

void LinkContextHarvest::LinkAdded() {
    if (lastLink_ == ContextNode::kNoNode) {
        lastLink_ = AddNode("A", {}, {}, ContextNode::kNoNode, nullptr);
    }
    const bool sameLink = !contexts_.links_.empty() && contexts_.links_.back() == lastLink_;
    contexts_.links_.push_back(lastLink_);
    contexts_.texts_.emplace_back();
    inLink_ = true;
    // The link's later entries hold what its first holds; tags come after the link's start.
    const auto end = static_cast<uint32_t>(contexts_.heldItems_.size());
    contexts_.held_.push_back(sameLink ? contexts_.held_.back() : std::pair{end, end});
    if (!sameLink) {
        heldFirstEntry_ = contexts_.held_.size() - 1;
        heldDepth_ = linkDepth_;
    }
}

void LinkContextHarvest::TakeText(std::string_view text) {
    if (!inLink_ || stack_.InRawText() || contexts_.texts_.empty()) {
        return;
    }
    std::string& own = contexts_.texts_.back();
    text = TrimAsciiBlanks(text);
    if (text.empty() || own.size() >= LinkContexts::kMaxLinkText) {
        return;
    }
    if (!own.empty()) {
        own += ' ';
    }
    std::size_t take =
        LinkContexts::kMaxLinkText - std::min(own.size(), LinkContexts::kMaxLinkText);
    // Cut before a character, never inside one.
    while (take > 0 && take < text.size() &&
           (static_cast<unsigned char>(text[take]) & 0xC0) == 0x80) {
        --take;
    }
    own.append(text.substr(0, take));
    if (take < text.size()) {
        own += "...";
        inLink_ = false; // the rest of the link's text is cut off
    }
}

LinkContexts LinkContextHarvest::TakeContexts(const std::string& pageText) {
    // What is still open runs to the end of the page.
    pageText_ = &pageText;
    const std::span<const OpenElement> open = std::as_const(stack_).Open();
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        Closed(*it);
    }
    // Elements are noted as they close: in page order by where they begin.
    const auto byBegin = [](const TextRange& a, const TextRange& b) { return a.Begin < b.Begin; };
    std::stable_sort(contexts_.cites_.begin(), contexts_.cites_.end(), byBegin);
    std::stable_sort(contexts_.headings_.begin(), contexts_.headings_.end(), byBegin);
    std::stable_sort(contexts_.addresses_.begin(), contexts_.addresses_.end(), byBegin);
    std::stable_sort(contexts_.classed_.begin(), contexts_.classed_.end(),
                     [&byBegin](const LinkContexts::Classed& a, const LinkContexts::Classed& b) {
                         return byBegin(a.Text, b.Text);
                     });
    pageText_ = nullptr;
    LinkContexts taken = std::move(contexts_);
    contexts_ = LinkContexts();
    stack_ = ElementStack();
    WatchStack();
    lastLink_ = ContextNode::kNoNode;
    heldDepth_ = 0;
    linkDepth_ = 0;
    return taken;
}

uint32_t LinkContextHarvest::NodeOfOpen(std::size_t depth) {
    const std::span<OpenElement> open = stack_.Open();
    // The nearest element that already has its node; every one inside it gets one now, once.
    std::size_t from = depth;
    while (from > 0 && open[from - 1].Mark == OpenElement::kUnmarked) {
        --from;
    }
    uint32_t parent = from == 0 ? ContextNode::kNoNode : open[from - 1].Mark;
    for (std::size_t k = from; k < depth; ++k) {
        OpenElement& element = open[k];
        parent = AddNode(element.Name, element.Classes, element.Id, parent, nullptr);
        contexts_.nodes_[parent].Text = {element.TextAt, element.TextAt};
        element.Mark = parent;
    }
    return parent;
}

uint32_t LinkContextHarvest::AddNode(std::string_view tag, std::string_view classes,
                                     std::string_view id, uint32_t parent,
                                     const HtmlTag* attributesOf) {
    ContextNode node;
    StringPool& strings = contexts_.strings_;
    std::vector<uint32_t>& items = contexts_.items_;
    node.Tag = strings.Intern(tag);
    node.Id = id.empty() ? kNoString : strings.Intern(id);
    node.Parent = parent;
    node.First = static_cast<uint32_t>(items.size());

    // Each name once, in the order written.
    const auto add = [&](std::string_view name, std::size_t first, std::size_t limit) {
        const uint32_t s = strings.Intern(name);
        const auto begin = items.begin() + static_cast<std::ptrdiff_t>(first);
        if (items.size() - first < limit && std::find(begin, items.end(), s) == items.end()) {
            items.push_back(s);
        }
    };
    for (std::size_t pos = 0; pos < classes.size();) {
        while (pos < classes.size() && IsClassBreak(classes[pos])) {
            ++pos;
        }
        std::size_t end = pos;
        while (end < classes.size() && !IsClassBreak(classes[end])) {
            ++end;
        }
        if (end > pos) {
            add(classes.substr(pos, end - pos), node.First, kMaxClasses);
        }
        pos = end;
    }
    node.ClassCount = static_cast<uint16_t>(items.size() - node.First);
    if (attributesOf != nullptr) {
        const std::size_t first = items.size();
        std::string lowered;
        for (const HtmlParam& param : attributesOf->Params) {
            if (IsAttributeName(param.Key)) {
                lowered.assign(param.Key);
                for (char& c : lowered) {
                    c = AsciiLower(c);
                }
                add(lowered, first, kMaxAttributes);
            }
        }
        node.AttributeCount = static_cast<uint16_t>(items.size() - first);
    }
    contexts_.nodes_.push_back(node);
    return static_cast<uint32_t>(contexts_.nodes_.size() - 1);
}

} // namespace vestrel
