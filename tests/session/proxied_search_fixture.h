// The search the tests through proxies run: two engines on a loopback server (Local lists a
// redirect and a missing page, Other one page), each result verified as the search goes.
#pragma once

#include "common/line_file.h"
#include "search/harvest_fixture.h"
#include "support/test_server.h"

#include <string>
#include <vector>

namespace vestrel::test {

class ProxiedSearchFixture : public SessionFixture {
public:
    ProxiedSearchFixture() {
        server.Get("/serp", TestServer::Text("<a href=\"" + server.Url("/r") + "\">r</a>" +
                                             "<a href=\"" + server.Url("/gone") + "\">g</a>"));
        server.Get("/serp2", TestServer::Text("<a href=\"" + server.Url("/ok") + "\">o</a>"));
        server.Get("/r", TestServer::RedirectTo("/final"));
        server.Get("/final", TestServer::Text("final"));
        server.Get("/ok", TestServer::Text("ok"));
        server.Get("/gone", TestServer::Text("gone", 404));
        WriteLines(paths.EngineListPath(), {"Local," + server.Url("/serp") + "?q=,@",
                                            "Other," + server.Url("/serp2") + "?q=,@"});
        WriteLines(paths.ExclusionPath(), {});
    }

    // The rows of a search of `phrases` that verifies them.
    std::vector<ResultRow> SearchAndVerify(const std::vector<std::string>& phrases) {
        SearchRequest request;
        request.AutoVerify = true;
        session->RunSearch(phrases, request);
        return session->Rows().Rows();
    }

    TestServer server;
};

} // namespace vestrel::test
