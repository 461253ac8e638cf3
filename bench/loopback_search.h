// The search at scale on loopback, for the benchmarks that run one: six engines serve real
// result pages of the fixtures, their links pointed at 16 loopback hosts (one in five
// redirected), every phrase's links its own.
#pragma once

#include "child_measure.h"
#include "common/line_file.h"
#include "quiet_port.h"
#include "search/harvest/harvest.h"
#include "session/session.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"
#include "support/test_server.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace vestrel::bench {

namespace fs = std::filesystem;

// One page of each of six engines, as they were captured.
inline const char* const kPages[] = {
    "360_an-jian-diao-cha-bi-lu_2019",
    "baidu_e-eeeae_2019",
    "brave_advanced-search-query_2022",
    "ecosia_barnes_2021",
    "qwant_allades_2021",
    "yahoo_bill-callahan-american-football_2021",
};
constexpr int kEngines = 6;
constexpr int kLinkHosts = 16;
constexpr int kParallel = 8;
constexpr int kPerHost = 2;

// A captured page cut at each HREF value, so that every link can be pointed elsewhere.
struct PageTemplate {
    std::vector<std::string> Pieces; // text, then a link, then text...: links between pieces
    // Each link's own address in path letters, so the rows are as long as the page's links.
    std::vector<std::string> Tails;

    std::string With(const std::function<std::string(size_t)>& link) const {
        std::string page = Pieces.front();
        for (size_t k = 1; k < Pieces.size(); ++k) {
            page += link(k - 1);
            page += Pieces[k];
        }
        return page;
    }
};

inline PageTemplate Cut(const std::string& html) {
    PageTemplate page;
    std::string lower = html;
    for (char& c : lower) {
        c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    size_t from = 0;
    for (size_t at = lower.find("href=", 0); at != std::string::npos;
         at = lower.find("href=", from)) {
        size_t start = at + 5;
        size_t end = start;
        if (start < html.size() && (html[start] == '"' || html[start] == '\'')) {
            const char quote = html[start++];
            end = html.find(quote, start);
        } else {
            end = html.find_first_of(" \t\r\n>", start);
        }
        if (end == std::string::npos) {
            break;
        }
        page.Pieces.push_back(html.substr(from, start - from));
        std::string tail = html.substr(start, std::min<size_t>(end - start, 200));
        for (char& c : tail) {
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '/' && c != '-') {
                c = '_';
            }
        }
        page.Tails.push_back(std::move(tail));
        from = end;
    }
    page.Pieces.push_back(html.substr(from));
    return page;
}

// The servers of the run and the folder of its program.
struct Loopback {
    Loopback() {
        for (int h = 0; h < kLinkHosts; ++h) {
            hosts.push_back(std::make_unique<test::TestServer>(test::TestServer::Http,
                                                               "127.0.2." + std::to_string(h + 1)));
            test::TestServer& host = *hosts.back();
            host.KeepRequests(false);
            host.Otherwise([](const httplib::Request& request, httplib::Response& response) {
                // One link in five moves elsewhere on the same host.
                if (request.path.rfind("/r/", 0) == 0 && request.path.back() % 5 == 0) {
                    response.status = 302;
                    response.set_header("Location", "/m" + request.path);
                    return;
                }
                response.set_content("<html><body>a result</body></html>", "text/html");
            });
        }
        std::vector<std::string> lines;
        for (int e = 0; e < kEngines; ++e) {
            templates.push_back(Cut(test::ReadBytes(std::string(VESTREL_TEST_DATA_DIR) +
                                                    "/serp-dev/" + kPages[e] + ".html")));
            engines.push_back(std::make_unique<test::TestServer>(
                test::TestServer::Http, "127.0.1." + std::to_string(e + 1)));
            test::TestServer& engine = *engines.back();
            engine.KeepRequests(false);
            engine.Get(
                "/search", [this, e](const httplib::Request& request, httplib::Response& response) {
                    response.set_content(PageFor(e, request.get_param_value("q")), "text/html");
                });
            lines.push_back("E" + std::to_string(e) + "," + engine.Url("/search") + "?q=,@");
        }
        WriteLines(dir.File("Vestrel.lst"), lines);
        WriteLines(dir.File("exclude.lst"), {});
        fs::create_directories(dir.File("cache"));
    }

    std::string LinkFor(int engine, const std::string& phrase, size_t k) const {
        const test::TestServer& host = *hosts[(size_t(engine) * 7 + k) % kLinkHosts];
        return host.Url("/r/" + phrase + "/" + std::to_string(engine) + "/" +
                        templates[size_t(engine)].Tails[k] + "/" + std::to_string(k));
    }
    std::string PageFor(int engine, const std::string& phrase) const {
        return templates[size_t(engine)].With([&](size_t k) { return LinkFor(engine, phrase, k); });
    }
    std::string QueryFor(int engine, const std::string& phrase) const {
        return engines[size_t(engine)]->Url("/search?q=" + phrase);
    }

    // The rows one phrase brings: every link of the six pages is its own.
    size_t RowsPerPhrase() const {
        std::set<std::string> addresses;
        for (int e = 0; e < kEngines; ++e) {
            const LinkList links = HarvestPage(PageFor(e, "p"), engines[size_t(e)]->BaseUrl());
            for (size_t k = 0; k < links.size(); ++k) {
                addresses.insert(std::string(links[k]));
            }
        }
        return addresses.size();
    }

    test::TempDir dir;
    std::vector<std::unique_ptr<test::TestServer>> engines;
    std::vector<std::unique_ptr<test::TestServer>> hosts;
    std::vector<PageTemplate> templates;
};

inline Loopback& Servers() {
    static Loopback servers;
    return servers;
}

inline double CpuSeconds(int who) {
    rusage usage{};
    ::getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

inline std::vector<std::string> Phrases(size_t count) {
    std::vector<std::string> phrases;
    for (size_t p = 0; p < count; ++p) {
        phrases.push_back("phrase" + std::to_string(p));
    }
    return phrases;
}

// Figures the child hands back, as "name value" pairs.
inline std::map<std::string, double> Figures(const std::string& note) {
    std::map<std::string, double> figures;
    std::istringstream in(note);
    std::string name;
    double value = 0;
    while (in >> name >> value) {
        figures[name] = value;
    }
    return figures;
}

// A session of the program folder of the servers, asking as the measures of a whole run do.
inline std::unique_ptr<Session> LoopbackSession(Loopback& servers, QuietPort& port) {
    auto session = std::make_unique<Session>(port, port, ProgramPaths(servers.dir.File("Vestrel")));
    RunSettings settings;
    settings.ParallelRequests = kParallel;
    settings.PerHost = kPerHost;
    settings.EnginePause = std::chrono::milliseconds(0);
    session->Apply(settings);
    return session;
}

// The peak of resident memory since the last reset, in MB.
inline double PeakMb() {
    return StatusMegabytes("VmHWM");
}

} // namespace vestrel::bench
