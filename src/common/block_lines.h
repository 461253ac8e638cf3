// Lines of a file read in blocks: the same lines SplitLines gives for the whole text, without
// holding the whole text.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace vestrel {

// CR, LF and CR LF end a line, and a last line without a break counts. A line that spans
// blocks is gathered; any other is handed over where it lies in its block.
class BlockLines {
public:
    // Calls `line` for every line the block completes; false when `line` said stop.
    template <class LineFn> bool Feed(std::string_view block, LineFn&& line) {
        size_t i = 0;
        if (skipLf_ && !block.empty()) {
            skipLf_ = false;
            i = block.front() == '\n' ? 1 : 0;
        }
        // The next CR and the next LF are each looked for once (memchr), not per line, so a
        // file that uses only one of them is still read in one pass.
        size_t start = i;
        size_t nextCr = block.find('\r', i);
        size_t nextLf = block.find('\n', i);
        while (nextCr != std::string_view::npos || nextLf != std::string_view::npos) {
            i = std::min(nextCr, nextLf);
            if (!Deliver(block.substr(start, i - start), line)) {
                return false;
            }
            if (block[i] == '\r') {
                if (i + 1 == block.size()) {
                    skipLf_ = true;
                } else if (block[i + 1] == '\n') {
                    ++i;
                }
            }
            start = i + 1;
            if (nextCr != std::string_view::npos && nextCr < start) {
                nextCr = block.find('\r', start);
            }
            if (nextLf != std::string_view::npos && nextLf < start) {
                nextLf = block.find('\n', start);
            }
        }
        partial_.append(block.substr(start));
        return true;
    }

    // Hands over a last line that no break ended; false when `line` said stop.
    template <class LineFn> bool Finish(LineFn&& line) {
        return partial_.empty() || Deliver({}, line);
    }

private:
    template <class LineFn> bool Deliver(std::string_view piece, LineFn&& line) {
        if (partial_.empty()) {
            return line(piece);
        }
        partial_.append(piece);
        const bool go = line(std::string_view(partial_));
        partial_ = std::string(); // a long line's room goes with it
        return go;
    }

    std::string partial_;
    bool skipLf_ = false; // the last block ended in CR: an LF opening the next belongs to it
};

} // namespace vestrel
