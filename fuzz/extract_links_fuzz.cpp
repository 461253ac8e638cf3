// The harvest over arbitrary page bytes: one entry per "A" tag without an empty HREF, each one
// empty only until the first link, otherwise the current link made absolute and still ending
// as written.
#include "common/line_file.h"
#include "fuzz/fuzz_check.h"
#include "search/harvest.h"
#include "web/html_parser.h"
#include "web/url_tools.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace {

const std::string kBase = "https://search.example.com";

size_t ApostropheLength(std::string_view text) {
    return text.starts_with('\'') ? 1 : text.starts_with("%27") ? 3 : 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string page(reinterpret_cast<const char*>(data), size);
    vestrel::THTMLParser parser;
    parser.SourceLines = vestrel::SplitLines(page);
    parser.Parse();
    const std::vector<std::string> links = vestrel::HarvestLinks(parser.Elements, kBase);

    // What each "A" tag should give, worked out tag by tag. The current link is the last
    // non-empty HREF value seen, also one of a tag that added nothing for its empty HREF.
    size_t entry = 0;
    std::string currentValue;
    bool changedSinceEntry = false;
    for (const auto& element : parser.Elements) {
        const auto* tag = std::get_if<vestrel::THTMLTag>(&element);
        if (tag == nullptr || tag->TagName != "A") {
            continue;
        }
        bool adds = true;
        for (const auto& param : tag->Params) {
            if (param.Key != "HREF") {
                continue;
            }
            const std::string value = vestrel::DecodeEntities(param.Value);
            if (value.empty()) {
                adds = false;
                break;
            }
            currentValue = value;
            changedSinceEntry = true;
        }
        if (!adds) {
            continue;
        }
        FUZZ_CHECK(entry < links.size());
        const std::string& link = links[entry];
        if (currentValue.empty()) {
            FUZZ_CHECK(link.empty());
        } else {
            const size_t lead = ApostropheLength(currentValue);
            // The value's own text closes the entry, its apostrophe opens it.
            FUZZ_CHECK(link.starts_with(currentValue.substr(0, lead)));
            FUZZ_CHECK(link.ends_with(currentValue.substr(lead)));
            const std::string_view rest = std::string_view(link).substr(lead);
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
