// Saving what was learned of an engine into its profile line, keeping the part not learned.
#pragma once

#include "search/paging/next_page_rule.h"
#include "search/rules/result_rule.h"

#include <string>

namespace vestrel {

// Sets the engine's result rule and/or next-page rule (null: kept as the line has it) in the
// profiles file; a line that cannot be read gives way to the rules given. A result rule comes
// with its block (null: none), which replaces the line's. Throws FileOpenError or
// FileCreateError. Returns the line's new rule text.
std::string SaveEngineRules(const std::string& profilesPath, const std::string& title,
                            const ResultRule* results, const NextPageRule* next,
                            const ResultBlock* block = nullptr);

} // namespace vestrel
