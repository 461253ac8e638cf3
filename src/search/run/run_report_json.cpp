#include "search/run/run_report_json.h"

#include "common/line_file.h"
#include "common/lossless_utf8.h"
#include "common/short_text.h"

#include <ctime>
#include <nlohmann/json.hpp>
#include <sstream>

namespace vestrel {
namespace {

nlohmann::ordered_json UtcTime(std::int64_t seconds) {
    if (seconds == 0) {
        return nullptr;
    }
    const std::time_t moment = static_cast<std::time_t>(seconds);
    std::tm utc{};
    gmtime_r(&moment, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

} // namespace

std::string RunReportJson(const RunReport& report) {
    nlohmann::ordered_json root;
    // The phrase stands whole once, in its outcome; the reasons and the completion line are cut.
    root["completion"] = ToLosslessUtf8(ShortText(report.CompletionText()));
    root["engines_without_rule"] = nlohmann::ordered_json::array();
    for (const std::string& engine : report.EnginesWithoutRule()) {
        root["engines_without_rule"].push_back(ToLosslessUtf8(engine));
    }
    nlohmann::ordered_json outcomes = nlohmann::ordered_json::array();
    for (const EngineOutcome& outcome : report.Outcomes()) {
        nlohmann::ordered_json entry;
        entry["engine"] = ToLosslessUtf8(outcome.Engine);
        entry["phrase"] = ToLosslessUtf8(outcome.Phrase);
        entry["page"] = outcome.Page;
        entry["outcome"] = VerdictWords(outcome.Verdict);
        entry["reason"] = ToLosslessUtf8(ShortText(outcome.Reason));
        entry["http_status"] = outcome.Status;
        entry["bytes"] = outcome.PageBytes;
        entry["links"] = outcome.Links;
        entry["rows"] = outcome.Rows;
        entry["retries"] = outcome.Retries;
        entry["suspended_until"] = UtcTime(outcome.SuspendedUntil);
        entry["rule_note"] = outcome.RuleNote;
        entry["proxy"] = outcome.Proxy.empty() ? nlohmann::ordered_json(nullptr)
                                               : nlohmann::ordered_json(outcome.Proxy);
        outcomes.push_back(std::move(entry));
    }
    root["outcomes"] = std::move(outcomes);
    nlohmann::ordered_json proxies = nlohmann::ordered_json::array();
    for (const ProxySetAside& proxy : report.ProxiesSetAside()) {
        nlohmann::ordered_json entry;
        entry["proxy"] = proxy.Proxy;
        entry["reason"] = proxy.Reason;
        entry["times"] = proxy.Times;
        entry["cool_down_seconds"] = (proxy.CoolDown.count() + 999) / 1000;
        proxies.push_back(std::move(entry));
    }
    root["proxies_set_aside"] = std::move(proxies);
    // The requests not sent because an earlier run's answer was remembered.
    root["remembered_checks"] = {{"probes", report.Saved().Probes},
                                 {"verifications", report.Saved().Verifications}};
    return root.dump(2);
}

void WriteRunReport(const std::string& path, const RunReport& report) {
    std::vector<std::string> lines;
    std::istringstream text(RunReportJson(report));
    for (std::string line; std::getline(text, line);) {
        lines.push_back(std::move(line));
    }
    WriteLines(path, lines);
}

} // namespace vestrel
