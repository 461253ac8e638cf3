// The harvest over arbitrary page bytes: one entry per "A" tag whose HREF holds an address (or
// that has none), each one empty only until the first link, otherwise the current link made
// absolute and still ending as written, never with a control byte; the same entries whether the
// page's elements are kept first or harvested as they come; admission keeps controls out too.
#include "common/line_file.h"
#include "fuzz/fuzz_check.h"
#include "search/harvest/harvest.h"
#include "web/html_parser.h"
#include "web/url_tools.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace {

const std::string kBase = "https://search.example.com";

size_t LeadingApostrophe(std::string_view text) {
    return text.starts_with('\'') ? 1 : text.starts_with("%27") ? 3 : 0;
}

size_t TrailingApostrophe(std::string_view text) {
    return text.ends_with('\'') ? 1 : text.ends_with("%27") ? 3 : 0;
}

bool HasControlByte(std::string_view text) {
    for (const char c : text) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 32 || code == 127) {
            return true;
        }
    }
    return false;
}

// An HREF value split as the harvest reads it: its quotes, and the address between them.
struct Value {
    std::string lead, core, trail;
};

Value Split(const std::string& raw) {
    const std::string address =
        vestrel::AddressWithoutControls(vestrel::DecodeEntities(raw, vestrel::AddressCharMap));
    std::string_view core = address;
    Value value;
    value.lead = core.substr(0, LeadingApostrophe(core));
    core.remove_prefix(value.lead.size());
    value.trail = core.substr(core.size() - TrailingApostrophe(core));
    core.remove_suffix(value.trail.size());
    while (core.starts_with(' ')) {
        core.remove_prefix(1);
    }
    while (core.ends_with(' ')) {
        core.remove_suffix(1);
    }
    value.core = core;
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string page(reinterpret_cast<const char*>(data), size);
    vestrel::HtmlParser parser;
    parser.SourceLines = vestrel::SplitLines(page);
    parser.Parse();
    const vestrel::LinkList links = vestrel::HarvestLinks(parser.Elements, kBase);

    vestrel::LinkHarvest streaming(kBase);
    vestrel::HtmlParser streamingParser;
    streamingParser.ParsePage(
        page, [&streaming](vestrel::HtmlElement&& element) { streaming.Take(element); });
    const vestrel::LinkList streamed = streaming.TakeLinks();
    FUZZ_CHECK(streamed.size() == links.size());
    for (size_t n = 0; n < links.size(); ++n) {
        FUZZ_CHECK(streamed[n] == links[n]);
    }

    // What each "A" tag should give, worked out tag by tag. The current link is the last HREF
    // that held an address, also one of a tag that added nothing for a later empty HREF.
    size_t entry = 0;
    Value current;
    bool changedSinceEntry = false;
    for (const auto& element : parser.Elements) {
        const auto* tag = std::get_if<vestrel::HtmlTag>(&element);
        if (tag == nullptr || tag->TagName != "A") {
            continue;
        }
        bool adds = true;
        for (const auto& param : tag->Params) {
            if (param.Key != "HREF") {
                continue;
            }
            const Value value = Split(param.Value);
            if (value.core.empty()) {
                adds = false;
                break;
            }
            current = value;
            changedSinceEntry = true;
        }
        if (!adds) {
            continue;
        }
        FUZZ_CHECK(entry < links.size());
        const std::string_view link = links[entry];
        FUZZ_CHECK(!HasControlByte(link));
        FUZZ_CHECK(!HasControlByte(vestrel::AdmittedAddress(link)));
        if (current.core.empty()) {
            FUZZ_CHECK(link.empty());
        } else {
            // The address's own text closes the entry, its quotes stand around it.
            FUZZ_CHECK(link.starts_with(current.lead));
            FUZZ_CHECK(link.ends_with(current.core + current.trail));
            const std::string_view rest = link.substr(current.lead.size());
            FUZZ_CHECK(rest.starts_with(kBase) || vestrel::StartsWithUrlScheme(rest));
        }
        if (!changedSinceEntry && entry > 0) {
            FUZZ_CHECK(link == links[entry - 1]); // nothing new: the last link again
        }
        changedSinceEntry = false;
        ++entry;
    }
    FUZZ_CHECK(entry == links.size());
    return 0;
}
