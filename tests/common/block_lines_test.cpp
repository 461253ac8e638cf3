/*
 * Checks that cutting a text into blocks does not change its lines. A helper feeds a splitter
 * block by block, then finishes it, and the result is compared with what SplitLines gives for the
 * whole text. A second test has the callback end the feed early.
 */
#include "common/block_lines.h"
#include "common/line_file.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace vestrel {
namespace {

std::vector<std::string> LinesInBlocksOf(const std::string& text, size_t blockSize) {
    std::vector<std::string> lines;
    auto keep = [&lines](std::string_view line) {
        lines.emplace_back(line);
        return true;
    };
    BlockLines splitter;
    // An empty text feeds no block at all, so only Finish runs.
    for (size_t at = 0; at < text.size(); at += blockSize) {
        EXPECT_TRUE(splitter.Feed(std::string_view(text).substr(at, blockSize), keep));
    }
    EXPECT_TRUE(splitter.Finish(keep));
    return lines;
}

// Every cut of every text into blocks gives the lines of the whole text.
TEST(BlockLinesTest, GivesTheLinesOfTheWholeTextWhereverTheBlocksEnd) {
    std::vector<std::string> texts = {"",         "a",    "\r",       "\n",
                                      "\r\n",     "\n\r", "a\r\nb",   "a\rb\nc\r\n",
                                      "\r\r\n\n", "ab\r", "last line"};
    // The fixed seed gives the same texts on each run, so a failure can be repeated.
    std::mt19937 random(9);
    for (int i = 0; i < 300; ++i) {
        std::string text;
        const size_t length = random() % 40;
        for (size_t k = 0; k < length; ++k) {
            text += "ab\r\n"[random() % 4];
        }
        texts.push_back(text);
    }
    for (const std::string& text : texts) {
        const std::vector<std::string> whole = SplitLines(text);
        // Size 2 cuts "a\r\nb" into "a\r" and "\nb", parting the CR from its LF. The extra 1 lets
        // the empty text run once.
        for (size_t blockSize = 1; blockSize <= text.size() + 1; ++blockSize) {
            ASSERT_EQ(LinesInBlocksOf(text, blockSize), whole)
                << "block size " << blockSize << " text " << testing::PrintToString(text);
        }
    }
}

TEST(BlockLinesTest, StopsAtTheLineThatSaysSo) {
    std::vector<std::string> lines;
    auto untilStop = [&lines](std::string_view line) {
        lines.emplace_back(line);
        return line != "stop";
    };
    BlockLines splitter;
    EXPECT_TRUE(splitter.Feed("one\r\nst", untilStop));
    // "op" completes the "st" of the block before; the callback then returns false, so "three" is
    // not delivered.
    EXPECT_FALSE(splitter.Feed("op\r\nthree\r\n", untilStop));
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "stop"}));
}

} // namespace
} // namespace vestrel
