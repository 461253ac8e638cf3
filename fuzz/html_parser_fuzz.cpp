// The tokenizer over arbitrary bytes: every input byte but "<", ">" and line breaks is found
// again, in order, in the elements' raw texts.
#include "common/line_file.h"
#include "fuzz/fuzz_check.h"
#include "web/html_parser.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string page(reinterpret_cast<const char*>(data), size);
    vestrel::THTMLParser parser;
    parser.SourceLines = vestrel::SplitLines(page);
    parser.Parse();

    std::string kept;
    for (const char c : page) {
        if (c != '<' && c != '>' && c != '\r' && c != '\n') {
            kept += c;
        }
    }
    std::string joined;
    for (const auto& element : parser.Elements) {
        if (const auto* tag = std::get_if<vestrel::THTMLTag>(&element)) {
            joined += tag->Raw;
            for (const auto& param : tag->Params) {
                FUZZ_CHECK(tag->Raw.find(param.Raw) != std::string::npos);
                FUZZ_CHECK(param.Value.size() <= param.Raw.size());
            }
        } else {
            const auto& text = std::get<vestrel::THTMLText>(element);
            FUZZ_CHECK(!text.Raw.empty());
            FUZZ_CHECK(text.Text.size() <= text.Raw.size());
            for (const char c : text.Raw) {
                if (c != '\n') {
                    joined += c;
                }
            }
        }
    }
    FUZZ_CHECK(joined == kept);
    return 0;
}
