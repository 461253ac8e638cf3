// A page's text as the details read it: blanks folded across the pieces the tokenizer hands over,
// references decoded, the tags that end a line, and a range of it read without its cuts.
#include "search/harvest/page_text.h"
#include "support/case_name.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace vestrel::test {
namespace {

struct FoldCase {
    const char* name;
    std::vector<std::string> pieces; // "|" between two pieces is a line-ending tag
    std::string text;
};

class PageTextFold : public ::testing::TestWithParam<FoldCase> {};

TEST_P(PageTextFold, FoldsBlanksAcrossPieces) {
    PageText text;
    for (const std::string& piece : GetParam().pieces) {
        if (piece == "|") {
            text.Break();
        } else {
            text.Append(piece);
        }
    }
    EXPECT_EQ(text.Text(), GetParam().text);
}

// Runs are read eight bytes at a time: blanks on either side of an eighth byte matter.
INSTANTIATE_TEST_SUITE_P(
    Pieces, PageTextFold,
    ::testing::Values(
        FoldCase{"one blank between words", {"heat pump noise"}, "heat pump noise"},
        FoldCase{
            "blank as the eighth byte", {"abcdefg hijklmn opqrstu"}, "abcdefg hijklmn opqrstu"},
        FoldCase{"two blanks across the eighth byte", {"abcdefg  hijklmn"}, "abcdefg hijklmn"},
        FoldCase{"two blanks as the eighth and ninth", {"abcdefgh  ijklmnop"}, "abcdefgh ijklmnop"},
        FoldCase{"a page's indentation", {"\n      \t  \n    word\n   "}, "word "},
        FoldCase{"no blank in front", {"   a"}, "a"},
        FoldCase{"pieces meet at a blank", {"heat ", " pump", "  ", "noise"}, "heat pump noise"},
        FoldCase{"a blank starting an eight-byte run after a blank",
                 {"abcdefg ", " bcdefghijklmnop"},
                 "abcdefg bcdefghijklmnop"},
        FoldCase{"a break is one blank", {"heat", "|", "|", "pump", "|"}, "heat pump "},
        FoldCase{"a break at the start adds none", {"|", "heat"}, "heat"},
        FoldCase{"every kind of blank", {"a\tb\rc\fd\ne\r\nf"}, "a b c d e f"},
        FoldCase{"references", {"Tom &amp; Jerry&hellip; &#x41;&#66;"}, "Tom & Jerry\u2026 AB"},
        FoldCase{"no-break spaces fold",
                 {"a&nbsp;b&#160;&#160;c\xC2\xA0\xC2\xA0"
                  "d"},
                 "a b c d"},
        FoldCase{"a lone 0xC2 stays", {"caf\xC2x and more text"}, "caf\xC2x and more text"},
        FoldCase{"an unknown reference stays", {"a &bogus; b &amp c"}, "a &bogus; b &amp c"},
        FoldCase{"marks of no width go", {"zero&zwj;width &shy;soft"}, "zerowidth soft"},
        FoldCase{"a control byte stays and keeps the blank", {"a\x01 b\x7F  c"}, "a\x01 b\x7F c"},
        FoldCase{"long text past many words",
                 {"The quick brown fox jumps over the lazy dog, again and again and again."},
                 "The quick brown fox jumps over the lazy dog, again and again and again."}),
    NamedByCase());

// The fold written plainly, one byte at a time, for what holds no reference.
void PlainFold(std::string& out, const std::string& raw) {
    const auto blank = [&out] {
        if (!out.empty() && out.back() != ' ') {
            out += ' ';
        }
    };
    for (std::size_t k = 0; k < raw.size(); ++k) {
        const char c = raw[k];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
            blank();
        } else if (c == '\xC2' && k + 1 < raw.size() && raw[k + 1] == '\xA0') {
            blank();
            ++k;
        } else {
            out += c;
        }
    }
}

TEST(PageText, FoldsRandomPiecesAsAPlainFoldDoes) {
    const std::vector<std::string> parts = {"a",    "word",     "abcdefgh", " ",        "  ",
                                            "\n",   "\t ",      "\r\n",     "\xC2\xA0", "\xC2",
                                            "\x01", "\xC3\xA9", "x y"};
    std::mt19937 random(20270103);
    for (int round = 0; round < 3000; ++round) {
        PageText text;
        std::string plain;
        const int pieces = 1 + int(random() % 5);
        for (int p = 0; p < pieces; ++p) {
            if (random() % 6 == 0) {
                text.Break();
                if (!plain.empty() && plain.back() != ' ') {
                    plain += ' ';
                }
                continue;
            }
            std::string piece;
            for (int n = int(random() % 24); n > 0; --n) {
                piece += parts[random() % parts.size()];
            }
            text.Append(piece);
            PlainFold(plain, piece);
        }
        ASSERT_EQ(text.Text(), plain) << "round " << round;
        // What the details rely on: never a blank in front, never two in a row.
        EXPECT_FALSE(text.Text().starts_with(' '));
        EXPECT_EQ(text.Text().find("  "), std::string::npos);
    }
}

TEST(PageText, TellsTheTagsThatEndALine) {
    for (const char* name :
         {"P",      "/P",      "BR",      "BR/",     "H1",        "/H6",   "HR",     "DD",
          "DL",     "DT",      "LI",      "OL",      "UL",        "TD",    "TR",     "DIV",
          "/DIV",   "NAV",     "FORM",    "MAIN",    "ASIDE",     "TABLE", "FIGURE", "FOOTER",
          "HEADER", "ADDRESS", "ARTICLE", "SECTION", "BLOCKQUOTE"}) {
        EXPECT_TRUE(BreaksText(name)) << name;
    }
    for (const char* name :
         {"",   "/",  "A",  "B",  "I",    "H7",   "H0", "HA",   "BD",  "DA",    "LO",
          "OA", "UI", "TH", "TX", "SPAN", "DIVS", "EM", "CITE", "!--", "TBODY", "BUTTON"}) {
        EXPECT_FALSE(BreaksText(name)) << name;
    }
}

struct WithoutCase {
    const char* name;
    std::string text;
    TextRange range;
    std::vector<TextRange> cuts;
    std::size_t limit;
    std::string kept;
};

class TextWithoutCuts : public ::testing::TestWithParam<WithoutCase> {};

TEST_P(TextWithoutCuts, KeepsTheRestFolded) {
    const WithoutCase& c = GetParam();
    EXPECT_EQ(TextWithout(c.text, c.range, c.cuts, c.limit), c.kept);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, TextWithoutCuts,
    ::testing::Values(
        WithoutCase{"whole", "heat pump noise", {0, 15}, {}, 100, "heat pump noise"},
        WithoutCase{"starts at a blank", "heat pump noise", {4, 15}, {}, 100, "pump noise"},
        WithoutCase{"a cut in the middle", "heat pump noise", {0, 15}, {{5, 9}}, 100, "heat noise"},
        WithoutCase{
            "a cut between words keeps them apart", "headline", {0, 8}, {{4, 4}}, 100, "head line"},
        WithoutCase{"a cut that ends before a blank", "a bc de", {0, 7}, {{2, 4}}, 100, "a de"},
        WithoutCase{"overlapping cuts, out of order",
                    "one two three four",
                    {0, 18},
                    {{8, 13}, {4, 10}},
                    100,
                    "one four"},
        WithoutCase{"a cut outside the range", "one two three", {0, 7}, {{8, 13}}, 100, "one two"},
        WithoutCase{"all cut", "one two", {0, 7}, {{0, 7}}, 100, ""},
        WithoutCase{"a range past the text", "one two", {4, 40}, {}, 100, "two"},
        WithoutCase{"limited before a character", "ab\xC3\xA9\xC3\xA9", {0, 6}, {}, 3, "ab..."},
        WithoutCase{"limited after a blank", "abc def", {0, 7}, {}, 4, "abc ..."}),
    NamedByCase());

} // namespace
} // namespace vestrel::test
