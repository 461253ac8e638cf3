// The exclusion file's own operations: what the editor and the Exclude command read and write.
#pragma once

#include <string>
#include <vector>

namespace vestrel {

// Every line of the file, empty lines included. Throws FileOpenError.
std::vector<std::string> LoadExclusions(const std::string& path);

// Replaces the file with the entries, one per line. Throws FileCreateError.
void SaveExclusions(const std::string& path, const std::vector<std::string>& entries);

// Adds the entry as the file's last line, as it stands. The file must exist already: a missing
// one throws FileOpenError and nothing is created. Throws FileCreateError when it cannot be
// written.
void AppendExclusion(const std::string& path, const std::string& entry);

} // namespace vestrel
