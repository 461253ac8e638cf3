// The line file writer and reader: lines without line breaks come back as they were written,
// and any file's bytes read back as the lines SplitLines gives.
#include "common/line_file.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/scratch_file.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    static const std::string path = ScratchFile("lines.txt");

    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    FUZZ_CHECK(vestrel::ReadFileBytes(path) == bytes);
    const std::vector<std::string> lines = vestrel::ReadLines(path);
    FUZZ_CHECK(lines == vestrel::SplitLines(bytes));

    vestrel::WriteLines(path, lines);
    FUZZ_CHECK(vestrel::ReadLines(path) == lines);
    std::string written;
    for (const std::string& line : lines) {
        written += line + "\r\n";
    }
    FUZZ_CHECK(vestrel::ReadFileBytes(path) == written);
    ::unlink(path.c_str());
    return 0;
}
