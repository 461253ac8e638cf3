/*
 * Keeps one result rule per engine title in a text file next to the engine list. Reading turns
 * lines into profiles, and a lookup then searches them from the back. Saving does not go through
 * the parsed profiles: it walks the raw lines again, so that lines it has no new rule for survive
 * byte for byte. Both paths take a file that does not exist as empty.
 */
#include "engines/result_profiles.h"

#include "common/line_file.h"
#include "common/list_lock.h"
#include "common/program_paths.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

namespace vestrel {
namespace {

constexpr std::string_view kFileName = "profiles.lst";

// The result is a view into the caller's text, so it must not outlive that text.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// Only the first comma separates: "Foo, a,b " gives the title "Foo" and the rule "a,b". The title
// is not trimmed, so "Foo ,a" belongs to "Foo " and not to "Foo".
std::optional<EngineProfile> ProfileOf(std::string_view line) {
    const std::size_t comma = line.find(',');
    if (comma == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view rule = Trimmed(line.substr(comma + 1));
    if (rule.empty()) {
        return std::nullopt;
    }
    return EngineProfile{std::string(line.substr(0, comma)), std::string(rule)};
}

std::string TitleOf(std::string_view line) {
    return std::string(line.substr(0, line.find(',')));
}

std::vector<std::string> ExistingLines(const std::string& path) {
    std::error_code error;
    // When the check itself fails, the file is not taken as missing: ReadLines then runs, so a
    // save does not start from an empty list by mistake.
    if (!std::filesystem::exists(path, error) && !error) {
        return {};
    }
    return ReadLines(path, kRulesFileLimit);
}

} // namespace

std::string ProfilesPath(const std::string& engineListPath) {
    const std::size_t sep = engineListPath.rfind(kPathSeparator);
    // The separator stays with the folder; a bare list name gives a bare "profiles.lst".
    return (sep == std::string::npos ? std::string() : engineListPath.substr(0, sep + 1)) +
           std::string(kFileName);
}

std::vector<EngineProfile> ReadProfiles(const std::string& path) {
    std::vector<EngineProfile> profiles;
    for (const std::string& line : ExistingLines(path)) {
        if (std::optional<EngineProfile> profile = ProfileOf(line)) {
            profiles.push_back(std::move(*profile));
        }
    }
    return profiles;
}

std::string RuleTextFor(const std::vector<EngineProfile>& profiles, const std::string& title) {
    const auto found = std::find_if(profiles.rbegin(), profiles.rend(),
                                    [&title](const EngineProfile& p) { return p.Title == title; });
    return found == profiles.rend() ? std::string() : found->Rule;
}

void SaveProfiles(const std::string& path, const std::vector<EngineProfile>& rules) {
    // Searches from the back, so the last of several rules for a title wins, as in RuleTextFor.
    // The pointer refers into rules, which stays unchanged here.
    const auto ruleOf = [&rules](const std::string& title) -> const EngineProfile* {
        const auto found =
            std::find_if(rules.rbegin(), rules.rend(),
                         [&title](const EngineProfile& p) { return p.Title == title; });
        return found == rules.rend() ? nullptr : &*found;
    };
    // Another writer's change between the read and the write would be lost.
    const ListLock lock(path);
    std::vector<std::string> lines;
    std::vector<std::string> placed;
    for (const std::string& line : ExistingLines(path)) {
        const std::string title = TitleOf(line);
        // A line without a comma is kept even if its whole text equals a given title.
        const EngineProfile* rule = line.find(',') == std::string::npos ? nullptr : ruleOf(title);
        if (rule == nullptr) {
            lines.push_back(line);
        } else if (std::find(placed.begin(), placed.end(), title) == placed.end()) {
            // Marked before the rule is tested for emptiness: a removed title must also lose its
            // later lines and must not be appended by the loop below.
            placed.push_back(title);
            if (!Trimmed(rule->Rule).empty()) {
                lines.push_back(title + "," + std::string(Trimmed(rule->Rule)));
            }
        }
    }
    for (const EngineProfile& rule : rules) {
        if (std::find(placed.begin(), placed.end(), rule.Title) != placed.end()) {
            continue;
        }
        placed.push_back(rule.Title);
        // Never null, since the title comes from rules itself.
        const EngineProfile& last = *ruleOf(rule.Title);
        if (!Trimmed(last.Rule).empty()) {
            lines.push_back(last.Title + "," + std::string(Trimmed(last.Rule)));
        }
    }
    WriteLines(path, lines);
}

} // namespace vestrel
