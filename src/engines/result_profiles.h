// profiles.lst, beside the engine list: one engine title and its result rule per line,
// "Title,rule".
#pragma once

#include <string>
#include <vector>

namespace vestrel {

struct EngineProfile {
    std::string Title;
    std::string Rule; // the rule's text as written

    bool operator==(const EngineProfile&) const = default;
};

// The profiles file of the folder that holds the given engine list.
std::string ProfilesPath(const std::string& engineListPath);

// The lines that name an engine and a rule: the title is the text before the first comma, the
// rule all after it, blanks around it dropped. Lines without a comma or without a rule are no
// profiles. A missing file holds none; one that cannot be read throws FileOpenError.
std::vector<EngineProfile> ReadProfiles(const std::string& path);

// The rule text of the engine of that title (exact letter case); the last line of a title
// wins. Empty when the engine has none.
std::string RuleTextFor(const std::vector<EngineProfile>& profiles, const std::string& title);

// Sets the rules of the given titles (an empty rule removes the title's line) and keeps every
// line of other titles as it was: a title's first line takes its new rule in place, later lines
// of it go, new titles come last. Throws FileOpenError or FileCreateError.
void SaveProfiles(const std::string& path, const std::vector<EngineProfile>& rules);

} // namespace vestrel
