#include "web/browser_request.h"

#include "common/ascii.h"

#include <cstdlib>

namespace vestrel {

const char* RequestStyleWord(RequestStyle style) {
    return style == RequestStyle::Browser ? "browser" : "classic";
}

std::string AcceptLanguageFor(const std::string& locale) {
    // "de_DE.UTF-8@euro": the language, and the country when one is named.
    std::string name = locale.substr(0, locale.find_first_of(".@"));
    std::string language = AsciiLower(name.substr(0, name.find('_')));
    const bool letters =
        language.size() >= 2 && language.size() <= 3 &&
        language.find_first_not_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos;
    if (!letters || language == "en") {
        return "en-US,en;q=0.5";
    }
    std::string tag = language;
    if (const size_t underscore = name.find('_'); underscore != std::string::npos) {
        const std::string country = name.substr(underscore + 1);
        if (!country.empty() && country.size() <= 3 &&
            country.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") ==
                std::string::npos) {
            std::string upper;
            for (const char c : country) {
                upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
            }
            tag += "-" + upper;
        }
    }
    if (tag == language) {
        return language + ",en-US;q=0.7,en;q=0.3";
    }
    return tag + "," + language + ";q=0.8,en-US;q=0.5,en;q=0.3";
}

std::string EnvironmentLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* value = std::getenv(name); value != nullptr && *value != '\0') {
            return value;
        }
    }
    return {};
}

std::vector<std::string> BrowserHeaderLines(const BrowserHeaderValues& values) {
    std::vector<std::string> lines = {
        "User-Agent: " + values.Agent,
        "Accept: " + values.Accept,
        "Accept-Language: " + values.AcceptLanguage,
        std::string("Accept-Encoding: ") + kBrowserAcceptEncoding,
    };
    if (!values.Referer.empty()) {
        lines.push_back("Referer: " + values.Referer);
    }
    lines.push_back("Upgrade-Insecure-Requests: 1");
    lines.push_back("Sec-Fetch-Dest: document");
    lines.push_back("Sec-Fetch-Mode: navigate");
    lines.push_back(values.Referer.empty() ? "Sec-Fetch-Site: none"
                                           : "Sec-Fetch-Site: same-origin");
    lines.push_back("Sec-Fetch-User: ?1");
    return lines;
}

} // namespace vestrel
