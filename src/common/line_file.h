// Line files: the one reader and the one writer of every text file Vestrel keeps.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vestrel {

// Splits text into lines: CR, LF and CR LF each end a line; a last line without a break counts.
std::vector<std::string> SplitLines(std::string_view text);

// Reads a whole file as lines. Throws FileOpenError with the path as given.
std::vector<std::string> ReadLines(const std::string& path);

// Reads a whole file as bytes, in one read where the file tells its size. Every failure (no
// such file, a folder, an I/O error) throws FileOpenError with the path as given.
std::string ReadFileBytes(const std::string& path);

// Writes every line followed by CR LF. The target is replaced through a temporary file
// "<name>.XXXXXX" in its folder and a rename, so a failed write leaves the old file whole. A
// symbolic link is written through: the file it leads to is replaced and the link stays. After
// the rename, temporary files of the same name that a killed save left behind are removed.
// Throws FileCreateError with the path as given.
void WriteLines(const std::string& path, const std::vector<std::string>& lines);

} // namespace vestrel
