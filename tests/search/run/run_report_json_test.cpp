// The run report as a script reads it: every outcome's fields, a note on a result rule that looks
// out of date, and bytes that are not UTF-8 kept losslessly.
#include "common/lossless_utf8.h"
#include "search/run/run_report_json.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace vestrel {
namespace {

TEST(RunReportJson, CarriesEveryFieldOfEveryOutcome) {
    RunReport report;
    EngineOutcome thin;
    thin.Engine = "Ruled";
    thin.Phrase = "caf\xE9"; // Latin-1, not UTF-8
    thin.Status = 200;
    thin.PageBytes = 2048;
    thin.Links = 1;
    thin.Rows = 1;
    thin.Retries = 2;
    thin.RuleNote = kRuleKeptFewer;
    report.Add(thin);
    EngineOutcome blocked;
    blocked.Engine = "Wall";
    blocked.Phrase = "x";
    blocked.Verdict = EngineVerdict::Blocked;
    blocked.Reason = "CAPTCHA page";
    blocked.Page = 2;
    blocked.SuspendedUntil = 1'800'000'000; // 2027-01-15T08:00:00Z
    report.Add(blocked);
    report.NoteWithoutRule("Plain");

    const nlohmann::json json = nlohmann::json::parse(RunReportJson(report));
    EXPECT_EQ(json["completion"], report.CompletionText());
    EXPECT_EQ(json["engines_without_rule"], nlohmann::json::array({"Plain"}));
    const nlohmann::json& first = json["outcomes"][0];
    EXPECT_EQ(first["engine"], "Ruled");
    EXPECT_EQ(FromLosslessUtf8(first["phrase"].get<std::string>()), "caf\xE9");
    EXPECT_EQ(first["page"], 1);
    EXPECT_EQ(first["outcome"], "answered");
    EXPECT_EQ(first["reason"], "");
    EXPECT_EQ(first["http_status"], 200);
    EXPECT_EQ(first["bytes"], 2048);
    EXPECT_EQ(first["links"], 1);
    EXPECT_EQ(first["rows"], 1);
    EXPECT_EQ(first["retries"], 2);
    EXPECT_TRUE(first["suspended_until"].is_null());
    EXPECT_EQ(first["rule_note"], kRuleKeptFewer);
    const nlohmann::json& second = json["outcomes"][1];
    EXPECT_EQ(second["page"], 2);
    EXPECT_EQ(second["outcome"], "blocked");
    EXPECT_EQ(second["suspended_until"], "2027-01-15T08:00:00Z");
    EXPECT_EQ(second["rule_note"], "");
}

// A reason that repeats a page's address of megabytes is cut, in the outcome and in the
// completion line; the phrase stands whole, once.
TEST(RunReportJson, LongReasonsAreCutAndThePhraseKeptOnce) {
    const std::string phrase(1 << 20, 'p');
    RunReport report;
    EngineOutcome failed;
    failed.Engine = "Long";
    failed.Phrase = phrase;
    failed.Verdict = EngineVerdict::Failed;
    failed.Reason = "the page at http://e.example/?q=" + phrase + " could not be read";
    report.Add(failed);
    const std::string text = RunReportJson(report);
    EXPECT_LT(text.size(), phrase.size() + 4096);
    const nlohmann::json json = nlohmann::json::parse(text);
    EXPECT_EQ(json["outcomes"][0]["phrase"], phrase);
    EXPECT_TRUE(json["outcomes"][0]["reason"].get<std::string>().starts_with("the page at http"));
    EXPECT_LT(json["outcomes"][0]["reason"].get<std::string>().size(), 1024u);
    EXPECT_LT(json["completion"].get<std::string>().size(), 1024u);
}

} // namespace
} // namespace vestrel
