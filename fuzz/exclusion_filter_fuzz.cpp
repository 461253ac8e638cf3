// The exclusion test over arbitrary file bytes and addresses: it answers what a plain search
// for every upper-cased line in the upper-cased address answers.
#include "common/line_file.h"
#include "exclusions/exclusion_filter.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/scratch_file.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string Upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

bool NaiveAllowed(const std::vector<std::string>& entries, const std::string& address) {
    const std::string upper = Upper(address);
    for (const std::string& entry : entries) {
        if (!entry.empty() && upper.find(Upper(entry)) != std::string::npos) {
            return false;
        }
    }
    return true;
}

} // namespace

// The input is the file's bytes, then a NUL byte, then the address; without a NUL the file's
// bytes are their own address.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t nul = input.find('\0');
    const std::string bytes = input.substr(0, nul);
    const std::string address = nul == std::string::npos ? input : input.substr(nul + 1);
    static const std::string path = ScratchFile("exclusions.txt");
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }

    const std::vector<std::string> entries = vestrel::SplitLines(bytes);
    vestrel::ExclusionFilter filter(path);
    const bool allowed = filter.IsAllowed(address);
    // The plain search is quadratic; the filter itself must stay fast on every input.
    if (entries.size() * address.size() <= 20'000'000) {
        FUZZ_CHECK(allowed == NaiveAllowed(entries, address));
    }
    // Every entry is inside itself; nothing is inside the empty address.
    for (size_t i = 0; i < entries.size() && i < 1000; ++i) {
        FUZZ_CHECK(filter.IsAllowed(entries[i]) == entries[i].empty());
    }
    FUZZ_CHECK(filter.IsAllowed(std::string()));
    ::unlink(path.c_str());
    return 0;
}
