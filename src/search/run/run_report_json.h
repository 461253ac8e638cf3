// The run report as JSON, for scripts: what became of every engine asked for every phrase.
#pragma once

#include "search/run/run_report.h"

#include <string>

namespace vestrel {

// {"completion": ..., "engines_without_rule": [...], "outcomes": [{"engine", "phrase",
// "outcome", "reason", "http_status", "bytes", "links", "rows", "retries", "suspended_until",
// "rule_note"}]} with "suspended_until" in UTC ("2026-12-16T19:45:02Z") or null.
std::string RunReportJson(const RunReport& report);
// Writes it to `path` as a whole or not at all. Throws FileCreateError.
void WriteRunReport(const std::string& path, const RunReport& report);

} // namespace vestrel
