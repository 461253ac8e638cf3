// The saved-search reader over arbitrary lines, and the writer's lines read back.
#include "common/line_file.h"
#include "documents/saved_search.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/scratch_file.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Any reading of the lines: the header values as far as they go, and every row line with four
// fields or more read back as the same row from the line the writer makes of it.
void CheckReading(const std::vector<std::string>& lines) {
    const vestrel::SearchFileReading reading = vestrel::ParseSearchFileLines(lines, "fuzz.vsrk");
    FUZZ_CHECK(reading.HeaderLinesRead == int(std::min<size_t>(lines.size(), 6)));
    if (lines.size() < 5) {
        FUZZ_CHECK(reading.Failed() && reading.Document.Rows.empty());
        return;
    }
    size_t row = 0;
    bool failed = false;
    for (size_t i = vestrel::kSearchFileHeaderLines; i < lines.size(); ++i) {
        if (lines[i].empty()) {
            continue;
        }
        if (!vestrel::ParseSavedRow(lines[i])) {
            failed = true;
            break;
        }
        FUZZ_CHECK(row < reading.Document.Rows.size());
        const vestrel::ResultRow& read = reading.Document.Rows[row];
        FUZZ_CHECK(vestrel::ParseSavedRow(vestrel::FormatSavedRow(read)) == read);
        ++row;
    }
    FUZZ_CHECK(row == reading.Document.Rows.size());
    FUZZ_CHECK(reading.Failed() == failed);
}

// Any document without line breaks; rows come from the lines after the third, their fields
// separated by tabs.
vestrel::SearchDocument DocumentOf(const std::vector<std::string>& lines) {
    vestrel::SearchDocument document;
    document.Keywords = lines.size() > 0 ? lines[0] : "";
    document.PhraseFile = lines.size() > 1 ? lines[1] : "";
    const unsigned char flags = lines.size() > 2 && !lines[2].empty() ? lines[2][0] : 0;
    document.Single = flags & 1;
    document.Whole = flags & 2;
    document.AutoVerify = flags & 4;
    for (size_t i = 3; i < lines.size(); ++i) {
        std::vector<std::string> fields(4);
        size_t field = 0;
        for (const char c : lines[i]) {
            if (c == '\t' && field < 3) {
                ++field;
            } else {
                fields[field] += c;
            }
        }
        vestrel::ResultRow row;
        row.Caption = fields[0];
        row.Phrase = fields[1];
        row.Url = fields[2];
        row.Status = fields[3];
        document.Rows.push_back(row);
    }
    return document;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> lines = vestrel::SplitLines(bytes);
    CheckReading(lines);

    // The file reader, which reads in blocks, reads what the lines hold.
    static const std::string path = ScratchFile("search.vsrk");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    const vestrel::SearchFileReading fromFile = vestrel::ReadSearchFile(path);
    const vestrel::SearchFileReading fromLines = vestrel::ParseSearchFileLines(lines, path);
    FUZZ_CHECK(fromFile.Document == fromLines.Document);
    FUZZ_CHECK(fromFile.HeaderLinesRead == fromLines.HeaderLinesRead);
    FUZZ_CHECK(fromFile.ErrorMessage == fromLines.ErrorMessage);
    ::unlink(path.c_str());
    // The round trip gains nothing from more rows, and under the sanitizers a few hundred
    // thousand of them would outlast the time-out that is there to catch slow readers.
    if (lines.size() > 10'000) {
        return 0;
    }

    const vestrel::SearchDocument document = DocumentOf(lines);
    const std::vector<std::string> written = vestrel::SearchFileLines(document);
    FUZZ_CHECK(written.size() == vestrel::kSearchFileHeaderLines + document.Rows.size());
    const vestrel::SearchFileReading reading = vestrel::ParseSearchFileLines(written, "fuzz.vsrk");
    FUZZ_CHECK(!reading.Failed());
    FUZZ_CHECK(reading.HeaderLinesRead == vestrel::kSearchFileHeaderLines);
    FUZZ_CHECK(reading.Document == document);
    CheckReading(written);
    return 0;
}
