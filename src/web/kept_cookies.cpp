#include "web/kept_cookies.h"

#include "common/field_escape.h"
#include "common/line_file.h"

#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace vestrel {

// A line: the jar's key (engine and proxy) as an escaped field, a tab, one cookie in the
// Netscape cookie file format.
void LoadKeptCookies(Network& net) {
    if (net.CookieFile.empty() || !std::filesystem::exists(net.CookieFile)) {
        return;
    }
    std::map<std::string, std::vector<std::string>> jars;
    try {
        for (const std::string& line : ReadLines(net.CookieFile)) {
            const size_t tab = line.find('\t');
            std::string key;
            if (tab == std::string::npos || !UnescapeField(line.substr(0, tab), key)) {
                continue;
            }
            jars[key].push_back(line.substr(tab + 1));
        }
    } catch (const std::exception&) {
        return;
    }
    for (auto& [key, lines] : jars) {
        net.Jar(key)->Replace(std::move(lines));
    }
}

void SaveKeptCookies(const Network& net) {
    if (net.CookieFile.empty()) {
        return;
    }
    std::vector<std::string> lines;
    for (const auto& [key, jar] : net.Jars()) {
        for (const std::string& cookie : jar->Lines()) {
            lines.push_back(EscapeField(key) + '\t' + cookie);
        }
    }
    try {
        std::filesystem::create_directories(std::filesystem::path(net.CookieFile).parent_path());
        // Made owner-only before a byte is in it; a rewrite keeps the file's permissions.
        const int fd = ::open(net.CookieFile.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::fchmod(fd, 0600);
            ::close(fd);
        }
        WriteLines(net.CookieFile, lines);
    } catch (const std::exception&) {
    }
}

} // namespace vestrel
