#include "web/url_tools.h"

#include <climits>
#include <gtest/gtest.h>
#include <string>

namespace vestrel {
namespace {

using namespace std::string_literals; // "\0"s keeps bytes of code 0 inside the literal

// --- UrlEncode ---------------------------------------------------------------------------------

struct EncodeCase {
    std::string text;
    bool blankAsPlus;
    std::string encoded;
};

class UrlEncodeTest : public testing::TestWithParam<EncodeCase> {};

TEST_P(UrlEncodeTest, KeepsLettersAndDigitsAndEscapesEverythingElse) {
    EXPECT_EQ(UrlEncode(GetParam().text, GetParam().blankAsPlus), GetParam().encoded);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UrlEncodeTest,
    testing::Values(
        EncodeCase{"a+b & c", true, "a%2Bb+%26+c"}, EncodeCase{"a+b & c", false, "a%2Bb%20%26%20c"},
        EncodeCase{"\"quoted phrase\"", true, "%22quoted+phrase%22"}, EncodeCase{"", true, ""},
        EncodeCase{"", false, ""}, EncodeCase{"AZaz09", false, "AZaz09"},
        EncodeCase{"  ", true, "++"}, EncodeCase{"-._~", true, "%2D%2E%5F%7E"},
        EncodeCase{"/", true, "%2F"}, EncodeCase{"%", true, "%25"}, EncodeCase{"+", false, "%2B"},
        EncodeCase{"caf\xE9", true, "caf%E9"}, EncodeCase{"\x80\xFF", true, "%80%FF"},
        EncodeCase{"\0\x1F\x7F"s, true, "%00%1F%7F"}, EncodeCase{"\t\r\n", false, "%09%0D%0A"}));

// --- UrlDecode ---------------------------------------------------------------------------------

struct DecodeCase {
    std::string text;
    std::string decoded;
};

class UrlDecodeTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(UrlDecodeTest, TurnsEscapesAndPlusesBackIntoCharacters) {
    EXPECT_EQ(UrlDecode(GetParam().text), GetParam().decoded);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UrlDecodeTest,
    testing::Values(DecodeCase{"a+b%20c%2fd", "a b c/d"}, DecodeCase{"", ""},
                    DecodeCase{"plain", "plain"}, DecodeCase{"%2F%2f", "//"},
                    DecodeCase{"%41%42", "AB"}, DecodeCase{"%E9t%E9", "\xE9t\xE9"},
                    DecodeCase{"%ff%80", "\xFF\x80"}, DecodeCase{"%00x", "\0x"s},
                    // Bad digit pairs give code 0 and decoding goes on behind them.
                    DecodeCase{"%zz!", "\0!"s}, DecodeCase{"%G1", "\0"s},
                    DecodeCase{"%1 x", "\0x"s}, DecodeCase{"%+1", "\0"s},
                    // A trailing "h" or "H" makes the first character the only digit.
                    DecodeCase{"%4h", "\x04"}, DecodeCase{"%4Hx", "\x04x"},
                    DecodeCase{"%hh", "\0"s}, DecodeCase{"%H4", "\0"s},
                    // "%" does not escape itself.
                    DecodeCase{"%%41", "\0"
                                       "1"s},
                    DecodeCase{"%%%", "\0"s},
                    // Fewer than two characters after "%": code 0 and the text ends there.
                    DecodeCase{"100%", "100\0"s}, DecodeCase{"%4", "\0"s}, DecodeCase{"%", "\0"s},
                    DecodeCase{"%41%", "A\0"s}, DecodeCase{"%41%4", "A\0"s},
                    // Raw bytes of every kind pass unchanged.
                    DecodeCase{"\xE9+\0\xFF"s, "\xE9 \0\xFF"s}));

// --- UrlDecodeLink -----------------------------------------------------------------------------

class UrlDecodeLinkTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(UrlDecodeLinkTest, DecodesOnlyEscapesThatKeepTheMeaning) {
    EXPECT_EQ(UrlDecodeLink(GetParam().text), GetParam().decoded);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UrlDecodeLinkTest,
    testing::Values(
        // A tracker's target keeps its own query: "%26b%3D2" is data, not a second parameter.
        DecodeCase{"http://h.x/l/?uddg=http%3A%2F%2Fa.y%2Fp%3Fa%3D1%26b%3D2",
                   "http://h.x/l/?uddg=http%3A%2F%2Fa.y%2Fp%3Fa%3D1%26b%3D2"},
        // "+" is a plus here; an escaped "%" stays one.
        DecodeCase{"http://h.x/wiki/C++", "http://h.x/wiki/C++"},
        DecodeCase{"http://h.x/?x=50%25off", "http://h.x/?x=50%25off"},
        DecodeCase{"a+b%2Bc", "a+b%2Bc"},
        // Every reserved character, in either case of digits, stays escaped as written.
        DecodeCase{"%3A%2F%3F%23%5B%5D%40%21%24%26%27%28%29%2A%2B%2C%3B%3D",
                   "%3A%2F%3F%23%5B%5D%40%21%24%26%27%28%29%2A%2B%2C%3B%3D"},
        DecodeCase{"%3a%2f%3f%5b%5d%2a%2b%2c%3b%3d", "%3a%2f%3f%5b%5d%2a%2b%2c%3b%3d"},
        // So do "%", "\", control bytes and DEL: decoded, they would change the address.
        DecodeCase{"%25%5C%5c%00%09%0A%0D%1F%7F%7f", "%25%5C%5c%00%09%0A%0D%1F%7F%7f"},
        // Letters, digits, unreserved marks and the printable characters a request escapes again.
        DecodeCase{"%41%7a%30%2D%2E%5F%7E", "Az0-._~"},
        DecodeCase{"%22%3C%3E%5E%60%7B%7C%7D", "\"<>^`{|}"},
        // Blanks inside and 8-bit bytes are decoded, as text a reader can follow.
        DecodeCase{"/a%20b", "/a b"},
        DecodeCase{"/%E8%A5%BF%e8%a5%bf", "/\xE8\xA5\xBF\xE8\xA5\xBF"},
        DecodeCase{"%80%FF", "\x80\xFF"},
        // Escaped blanks at either end would be dropped once decoded: they stay.
        DecodeCase{"%20/a%20%20b%20", "%20/a  b%20"}, DecodeCase{" %20/a%20 ", " %20/a%20 "},
        DecodeCase{"%20%20", "%20%20"}, DecodeCase{"%20", "%20"},
        // Malformed escapes stay as written; nothing turns into code 0.
        DecodeCase{"100%", "100%"}, DecodeCase{"%4", "%4"}, DecodeCase{"%", "%"},
        DecodeCase{"%zz!", "%zz!"}, DecodeCase{"%4h", "%4h"}, DecodeCase{"%G1%41", "%G1A"},
        // A decoded digit never completes a "%" left bare before it.
        DecodeCase{"%%41", "%%41"}, DecodeCase{"%4%31", "%4%31"}, DecodeCase{"%%%41", "%%%41"},
        DecodeCase{"%z%41", "%z%41"}, DecodeCase{"%zz%41", "%zzA"}, DecodeCase{"%%47", "%G"},
        DecodeCase{"", ""}, DecodeCase{"plain", "plain"},
        // Raw bytes pass unchanged, controls included: other rules deal with them.
        DecodeCase{"\xE9\t\0\xFF"s, "\xE9\t\0\xFF"s}));

// --- AddressWithoutControls --------------------------------------------------------------------

class AddressWithoutControlsTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(AddressWithoutControlsTest, ReadsTheAddressAsABrowserDoes) {
    const std::string address = AddressWithoutControls(GetParam().text);
    EXPECT_EQ(address, GetParam().decoded);
    for (const char c : address) {
        EXPECT_TRUE(static_cast<unsigned char>(c) >= 32 && c != 127) << int(c);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AddressWithoutControlsTest,
    testing::Values(
        // Tab, CR and LF inside are dropped, as in an address written over several lines.
        DecodeCase{"http://a.y/p\r\nq", "http://a.y/pq"}, DecodeCase{"/a\tb\nc\rd", "/abcd"},
        // Any other control byte and DEL are escaped.
        DecodeCase{"/a\0b"s, "/a%00b"},
        DecodeCase{"/\x01\x08\x0B\x0C\x1B\x1F\x7F", "/%01%08%0B%0C%1B%1F%7F"},
        // Blanks and control bytes around the address are no part of it.
        DecodeCase{" \t\x01http://a.y/ \r\n", "http://a.y/"}, DecodeCase{" /a b ", "/a b"},
        DecodeCase{"\t\r\n ", ""}, DecodeCase{"", ""},
        // Escapes stay as written; 8-bit bytes and blanks inside are no control bytes.
        DecodeCase{"/%0D%0A", "/%0D%0A"}, DecodeCase{"/\x80\xA0\xFF x", "/\x80\xA0\xFF x"}));

// --- HexToInt ----------------------------------------------------------------------------------

struct HexCase {
    std::string text;
    int32_t value;
};

class HexToIntTest : public testing::TestWithParam<HexCase> {};

TEST_P(HexToIntTest, ReadsHexDigitsOrGivesZero) {
    EXPECT_EQ(HexToInt(GetParam().text), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HexToIntTest,
    testing::Values(HexCase{"ff", 255}, HexCase{"FF", 255}, HexCase{"1FH", 31}, HexCase{"12h", 18},
                    HexCase{"1G", 0}, HexCase{"", 0}, HexCase{"H", 0}, HexCase{"h", 0},
                    HexCase{"0", 0}, HexCase{"a", 10}, HexCase{"4h", 4}, HexCase{"hh", 0},
                    HexCase{"1HH", 0}, HexCase{" 1", 0}, HexCase{"1 ", 0}, HexCase{"\xE9", 0},
                    HexCase{"\0"s
                            "1",
                            0},
                    HexCase{"7fffffff", INT32_MAX},
                    // More digits than 32 bits hold wrap around instead of overflowing.
                    HexCase{"80000000", INT32_MIN}, HexCase{"FFFFFFFF", -1},
                    HexCase{"100000001", 1}));

// --- CopyTrimmed -------------------------------------------------------------------------------

struct CopyCase {
    std::string text;
    int start;
    int count;
    std::string result;
};

class CopyTrimmedTest : public testing::TestWithParam<CopyCase> {};

TEST_P(CopyTrimmedTest, TakesTheSubstringAndTrimsBlanksAndControls) {
    EXPECT_EQ(CopyTrimmed(GetParam().text, GetParam().start, GetParam().count), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CopyTrimmedTest,
    testing::Values(CopyCase{"abcdef", 2, 3, "bcd"}, CopyCase{"  ab  ", 1, 6, "ab"},
                    CopyCase{"abcdef", 0, 3, "abc"}, CopyCase{"abcdef", -5, 2, "ab"},
                    CopyCase{"abc", 4, 1, ""}, CopyCase{"abc", 3, 1, "c"},
                    CopyCase{"abc", 2, 0, ""}, CopyCase{"abc", 2, -1, ""},
                    CopyCase{"abc", 2, 100, "bc"}, CopyCase{"abc", 2, INT_MAX, "bc"},
                    CopyCase{"abc", INT_MAX, INT_MAX, ""}, CopyCase{"abc", INT_MIN, 2, "ab"},
                    CopyCase{"", 1, 1, ""}, CopyCase{"a  b", 2, 2, ""},
                    CopyCase{"\x01\x1F a b \t\r\n", 1, 100, "a b"}, CopyCase{"\0x\0"s, 1, 3, "x"},
                    CopyCase{"\x7F", 1, 1, "\x7F"},
                    // Codes above 127 are text, not blanks.
                    CopyCase{"\xA0x\xFF", 1, 3, "\xA0x\xFF"}));

// --- ParseUrl ----------------------------------------------------------------------------------

struct ParseCase {
    std::string address;
    UrlParts parts; // scheme, user, password, host, port, path
};

void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << '"' << c.address << '"';
}

class ParseUrlTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseUrlTest, SplitsTheAddressIntoItsSixParts) {
    const UrlParts& want = GetParam().parts;
    std::string scheme = "x", user = "x", password = "x", host = "x", port = "x", path = "x";
    ParseUrl(GetParam().address, scheme, user, password, host, port, path);
    EXPECT_EQ(scheme, want.Scheme);
    EXPECT_EQ(user, want.User);
    EXPECT_EQ(password, want.Password);
    EXPECT_EQ(host, want.Host);
    EXPECT_EQ(port, want.Port);
    EXPECT_EQ(path, want.Path);

    const UrlParts parts = ParseUrl(GetParam().address);
    EXPECT_EQ(
        std::tie(parts.Scheme, parts.User, parts.Password, parts.Host, parts.Port, parts.Path),
        std::tie(scheme, user, password, host, port, path));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseUrlTest,
    testing::Values(
        ParseCase{"", {"", "", "", "", "", ""}},
        ParseCase{"http://u@h.x:81/d/p.html?x=1", {"http", "u", "", "h.x", "81", "/d/p.html?x=1"}},
        ParseCase{"http://u:s3cr:et@h.x:81/d", {"http", "u", "s3cr:et", "h.x", "81", "/d"}},
        ParseCase{"http://u:pw@h.x/d", {"http", "u", "pw", "h.x", "", "/d"}},
        ParseCase{"http://@h.x", {"http", "", "", "h.x", "", ""}},
        ParseCase{"http://h.x:81@e.x/", {"http", "h.x", "81", "e.x", "", "/"}},
        ParseCase{"http://h.x:/p", {"http", "", "", "h.x", "", "/p"}},
        ParseCase{"http://[::1]:8080/", {"http", "", "", "[::1]", "8080", "/"}},
        ParseCase{"http://h.x?q=1", {"http", "", "", "h.x?q=1", "", ""}},
        ParseCase{"ftp://h.x", {"ftp", "", "", "h.x", "", ""}},
        ParseCase{"https://h.x:8443", {"https", "", "", "h.x", "8443", ""}},
        ParseCase{"svn+ssh://h-1.x/r", {"svn+ssh", "", "", "h-1.x", "", "/r"}},
        ParseCase{"x://", {"x", "", "", "", "", ""}},
        ParseCase{"://h.x/p", {"", "", "", "h.x", "", "/p"}},
        // A scheme outside the set: no "://" at all, and "http" unless a later case says more.
        ParseCase{"HTTP://h.x/p", {"http", "", "", "", "", "/h.x/p"}},
        ParseCase{"Http://h.x/p", {"http", "", "", "", "", "/h.x/p"}},
        ParseCase{"a_b://h.x/p", {"http", "", "", "a_b", "", "//h.x/p"}},
        ParseCase{"MAILTO://u@h.x", {"mailto", "", "", "", "", "//u@h.x"}},
        // Leading "/".
        ParseCase{"//h.x/p", {"http", "", "", "", "", "/h.x/p"}},
        ParseCase{"/img/a.gif", {"http", "", "", "", "", "/img/a.gif"}},
        ParseCase{"/", {"http", "", "", "", "", ""}},
        ParseCase{"/a:b@c", {"http", "", "", "", "", "/a:b@c"}},
        // "http:" without "//".
        ParseCase{"http:/page", {"http", "", "", "", "", "/page"}},
        ParseCase{"http:page", {"http", "", "", "", "", "page"}},
        ParseCase{"HTTP:/page", {"http", "", "", "", "", "/page"}},
        ParseCase{"http:", {"http", "", "", "", "", ""}},
        ParseCase{"http:/", {"http", "", "", "", "", ""}},
        // "mailto:".
        ParseCase{"mailto:u@h.x", {"mailto", "u", "", "h.x", "", ""}},
        ParseCase{"Mailto:u@h.x", {"mailto", "u", "", "h.x", "", ""}},
        ParseCase{"mailto:", {"mailto", "", "", "", "", ""}},
        // Nothing known: the whole address is authority and path.
        ParseCase{"index.html", {"", "", "", "index.html", "", ""}},
        ParseCase{"javascript:go()", {"", "", "", "javascript", "go()", ""}},
        ParseCase{"dir/page.html", {"", "", "", "dir", "", "/page.html"}},
        ParseCase{"news:a@b", {"", "news", "a", "b", "", ""}},
        // Bytes of code 0 and above 127 are ordinary characters.
        ParseCase{"http://h\xE9.x/\0\xFF"s, {"http", "", "", "h\xE9.x", "", "/\0\xFF"s}},
        ParseCase{"http://u\0@h.x:\x80"s, {"http", "u\0"s, "", "h.x", "\x80", ""}}));

// --- UrlScheme, UrlHost, UrlDocumentName -------------------------------------------------------

struct AddressCase {
    std::string address;
    std::string result;
};

class UrlSchemeTest : public testing::TestWithParam<AddressCase> {};
class UrlHostTest : public testing::TestWithParam<AddressCase> {};
class UrlDocumentNameTest : public testing::TestWithParam<AddressCase> {};

TEST_P(UrlSchemeTest, KeepsTheTextUpToTheFirstColonTrimmed) {
    EXPECT_EQ(UrlScheme(GetParam().address), GetParam().result);
}

TEST_P(UrlHostTest, GivesTheHostOfParseUrl) {
    EXPECT_EQ(UrlHost(GetParam().address), GetParam().result);
}

TEST_P(UrlDocumentNameTest, GivesTheLastPathSegmentWithoutTheQuery) {
    EXPECT_EQ(UrlDocumentName(GetParam().address), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(Cases, UrlSchemeTest,
                         testing::Values(AddressCase{"http://www.e.x/s?q=", "http:"},
                                         AddressCase{" \thttps://h.x", "https:"},
                                         AddressCase{"HTTP://h.x", "HTTP:"},
                                         AddressCase{"javascript:go()", "javascript:"},
                                         AddressCase{"index.html", ""}, AddressCase{"", ""},
                                         AddressCase{":x", ":"}, AddressCase{" :x", ":"},
                                         AddressCase{"\0\xE9:x"s, "\xE9:"}));

INSTANTIATE_TEST_SUITE_P(Cases, UrlHostTest,
                         testing::Values(AddressCase{"http://www.e.x/search?q=", "www.e.x"},
                                         AddressCase{"http://u:p@h.x:81/", "h.x"},
                                         AddressCase{"HTTP://h.x/", ""}, AddressCase{"", ""},
                                         AddressCase{"index.html", "index.html"}));

INSTANTIATE_TEST_SUITE_P(
    Cases, UrlDocumentNameTest,
    testing::Values(AddressCase{"http://h.x/", ""}, AddressCase{"http://h.x", ""},
                    AddressCase{"http://h.x/d/page.php?id=7", "page.php"},
                    AddressCase{"http://h.x/?q=1", ""}, AddressCase{"http://h.x/d/?a=b/c", ""},
                    AddressCase{"http://h.x/a/b.html", "b.html"},
                    AddressCase{"http://h.x/a/ b.html\t", "b.html"},
                    AddressCase{"http://h.x/a/b.html?", "b.html"},
                    AddressCase{"/img/a.gif", "a.gif"}, AddressCase{"http:page", "page"},
                    AddressCase{"index.html", ""}, AddressCase{"", ""},
                    AddressCase{"http://h.x/f\xE9\xFF.txt", "f\xE9\xFF.txt"}));

// --- PosOfOccurrence ---------------------------------------------------------------------------

struct PosCase {
    std::string sought;
    std::string text;
    int count;
    int position;
};

void PrintTo(const PosCase& c, std::ostream* os) {
    *os << '"' << c.sought << "\" in \"" << c.text << "\" #" << c.count;
}

class PosOfOccurrenceTest : public testing::TestWithParam<PosCase> {};

TEST_P(PosOfOccurrenceTest, FindsTheCountedOccurrence) {
    EXPECT_EQ(PosOfOccurrence(GetParam().sought, GetParam().text, GetParam().count),
              GetParam().position);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PosOfOccurrenceTest,
    testing::Values(
        PosCase{":", "a:b:c", 1, 2}, PosCase{":", "a:b:c", 2, 4}, PosCase{":", "a:b:c", 3, 6},
        PosCase{":", "a:b:c", 5, 8}, PosCase{":", "a:b:c", -1, 4}, PosCase{":", "a:b:c", -2, 2},
        PosCase{":", "a:b:c", -3, 0}, PosCase{":", "a:b:c", 0, 0}, PosCase{":", "", 1, 1},
        PosCase{":", "", -1, 0}, PosCase{"A", "a", 1, 2},
        // Overlapping occurrences count, from either end.
        PosCase{"aa", "aaa", 1, 1}, PosCase{"aa", "aaa", 2, 2}, PosCase{"aa", "aaa", 3, 4},
        PosCase{"aa", "aaa", -1, 2}, PosCase{"aa", "aaa", -2, 1}, PosCase{"aa", "aaa", -3, 0},
        PosCase{"abab", "ababab", 2, 3}, PosCase{"abab", "ababab", -1, 3},
        PosCase{"abab", "ababab", -2, 1}, PosCase{"ab", "abcab", -1, 4},
        PosCase{"ab", "abcab", -2, 1}, PosCase{"aab", "aaaab", 1, 3},
        PosCase{"aab", "aaaab", -1, 3}, PosCase{"abcabd", "abcabcabd", 1, 4},
        PosCase{"abcabd", "abcabcabd", -1, 4}, PosCase{"baa", "baaaa", -1, 1},
        // Sought text longer than the text, or empty: no occurrences.
        PosCase{"abcd", "abc", 1, 4}, PosCase{"abcd", "abc", 2, 5}, PosCase{"abcd", "abc", -1, 0},
        PosCase{"", "abc", 1, 4}, PosCase{"", "abc", 2, 5}, PosCase{"", "abc", -1, 0},
        PosCase{"", "abc", 0, 0},
        // The answer for missing occurrences stays above the length instead of wrapping.
        PosCase{":", "abc", INT_MAX, INT_MAX}, PosCase{":", "a:c", INT_MIN, 0},
        // Bytes of code 0 and above 127.
        PosCase{"\xE9",
                "a\xE9"
                "b\xE9",
                -1, 4},
        PosCase{"\0"s, "a\0b\0"s, 1, 2}, PosCase{"\0"s, "a\0b\0"s, -1, 4},
        PosCase{"\xFF\0"s, "\xFF\0\xFF\0"s, -2, 1}));

TEST(PosOfOccurrenceLongTextTest, CountsEveryOverlapInALongRun) {
    const std::string text(200000, 'a');
    EXPECT_EQ(PosOfOccurrence("aa", text, -1), 199999);
    EXPECT_EQ(PosOfOccurrence("aa", text, -199999), 1);
    EXPECT_EQ(PosOfOccurrence("aa", text, 199999), 199999);
    EXPECT_EQ(PosOfOccurrence("aa", text, 200000), 200001);
    EXPECT_EQ(PosOfOccurrence("/", text, -1), 0);
    EXPECT_EQ(PosOfOccurrence(std::string(1000, 'a') + "b", text, -1), 0);
    EXPECT_EQ(PosOfOccurrence(std::string(1000, 'a') + "b", text + "b", -1), 199001);
    EXPECT_EQ(PosOfOccurrence("b" + std::string(1000, 'a'), "b" + text, 1), 1);
}

} // namespace
} // namespace vestrel

namespace vestrel {
namespace {

struct SchemeCase {
    std::string text;
    bool startsWithScheme;
};

class StartsWithUrlSchemeTest : public testing::TestWithParam<SchemeCase> {};

TEST_P(StartsWithUrlSchemeTest, LetterThenSchemeCharactersThenColon) {
    EXPECT_EQ(StartsWithUrlScheme(GetParam().text), GetParam().startsWithScheme) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartsWithUrlSchemeTest,
    testing::Values(SchemeCase{"http://a.y/", true}, SchemeCase{"HTTPS://A.Y/", true},
                    SchemeCase{"svn+ssh:x", true}, SchemeCase{"a-b.c:", true},
                    SchemeCase{"mailto:u@h.x", true}, SchemeCase{"x:", true}, SchemeCase{"", false},
                    SchemeCase{":x", false}, SchemeCase{"1http:", false},
                    SchemeCase{"//a.y/p", false}, SchemeCase{"/d/p", false},
                    SchemeCase{"go.php?u=http://a.y", false}, SchemeCase{"a b:", false},
                    SchemeCase{"http", false}, SchemeCase{"'http://a.y'", false},
                    SchemeCase{"\xe9:", false}));

} // namespace
} // namespace vestrel
