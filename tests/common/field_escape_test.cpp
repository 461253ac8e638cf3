// A field of a tab-separated line: every byte comes back as it went, and an escape the writer
// never writes is refused.
#include "common/field_escape.h"

#include <gtest/gtest.h>
#include <string>

namespace vestrel {
namespace {

TEST(FieldEscape, EveryFieldComesBackAsItWent) {
    const struct {
        std::string text;
        std::string escaped;
    } cases[] = {
        {"", ""},
        {"plain words", "plain words"},
        {"a\tb", "a\\tb"},
        {"\\", "\\\\"},
        {"line\r\nbreak\n", "line\\r\\nbreak\\n"},
        {"\t\t", "\\t\\t"},
        {std::string("nul\0and \xe9", 9), std::string("nul\0and \xe9", 9)},
        {"ends in \\n", "ends in \\\\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EscapeField(c.text), c.escaped) << c.text;
        std::string back;
        EXPECT_TRUE(UnescapeField(c.escaped, back)) << c.escaped;
        EXPECT_EQ(back, c.text);
    }
    std::string out;
    EXPECT_FALSE(UnescapeField("a\\x", out));
    EXPECT_FALSE(UnescapeField("trailing\\", out));
}

} // namespace
} // namespace vestrel
