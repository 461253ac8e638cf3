// The details-file reader over arbitrary row lines beside a saved search of three rows: what it
// reads is three rows' details or none, and what it reads writes back to the same.
#include "common/line_file.h"
#include "documents/details_file.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/scratch_file.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string search = ScratchFile("search.vsrk");
    static const std::vector<vestrel::ResultRow> rows = {
        {"Bing", "fox", "https://a.example/", "Pending", 0},
        {"Yahoo", "fox", "https://b.example/", "Passed", 1},
        {"Bing", "fox", "https://c.example/", "Pending", 0}};
    // The file's first two lines as the writer makes them for these rows, then the input.
    static const std::vector<std::string> head = [] {
        vestrel::WriteDetailsFile(search, rows, {vestrel::ResultDetails{1, 1, "t", "s", {}}});
        std::vector<std::string> lines = vestrel::ReadLines(vestrel::DetailsFilePath(search));
        lines.resize(2);
        return lines;
    }();
    std::vector<std::string> lines = head;
    const std::vector<std::string> input =
        vestrel::SplitLines(std::string(reinterpret_cast<const char*>(data), size));
    lines.insert(lines.end(), input.begin(), input.end());
    vestrel::WriteLines(vestrel::DetailsFilePath(search), lines);

    const vestrel::RowDetails read = vestrel::ReadDetailsFile(search, rows);
    FUZZ_CHECK(read.empty() || read.size() == rows.size());
    if (!read.empty()) {
        vestrel::WriteDetailsFile(search, rows, read);
        const vestrel::RowDetails again = vestrel::ReadDetailsFile(search, rows);
        bool any = false;
        for (const auto& details : read) {
            any = any || details.has_value();
        }
        FUZZ_CHECK(any ? again == read : again.empty());
    }
    return 0;
}
