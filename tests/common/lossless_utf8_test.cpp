// Any byte string as valid UTF-8 and back: a table of tricky byte strings with their exact text,
// every string of up to two bytes, long random strings, and the validity of the text as an
// independent UTF-8 checker (nlohmann's strict serializer) sees it.
#include "common/lossless_utf8.h"
#include "support/case_name.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

namespace vestrel {
namespace {

// The UTF-8 form of the character that stands for byte b.
std::string B(unsigned char b) {
    std::string out;
    AppendUtf8(out, ByteChar(b));
    return out;
}

// True when an independent checker finds the text well-formed UTF-8.
bool IsValidUtf8(const std::string& text) {
    try {
        (void)nlohmann::json(text).dump();
        return true;
    } catch (const nlohmann::json::type_error&) {
        return false;
    }
}

struct MappingCase {
    const char* name;
    std::string bytes;
    std::string text;
};

class LosslessUtf8Mapping : public testing::TestWithParam<MappingCase> {};

TEST_P(LosslessUtf8Mapping, ExactTextAndBack) {
    const MappingCase& c = GetParam();
    const std::string text = ToLosslessUtf8(c.bytes);
    EXPECT_EQ(text, c.text);
    EXPECT_TRUE(IsValidUtf8(text));
    EXPECT_EQ(FromLosslessUtf8(text), c.bytes);
}

std::string EveryHighByte() {
    std::string all;
    for (int b = 0x80; b <= 0xFF; ++b) {
        all += char(b);
    }
    return all;
}

std::string EveryHighByteText() {
    std::string all;
    for (int b = 0x80; b <= 0xFF; ++b) {
        all += B(static_cast<unsigned char>(b));
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LosslessUtf8Mapping,
    testing::Values(
        MappingCase{"empty", "", ""}, MappingCase{"ASCII", "Cafe, fox & <b>", "Cafe, fox & <b>"},
        MappingCase{"NUL and controls", std::string("a\0b\x01\x7f", 5),
                    std::string("a\0b\x01\x7f", 5)},
        MappingCase{"8-bit code page", "Caf\xe9", "Caf\xee\xbf\xa9"},
        MappingCase{"valid two-byte", "Caf\xc3\xa9", "Caf\xc3\xa9"},
        MappingCase{"valid four-byte", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
        MappingCase{"highest code point", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
        MappingCase{"byte-order mark", "\xef\xbb\xbf", "\xef\xbb\xbf"},
        MappingCase{"lone continuation", "a\x80", "a" + B(0x80)},
        MappingCase{"overlong", "\xc0\xaf", B(0xC0) + B(0xAF)},
        MappingCase{"encoded surrogate", "\xed\xa0\x80", B(0xED) + B(0xA0) + B(0x80)},
        MappingCase{"above U+10FFFF", "\xf4\x90\x80\x80", B(0xF4) + B(0x90) + B(0x80) + B(0x80)},
        MappingCase{"truncated at the end", "x\xe2\x82", "x" + B(0xE2) + B(0x82)},
        MappingCase{"truncated then valid", "\xf0\x9f\x98\xc3\xa9",
                    B(0xF0) + B(0x9F) + B(0x98) + "\xc3\xa9"},
        MappingCase{"first reserved character", "\xee\xbe\x80", B(0xEE) + B(0xBE) + B(0x80)},
        MappingCase{"last reserved character", "\xee\xbf\xbf", B(0xEE) + B(0xBF) + B(0xBF)},
        MappingCase{"just below the block", "\xee\xbd\xbf", "\xee\xbd\xbf"},
        MappingCase{"just above the block", "\xef\x80\x80", "\xef\x80\x80"},
        MappingCase{"every byte from 0x80 up", EveryHighByte(), EveryHighByteText()}),
    test::NamedByCase());

TEST(LosslessUtf8, ByteCharactersAreTheReservedBlock) {
    EXPECT_EQ(ByteChar(0x80), char32_t(0xEF80));
    EXPECT_EQ(ByteChar(0xFF), char32_t(0xEFFF));
    EXPECT_EQ(B(0x80), "\xee\xbe\x80");
    EXPECT_EQ(B(0xFF), "\xee\xbf\xbf");
    EXPECT_TRUE(IsByteChar(0xEF80));
    EXPECT_TRUE(IsByteChar(0xEFFF));
    EXPECT_FALSE(IsByteChar(0xEF7F));
    EXPECT_FALSE(IsByteChar(0xF000));
}

TEST(LosslessUtf8, EveryStringOfUpToTwoBytesComesBack) {
    for (int first = -1; first < 256; ++first) {
        for (int second = 0; second < 256; ++second) {
            std::string bytes;
            if (first >= 0) {
                bytes += char(first);
            }
            bytes += char(second);
            const std::string text = ToLosslessUtf8(bytes);
            ASSERT_TRUE(IsValidUtf8(text)) << first << " " << second;
            ASSERT_EQ(FromLosslessUtf8(text), bytes) << first << " " << second;
        }
    }
}

// Long strings weighted toward the bytes that make or break UTF-8.
TEST(LosslessUtf8, RandomStringsComeBack) {
    std::mt19937 random(20240611);
    const std::vector<unsigned char> interesting = {0x00, 'a',  0x7F, 0x80, 0xBF, 0xC0, 0xC2,
                                                    0xDF, 0xE0, 0xED, 0xEE, 0xEF, 0xF0, 0xF4,
                                                    0xF5, 0xFF, 0xBE, 0xBD, 0x9F, 0xA0, 0x90};
    for (int round = 0; round < 2000; ++round) {
        std::string bytes;
        const size_t length = random() % 40;
        for (size_t i = 0; i < length; ++i) {
            bytes += random() % 2 == 0 ? char(interesting[random() % interesting.size()])
                                       : char(random() % 256);
        }
        const std::string text = ToLosslessUtf8(bytes);
        ASSERT_TRUE(IsValidUtf8(text));
        ASSERT_EQ(FromLosslessUtf8(text), bytes);
    }
}

// Text that did not come from the mapping: valid text other than the block stays, and bytes
// that are not UTF-8 are passed through rather than lost.
TEST(LosslessUtf8, InverseKeepsWhatIsNotABlockCharacter) {
    EXPECT_EQ(FromLosslessUtf8("plain \xc3\xa9 \xf0\x9f\x98\x80"),
              "plain \xc3\xa9 \xf0\x9f\x98\x80");
    EXPECT_EQ(FromLosslessUtf8("bad \xff byte"), "bad \xff byte");
    EXPECT_EQ(FromLosslessUtf8("\xee\xbf\xa9\xee\xbe"), "\xe9\xee\xbe");
}

} // namespace
} // namespace vestrel
