// The real vestrel-cli binary, laid out as installed in a program folder of its own, against
// the loopback server: output bytes, files and exit statuses.
#include "cli/cli_program.h"
#include "common/line_file.h"
#include "common/result_details.h"
#include "common/result_row.h"
#include "documents/export_formats.h"
#include "documents/saved_search.h"
#include "support/child_process.h"
#include "support/file_bytes.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"
#include "support/test_server.h"
#include "support/tiny_proxy.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vestrel::test {
namespace {

// The hrefs go in unescaped and in the order given, and the row order the tests expect follows
// from it. A path such as "/a" is resolved against the address of the page, so it comes back as
// server.Url("/a").
std::string Page(const std::vector<std::string>& hrefs) {
    std::string page = "<html><body><ol>\n";
    for (const std::string& href : hrefs) {
        page += "<li><a href=\"" + href + "\">result</a></li>\n";
    }
    return page + "</ol></body></html>\n";
}

class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The program beside its lists, as `cmake --install` lays it out.
        PlaceProgram(cli);
        server.Get("/fast", TestServer::Text(Page({"/a", "/b"})));
        server.Get("/more", TestServer::Text(Page({"/b", "/c"})));
        server.Get("/a", TestServer::Text("page a"));
        server.Get("/b", TestServer::Text("page b"));
        server.Get("/c", TestServer::Text("page c"));
        server.Get("/gone", TestServer::Text("no such page", 404));
        WriteLines(folder.File("Vestrel.lst"), {Engine("Fast", "/fast"), Engine("More", "/more")});
        WriteLines(folder.File("exclude.lst"), {});
    }

    // Engine("Fast", "/fast") gives "Fast,", the server address with "/fast?q=", then ",@". The
    // phrase ends up after "q=", so the tests can find a search for dogs by "q=dogs" in the
    // request target.
    std::string Engine(const std::string& title, const std::string& path) const {
        return title + "," + server.Url(path) + "?q=,@";
    }

    // Returns only when the program has ended. A test that has to act during the run, such as
    // sending a signal, starts a ChildProcess itself.
    ProcessOutcome Run(std::vector<std::string> args) const { return RunProcess(cli, args); }

    // Waits (20 s at most) until the server has seen a request for `path`.
    bool WaitUntilRequested(const std::string& path) const {
        return server.WaitForRequest([&path](const SeenRequest& seen) { return seen.path == path; },
                                     std::chrono::seconds(20));
    }

    // A saved search of the rows, in the program folder.
    std::string SavedSearch(const std::vector<ResultRow>& rows,
                            const std::string& name = "saved.vsrk") const {
        // Keywords are "cats" whatever phrases the rows carry, and exports made from the file have
        // to be compared using that word. A second call with the same name replaces the first
        // file, so tests needing two searches pass a name.
        SearchDocument document;
        document.Keywords = "cats";
        document.Rows = rows;
        WriteSearchFile(folder.File(name), document);
        return folder.File(name);
    }

    ResultRow Row(const std::string& engine, const std::string& path,
                  const std::string& status = kStatusPending) const {
        // The image stays kImagePending even when another status is given, so a row made as passed
        // is not consistent in both fields. The tests that pass a status compare only the status.
        return ResultRow{engine, "cats", server.Url(path), status, kImagePending};
    }

    // The TSV or CSV bytes of rows for "cats": engine, server path and status each.
    std::string Table(char sep, const std::vector<std::array<std::string, 3>>& rows) const {
        // Fields are joined without quoting, so this fits only values free of the separator,
        // quotes and line breaks. Table('\t', {{"Fast", "/a", "Pending"}}) gives the heading line
        // and one line "Fast", "cats", the full address and "Pending", tab-separated, both ending
        // in "\r\n".
        std::string bytes =
            std::string("engine") + sep + "phrase" + sep + "url" + sep + "status\r\n";
        for (const auto& [engine, path, status] : rows) {
            bytes += engine + sep + "cats" + sep + server.Url(path) + sep + status + "\r\n";
        }
        return bytes;
    }

    // What a search for "cats" on both engines lists, in order.
    std::vector<ResultRow> SearchRows() const {
        return {Row("Fast", "/a"), Row("Fast", "/b"), Row("More", "/c")};
    }
    // And their details: More's first link, "/b", was Fast's second row already.
    static RowDetails SearchDetails() {
        return {ResultDetails{1, 1, "result", "", {{"Fast", 1}}},
                ResultDetails{2, 1, "result", "", {{"Fast", 2}, {"More", 1}}},
                ResultDetails{2, 1, "result", "", {{"More", 2}}}};
    }

    // The order of these members matters: cli is initialised from folder, and members are
    // initialised in the order they are declared.
    TempDir folder;
    TestServer server;
    const std::string cli = folder.File("vestrel-cli");
};

TEST_F(CliTest, SearchWritesTsvToStandardOutput) {
    const ProcessOutcome run = Run({"--quiet", "search", "cats"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(FourColumns(run.out, '\t'), Table('\t', {{"Fast", "/a", "Pending"},
                                                       {"Fast", "/b", "Pending"},
                                                       {"More", "/c", "Pending"}}));
    EXPECT_EQ(run.err, "");
}

// Every output format from the suffix, each file the window's export of the same rows.
TEST_F(CliTest, SearchWritesEveryFormatByItsSuffix) {
    for (const std::string suffix : {"html", "csv", "json", "tsv", "HTML"}) {
        SCOPED_TRACE(suffix);
        const std::string out = folder.File("out." + suffix);
        const ProcessOutcome run = Run({"search", "cats", "-o", out, "--quiet"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, "");
        const ExportFormat* format = FormatForPath(out);
        ASSERT_NE(format, nullptr);
        EXPECT_EQ(ReadBytes(out), ExportFileBytes(*format, "cats", SearchRows(), SearchDetails()));
    }
}

TEST_F(CliTest, SearchToASavedSearchOpensWithItsRows) {
    const std::string out = folder.File("found.vsrk");
    const ProcessOutcome run = Run({"search", "--whole", "cats", "-o", out});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    SearchFileReading reading = ReadSearchFile(out);
    // Stops here on a failed reading, since the checks below would otherwise describe an unfilled
    // document and hide the real error message.
    ASSERT_FALSE(reading.Failed()) << reading.ErrorMessage;
    EXPECT_EQ(reading.Document.Keywords, "cats");
    EXPECT_TRUE(reading.Document.Single);
    EXPECT_TRUE(reading.Document.Whole);
    EXPECT_EQ(reading.Document.Rows, SearchRows());
    // The whole phrase went to the engines in quotes.
    bool quoted = false;
    // %22 is the percent-encoded double quote. One request with the quoted phrase is enough to set
    // the flag, and it stays set over the rest of the log.
    for (const SeenRequest& request : server.Requests()) {
        quoted = quoted || request.target.find("%22cats%22") != std::string::npos;
    }
    EXPECT_TRUE(quoted);
}

TEST_F(CliTest, EngineOptionAsksOnlyTheNamedEngines) {
    const ProcessOutcome run = Run({"-q", "search", "--engine", "more", "cats"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(FourColumns(run.out, '\t'),
              Table('\t', {{"More", "/b", "Pending"}, {"More", "/c", "Pending"}}));
    for (const SeenRequest& request : server.Requests()) {
        EXPECT_NE(request.path, "/fast");
    }
}

TEST_F(CliTest, PhraseFileAndSeveralPhrases) {
    WriteLines(folder.File("phrases.txt"), {"cats", "dogs"});
    const ProcessOutcome fromFile =
        Run({"-q", "search", "--engine", "Fast", "--phrases", folder.File("phrases.txt")});
    const ProcessOutcome typed = Run({"-q", "search", "--engine", "Fast", "cats", "dogs"});
    // A link listed for one phrase is not listed again for the next.
    const std::string expected =
        Table('\t', {{"Fast", "/a", "Pending"}, {"Fast", "/b", "Pending"}});
    for (const ProcessOutcome& run : {fromFile, typed}) {
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(FourColumns(run.out, '\t'), expected);
    }
    size_t dogs = 0;
    for (const SeenRequest& request : server.Requests()) {
        dogs += request.target.find("q=dogs") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(dogs, 2u);
}

TEST_F(CliTest, ExclusionListOfTheProgramFolderOrNamedOne) {
    WriteLines(folder.File("exclude.lst"), {"/a"});
    const ProcessOutcome own = Run({"-q", "search", "--engine", "Fast", "cats"});
    EXPECT_EQ(FourColumns(own.out, '\t'), Table('\t', {{"Fast", "/b", "Pending"}}));
    WriteLines(folder.File("other.lst"), {"/b"});
    const ProcessOutcome named =
        Run({"-q", "--exclude", folder.File("other.lst"), "search", "--engine", "Fast", "cats"});
    EXPECT_EQ(FourColumns(named.out, '\t'), Table('\t', {{"Fast", "/a", "Pending"}}));
}

// Every engine accounted for on standard error: the closing status and a line per engine; a
// script learns from the exit status that the run was not whole.
TEST_F(CliTest, SearchReportsEveryEngine) {
    WriteLines(folder.File("Vestrel.lst"),
               {Engine("Fast", "/fast"),
                "Dead,http://127.0.0.1:" + std::to_string(ClosedPort()) + "/?q=,@"});
    const ProcessOutcome run = Run({"search", "cats"});
    EXPECT_EQ(run.exitCode, 4) << run.err;
    EXPECT_NE(run.err.find("Completed Search - 1 of 2 engines failed: Dead ("), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("Fast: 1 page answered, 0 blocked, 0 failed, 0 suspended; 2 rows\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("Dead: 0 pages answered, 0 blocked, 1 failed, 0 suspended; 0 rows\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(FourColumns(run.out, '\t'),
              Table('\t', {{"Fast", "/a", "Pending"}, {"Fast", "/b", "Pending"}}));
}

// The cases cross two conditions, an unanswered engine and a failed row, to fix which exit status
// wins when both occur.
struct EngineExitCase {
    const char* name;
    int status;  // of the second engine's page
    bool verify; // --verify, with a row that fails
    int exitCode;
};

// SetUp of CliTest still runs before each case, so the test body only replaces the engine list and
// adds its own two pages.
class CliEngineExit : public CliTest, public ::testing::WithParamInterface<EngineExitCase> {};

// 4 when the run finished but an engine did not answer some phrase, also over a failed row.
TEST_P(CliEngineExit, TheExitStatusSaysWhetherEveryEngineAnswered) {
    const EngineExitCase& c = GetParam();
    // /gone answers 404, but that counts only once --verify checks the rows: AllAnswered has the
    // same row and expects 0, RowFailed expects 1.
    server.Get("/first", TestServer::Text(Page({"/a", "/gone"})));
    server.Get("/second", TestServer::Text(Page({"/c"}), c.status));
    WriteLines(folder.File("Vestrel.lst"),
               {Engine("First", "/first"), Engine("Second", "/second")});
    // Two phrases mean two requests to each engine. A pause of 0 keeps the program from spacing
    // them out and slowing every case.
    std::vector<std::string> args = {"-q", "search",    "--engine-pause",
                                     "0",  "--phrases", folder.File("p.txt")};
    if (c.verify) {
        args.push_back("--verify");
    }
    WriteLines(folder.File("p.txt"), {"cats", "dogs"});
    const ProcessOutcome run = Run(args);
    // For BlockedAndRowFailed, the 403 of the second engine alone would give 4 and the failed
    // /gone row alone would give 1; the expected value is 4.
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
}

// The lambda turns the case name into part of the test name. GoogleTest requires such names to be
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, CliEngineExit,
                         ::testing::Values(EngineExitCase{"AllAnswered", 200, false, 0},
                                           EngineExitCase{"RowFailed", 200, true, 1},
                                           EngineExitCase{"Blocked", 403, false, 4},
                                           EngineExitCase{"BlockedAndRowFailed", 403, true, 4},
                                           EngineExitCase{"Failed", 500, false, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

// The report a script reads: every engine for every phrase, blocked and suspended included.
TEST_F(CliTest, ReportWritesEveryOutcomeAsJson) {
    // The page is served with an ordinary success status, so the block can only be recognised from
    // the body.
    server.Get("/blocked", TestServer::Text("<div class=\"g-recaptcha\"></div>"));
    WriteLines(folder.File("Vestrel.lst"), {Engine("Fast", "/fast"), Engine("Wall", "/blocked")});
    // The second phrase is needed for the suspension: "cats" meets the CAPTCHA page, and "dogs" is
    // then not sent to that engine at all.
    WriteLines(folder.File("p.txt"), {"cats", "dogs"});
    const std::string report = folder.File("report.json");
    const ProcessOutcome run = Run(
        {"search", "--engine-pause", "0", "--phrases", folder.File("p.txt"), "--report", report});
    EXPECT_EQ(run.exitCode, 4) << run.err;
    EXPECT_NE(run.err.find("Wall: 0 pages answered, 1 blocked, 0 failed, 1 suspended; 0 rows"),
              std::string::npos)
        << run.err;
    const nlohmann::json json = nlohmann::json::parse(ReadBytes(report));
    EXPECT_EQ(json["completion"],
              "Completed Search - 1 of 2 engines suspended: Wall (CAPTCHA page)");
    const nlohmann::json& outcomes = json["outcomes"];
    // Two phrases times two engines give four entries, grouped by phrase: 0 and 1 belong to
    // "cats", 2 and 3 to "dogs", with Fast before Wall.
    ASSERT_EQ(outcomes.size(), 4u);
    EXPECT_EQ(outcomes[0]["engine"], "Fast");
    EXPECT_EQ(outcomes[0]["phrase"], "cats");
    EXPECT_EQ(outcomes[0]["outcome"], "answered");
    EXPECT_EQ(outcomes[0]["http_status"], 200);
    // Links found and rows added are separate figures. They agree here because this is the first
    // answer and nothing on the page is excluded or already listed.
    EXPECT_EQ(outcomes[0]["links"], 2);
    EXPECT_EQ(outcomes[0]["rows"], 2);
    EXPECT_GT(outcomes[0]["bytes"].get<int>(), 0);
    EXPECT_TRUE(outcomes[0]["suspended_until"].is_null());
    EXPECT_EQ(outcomes[1]["outcome"], "blocked");
    EXPECT_EQ(outcomes[1]["reason"], "CAPTCHA page");
    EXPECT_EQ(outcomes[1]["rows"], 0);
    EXPECT_TRUE(outcomes[1]["suspended_until"].is_string());
    EXPECT_EQ(outcomes[3]["engine"], "Wall");
    EXPECT_EQ(outcomes[3]["phrase"], "dogs");
    EXPECT_EQ(outcomes[3]["outcome"], "suspended");
    // Zero stands for no HTTP answer, as no request was made for this phrase.
    EXPECT_EQ(outcomes[3]["http_status"], 0);
    // The skipped phrase repeats the time set by the block, so being skipped does not prolong the
    // suspension.
    EXPECT_EQ(outcomes[3]["suspended_until"], outcomes[1]["suspended_until"]);
}

// --proxy: every request through the proxy named; its password may come from the environment,
// where no other user can read it off the command line.
TEST_F(CliTest, ProxyCarriesEveryRequest) {
    const TinyProxy proxy("alice", "s3cret");
    const std::string address = "http://alice@127.0.0.1:" + std::to_string(proxy.Port());
    const ProcessOutcome refused = Run({"--proxy", proxy.Url(), "search", "cats"});
    EXPECT_EQ(refused.exitCode, 4) << refused.err;
    EXPECT_NE(refused.err.find("Fast (proxy needs a login)"), std::string::npos) << refused.err;
    const ProcessOutcome noPassword = Run({"--proxy", address, "search", "cats"});
    EXPECT_EQ(noPassword.exitCode, 2) << noPassword.err;
    EXPECT_NE(noPassword.err.find("VESTREL_PROXY_PASSWORD"), std::string::npos) << noPassword.err;

    ::setenv("VESTREL_PROXY_PASSWORD", "s3cret", 1);
    const ProcessOutcome run = Run({"-q", "--proxy", address, "search", "cats"});
    ::unsetenv("VESTREL_PROXY_PASSWORD");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(FourColumns(run.out, '\t'), Table('\t', {{"Fast", "/a", "Pending"},
                                                       {"Fast", "/b", "Pending"},
                                                       {"More", "/c", "Pending"}}));
    for (const SeenRequest& request : server.Requests()) {
        EXPECT_NE(request.Header("Via").find("tinyproxy"), std::string::npos) << request.path;
    }
}

// --proxy-list: the requests spread over the file's proxies; one that refuses is set aside and
// named in the end status and the report, each outcome names its proxy; with none left the
// engines fail, exit 4; a list that cannot be used is refused before anything is asked.
TEST_F(CliTest, ProxyListSpreadsTheRequestsAndNamesTheProxiesSetAside) {
    const TinyProxy p1({}, {}, "p1"), p2({}, {}, "p2");
    const std::string refusing = "http://127.0.0.1:" + std::to_string(ClosedPort());
    const std::string list = folder.File("proxies.txt");
    WriteLines(list, {"# two that work, one that does not", refusing, p1.Url(), p2.Url()});
    const std::string report = folder.File("report.json");
    const ProcessOutcome run = Run({"--proxy-list", list, "search", "--engine-pause", "0", "cats",
                                    "dogs", "--report", report});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(FourColumns(run.out, '\t'), Table('\t', {{"Fast", "/a", "Pending"},
                                                       {"Fast", "/b", "Pending"},
                                                       {"More", "/c", "Pending"}}));
    EXPECT_NE(run.err.find("1 proxy set aside: " + refusing + " (proxy refused the connection)"),
              std::string::npos)
        << run.err;
    const nlohmann::json json = nlohmann::json::parse(ReadBytes(report));
    ASSERT_EQ(json["proxies_set_aside"].size(), 1u);
    EXPECT_EQ(json["proxies_set_aside"][0]["proxy"], refusing);
    EXPECT_EQ(json["proxies_set_aside"][0]["reason"], "proxy refused the connection");
    std::set<std::string> through;
    for (const auto& outcome : json["outcomes"]) {
        through.insert(outcome["proxy"].get<std::string>());
    }
    EXPECT_EQ(through, (std::set<std::string>{p1.Url(), p2.Url()}));
    for (const SeenRequest& request : server.Requests()) {
        EXPECT_FALSE(ViaName(request).empty()) << request.path;
    }

    WriteLines(list, {refusing});
    const ProcessOutcome none = Run({"--proxy-list", list, "search", "cats"});
    EXPECT_EQ(none.exitCode, 4) << none.err;
    EXPECT_NE(none.err.find("Fast (no proxy left)"), std::string::npos) << none.err;

    WriteLines(list, {p1.Url(), "proxy.example:3128"});
    const ProcessOutcome bad = Run({"--proxy-list", list, "search", "cats"});
    EXPECT_EQ(bad.exitCode, 2) << bad.err;
    EXPECT_NE(bad.err.find("line 2: A proxy address starts with http://"), std::string::npos)
        << bad.err;
    WriteLines(list, {"http://alice@127.0.0.1:3128"});
    const ProcessOutcome noPassword = Run({"--proxy-list", list, "search", "cats"});
    EXPECT_EQ(noPassword.exitCode, 2) << noPassword.err;
    EXPECT_NE(noPassword.err.find("VESTREL_PROXY_PASSWORD"), std::string::npos) << noPassword.err;
    const ProcessOutcome both = Run({"--proxy", p1.Url(), "--proxy-list", list, "search", "cats"});
    EXPECT_EQ(both.exitCode, 2) << both.err;
}

// --request-style: the browser's request gives the same rows, over HTTP/1.1 with a browser's
// agent; the classic one is the default; another word is a usage error.
TEST_F(CliTest, RequestStyleBrowserGivesTheSameRows) {
    const ProcessOutcome classic = Run({"-q", "search", "--engine-pause", "0", "cats"});
    EXPECT_EQ(classic.exitCode, 0) << classic.err;
    EXPECT_EQ(server.Requests().back().version, "HTTP/1.0");
    server.ClearRequests();
    const ProcessOutcome browser =
        Run({"-q", "--request-style", "browser", "search", "--engine-pause", "0", "cats"});
    EXPECT_EQ(browser.exitCode, 0) << browser.err;
    EXPECT_EQ(browser.out, classic.out);
    ASSERT_FALSE(server.Requests().empty());
    for (const SeenRequest& request : server.Requests()) {
        EXPECT_EQ(request.version, "HTTP/1.1") << request.path;
        EXPECT_NE(request.Header("User-Agent").find("Firefox/"), std::string::npos);
    }
    const ProcessOutcome wrong = Run({"--request-style", "chrome", "search", "cats"});
    EXPECT_EQ(wrong.exitCode, 2) << wrong.err;
}

// On a pipe, a line as each phrase is done: how many of all, the rows so far, the time.
// --ca-file: a bundle to trust instead of the system's, for result pages and checks alike; without
// it, the bundle the environment names. A server no trusted CA signs is refused either way.
TEST_F(CliTest, CaFileTrustsTheServersItsCaSigns) {
    TestServer secure(TestServer::Https);
    TestServer stranger(TestServer::HttpsOtherCa);
    stranger.Get("/x", TestServer::Text("page x"));
    secure.Get("/serp", TestServer::Text(Page({secure.Url("/a"), stranger.Url("/x")})));
    secure.Get("/a", TestServer::Text("page a"));
    WriteLines(folder.File("Vestrel.lst"), {"Secure," + secure.Url("/serp") + "?q=,@"});
    const std::string rows = "engine\tphrase\turl\tstatus\r\nSecure\tcats\t" + secure.Url("/a") +
                             "\tPassed\r\nSecure\tcats\t" + stranger.Url("/x") + "\tFailed\r\n";

    // The bundles the environment may name are the system's, or none.
    std::optional<ScopedEnvironment> sslCertFile(std::in_place, "SSL_CERT_FILE", std::nullopt);
    const ScopedEnvironment curlCaBundle("CURL_CA_BUNDLE", std::nullopt);
    const ProcessOutcome untrusted = Run({"search", "--verify", "cats"});
    EXPECT_EQ(untrusted.exitCode, 4) << untrusted.err;
    EXPECT_NE(untrusted.err.find("TLS certificate not trusted"), std::string::npos)
        << untrusted.err;

    const ProcessOutcome named =
        Run({"-q", "--ca-file", TestServer::CaFile(), "search", "--verify", "cats"});
    EXPECT_EQ(named.exitCode, 1) << named.err;
    EXPECT_EQ(FourColumns(named.out, '\t'), rows);

    sslCertFile.emplace("SSL_CERT_FILE", TestServer::CaFile());
    const ProcessOutcome fromEnvironment = Run({"-q", "search", "--verify", "cats"});
    EXPECT_EQ(fromEnvironment.exitCode, 1) << fromEnvironment.err;
    EXPECT_EQ(FourColumns(fromEnvironment.out, '\t'), rows);
    EXPECT_TRUE(stranger.Requests().empty());
}

// On a pipe, a line as each phrase is done: how many of all, the rows so far, the time.
TEST_F(CliTest, ProgressLinesCountThePhrases) {
    WriteLines(folder.File("p.txt"), {"cats", "dogs"});
    const ProcessOutcome run =
        Run({"search", "--engine-pause", "0", "--phrases", folder.File("p.txt")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The leading line break pins the text to the start of a line, and the time is matched only as
    // far as "0:0" so that the exact second may vary. The count stays at 3 rows for the second
    // phrase, whose links are already listed.
    EXPECT_NE(run.err.find("\n1/2 phrases, 3 rows, 0:0"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("\n2/2 phrases, 3 rows, 0:0"), std::string::npos) << run.err;
}

TEST_F(CliTest, ProgressLinesOnAPipeAndNothingWhenQuiet) {
    const ProcessOutcome shown = Run({"search", "cats"});
    // The line break right after the words shows that no list of failed or suspended engines
    // follows.
    EXPECT_NE(shown.err.find("Completed Search\n"), std::string::npos) << shown.err;
    EXPECT_EQ(shown.err.find('\r'), std::string::npos) << "no bar on a pipe";
    EXPECT_EQ(Run({"search", "cats", "--quiet"}).err, "");
}

TEST_F(CliTest, VerifyWritesStatusesBackAndTellsOfFailures) {
    const std::string saved = SavedSearch({Row("Fast", "/a"), Row("Fast", "/gone")});
    const ProcessOutcome run = Run({"-q", "verify", saved});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    const SearchFileReading reading = ReadSearchFile(saved);
    ASSERT_EQ(reading.Document.Rows.size(), 2u);
    EXPECT_EQ(reading.Document.Rows[0].Status, kStatusPassed);
    EXPECT_EQ(reading.Document.Rows[1].Status, kStatusFailed);
    EXPECT_EQ(reading.Document.Keywords, "cats");

    const std::string good = SavedSearch({Row("Fast", "/a"), Row("Fast", "/b")}, "good.vsrk");
    const std::string csv = folder.File("good.csv");
    EXPECT_EQ(Run({"-q", "verify", good, "-o", csv}).exitCode, 0);
    EXPECT_EQ(FourColumns(ReadBytes(csv), ','),
              Table(',', {{"Fast", "/a", "Passed"}, {"Fast", "/b", "Passed"}}));
    // The saved search itself is left as it was when the rows go elsewhere.
    EXPECT_EQ(ReadSearchFile(good).Document.Rows[0].Status, kStatusPending);
}

// A phrase holding "@" and an address: the saved search reopens with the rows' own addresses,
// and verify asks those and nothing the phrase names.
TEST_F(CliTest, APhraseWithAtAndAnAddressSavesAndVerifiesTheRowsAlone) {
    const std::string phrase = "see@" + server.Url("/evil");
    const std::string out = folder.File("at.vsrk");
    ASSERT_EQ(Run({"-q", "search", "--engine", "Fast", phrase, "-o", out}).exitCode, 0);
    std::vector<ResultRow> rows = {Row("Fast", "/a"), Row("Fast", "/b")};
    for (ResultRow& row : rows) {
        row.Phrase = phrase;
    }
    EXPECT_EQ(ReadSearchFile(out).Document.Rows, rows);
    const size_t asked = server.RequestedPaths().size();
    EXPECT_EQ(Run({"-q", "verify", out}).exitCode, 0);
    const std::vector<std::string> paths = server.RequestedPaths();
    for (size_t i = asked; i < paths.size(); ++i) {
        EXPECT_TRUE(paths[i] == "/a" || paths[i] == "/b") << paths[i];
    }
    EXPECT_EQ(ReadSearchFile(out).Document.Rows.size(), 2u);
}

TEST_F(CliTest, GetAllSavesEveryPage) {
    const std::string saved = SavedSearch({Row("Fast", "/a"), Row("Fast", "/b")});
    const std::string pages = folder.File("pages");
    std::filesystem::create_directory(pages);
    const ProcessOutcome run = Run({"-q", "--parallel", "4", "get-all", saved, pages});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The bodies are compared and not the file names. A directory is iterated in no particular
    // order, and four transfers may finish in any order, so the list is sorted before the
    // comparison.
    std::vector<std::string> bodies;
    for (const auto& entry : std::filesystem::directory_iterator(pages)) {
        bodies.push_back(ReadBytes(entry.path().string()));
    }
    std::sort(bodies.begin(), bodies.end());
    EXPECT_EQ(bodies, (std::vector<std::string>{"page a", "page b"}));

    // A page that cannot be fetched makes the whole command end with 1, the same status that
    // verify gives for a failed row.
    const std::string failing = SavedSearch({Row("Fast", "/gone")}, "failing.vsrk");
    EXPECT_EQ(Run({"-q", "get-all", failing, pages}).exitCode, 1);
}

TEST_F(CliTest, ExportIsTheWindowsExportOfTheSavedRows) {
    // Rows with what each format must escape: a comma, quotes, a tab, a byte that is not UTF-8.
    const std::vector<ResultRow> rows = {
        {"Fast, \"quoted\"", "ca\tts", "http://x.example/a?b=1,2", "Passed", kImagePassed},
        {"Fast", "caf\xe9", "http://x.example/\xe9t\xe9", "Failed", kImageFailed},
    };
    const std::string saved = SavedSearch(rows);
    // The expected rows are read back from the saved file and not taken from the list above, so
    // whatever saving does to a tab or a non-UTF-8 byte is the same on both sides of the
    // comparison.
    const std::vector<ResultRow> read = ReadSearchFile(saved).Document.Rows;
    // The loop runs over the program's own table of formats, so a format added there is tested
    // without a change here.
    for (const ExportFormat& format : ExportFormats()) {
        SCOPED_TRACE(std::string(format.Name));
        const std::string out = folder.File("export." + std::string(format.Suffix));
        const ProcessOutcome run = Run({"export", saved, out});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(ReadBytes(out), ExportFileBytes(format, "cats", read));
    }
}

// A search saved with -o keeps each row's details beside it: verify keeps them, export writes
// them, and the merged and domain views are made of them. The saved search itself is the rows'
// four fields a line, as ever.
TEST_F(CliTest, DetailsSurviveTheSavedSearchVerifyAndExport) {
    const std::string saved = folder.File("found.vsrk");
    ASSERT_EQ(Run({"-q", "search", "cats", "-o", saved}).exitCode, 0);
    EXPECT_EQ(ReadBytes(saved), ReadBytes(SavedSearch(SearchRows(), "plain.vsrk")));
    ASSERT_TRUE(std::filesystem::exists(saved + ".details"));
    const std::string csv = folder.File("rows.csv");
    ASSERT_EQ(Run({"-q", "export", saved, csv}).exitCode, 0);
    EXPECT_EQ(ReadBytes(csv),
              ExportFileBytes(*FormatForSuffix("csv"), "cats", SearchRows(), SearchDetails()));

    ASSERT_EQ(Run({"-q", "verify", saved}).exitCode, 0);
    std::vector<ResultRow> verified = SearchRows();
    for (ResultRow& row : verified) {
        row.Status = kStatusPassed;
    }
    ASSERT_EQ(Run({"-q", "export", saved, csv}).exitCode, 0);
    EXPECT_EQ(ReadBytes(csv),
              ExportFileBytes(*FormatForSuffix("csv"), "cats", verified, SearchDetails()));

    const std::string merged = folder.File("merged.tsv");
    ASSERT_EQ(Run({"-q", "export", "--merged", saved, merged}).exitCode, 0);
    EXPECT_EQ(ReadBytes(merged), "title\turl\tfound_by\tengines\tbest_rank\tscore\r\n"
                                 "result\t" +
                                     server.Url("/b") +
                                     "\tFast 2, More 1\t2\t1\t1.5\r\n"
                                     "result\t" +
                                     server.Url("/a") +
                                     "\tFast 1\t1\t1\t1\r\n"
                                     "result\t" +
                                     server.Url("/c") + "\tMore 2\t1\t2\t0.5\r\n");
    const std::string domains = folder.File("domains.csv");
    ASSERT_EQ(Run({"-q", "export", "--by-domain", saved, domains}).exitCode, 0);
    EXPECT_EQ(ReadBytes(domains), "domain,results,engines,urls\r\n127.0.0.1,3,2," +
                                      server.Url("/b") + " " + server.Url("/a") + " " +
                                      server.Url("/c") + "\r\n");
    // The views are tables; the page of rows is not one of them.
    const ProcessOutcome html = Run({"-q", "export", "--merged", saved, folder.File("m.html")});
    EXPECT_EQ(html.exitCode, 2);
    EXPECT_EQ(Run({"-q", "export", "--merged", "--by-domain", saved, merged}).exitCode, 2);
    // A saved search of earlier builds, without details, exports empty details.
    std::filesystem::remove(saved + ".details");
    ASSERT_EQ(Run({"-q", "export", saved, csv}).exitCode, 0);
    EXPECT_EQ(ReadBytes(csv), ExportFileBytes(*FormatForSuffix("csv"), "cats", verified));
}

TEST_F(CliTest, EnginesAndExclusionLists) {
    // The bare command and its "list" form must print the same.
    EXPECT_EQ(Run({"engines"}).out, "Fast\nMore\n");
    EXPECT_EQ(Run({"engines", "list"}).out, "Fast\nMore\n");
    WriteLines(folder.File("new.vsri"), {Engine("Third", "/third")});
    // Imported engines are appended to the program's list and keep the order: Third comes last in
    // the next listing.
    EXPECT_EQ(Run({"-q", "engines", "import", folder.File("new.vsri")}).exitCode, 0);
    EXPECT_EQ(Run({"engines", "list"}).out, "Fast\nMore\nThird\n");

    WriteLines(folder.File("other.lst"), {"Solo,http://solo.example/?q=,@"});
    // --engines replaces the program's list for that run alone, so none of the three engines above
    // is printed.
    EXPECT_EQ(Run({"--engines", folder.File("other.lst"), "engines"}).out, "Solo\n");

    // Each addition is a process of its own, so the listing afterwards proves that entries were
    // stored. They stay in the order they were added, unsorted.
    EXPECT_EQ(Run({"exclude", "add", "tracker.example"}).exitCode, 0);
    EXPECT_EQ(Run({"exclude", "add", "ads."}).exitCode, 0);
    EXPECT_EQ(Run({"exclude", "list"}).out, "tracker.example\nads.\n");
    EXPECT_EQ(ReadLines(folder.File("exclude.lst")),
              (std::vector<std::string>{"tracker.example", "ads."}));
}

// A result page of two results and the engine's own links around them.
constexpr const char* kResultPage = R"(<html><body>
<a class="nav" href="/settings">Settings</a>
<div class="hit"><h2><a href="/one">One</a></h2><a class="more" href="/one/more">more</a></div>
<div class="hit"><h2><a href="/two">Two</a></h2></div>
<div class="hit"><h2><a href="/three">Three</a></h2></div>
<a class="nav" href="/help">Help</a>
</body></html>)";

TEST_F(CliTest, HarvestPrintsThePagesLinksAndHonoursARule) {
    WriteLines(folder.File("page.html"), {kResultPage});
    const std::string base = "http://engine.example/search?q=x";
    const ProcessOutcome every = Run({"harvest", folder.File("page.html"), "--base", base});
    EXPECT_EQ(every.exitCode, 0) << every.err;
    EXPECT_EQ(every.out, "http://engine.example/settings\nhttp://engine.example/one\n"
                         "http://engine.example/one/more\nhttp://engine.example/two\n"
                         "http://engine.example/three\nhttp://engine.example/help\n");

    // The rule keeps links inside an h2 within an element of class "hit". That drops the two
    // navigation links and also /one/more, which is inside the hit but outside its heading,
    // leaving three of six.
    WriteLines(folder.File("profiles.lst"), {"Fast,.hit <h2>"});
    const ProcessOutcome results = Run({"harvest", folder.File("page.html"), "--base", base,
                                        "--engine", "Fast", "--results-only"});
    EXPECT_EQ(results.out, "http://engine.example/one\nhttp://engine.example/two\n"
                           "http://engine.example/three\n");
    // An engine without a rule lists every link, and says so.
    const ProcessOutcome noRule = Run({"harvest", folder.File("page.html"), "--base", base,
                                       "--engine", "More", "--results-only"});
    // Without a rule the output falls back to the full list, and the notice goes to standard
    // error, where it cannot mix with the links.
    EXPECT_EQ(noRule.out, every.out);
    EXPECT_NE(noRule.err.find("More"), std::string::npos) << noRule.err;
}

TEST_F(CliTest, ProfileLearnPrintsSavesAndListsTheRule) {
    WriteLines(folder.File("page.html"), {kResultPage});
    const ProcessOutcome learned =
        Run({"profile", "learn", "--engine", "Fast", "--page", folder.File("page.html"), "--base",
             "http://engine.example/", "--result", "http://engine.example/one", "--result",
             "http://engine.example/two"});
    ASSERT_EQ(learned.exitCode, 0) << learned.err;
    ASSERT_FALSE(learned.out.empty());
    const std::string rule = learned.out.substr(0, learned.out.size() - 1);
    EXPECT_EQ(ReadLines(folder.File("profiles.lst")), (std::vector<std::string>{"Fast," + rule}));
    EXPECT_EQ(Run({"profile", "list"}).out, "Fast\t" + rule + "\n");
    // The rule keeps the three results and nothing else.
    const ProcessOutcome kept =
        Run({"harvest", folder.File("page.html"), "--base", "http://engine.example/", "--engine",
             "Fast", "--results-only"});
    EXPECT_EQ(kept.out, "http://engine.example/one\nhttp://engine.example/two\n"
                        "http://engine.example/three\n");

    // As JSON: each result's rank, address, title and snippet.
    const ProcessOutcome json =
        Run({"harvest", folder.File("page.html"), "--base", "http://engine.example/", "--engine",
             "Fast", "--results-only", "--format", "json"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const nlohmann::json array = nlohmann::json::parse(json.out);
    ASSERT_EQ(array.size(), 3u);
    EXPECT_EQ(array[1]["rank"], 2);
    EXPECT_EQ(array[1]["url"], "http://engine.example/two");
    EXPECT_EQ(array[1]["title"], "Two");
    EXPECT_TRUE(array[1].contains("snippet"));
    EXPECT_EQ(Run({"harvest", folder.File("page.html"), "--base", "http://engine.example/",
                   "--format", "xml"})
                  .exitCode,
              2);

    const ProcessOutcome nothing =
        Run({"profile", "learn", "--engine", "Fast", "--page", folder.File("page.html"), "--base",
             "http://engine.example/", "--result", "http://elsewhere.example/"});
    EXPECT_EQ(nothing.exitCode, 1);
    EXPECT_NE(nothing.err.find("http://elsewhere.example/"), std::string::npos) << nothing.err;
}

// A page of results with the engine's pager: "Next" and a numbered link lead to page 2.
constexpr const char* kPagedPage = R"(<html><body>
<div class="hit"><h2><a href="/one">One</a></h2></div>
<div class="hit"><h2><a href="/two">Two</a></h2></div>
<nav><a class="pg" href="/search?q=x&amp;first=1">1</a><a class="pg" href="/search?q=x&amp;first=11">2</a>
<a class="pg pg-fwd" href="/search?q=x&amp;first=11">Next</a></nav>
</body></html>)";

TEST_F(CliTest, ProfileLearnNextSavesTheNextPageRuleBesideTheResultRule) {
    WriteLines(folder.File("page.html"), {kPagedPage});
    WriteLines(folder.File("profiles.lst"), {"Fast,.hit <h2>", "Other,a.r"});
    const ProcessOutcome learned =
        Run({"profile", "learn", "--engine", "Fast", "--page", folder.File("page.html"), "--base",
             "http://engine.example/", "--next", "http://engine.example/search?q=x&first=11"});
    ASSERT_EQ(learned.exitCode, 0) << learned.err;
    EXPECT_EQ(learned.out, "next a.pg-fwd\n");
    EXPECT_EQ(ReadLines(folder.File("profiles.lst")),
              (std::vector<std::string>{"Fast,.hit <h2> ; next a.pg-fwd", "Other,a.r"}));
    // Learning the results again keeps the next-page rule.
    const ProcessOutcome results =
        Run({"profile", "learn", "--engine", "Fast", "--page", folder.File("page.html"), "--base",
             "http://engine.example/", "--result", "http://engine.example/one", "--result",
             "http://engine.example/two"});
    ASSERT_EQ(results.exitCode, 0) << results.err;
    EXPECT_EQ(ReadLines(folder.File("profiles.lst")).front(),
              "Fast," + results.out.substr(0, results.out.size() - 1) + " ; next a.pg-fwd");

    const ProcessOutcome elsewhere =
        Run({"profile", "learn", "--engine", "Fast", "--page", folder.File("page.html"), "--base",
             "http://engine.example/", "--next", "http://elsewhere.example/"});
    EXPECT_EQ(elsewhere.exitCode, 1);
    EXPECT_NE(elsewhere.err.find("no next-page rule learned"), std::string::npos) << elsewhere.err;

    // One result alone: the reason, and the file as it was.
    const std::vector<std::string> before = ReadLines(folder.File("profiles.lst"));
    const ProcessOutcome one =
        Run({"profile", "learn", "--engine", "Fast", "--page", folder.File("page.html"), "--base",
             "http://engine.example/", "--result", "http://engine.example/one"});
    EXPECT_EQ(one.exitCode, 1);
    EXPECT_EQ(one.err, "vestrel-cli: no rule learned: mark two or more results: one alone does "
                       "not show what the engine's results share\n");
    EXPECT_EQ(ReadLines(folder.File("profiles.lst")), before);
}

TEST_F(CliTest, SearchPagesReadsEachEnginesNextPages) {
    server.Get("/paged", [](const httplib::Request& request, httplib::Response& response) {
        const std::string page = request.has_param("p") ? request.get_param_value("p") : "1";
        response.set_content("<a href=\"/r" + page + "\">r</a><a href=\"/paged?q=x&p=" +
                                 std::to_string(std::stoi(page) + 1) + "\">Next</a>",
                             "text/html");
    });
    server.Otherwise(TestServer::Text("page"));
    WriteLines(folder.File("Vestrel.lst"), {Engine("Fast", "/paged")});
    WriteLines(folder.File("exclude.lst"), {"/paged"});
    for (const auto& [pages, rows] :
         std::vector<std::pair<std::string, std::vector<std::array<std::string, 3>>>>{
             {"1", {{"Fast", "/r1", "Pending"}}},
             {"3",
              {{"Fast", "/r1", "Pending"},
               {"Fast", "/r2", "Pending"},
               {"Fast", "/r3", "Pending"}}}}) {
        const ProcessOutcome run =
            Run({"-q", "search", "--engine-pause", "0", "--pages", pages, "cats"});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(FourColumns(run.out, '\t'), Table('\t', rows));
    }
}

// Results only in a search: the links the rule drops are never requested.
TEST_F(CliTest, SearchResultsOnlyNeverAsksForDroppedLinks) {
    server.Get("/ruled", TestServer::Text(kResultPage));
    for (const char* path : {"/one", "/two", "/three", "/one/more", "/settings", "/help"}) {
        server.Get(path, TestServer::Text("page"));
    }
    WriteLines(folder.File("Vestrel.lst"), {Engine("Fast", "/ruled")});
    WriteLines(folder.File("profiles.lst"), {"Fast,.hit <h2>"});
    const ProcessOutcome run = Run({"-q", "search", "--results-only", "cats"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(FourColumns(run.out, '\t'), Table('\t', {{"Fast", "/one", "Pending"},
                                                       {"Fast", "/two", "Pending"},
                                                       {"Fast", "/three", "Pending"}}));
    for (const std::string& path : server.RequestedPaths()) {
        EXPECT_TRUE(path != "/settings" && path != "/help" && path != "/one/more") << path;
    }
}

// Any part of the message is enough to match, which leaves the rest of the wording free.
struct ExitCase {
    const char* name;
    std::vector<std::string> args; // "{dir}" stands for the program folder
    int exitCode;
    const char* message; // part of standard error
};

class CliExitCodes : public CliTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(CliExitCodes, StatusAndMessage) {
    std::vector<std::string> args;
    // The argument is taken by value because the placeholder is replaced inside it, and the
    // parameters of a case are const.
    for (std::string arg : GetParam().args) {
        // Only the first placeholder in an argument is replaced; 5 is the length of "{dir}". The
        // replacement must end in a separator, since the cases write "{dir}saved.vsrk" with none
        // of their own.
        if (const size_t at = arg.find("{dir}"); at != std::string::npos) {
            arg.replace(at, 5, folder.File(""));
        }
        args.push_back(arg);
    }
    // Written for every case, also those that do not use it, so that saved.vsrk exists wherever a
    // case names it.
    SavedSearch({Row("Fast", "/a")});
    const ProcessOutcome run = Run(args);
    EXPECT_EQ(run.exitCode, GetParam().exitCode) << run.err;
    // An empty message is found at position 0, so the Version case passes here whatever is
    // printed.
    EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
    if (GetParam().exitCode >= 2) {
        // The message stands on a line of its own, after any progress lines.
        const size_t line = run.err.rfind('\n', run.err.find(GetParam().message));
        // The line starts one past the last line break before the message, or at 0 when the
        // message is on the first line. The comparison then covers the 13 characters of the
        // "vestrel-cli: " prefix.
        const size_t start = line == std::string::npos ? 0 : line + 1;
        EXPECT_EQ(run.err.compare(start, 13, "vestrel-cli: "), 0) << run.err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliExitCodes,
    ::testing::Values(
        ExitCase{"NoCommand", {}, 2, "A subcommand is required"},
        ExitCase{"UnknownCommand", {"fetch"}, 2, "subcommand"},
        ExitCase{"SearchWithoutPhrase", {"search"}, 2, "phrases"},
        ExitCase{
            "PhrasesAndPhraseFile", {"search", "cats", "--phrases", "{dir}p.txt"}, 2, "excludes"},
        ExitCase{
            "UnknownEngine", {"search", "--engine", "Nope", "cats"}, 2, "no engine named Nope"},
        ExitCase{"UnknownOutputSuffix", {"search", "cats", "-o", "{dir}out.pdf"}, 2, "out.pdf"},
        ExitCase{
            "ParallelOutOfRange", {"--parallel", "0", "verify", "{dir}saved.vsrk"}, 2, "parallel"},
        ExitCase{"ExportToASavedSearch", {"export", "{dir}saved.vsrk", "{dir}x.vsrk"}, 2, "x.vsrk"},
        ExitCase{"MissingSavedSearch", {"verify", "{dir}missing.vsrk"}, 3, "Cannot open file"},
        ExitCase{"UnwritableOutput",
                 {"export", "{dir}saved.vsrk", "{dir}no/such/out.csv"},
                 3,
                 "Cannot create file"},
        ExitCase{"MissingPhraseFile",
                 {"search", "--phrases", "{dir}nothing.txt"},
                 3,
                 "Cannot open file"},
        ExitCase{
            "MissingImport", {"engines", "import", "{dir}nothing.vsri"}, 3, "Cannot open file"},
        ExitCase{"PhraseWithALineBreak", {"search", "cats\ndogs"}, 2, "line break"},
        ExitCase{"PhraseWithACarriageReturn", {"search", "cats", "a\rb"}, 2, "line break"},
        ExitCase{"PhraseFileNameWithALineBreak",
                 {"search", "--phrases", "{dir}p\nq.txt"},
                 2,
                 "line break"},
        ExitCase{"ExclusionWithALineBreak", {"exclude", "add", "a\nb"}, 2, "line break"},
        ExitCase{"PauseOutOfRange", {"search", "--engine-pause", "61", "cats"}, 2, "engine-pause"},
        ExitCase{"NegativePause", {"search", "--engine-pause", "-1", "cats"}, 2, "engine-pause"},
        ExitCase{"NoPages", {"search", "--pages", "0", "cats"}, 2, "pages"},
        ExitCase{"TooManyPages", {"search", "--pages", "11", "cats"}, 2, "pages"},
        ExitCase{"LearnWithNothingMarked",
                 {"profile", "learn", "--engine", "E", "--page", "{dir}p.html", "--base",
                  "http://e.example/"},
                 2,
                 "--result (two or more) or --next"},
        ExitCase{"UnwritableReport",
                 {"search", "cats", "--report", "{dir}no/such/report.json"},
                 3,
                 "Cannot create file"},
        ExitCase{"ProxyOfUnknownScheme",
                 {"--proxy", "ftp://p:21", "search", "cats"},
                 2,
                 "A proxy address starts with http://"},
        ExitCase{"ProxyWithAPath",
                 {"--proxy", "http://p:3128/x", "search", "cats"},
                 2,
                 "names a host and a port"},
        ExitCase{"MissingCaFile",
                 {"--ca-file", "{dir}none.pem", "verify", "{dir}saved.vsrk"},
                 2,
                 "Cannot open file"},
        ExitCase{"CaFileAFolder",
                 {"--ca-file", "{dir}", "verify", "{dir}saved.vsrk"},
                 2,
                 "is not a file"},
        ExitCase{"Version", {"--version"}, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A proxy address the checks refuse is told without its password, whatever is wrong with it.
TEST_F(CliTest, ARefusedProxyAddressIsToldWithoutItsPassword) {
    for (const std::string address :
         {"http://alice:PW1234@127.0.0.1:99999", "http://alice:PW1234@proxy example:3128",
          "ftp://alice:PW1234@p:21", "alice:PW1234@p:3128", "http://alice:PW1234@p:3128/x",
          "http://alice:PW1234@", "socks5://alice:PW/1234@p:1080", "http://alice:PW1234@h@:99999",
          "HTTP://alice:PW1234@[::1:3128"}) {
        SCOPED_TRACE(address);
        const ProcessOutcome run = Run({"--proxy", address, "search", "cats"});
        EXPECT_EQ(run.exitCode, 2) << run.err;
        EXPECT_NE(run.err.find("vestrel-cli: "), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("PW"), std::string::npos) << run.err;
        EXPECT_EQ(run.out.find("PW"), std::string::npos) << run.out;
    }
}

// A proxy that cannot be reached is each engine's outcome; its password is in no line of
// standard error, the report or the rows.
TEST_F(CliTest, AProxyPasswordIsInNoOutputOfARun) {
    const std::string report = folder.File("report.json");
    const std::string out = folder.File("out.vsrk");
    const ProcessOutcome run = Run({"--proxy", "http://alice:PW1234@127.0.0.1:1", "search", "cats",
                                    "--report", report, "-o", out});
    EXPECT_EQ(run.exitCode, 4) << run.err;
    EXPECT_EQ(run.err.find("PW1234"), std::string::npos) << run.err;
    EXPECT_EQ(ReadBytes(report).find("PW1234"), std::string::npos);
    EXPECT_EQ(ReadBytes(out).find("PW1234"), std::string::npos);
    EXPECT_NE(ReadBytes(report).find("proxy refused the connection"), std::string::npos);
}

// A search to standard output whose journal cannot be made in the data folder warns once and
// runs; --no-journal keeps none on purpose.
TEST_F(CliTest, ASearchRunsWithoutAWritableDataFolder) {
    struct RestoreDataHome {
        std::optional<std::string> before;
        ~RestoreDataHome() {
            if (before) {
                ::setenv("XDG_DATA_HOME", before->c_str(), 1);
            } else {
                ::unsetenv("XDG_DATA_HOME");
            }
        }
    } restore{std::getenv("XDG_DATA_HOME") != nullptr
                  ? std::optional<std::string>(std::getenv("XDG_DATA_HOME"))
                  : std::nullopt};
    const std::string rows = Table(
        '\t', {{"Fast", "/a", "Pending"}, {"Fast", "/b", "Pending"}, {"More", "/c", "Pending"}});
    const std::string warning = "vestrel-cli: cannot keep a journal: ";
    const auto warnings = [&warning](const std::string& err) {
        size_t count = 0;
        for (size_t at = err.find(warning); at != std::string::npos;
             at = err.find(warning, at + 1)) {
            ++count;
        }
        return count;
    };
    // A file where the data folder would be: no folder can be made there, whoever runs it.
    const std::string blocked = folder.File("data-file");
    std::ofstream(blocked) << "x";
    std::vector<std::string> unwritable = {blocked};
    // A read-only data folder, for an ordinary user (root writes anyway).
    if (::geteuid() != 0) {
        const std::string readOnly = folder.File("read-only");
        std::filesystem::create_directory(readOnly);
        std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read |
                                                   std::filesystem::perms::owner_exec);
        unwritable.push_back(readOnly);
    }
    for (const std::string& data : unwritable) {
        SCOPED_TRACE(data);
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        const ProcessOutcome run = Run({"-q", "search", "cats"});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(FourColumns(run.out, '\t'), rows);
        EXPECT_EQ(warnings(run.err), 1u) << run.err;
        EXPECT_NE(run.err.find("; the run cannot be resumed\n"), std::string::npos) << run.err;

        // Nor a run history there: without either, nothing is left to warn of.
        const ProcessOutcome off = Run({"-q", "search", "--no-journal", "--no-history", "cats"});
        EXPECT_EQ(off.exitCode, 0) << off.err;
        EXPECT_EQ(FourColumns(off.out, '\t'), rows);
        EXPECT_EQ(off.err, "");
    }

    // With a data folder that could hold one, --no-journal makes none.
    const std::string data = folder.File("data");
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    const ProcessOutcome off = Run({"-q", "search", "--no-journal", "cats"});
    EXPECT_EQ(off.exitCode, 0) << off.err;
    EXPECT_FALSE(std::filesystem::exists(data + "/Vestrel/journals"));
    EXPECT_EQ(Run({"-q", "search", "--no-journal", "--resume", "cats"}).exitCode, 2);
    EXPECT_EQ(Run({"-q", "search", "--no-journal", "--journal", folder.File("j"), "cats"}).exitCode,
              2);
}

TEST_F(CliTest, VersionAndHelp) {
    const ProcessOutcome version = Run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // Compared whole with the version built into the test, so both programs must be built with the
    // same value.
    EXPECT_EQ(version.out, std::string("vestrel-cli ") + VESTREL_VERSION + "\n");
    // Help that was asked for is a success and goes to standard output, unlike the usage errors
    // above, which are looked for on standard error.
    for (const std::string command :
         {"search", "verify", "get-all", "export", "engines", "exclude", "harvest", "profile"}) {
        const ProcessOutcome help = Run({command, "--help"});
        EXPECT_EQ(help.exitCode, 0) << command;
        EXPECT_NE(help.out.find("vestrel-cli " + command), std::string::npos) << help.out;
    }
}

// Ctrl-C during a slow result page: the rows found before it are written, exit 130.
TEST_F(CliTest, InterruptKeepsTheRowsSoFar) {
    server.Get("/slow", server.SlowBody(std::chrono::seconds(30), Page({"/c"})));
    WriteLines(folder.File("Vestrel.lst"), {Engine("Fast", "/fast"), Engine("Slow", "/slow")});
    const std::string out = folder.File("partial.csv");
    // One at a time: the slow page is asked only once the fast one's rows are in.
    ChildProcess child(cli, {"--parallel", "1", "search", "cats", "-o", out});
    ASSERT_TRUE(WaitUntilRequested("/slow"));
    const auto pressed = std::chrono::steady_clock::now();
    child.Interrupt();
    const ProcessOutcome run = child.Wait();
    EXPECT_EQ(run.exitCode, 130) << run.err;
    EXPECT_LT(std::chrono::steady_clock::now() - pressed, std::chrono::seconds(10));
    EXPECT_EQ(FourColumns(ReadBytes(out), ','),
              Table(',', {{"Fast", "/a", "Pending"}, {"Fast", "/b", "Pending"}}));
}

// SIGTERM during verify: what answered is written back, the row whose request was cut off keeps
// the status it had (not a false "Failed"), and the exit status says SIGTERM ended it.
TEST_F(CliTest, TerminateDuringVerifyKeepsTheStatusOfTheRowCutOff) {
    server.Get("/slow", server.SlowBody(std::chrono::seconds(30), "late"));
    // The slow row starts as passed so that a wrong change to "Failed" shows. The first starts as
    // pending, and its change to passed proves that finished work was written back.
    const std::string saved =
        SavedSearch({Row("Fast", "/a"), Row("Fast", "/slow", kStatusPassed), Row("Fast", "/c")});
    ChildProcess child(cli, {"-q", "--parallel", "1", "verify", saved});
    ASSERT_TRUE(WaitUntilRequested("/slow"));
    child.Signal(SIGTERM);
    const ProcessOutcome run = child.Wait();
    // 128 plus 15, the number of SIGTERM.
    EXPECT_EQ(run.exitCode, 143) << run.err;
    SearchFileReading reading = ReadSearchFile(saved);
    // The file must still be readable as a whole after the signal, and only then can its rows be
    // checked.
    ASSERT_FALSE(reading.Failed());
    const std::vector<ResultRow>& rows = reading.Document.Rows;
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].Status, kStatusPassed);
    EXPECT_EQ(rows[1].Status, kStatusPassed);  // as it was, not "Failed"
    EXPECT_EQ(rows[2].Status, kStatusPending); // never asked
}

// A write to standard output that fails (a full disk) is an error, never a success.
TEST_F(CliTest, AFailedWriteToStandardOutputIsAnError) {
    // The exclusion list, and the profile list below, need an entry: a command with nothing to
    // print would write nothing and could not fail.
    WriteLines(folder.File("exclude.lst"), {"ads.example"});
    const std::vector<std::vector<std::string>> commands = {
        {"-q", "search", "cats"}, {"engines", "list"}, {"exclude", "list"}, {"profile", "list"}};
    WriteLines(folder.File("profiles.lst"), {"Fast,.hit"});
    for (const std::vector<std::string>& args : commands) {
        SCOPED_TRACE(args[1]);
        // /dev/full is a Linux device on which every write fails with "no space left", so standard
        // output can fail without filling a real disk.
        const ProcessOutcome run = RunProcess(cli, args, "/dev/full");
        EXPECT_EQ(run.exitCode, 3) << run.err;
        EXPECT_NE(run.err.find("vestrel-cli: cannot write to standard output"), std::string::npos)
            << run.err;
    }
}

// Concurrent changes of one list take turns: none is lost, every run says it succeeded.
TEST_F(CliTest, ConcurrentEditsOfAListLoseNothing) {
    // Sixteen rounds start two programs each, one per list, so up to 32 run at once and each list
    // has sixteen writers competing for it.
    constexpr int kWriters = 16;
    std::vector<std::unique_ptr<ChildProcess>> children;
    for (int i = 0; i < kWriters; ++i) {
        children.push_back(std::make_unique<ChildProcess>(
            cli, std::vector<std::string>{"exclude", "add", "entry" + std::to_string(i)}));
        // The import file has to be complete before the program that reads it is started, and each
        // has a name of its own so that no two children share one.
        WriteLines(folder.File("import" + std::to_string(i) + ".vsri"),
                   {"Imported" + std::to_string(i) + "," + server.Url("/a") + "?q=,@"});
        children.push_back(std::make_unique<ChildProcess>(
            cli, std::vector<std::string>{"-q", "engines", "import",
                                          folder.File("import" + std::to_string(i) + ".vsri")}));
    }
    // Every child is waited for before the lists are read. Reading sooner could miss changes that
    // are still under way.
    for (const auto& child : children) {
        EXPECT_EQ(child->Wait().exitCode, 0);
    }
    // The order in which the writers get their turn is not fixed, so both sides are sorted as
    // text, where "entry10" comes before "entry2".
    std::vector<std::string> entries = ReadLines(folder.File("exclude.lst"));
    std::sort(entries.begin(), entries.end());
    std::vector<std::string> expected;
    for (int i = 0; i < kWriters; ++i) {
        expected.push_back("entry" + std::to_string(i));
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entries, expected);
    // The two engines from SetUp plus sixteen imported ones make 18 lines; a lost import would
    // leave fewer.
    EXPECT_EQ(ReadLines(folder.File("Vestrel.lst")).size(), size_t(2 + kWriters));
}

// A saved search, a list or a phrase file that is a pipe is refused at once with what it is;
// the reader never waits for a writer that will not come.
TEST_F(CliTest, APipeInsteadOfAFileIsRefusedAtOnce) {
    const std::string pipe = folder.File("pipe.vsrk");
    // Opening a pipe for reading normally blocks until someone opens it for writing, and here
    // nobody does. The programs have to notice what it is before they open it that way.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Each command reaches the pipe through a different input: a saved search for export and for
    // verify, a phrase file, and the engine, exclusion and profile lists.
    const std::vector<std::vector<std::string>> commands = {
        {"export", pipe, folder.File("out.csv")}, {"-q", "verify", pipe},
        {"-q", "search", "--phrases", pipe},      {"--engines", pipe, "engines", "list"},
        {"--exclude", pipe, "exclude", "list"},   {"profile", "list", "--profiles", pipe},
    };
    for (const std::vector<std::string>& args : commands) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        const auto start = std::chrono::steady_clock::now();
        const ProcessOutcome run = Run(args);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        EXPECT_EQ(run.exitCode, 3) << run.err;
        // The message starts with the path, so a user who named several files can tell which one
        // was refused.
        EXPECT_NE(run.err.find(pipe + " is not a file"), std::string::npos) << run.err;
    }
}

// A phrase of megabytes does not make lines of megabytes on standard error.
TEST_F(CliTest, AHugePhraseIsCutInTheReport) {
    const std::string phrase(100 * 1024, 'p');
    const std::string report = folder.File("report.json");
    const ProcessOutcome run = Run(
        {"search", "--engine", "Fast", phrase, "-o", folder.File("out.tsv"), "--report", report});
    // The server refuses an address that long: the engine failed.
    EXPECT_EQ(run.exitCode, 4) << run.err.substr(0, 200);
    EXPECT_LT(run.err.size(), 16u * 1024) << run.err.substr(0, 200);
    EXPECT_EQ(run.err.find(phrase), std::string::npos);
    // The report keeps it whole, once: the reason and the completion line are cut.
    const std::string bytes = ReadBytes(report);
    const nlohmann::json json = nlohmann::json::parse(bytes);
    EXPECT_EQ(json["outcomes"][0]["phrase"], phrase);
    EXPECT_LT(bytes.size(), phrase.size() + 4096);
    EXPECT_LT(json["outcomes"][0]["reason"].get<std::string>().size(), 1024u);
    EXPECT_LT(json["completion"].get<std::string>().size(), 1024u);
}

// Any text of any length in a message comes out cut to a few hundred bytes, never inside a
// character: a usage error, a file error, a journal's notice.
TEST_F(CliTest, LongTextsMakeShortMessages) {
    const std::string title = "\xC3\xA9" + std::string(100 * 1024, 'E');
    const std::string phrases = folder.File(std::string(200, 'n') + ".txt");
    const std::string journal = folder.File(std::string(200, 'j') + "/" + std::string(200, 'k'));
    const std::vector<std::vector<std::string>> commands = {
        {"search", "--engine", title, "cats"},
        {"search", "--phrases", phrases + std::string(3000, 'x')},
        {"search", "--engine", "Fast", "cats", "--resume", "-o", folder.File("r.tsv"), "--journal",
         journal + std::string(3000, 'y')},
    };
    for (const std::vector<std::string>& args : commands) {
        SCOPED_TRACE(args[1]);
        const ProcessOutcome run = Run(args);
        EXPECT_NE(run.err.find("vestrel-cli: "), std::string::npos) << run.err.substr(0, 200);
        for (size_t start = 0; start < run.err.size();) {
            const size_t end = std::min(run.err.find('\n', start), run.err.size());
            EXPECT_LT(end - start, 600u) << run.err.substr(start, 200);
            start = end + 1;
        }
    }
    // Cut before a character, never inside one: with none, one or two bytes before a name of
    // three-byte characters, a cut at a fixed byte falls inside one of them for two of the three.
    std::string euros;
    for (int k = 0; k < 10000; ++k) {
        euros += "\xE2\x82\xAC";
    }
    for (const std::string lead : {"", "E", "EE"}) {
        SCOPED_TRACE("lead " + lead);
        const ProcessOutcome cut = Run({"search", "--engine", lead + euros, "x"});
        EXPECT_NE(cut.err.find("\xE2\x82\xAC\xE2\x80\xA6"), std::string::npos)
            << cut.err.substr(0, 200);
        EXPECT_NO_THROW((void)nlohmann::json(cut.err).dump());
    }
}

} // namespace
} // namespace vestrel::test
