// Searches in the browser request style on loopback: the rows of the classic style at 1 and 16
// in flight, each engine's cookies going back to it alone (never to another engine, never with a
// link check), a consent wall that sets a cookie giving the engine's results, a consent page
// that stays one being an outcome of its own, and a profile line's cookie sent to its engine.
#include "common/data_folder.h"
#include "common/line_file.h"
#include "engines/result_profiles.h"
#include "search/harvest_fixture.h"
#include "support/test_server.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace vestrel::test {
namespace {

std::string Links(const TestServer& server, const std::vector<std::string>& paths) {
    std::string page = "<html><body>";
    for (const std::string& path : paths) {
        page += "<a href=\"" + server.Url(path) + "\">r</a>";
    }
    return page + "</body></html>";
}

class BrowserStyleSessionTest : public ::testing::Test, public SessionFixture {
protected:
    BrowserStyleSessionTest() { WriteLines(paths.ExclusionPath(), {}); }

    void Use(RequestStyle style, int parallel = 1) {
        RunSettings settings = session->Settings();
        settings.Style = style;
        settings.ParallelRequests = parallel;
        settings.PerHost = parallel;
        session->Apply(settings);
    }
    void Search(const std::vector<std::string>& phrases, bool verify = false) {
        SearchRequest request;
        request.AutoVerify = verify;
        session->RunSearch(phrases, request);
    }
    void Engines(const std::vector<std::pair<std::string, std::string>>& engines) {
        std::vector<std::string> lines;
        for (const auto& [title, path] : engines) {
            lines.push_back(title + "," + server.Url(path) + "?q=,@");
        }
        WriteLines(paths.EngineListPath(), lines);
    }

    TestServer server;
};

TEST_F(BrowserStyleSessionTest, TheRowsAreThoseOfTheClassicStyle) {
    server.Get("/serp", TestServer::Text(Links(server, {"/r", "/gone", "/ok"})));
    server.Get("/serp2", TestServer::Text(Links(server, {"/ok", "/two"})));
    server.Get("/r", TestServer::RedirectTo("/final"));
    server.Get("/final", TestServer::Text("final"));
    server.Get("/ok", TestServer::Text("ok"));
    server.Get("/two", TestServer::Text("two"));
    server.Get("/gone", TestServer::Text("gone", 404));
    Engines({{"Local", "/serp"}, {"Other", "/serp2"}});
    for (const int parallel : {1, 16}) {
        SCOPED_TRACE(parallel);
        Use(RequestStyle::Classic, parallel);
        Search({"owl", "fox"}, true);
        const std::vector<ResultRow> classic = session->Rows().Rows();
        ASSERT_EQ(classic.size(), 4u);
        Use(RequestStyle::Browser, parallel);
        server.ClearRequests();
        Search({"owl", "fox"}, true);
        EXPECT_EQ(session->Rows().Rows(), classic);
        for (const SeenRequest& seen : server.Requests()) {
            EXPECT_EQ(seen.version, "HTTP/1.1") << seen.path;
            EXPECT_EQ(seen.Header("Pragma"), "") << seen.path;
        }
    }
}

TEST_F(BrowserStyleSessionTest, AnEnginesCookiesGoBackToItAlone) {
    // Two engines on one host: only the jar tells their cookies apart.
    server.Get("/setter", [this](const httplib::Request&, httplib::Response& response) {
        response.set_header("Set-Cookie", "session=setter-7; Path=/");
        response.set_content(Links(server, {"/l1"}), "text/html");
    });
    server.Get("/other", TestServer::Text(Links(server, {"/l2"})));
    server.Get("/l1", TestServer::Text("one"));
    server.Get("/l2", TestServer::Text("two"));
    Engines({{"Setter", "/setter"}, {"Other", "/other"}});
    Use(RequestStyle::Browser, 4);
    Search({"owl", "fox", "hen"}, true);
    int setterWithCookie = 0;
    for (const SeenRequest& seen : server.Requests()) {
        const std::string cookie = seen.Header("Cookie");
        if (seen.path == "/setter") {
            setterWithCookie += cookie == "session=setter-7" ? 1 : 0;
        } else {
            EXPECT_EQ(cookie, "") << seen.method << " " << seen.path;
        }
    }
    EXPECT_EQ(setterWithCookie, 2) << "every query after the first";

    // The classic style keeps no cookie at all.
    Use(RequestStyle::Classic);
    server.ClearRequests();
    Search({"owl", "fox"});
    for (const SeenRequest& seen : server.Requests()) {
        EXPECT_EQ(seen.Header("Cookie"), "") << seen.path;
    }
}

TEST_F(BrowserStyleSessionTest, AConsentWallThatSetsACookieGivesTheResults) {
    // Without the cookie the engine sends the browser to its consent page, which sets it and
    // sends the browser back.
    server.Get("/serp", [this](const httplib::Request& request, httplib::Response& response) {
        if (request.get_header_value("Cookie").find("CONSENT=YES+") == std::string::npos) {
            response.status = 302;
            std::string target;
            for (const char c : request.target) {
                target += c == '/'   ? "%2F"
                          : c == '?' ? "%3F"
                          : c == '=' ? "%3D"
                                     : std::string(1, c);
            }
            response.set_header("Location", "/consent?continue=" + target);
            return;
        }
        response.set_content(Links(server, {"/hit"}), "text/html");
    });
    server.Get("/consent", [](const httplib::Request& request, httplib::Response& response) {
        response.status = 302;
        response.set_header("Set-Cookie", "CONSENT=YES+; Path=/");
        response.set_header("Location", request.get_param_value("continue"));
    });
    server.Get("/hit", TestServer::Text("hit"));
    Engines({{"Walled", "/serp"}});
    Use(RequestStyle::Browser);
    Search({"owl", "fox"});
    ASSERT_EQ(session->LastRun().Outcomes().size(), 2u);
    for (const EngineOutcome& outcome : session->LastRun().Outcomes()) {
        EXPECT_EQ(outcome.Verdict, EngineVerdict::Answered) << outcome.Reason;
    }
    EXPECT_EQ(session->Rows().Count(), 1u);
    // Asked once: the second phrase's query carries the cookie from the start.
    size_t walls = 0;
    for (const SeenRequest& seen : server.Requests()) {
        walls += seen.path == "/consent" ? 1 : 0;
    }
    EXPECT_EQ(walls, 1u);
}

TEST_F(BrowserStyleSessionTest, AConsentPageIsAnOutcomeOfItsOwnAndAProfileCookieGetsPastIt) {
    server.Get("/serp", [this](const httplib::Request& request, httplib::Response& response) {
        if (request.get_header_value("Cookie").find("CONSENT=YES+") == std::string::npos) {
            response.status = 302;
            response.set_header("Location", "/consent-form");
            return;
        }
        response.set_content(Links(server, {"/hit"}), "text/html");
    });
    server.Get("/consent-form",
               TestServer::Text("<html><body><form action=\"/save-consent\" method=\"post\">"
                                "<button>Accept all</button></form>"
                                "<a href=\"/privacy\">Privacy</a></body></html>"));
    server.Get("/hit", TestServer::Text("hit"));
    Engines({{"Walled", "/serp"}});
    Use(RequestStyle::Browser);
    Search({"owl"});
    ASSERT_EQ(session->LastRun().Outcomes().size(), 1u);
    const EngineOutcome& outcome = session->LastRun().Outcomes()[0];
    EXPECT_EQ(outcome.Verdict, EngineVerdict::Consent);
    EXPECT_EQ(outcome.Reason, "consent page");
    EXPECT_EQ(VerdictWords(outcome.Verdict), "consent page");
    EXPECT_TRUE(session->Rows().Empty()) << "a consent page lists nothing";
    EXPECT_EQ(port.StatusText(), "Completed Search - 1 of 1 engine failed: Walled (consent page)");

    WriteLines(ProfilesPath(paths.EngineListPath()), {"Walled, ; cookie CONSENT=YES+"});
    Search({"owl"});
    EXPECT_EQ(session->LastRun().Outcomes()[0].Verdict, EngineVerdict::Answered);
    EXPECT_EQ(session->Rows().Count(), 1u);
    EXPECT_EQ(server.Requests().back().Header("Cookie"), "");
    EXPECT_EQ(server.Requests().back().path, "/hit") << "no cookie with a link check";
}

TEST_F(BrowserStyleSessionTest, KeptCookiesGoOnToTheNextRunOnlyWhenAsked) {
    server.Get("/setter", [this](const httplib::Request&, httplib::Response& response) {
        response.set_header("Set-Cookie", "session=setter-7; Path=/; Max-Age=3600");
        response.set_content(Links(server, {"/l1"}), "text/html");
    });
    server.Get("/l1", TestServer::Text("one"));
    Engines({{"Setter", "/setter"}});
    const std::string file = UserDataFolder() + "/" + kKeptCookiesFile;
    std::filesystem::remove(file);
    const auto firstQueryCookie = [&](bool keep) {
        Session fresh(port, port, paths);
        RunSettings settings = session->Settings();
        settings.Style = RequestStyle::Browser;
        settings.KeepCookies = keep;
        fresh.Apply(settings);
        server.ClearRequests();
        SearchRequest request;
        fresh.RunSearch({"owl"}, request);
        return server.Requests().front().Header("Cookie");
    };
    EXPECT_EQ(firstQueryCookie(false), "");
    EXPECT_FALSE(std::filesystem::exists(file)) << "not kept unless asked";
    EXPECT_EQ(firstQueryCookie(true), "");
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(firstQueryCookie(true), "session=setter-7") << "the next run goes on with it";
    EXPECT_EQ(firstQueryCookie(false), "") << "a run that does not keep them starts empty";
    std::filesystem::remove(file);
}

} // namespace
} // namespace vestrel::test
