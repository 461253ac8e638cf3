// The engine list readers over arbitrary file bytes: the picker's titles pair with the engines,
// the editor's rows are the lines of three fields or more, and rows written are read back.
#include "common/line_file.h"
#include "engines/engine_list.h"
#include "fuzz/fuzz_check.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const std::string& ScratchFolder() {
    static const std::string folder = [] {
        std::string made = (::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
        made += "/vestrel-fuzz-XXXXXX";
        if (::mkdtemp(made.data()) == nullptr) {
            std::abort();
        }
        return made;
    }();
    return folder;
}

// The fields of a line, counted the plain way: commas plus one, less a trailing comma's field.
size_t FieldCount(const std::string& line) {
    if (line.empty()) {
        return 0;
    }
    size_t commas = 0;
    for (const char c : line) {
        commas += c == ',' ? 1 : 0;
    }
    return commas + 1 - (line.back() == ',' ? 1 : 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string path = ScratchFolder() + "/engines.txt";
    const std::string copy = ScratchFolder() + "/rows.txt";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }

    const std::vector<vestrel::SearchEngine> engines = vestrel::ReadEngineList(path);
    const std::vector<std::string> titles = vestrel::LoadEngineList(path);
    const std::vector<vestrel::SearchEngine> rows = vestrel::LoadEngines(path);

    size_t withField = 0;
    size_t withThree = 0;
    for (const std::string& line : vestrel::SplitLines(bytes)) {
        const size_t fields = FieldCount(line);
        withField += fields >= 1 ? 1 : 0;
        withThree += fields >= 3 ? 1 : 0;
    }
    FUZZ_CHECK(titles.size() == withField);
    FUZZ_CHECK(engines.size() == withField);
    FUZZ_CHECK(rows.size() == withThree);
    for (size_t i = 0; i < engines.size(); ++i) {
        FUZZ_CHECK(engines[i].Title == titles[i]);
        FUZZ_CHECK(engines[i].AfterTerm != "@");
    }

    // The round trip gains nothing from more rows, and under the sanitizers tens of thousands
    // of them would outlast the time-out that is there to catch slow readers.
    if (rows.size() > 5'000) {
        ::unlink(path.c_str());
        return 0;
    }
    // Rows written and read again: an empty AfterTerm is written as "@", which the editor keeps
    // and the engine list reads as empty.
    vestrel::SaveEngines(copy, rows);
    const std::vector<vestrel::SearchEngine> reread = vestrel::LoadEngines(copy);
    const std::vector<vestrel::SearchEngine> listed = vestrel::ReadEngineList(copy);
    FUZZ_CHECK(reread.size() == rows.size() && listed.size() == rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        vestrel::SearchEngine expected = rows[i];
        if (expected.AfterTerm.empty()) {
            expected.AfterTerm.push_back('@');
        }
        FUZZ_CHECK(reread[i] == expected);
        if (expected.AfterTerm == "@") {
            expected.AfterTerm.clear();
        }
        FUZZ_CHECK(listed[i] == expected);
    }
    ::unlink(path.c_str());
    ::unlink(copy.c_str());
    return 0;
}
