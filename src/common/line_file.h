// Line files: the one reader and the one writer of every text file Vestrel keeps.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vestrel {

// Whether the text holds a CR or LF: written as a line, it would come back as two.
bool HasLineBreak(std::string_view text);

// A phrase (or a search's keywords, or its phrase file's name) stands on one line of a saved
// search: one holding a line break is refused where it enters.
inline constexpr const char* kPhraseLineBreak = "A phrase cannot hold a line break";

// Splits text into lines: CR, LF and CR LF each end a line; a last line without a break counts.
std::vector<std::string> SplitLines(std::string_view text);

// Reads a whole file as lines. Throws as ReadFileBytes does.
std::vector<std::string> ReadLines(const std::string& path);

// Hands each line of a file to `line` as the file is read in blocks, the lines ReadLines would
// give, so only a block and the line being read are held; false from `line` stops the reading.
// Throws as ReadFileBytes does.
void ReadLinesBy(const std::string& path, const std::function<bool(std::string_view)>& line);

// Reads a whole file as bytes, in one read where the file tells its size. Every failure (no
// such file, a folder, an I/O error) throws FileOpenError with the path as given; a path that is
// no regular file (a pipe, a device) throws NotAFileError without waiting for a writer.
std::string ReadFileBytes(const std::string& path);

// How large a file of one kind may be: a larger one is refused before it is read, with
// FileTooLargeError ("The <kind> <path> is larger than <megabytes> MB").
struct SizeLimit {
    const char* Kind;
    std::size_t Megabytes;
};

// Guards against hostile input (a list, a phrase file or a rule file handed over from
// elsewhere, read whole): far above any such file a person keeps or Vestrel writes. The files a
// run writes (saved searches, journals, exports) have no limit.
inline constexpr SizeLimit kEngineListLimit{"engine list", 256};
inline constexpr SizeLimit kPhraseFileLimit{"phrase file", 16};
inline constexpr SizeLimit kRulesFileLimit{"result rules file", 16};

// ReadLines for a file of a kind that has a size limit.
std::vector<std::string> ReadLines(const std::string& path, const SizeLimit& limit);

// Lines on their way to a file, each followed by CR LF: they go out in blocks, so a file of any
// size is written without ever being held whole.
class LineWriter {
public:
    // A writer of no file (-1) takes the lines and drops them, as failed.
    explicit LineWriter(int fd) : fd_(fd), failed_(fd < 0) {}
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    // A line in pieces: Text as often as needed, then End.
    void Text(std::string_view text) {
        if (failed_) {
            return;
        }
        pending_.append(text);
        if (pending_.size() >= kBlock) {
            Flush();
        }
    }
    void End() { Text("\r\n"); }
    void Line(std::string_view line) {
        Text(line);
        End();
    }
    // Writes what is pending; false once any write failed.
    bool Flush();

private:
    static constexpr std::size_t kBlock = std::size_t(1) << 20;
    int fd_;
    std::string pending_;
    bool failed_;
};

// Writes the lines `fill` hands the writer, as WriteLines does. A target that cannot be written
// throws only once `fill` has returned.
void WriteLinesBy(const std::string& path, const std::function<void(LineWriter&)>& fill);

// Writes every line followed by CR LF. The target is replaced through a temporary file
// "<name>.XXXXXX" in its folder and a rename, so a failed write leaves the old file whole. A
// symbolic link is written through: the file it leads to is replaced and the link stays. After
// the rename, temporary files of the same name that a killed save left behind are removed. A
// target that exists and that the user may not write (a read-only file) is refused, never
// replaced. Throws FileCreateError with the path as given.
void WriteLines(const std::string& path, const std::vector<std::string>& lines);

} // namespace vestrel
