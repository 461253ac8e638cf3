/*
 * Turns arbitrary bytes into valid UTF-8 and back by giving each byte that is not text a character
 * of a reserved block. Both directions walk the input with Utf8SequenceLength, which judges the
 * sequence at one offset, and then DecodeUtf8, which relies on that verdict and checks nothing
 * itself. The round trip holds because genuine characters of the block are escaped too, so in the
 * escaped text a block character always means one byte.
 */
#include "common/lossless_utf8.h"

#include <algorithm>

namespace vestrel {
namespace {

bool InRange(unsigned char c, unsigned char low, unsigned char high) {
    return c >= low && c <= high;
}

bool IsAscii(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

size_t Utf8SequenceLength(std::string_view bytes, size_t at) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(bytes[at + k]); };
    const size_t left = bytes.size() - at;
    // The lead byte is read before any length test, so `at` must be below the size.
    const unsigned char lead = byte(0);
    const auto tail = [&](size_t from, size_t count) {
        for (size_t k = from; k < count; ++k) {
            if (!InRange(byte(k), 0x80, 0xBF)) {
                return false;
            }
        }
        return true;
    };
    if (lead < 0x80) {
        return 1;
    }
    // 0xC0 and 0xC1 are left out: they could only begin overlong forms of ASCII.
    if (InRange(lead, 0xC2, 0xDF)) {
        return left >= 2 && tail(1, 2) ? 2 : 0;
    }
    if (InRange(lead, 0xE0, 0xEF)) {
        if (left < 3) {
            return 0;
        }
        // The second byte settles the bad three-byte forms: after 0xE0 anything below 0xA0 would
        // be overlong, after 0xED anything above 0x9F a surrogate.
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        return InRange(byte(1), low, high) && tail(2, 3) ? 3 : 0;
    }
    if (InRange(lead, 0xF0, 0xF4)) {
        if (left < 4) {
            return 0;
        }
        // Likewise 0xF0 needs 0x90 or more to reach U+10000, and 0xF4 at most 0x8F to stay within
        // U+10FFFF.
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        return InRange(byte(1), low, high) && tail(2, 4) ? 4 : 0;
    }
    return 0;
}

char32_t DecodeUtf8(std::string_view bytes, size_t at, size_t length) {
    const auto byte = [&](size_t k) { return char32_t(static_cast<unsigned char>(bytes[at + k])); };
    switch (length) {
    case 1:
        return byte(0);
    case 2:
        return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
    case 3:
        return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
    default:
        return (byte(0) & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 |
               (byte(3) & 0x3F);
    }
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | c >> 6);
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | c >> 12);
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | c >> 18);
        out += char(0x80 | (c >> 12 & 0x3F));
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

std::string ToLosslessUtf8(std::string_view bytes) {
    if (IsAscii(bytes)) {
        return std::string(bytes);
    }
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 2);
    size_t at = 0;
    while (at < bytes.size()) {
        const size_t length = Utf8SequenceLength(bytes, at);
        // The zero test comes first: DecodeUtf8 would treat length 0 as four bytes and could read
        // past the end.
        if (length == 0 || IsByteChar(DecodeUtf8(bytes, at, length))) {
            // Not text, or text that would read back as bytes: carried byte by byte.
            const size_t count = length == 0 ? 1 : length;
            // ASCII never gets here, so ByteChar's range holds. A lone 0xE9 becomes U+EFE9,
            // written EE BF A9; those three bytes as input become nine.
            for (size_t k = 0; k < count; ++k) {
                AppendUtf8(text, ByteChar(static_cast<unsigned char>(bytes[at + k])));
            }
            at += count;
            continue;
        }
        text.append(bytes, at, length);
        at += length;
    }
    return text;
}

std::string FromLosslessUtf8(std::string_view text) {
    if (IsAscii(text)) {
        return std::string(text);
    }
    std::string bytes;
    bytes.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        const size_t length = Utf8SequenceLength(text, at);
        if (length == 0) {
            bytes += text[at];
            ++at;
            continue;
        }
        const char32_t c = DecodeUtf8(text, at, length);
        if (IsByteChar(c)) {
            // U+EFE9 lies 0x69 into the block; plus 0x80 that is 0xE9 again.
            bytes += char(c - kFirstByteChar + 0x80);
        } else {
            bytes.append(text, at, length);
        }
        at += length;
    }
    return bytes;
}

} // namespace vestrel
