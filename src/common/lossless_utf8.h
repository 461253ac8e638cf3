// Any byte string as valid UTF-8 text and back again, byte for byte (the window's texts, JSON).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vestrel {

// Bytes that are not valid UTF-8 are carried as characters of this private-use block, one per
// byte: byte b (0x80 to 0xFF) becomes U+EF00 + b.
inline constexpr char32_t kFirstByteChar = 0xEF80;
inline constexpr char32_t kLastByteChar = 0xEFFF;

// Whether the character stands for a byte.
constexpr bool IsByteChar(char32_t c) {
    return c >= kFirstByteChar && c <= kLastByteChar;
}

// The character that stands for a byte from 0x80 up.
constexpr char32_t ByteChar(unsigned char byte) {
    return kFirstByteChar - 0x80 + byte;
}

// The length of the well-formed UTF-8 sequence at `at` (1 for ASCII), or 0 when the byte there
// does not start one. Overlong forms, encoded surrogates, code points above U+10FFFF and
// cut-off sequences are not well formed.
size_t Utf8SequenceLength(std::string_view bytes, size_t at);

// The code point of the well-formed sequence of `length` bytes at `at`.
char32_t DecodeUtf8(std::string_view bytes, size_t at, size_t length);

// Appends the UTF-8 form of a code point (U+0000 to U+10FFFF).
void AppendUtf8(std::string& out, char32_t c);

// Valid UTF-8 stays as it is; every other byte becomes the UTF-8 form of its character of the
// reserved block. A valid sequence that itself encodes a character of the block is written byte
// by byte as well, so that FromLosslessUtf8 gives every byte string back unchanged. The result
// is always valid UTF-8.
std::string ToLosslessUtf8(std::string_view bytes);

// The inverse of ToLosslessUtf8: a character of the reserved block becomes the byte it stands
// for, every other character stays as it is. Bytes that are not valid UTF-8 (text that did not
// come from ToLosslessUtf8) are kept as they are.
std::string FromLosslessUtf8(std::string_view text);

} // namespace vestrel
