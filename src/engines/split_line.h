// Splitting delimited lines (engine list lines at ",", saved result rows at "@").
#pragma once

#include <string>
#include <vector>

namespace vestrel {

// Fills `list` with the fields of `line`. An empty line leaves the list as it was; a trailing
// delimiter adds no empty last field; fields are neither trimmed nor unquoted.
void SplitLine(std::vector<std::string>& list, const std::string& line, char delimiter);

} // namespace vestrel
