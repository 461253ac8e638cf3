/*
 * Pins down how entity references in page text turn into single bytes. The tests check the tables
 * behind the decoding, then run hand-picked strings through DecodeEntities, and last try it on
 * random and very long input. A name stands for a numeric reference such as "&#38;", and a number
 * stands for the byte that a map gives for it. The random comparison uses LiteralEntityPass, a
 * slow second implementation, so a change of the rules has to be made there as well as in the case
 * lists.
 */
#include "web/html_entities.h"
#include "web/html_parser.h"

#include <gtest/gtest.h>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace vestrel {
namespace {

// Other tests find entries by arithmetic, so the order matters as much as the content. Index 4
// holds code 160 and index 99 holds code 255: four markup names and 96 Latin-1 names make 100.
TEST(EntityTableTest, HoldsTheFourMarkupNamesThenLatin1InCodeOrder) {
    ASSERT_EQ(EntityTable.size(), 100u);
    EXPECT_EQ(EntityTable[0].Name, "&quot;");
    EXPECT_EQ(EntityTable[1].Name, "&amp;");
    EXPECT_EQ(EntityTable[2].Name, "&lt;");
    EXPECT_EQ(EntityTable[3].Name, "&gt;");
    const int firstCodes[] = {34, 38, 60, 62};
    for (std::size_t i = 0; i < EntityTable.size(); ++i) {
        const int code = i < 4 ? firstCodes[i] : 160 + static_cast<int>(i) - 4;
        EXPECT_EQ(EntityTable[i].Numeric, "&#" + std::to_string(code) + ";") << i;
    }
}

TEST(EntityTableTest, NamesAreDistinctAndCarryAmpersandAndSemicolon) {
    std::set<std::string_view> names;
    for (const EntityPair& pair : EntityTable) {
        EXPECT_TRUE(names.insert(pair.Name).second) << pair.Name;
        // The shortest names, such as "&lt;", have four characters. A shorter one has to stop the
        // test, because front and back on an empty view are undefined.
        ASSERT_GE(pair.Name.size(), 4u);
        EXPECT_EQ(pair.Name.front(), '&');
        EXPECT_EQ(pair.Name.back(), ';');
    }
}

struct NamedCode {
    std::string_view name;
    int code;
};

TEST(EntityTableTest, Latin1NamesSitAtTheirCodes) {
    const NamedCode cases[] = {
        {"&nbsp;", 160},   {"&iexcl;", 161},  {"&curren;", 164}, {"&copy;", 169},
        {"&shy;", 173},    {"&reg;", 174},    {"&macr;", 175},   {"&plusmn;", 177},
        {"&sup2;", 178},   {"&micro;", 181},  {"&middot;", 183}, {"&sup1;", 185},
        {"&frac14;", 188}, {"&frac34;", 190}, {"&iquest;", 191}, {"&Agrave;", 192},
        {"&AElig;", 198},  {"&ETH;", 208},    {"&times;", 215},  {"&Oslash;", 216},
        {"&THORN;", 222},  {"&szlig;", 223},  {"&agrave;", 224}, {"&aelig;", 230},
        {"&eth;", 240},    {"&divide;", 247}, {"&oslash;", 248}, {"&thorn;", 254},
        {"&yuml;", 255},
    };
    // The offset 156 is 160 minus the four markup entries: "&nbsp;" with code 160 sits at index 4,
    // "&yuml;" with code 255 at index 99. FindEntity answers with the numeric reference, not with
    // the character.
    for (const NamedCode& c : cases) {
        EXPECT_EQ(EntityTable[static_cast<std::size_t>(c.code - 156)].Name, c.name) << c.code;
        EXPECT_EQ(FindEntity(c.name), "&#" + std::to_string(c.code) + ";") << c.name;
    }
}

TEST(EntityTableTest, FindsOnlyExactNames) {
    EXPECT_EQ(FindEntity("&amp;"), "&#38;");
    EXPECT_EQ(FindEntity("&quot;"), "&#34;");
    // The lookup is case-sensitive and wants both the ampersand and the semicolon; an empty result
    // means no match. "&#38;" is refused because it is a number, not a name.
    for (const std::string_view unknown : {"&apos;", "&euro;", "&AMP;", "&Amp;", "&amp", "amp;",
                                           "&amp; ", "&", "", "&#38;", "&NBSP;", "&Yuml;"}) {
        EXPECT_EQ(FindEntity(unknown), "") << unknown;
    }
}

TEST(EntityCharMapTest, ControlsAndNoBreakSpaceBecomeBlanks) {
    const std::pair<int, int> cases[] = {{0, 32},    {1, 32},    {9, 32},    {10, 32},  {13, 32},
                                         {31, 32},   {32, 32},   {33, 33},   {38, 38},  {65, 65},
                                         {127, 127}, {128, 128}, {159, 159}, {160, 32}, {161, 161},
                                         {169, 169}, {255, 255}};
    for (const auto& [code, mapped] : cases) {
        EXPECT_EQ(EntityCharMap[static_cast<std::size_t>(code)], mapped) << code;
    }
}

// In an address a reference means its own code; only the no-break space is read as in text.
TEST(EntityCharMapTest, AnAddressKeepsControlCodesForTheAddressRules) {
    for (int code = 0; code < 256; ++code) {
        const int mapped = code == 160 ? 32 : code;
        EXPECT_EQ(AddressCharMap[static_cast<std::size_t>(code)], mapped) << code;
    }
    // The second argument chooses the map, and leaving it out means the text map. The same input
    // keeps its carriage return, line feed and tab here, but gets three blanks for them in the
    // call below.
    EXPECT_EQ(DecodeEntities("/a&#13;&#10;b&#9;&#127;&nbsp;&amp;", AddressCharMap),
              "/a\r\nb\t\x7F &");
    EXPECT_EQ(DecodeEntities("/a&#13;&#10;b&#9;&#127;&nbsp;&amp;"), "/a  b \x7F &");
}

struct DecodeCase {
    std::string text;
    std::string decoded;
};

class DecodeEntitiesTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeEntitiesTest, DecodesInOnePass) {
    EXPECT_EQ(DecodeEntities(GetParam().text), GetParam().decoded);
}

// A "#" after the ampersand settles how a reference is read: "&#amp;" is tried as a number, fails
// and stays. In "&&amp;" the first ampersand is plain output and the second opens a reference, so
// the result has two.
INSTANTIATE_TEST_SUITE_P(
    Named, DecodeEntitiesTest,
    testing::Values(DecodeCase{"Fish &amp; Chips", "Fish & Chips"},
                    DecodeCase{"&copy; 2009", "\xA9 2009"},
                    DecodeCase{"&lt;&gt;&quot;&amp;", "<>\"&"},
                    DecodeCase{"&Agrave;&agrave;&shy;&yuml;", "\xC0\xE0\xAD\xFF"},
                    DecodeCase{"&nbsp;", " "}, DecodeCase{"a&nbsp;&nbsp;b", "a  b"},
                    DecodeCase{"&AMP;", "&AMP;"}, DecodeCase{"&apos;", "&apos;"},
                    DecodeCase{"&euro;", "&euro;"},
                    // Names need their ";": a blank ends them unmatched.
                    DecodeCase{"&amp b", "&amp b"}, DecodeCase{"&lt ;", "&lt ;"},
                    DecodeCase{"AT&T", "AT&T"}, DecodeCase{"AT&T rocks", "AT&T rocks"},
                    // A second "&" restarts the entity.
                    DecodeCase{"&amp&lt;", "&amp<"}, DecodeCase{"&&amp;", "&&"},
                    DecodeCase{"&;", "&;"}, DecodeCase{"& ", "& "}, DecodeCase{"&", "&"},
                    // The decoded character is never decoded again.
                    DecodeCase{"&amp;lt;", "&lt;"}, DecodeCase{"&amp;amp;", "&amp;"},
                    DecodeCase{"&amp;#65;", "&#65;"}, DecodeCase{"&unknown;&amp;", "&unknown;&"},
                    DecodeCase{"&#amp;", "&#amp;"}));

// The limit of three characters covers everything between "&#" and the terminator, sign and marker
// included. "&#0x9;" holds the three characters "0x9" and gives code 9, which is mapped to a
// blank; "&#0x41;" holds four and stays, though "&#x41;" gives "A". A sign goes with decimal
// digits but not with a marker: "-0" is code 0, "-x1" is refused.
INSTANTIATE_TEST_SUITE_P(
    Numeric, DecodeEntitiesTest,
    testing::Values(
        DecodeCase{"&#65;", "A"}, DecodeCase{"&#65;&#66;", "AB"}, DecodeCase{"&#065;", "A"},
        DecodeCase{"&#9;", " "}, DecodeCase{"&#0;", " "}, DecodeCase{"&#1;", " "},
        DecodeCase{"&#31;", " "}, DecodeCase{"&#127;", "\x7F"}, DecodeCase{"&#160;", " "},
        DecodeCase{"&#161;", "\xA1"}, DecodeCase{"&#255;", "\xFF"},
        // Out of range or more than three characters: stays.
        DecodeCase{"&#256;", "&#256;"}, DecodeCase{"&#300;", "&#300;"},
        DecodeCase{"&#8212;", "&#8212;"}, DecodeCase{"&#0065;", "&#0065;"},
        DecodeCase{"&#;", "&#;"}, DecodeCase{"&# 1;", "&# 1;"},
        // Sign forms.
        DecodeCase{"&#+65;", "A"}, DecodeCase{"&#-0;", " "}, DecodeCase{"&#+0;", " "},
        DecodeCase{"&#-1;", "&#-1;"}, DecodeCase{"&#+-1;", "&#+-1;"}, DecodeCase{"&#+;", "&#+;"},
        DecodeCase{"&#-;", "&#-;"}, DecodeCase{"&#1+;", "&#1+;"}, DecodeCase{"&#1a;", "&#1a;"},
        // Hexadecimal markers.
        DecodeCase{"&#x41;", "A"}, DecodeCase{"&#X41;", "A"}, DecodeCase{"&#$41;", "A"},
        DecodeCase{"&#xff;", "\xFF"}, DecodeCase{"&#XfF;", "\xFF"}, DecodeCase{"&#$FF;", "\xFF"},
        DecodeCase{"a&#0x9;b", "a b"}, DecodeCase{"a&#0XF;b", "a b"},
        DecodeCase{"&#x100;", "&#x100;"}, DecodeCase{"&#0x41;", "&#0x41;"},
        DecodeCase{"&#x;", "&#x;"}, DecodeCase{"&#$;", "&#$;"}, DecodeCase{"&#0x;", "&#0x;"},
        DecodeCase{"&#xg;", "&#xg;"}, DecodeCase{"&#x-1;", "&#x-1;"},
        DecodeCase{"&#-x1;", "&#-x1;"}, DecodeCase{"&#0b1;", "&#0b1;"},
        DecodeCase{"&#1x1;", "&#1x1;"}, DecodeCase{"&#41h;", "&#41h;"},
        // A blank ends a numeric entity and goes with it when it decodes.
        DecodeCase{"&#65 b", "Ab"}, DecodeCase{"&#x41 b", "Ab"}, DecodeCase{"&#65  b", "A b"},
        DecodeCase{"&#300 b", "&#300 b"}, DecodeCase{"&#38 #65;", "&#65;"},
        // Decoded characters stay what they are.
        DecodeCase{"&#38;lt;", "&lt;"}, DecodeCase{"&#38;#65;", "&#65;"}, DecodeCase{"&#59;", ";"},
        DecodeCase{"&#32;&#32;", "  "},
        // No terminator before the end.
        DecodeCase{"x&#65", "x&#65"}, DecodeCase{"&#", "&#"}));

// Lengths are given where a literal holds a zero byte, since the string would end there otherwise.
// Byte B9 is the superscript one of Latin-1 and must not pass for a digit.
INSTANTIATE_TEST_SUITE_P(Bytes, DecodeEntitiesTest,
                         testing::Values(
                             // Only the entity pass: blanks and line feeds are left alone.
                             DecodeCase{"a  b\n\t", "a  b\n\t"}, DecodeCase{"", ""},
                             DecodeCase{"\xE9&amp;\xE9", "\xE9&\xE9"},
                             DecodeCase{"&#\xB9;", "&#\xB9;"}, DecodeCase{"&\xE9;", "&\xE9;"},
                             DecodeCase{"&#\xFF\xFF;", "&#\xFF\xFF;"},
                             DecodeCase{std::string("a\0&amp;\0", 8), std::string("a\0&\0", 4)},
                             DecodeCase{std::string("&#\0;", 4), std::string("&#\0;", 4)}));

// The entity pass exactly as the rules state it, editing the text in place; slow, but plain
// enough to check the one-pass version against.
std::string LiteralEntityPass(std::string w) {
    // The pattern is static because the random test calls this function 60000 times and building a
    // regex is slow.
    static const std::regex kInteger(R"(^([+-]?[0-9]+|(x|X|\$|0x|0X)[0-9a-fA-F]+)$)");
    std::size_t i = 0;
    std::size_t s = 0;
    std::string e;
    bool inEntity = false;
    while (i < w.size()) {
        // An ampersand restarts the collection even when one is running. From here on e holds the
        // bytes of w from s to i, so its length is also the length to replace.
        if (w[i] == '&') {
            s = i;
            e.clear();
            inEntity = true;
        }
        if (inEntity) {
            e += w[i];
        }
        if (inEntity && (w[i] == ';' || w[i] == ' ')) {
            inEntity = false;
            const std::size_t n = e.size();
            // The number is e without its first two bytes and its terminator: "&#65;" has n = 5
            // and gives substr(2, 2), which is "65". "&#;" gives an empty number and is left
            // alone.
            if (n > 2 && e[1] == '#') {
                const std::string number = e.substr(2, n - 3);
                if (!number.empty() && number.size() <= 3 && std::regex_match(number, kInteger)) {
                    // The digits start after the marker, wherever it stands: "x41" has it at 0 and
                    // yields "41", "0x9" has it at 1 and yields "9". At most three characters
                    // reach stoi, so it cannot overflow.
                    const std::size_t digits = number.find_first_of("xX$");
                    const int value = digits == std::string::npos
                                          ? std::stoi(number)
                                          : std::stoi(number.substr(digits + 1), nullptr, 16);
                    if (value >= 0 && value <= 255) {
                        const char mapped = (value < 32 || value == 160) ? ' ' : char(value);
                        w.replace(s, n, 1, mapped);
                        // The scan moves past the written character, so a decoded "&" cannot open
                        // a new reference: "&#38;lt;" ends as "&lt;".
                        i = s + 1;
                        continue;
                    }
                }
            } else {
                bool found = false;
                for (const EntityPair& pair : EntityTable) {
                    if (pair.Name == e) {
                        // A name is swapped for its numeric form and the scan returns to the same
                        // place, where the branch above decodes it: "&amp;" becomes "&#38;" and
                        // then "&".
                        w.replace(s, n, pair.Numeric);
                        i = s;
                        found = true;
                        break;
                    }
                }
                if (found) {
                    continue;
                }
                // The bytes behind an unknown name's ampersand are walked again with inEntity off.
                // They cannot hold another ampersand, since that would have moved s.
                i = s + 1;
                continue;
            }
        }
        ++i;
    }
    return w;
}

TEST(DecodeEntitiesTest, AgreesWithTheRulesAppliedLiterally) {
    const std::vector<std::string> pieces = {
        "&",  "&",  "#",    "#",    ";",      ";",    " ",    " ",     "x",     "X",
        "$",  "0",  "1",    "2",    "5",      "6",    "9",    "F",     "f",     "+",
        "-",  "a",  "lt",   "amp",  "nbsp",   "AMP",  "copy", "&#38;", "&amp;", "&#x41",
        "\t", "\n", "\xA0", "\xFF", "&#160;", "&lt;", "&#1",  "&#"};
    // The fixed seed gives the same inputs on each run with the same standard library, so a
    // failure can be repeated.
    std::mt19937 random(20240601);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(1, 9);
    for (int round = 0; round < 60000; ++round) {
        std::string text;
        for (int k = length(random); k > 0; --k) {
            text += pieces[pick(random)];
        }
        ASSERT_EQ(DecodeEntities(text), LiteralEntityPass(text)) << "input: [" << text << "]";
    }
}

TEST(DecodeEntitiesTest, LongRunsDecodeCorrectly) {
    const std::size_t n = 1 << 20;
    EXPECT_EQ(DecodeEntities(std::string(n, '&')), std::string(n, '&'));
    std::string refs;
    // Each repeat is ten bytes and decodes to two: "&amp;" gives "&", and "&#65 " gives "A" and
    // takes its blank along.
    for (std::size_t k = 0; k < n / 8; ++k) {
        refs += "&amp;&#65 ";
    }
    std::string expected;
    for (std::size_t k = 0; k < n / 8; ++k) {
        expected += "&A";
    }
    EXPECT_EQ(DecodeEntities(refs), expected);
    const std::string longName = "&" + std::string(n, 'a') + ";";
    EXPECT_EQ(DecodeEntities(longName), longName);
}

} // namespace
} // namespace vestrel
