// Splitting and line reading over arbitrary bytes: joined back, the pieces give the input.
#include "common/line_file.h"
#include "engines/split_line.h"
#include "fuzz/fuzz_check.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    for (const char delimiter : {',', '@'}) {
        // The marker shows whether SplitLine touched the vector: empty text must leave it in
        // place, and for other text a leftover marker would spoil the joined result.
        std::vector<std::string> fields{"untouched"};
        vestrel::SplitLine(fields, text, delimiter);
        if (text.empty()) {
            FUZZ_CHECK(fields.size() == 1 && fields[0] == "untouched");
            continue;
        }
        // For "a,b," the fields "a" and "b" join to "a,b", which matches once one delimiter is
        // added; losing two delimiters would fail.
        std::string joined;
        for (size_t i = 0; i < fields.size(); ++i) {
            FUZZ_CHECK(fields[i].find(delimiter) == std::string::npos);
            if (i > 0) {
                joined += delimiter;
            }
            joined += fields[i];
        }
        // Only a single trailing delimiter is dropped.
        FUZZ_CHECK(joined == text || joined + delimiter == text);
    }

    const std::vector<std::string> lines = vestrel::SplitLines(text);
    size_t bytes = 0;
    for (const std::string& line : lines) {
        FUZZ_CHECK(line.find('\r') == std::string::npos && line.find('\n') == std::string::npos);
        bytes += line.size();
    }
    // Carriage returns and line feeds count singly, so "a\r\nb" has 2 line bytes and 2 break
    // bytes, which together make its size of 4.
    size_t breaks = 0;
    for (const char c : text) {
        breaks += (c == '\r' || c == '\n') ? 1 : 0;
    }
    FUZZ_CHECK(bytes + breaks == text.size());
    return 0;
}
