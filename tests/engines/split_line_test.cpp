/*
 * Pins down how a line is cut into fields at a one-character delimiter, with the result written
 * into a list the caller passes in. The edge cases are trailing delimiters, empty lines, and bytes
 * such as NUL or those above 127.
 */
#include "engines/split_line.h"

#include <gtest/gtest.h>

namespace vestrel {
namespace {

using Fields = std::vector<std::string>;

struct SplitCase {
    std::string line;
    char delimiter;
    Fields fields;
};

class SplitLineTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitLineTest, GivesTheFieldsBetweenDelimiters) {
    // The list starts with leftovers: a non-empty line must replace them.
    Fields list{"old", "rows"};
    SplitLine(list, GetParam().line, GetParam().delimiter);
    EXPECT_EQ(list, GetParam().fields);
}

// A delimiter ends a field, so "a,b," gives two fields and "a,b,," three, the last one empty.
// Strings holding a NUL are built with an explicit length, since a bare literal would stop at the
// first NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitLineTest,
    testing::Values(SplitCase{"a,b,c", ',', {"a", "b", "c"}},
                    SplitCase{"a,,b", ',', {"a", "", "b"}}, SplitCase{",a", ',', {"", "a"}},
                    SplitCase{"a,b,", ',', {"a", "b"}}, SplitCase{"a,b,,", ',', {"a", "b", ""}},
                    SplitCase{",", ',', {""}}, SplitCase{",,", ',', {"", ""}},
                    SplitCase{"abc", ',', {"abc"}},
                    // Fields keep blanks and quotes; other delimiters are plain text.
                    SplitCase{" a , \"b,c\" ", ',', {" a ", " \"b", "c\" "}},
                    SplitCase{"x@y,z", ',', {"x@y", "z"}},
                    // An engine line whose last field is "@" keeps it as a field.
                    SplitCase{"Title,http://e.x/?q=,@", ',', {"Title", "http://e.x/?q=", "@"}},
                    SplitCase{"E@P@http://u.x/@Passed", '@', {"E", "P", "http://u.x/", "Passed"}},
                    SplitCase{
                        std::string("a\0b,\xE9\xFF", 6), ',', {std::string("a\0b", 3), "\xE9\xFF"}},
                    SplitCase{std::string("a\0b\0", 4), '\0', {"a", "b"}},
                    SplitCase{"\xE9x\xE9", '\xE9', {"", "x"}}));

// Unlike ",", which replaces the list with one empty field, an empty line changes nothing, so a
// caller reusing a list still sees the previous fields.
TEST(SplitLineTest, EmptyLineLeavesTheListAsItWas) {
    Fields list{"x"};
    SplitLine(list, "", ',');
    EXPECT_EQ(list, Fields{"x"});
}

TEST(SplitLineTest, LongLineOfDelimitersGivesOneFieldPerDelimiter) {
    Fields list;
    SplitLine(list, std::string(100000, ','), ',');
    EXPECT_EQ(list.size(), 100000u);
    EXPECT_TRUE(list.front().empty());
    EXPECT_TRUE(list.back().empty());
}

} // namespace
} // namespace vestrel
