// Encoding then decoding gives the text back, with either blank rule; decoding never grows a text.
// A link's safe decoding keeps what the link means: a server's one decoding pass (each "%" and
// two hexadecimal digits a byte, anything else as it stands) reads it as it reads the link; it
// adds no control byte and keeps every "+". The address reading leaves no
// control byte and no blank at either end, and a second reading changes nothing.
#include "fuzz/fuzz_check.h"
#include "web/url_tools.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

size_t ControlBytes(const std::string& text) {
    return size_t(std::count_if(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) < 32 || c == 127;
    }));
}

int Hex(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

std::string ServerDecode(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && Hex(text[i + 1]) >= 0 &&
            Hex(text[i + 2]) >= 0) {
            out += static_cast<char>(Hex(text[i + 1]) * 16 + Hex(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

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

    const std::string link = vestrel::UrlDecodeLink(text);
    FUZZ_CHECK(link.size() <= text.size());
    FUZZ_CHECK(ControlBytes(link) == ControlBytes(text));
    FUZZ_CHECK(std::count(link.begin(), link.end(), '+') ==
               std::count(text.begin(), text.end(), '+'));
    FUZZ_CHECK(ServerDecode(link) == ServerDecode(text));

    const std::string address = vestrel::AddressWithoutControls(text);
    FUZZ_CHECK(ControlBytes(address) == 0);
    FUZZ_CHECK(address.empty() || (address.front() != ' ' && address.back() != ' '));
    FUZZ_CHECK(vestrel::AddressWithoutControls(address) == address);
    return 0;
}
