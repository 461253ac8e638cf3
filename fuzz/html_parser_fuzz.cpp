// The tokenizer over arbitrary bytes: every input byte but "<", ">" and line breaks is found
// again, in order, in the elements' raw texts, and every line feed of a raw text stands where a
// line ended; a tag's attributes are found in its raw text, in order; a page parsed as it
// streams gives the elements of its lines.
#include "common/line_file.h"
#include "fuzz/fuzz_check.h"
#include "web/html_parser.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

bool SameParams(const std::vector<vestrel::HtmlParam>& a,
                const std::vector<vestrel::HtmlParam>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].Raw != b[i].Raw || a[i].Key != b[i].Key || a[i].Value != b[i].Value) {
            return false;
        }
    }
    return true;
}

bool SameElement(const vestrel::HtmlElement& a, const vestrel::HtmlElement& b) {
    if (a.index() != b.index()) {
        return false;
    }
    if (const auto* tag = std::get_if<vestrel::HtmlTag>(&a)) {
        const auto& other = std::get<vestrel::HtmlTag>(b);
        return tag->Raw == other.Raw && tag->TagName == other.TagName &&
               SameParams(tag->Params, other.Params);
    }
    const auto& text = std::get<vestrel::HtmlText>(a);
    const auto& other = std::get<vestrel::HtmlText>(b);
    return text.Raw == other.Raw && text.Text == other.Text;
}

std::string WithoutLineFeeds(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c != '\n') {
            out += c;
        }
    }
    return out;
}

// Whether `part` can be had from `whole` by leaving characters out.
bool IsSubsequence(const std::string& part, const std::string& whole) {
    size_t at = 0;
    for (const char c : whole) {
        if (at < part.size() && part[at] == c) {
            ++at;
        }
    }
    return at == part.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string page(reinterpret_cast<const char*>(data), size);
    vestrel::HtmlParser parser;
    parser.SourceLines = vestrel::SplitLines(page);
    parser.Parse();

    // The page less "<" and ">", each of its lines ended by one line feed.
    std::string lines;
    for (const std::string& line : parser.SourceLines) {
        for (const char c : line) {
            if (c != '<' && c != '>') {
                lines += c;
            }
        }
        lines += '\n';
    }
    std::string joined;
    for (const auto& element : parser.Elements) {
        if (const auto* tag = std::get_if<vestrel::HtmlTag>(&element)) {
            joined += tag->Raw;
            FUZZ_CHECK(tag->TagName.find_first_of(" \n") == std::string::npos);
            // The attributes in order; a line break inside quotes joined them with nothing.
            const std::string flat = WithoutLineFeeds(tag->Raw);
            size_t from = 0;
            for (const auto& param : tag->Params) {
                FUZZ_CHECK(!param.Raw.empty());
                FUZZ_CHECK(param.Raw.find('\n') == std::string::npos);
                const size_t found = flat.find(param.Raw, from);
                FUZZ_CHECK(found != std::string::npos);
                from = found + param.Raw.size();
                FUZZ_CHECK(param.Value.size() <= param.Raw.size());
            }
        } else {
            const auto& text = std::get<vestrel::HtmlText>(element);
            FUZZ_CHECK(!text.Raw.empty());
            FUZZ_CHECK(text.Text.size() <= text.Raw.size());
            joined += text.Raw;
        }
    }
    FUZZ_CHECK(WithoutLineFeeds(joined) == WithoutLineFeeds(lines));
    FUZZ_CHECK(IsSubsequence(joined, lines));

    std::vector<vestrel::HtmlElement> streamed;
    vestrel::HtmlParser streaming;
    FUZZ_CHECK(streaming.ParsePage(
        page, [&streamed](vestrel::HtmlElement&& e) { streamed.push_back(std::move(e)); }));
    FUZZ_CHECK(streamed.size() == parser.Elements.size());
    for (size_t i = 0; i < streamed.size(); ++i) {
        FUZZ_CHECK(SameElement(streamed[i], parser.Elements[i]));
    }
    return 0;
}
