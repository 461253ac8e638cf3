// Encoding then decoding gives the text back, with either blank rule; decoding never grows a text.
#include "fuzz/fuzz_check.h"
#include "web/url_tools.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const bool blankAsPlus : {true, false}) {
        const std::string encoded = vestrel::UrlEncode(text, blankAsPlus);
        for (const char c : encoded) {
            const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                               (c >= '0' && c <= '9') || c == '%' || (c == '+' && blankAsPlus);
            FUZZ_CHECK(plain);
        }
        FUZZ_CHECK(vestrel::UrlDecode(encoded) == text);
    }
    FUZZ_CHECK(vestrel::UrlDecode(text).size() <= text.size());
    return 0;
}
