// A whole search run on a temporary program folder against the loopback server.
#pragma once

#include "common/line_file.h"
#include "search/harvest_fixture.h"
#include "support/test_server.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace vestrel::test {

class SearchRunTest : public ::testing::Test, public SessionFixture {
protected:
    // An engine line whose result page is `path` on the local server.
    std::string EngineLine(const std::string& title, const std::string& path,
                           const std::string& afterTerm = "@") const {
        return title + "," + server.Url(path) + "?q=," + afterTerm;
    }
    void WriteEngines(const std::vector<std::string>& lines) const {
        WriteLines(paths.EngineListPath(), lines);
    }
    void WriteExclusions(const std::vector<std::string>& lines) const {
        WriteLines(paths.ExclusionPath(), lines);
    }
    // A result page holding one "A" tag per value, each value written as given.
    static std::string Page(const std::vector<std::string>& hrefs) {
        std::string page = "<html><body><ol>\n";
        for (const std::string& href : hrefs) {
            page += "<li><a href=" + href + ">result</a></li>\n";
        }
        return page + "</ol></body></html>\n";
    }
    std::string Quoted(const std::string& path) const { return "\"" + server.Url(path) + "\""; }

    std::string Go(const std::string& keywords = "fox") {
        SearchRequest request;
        request.Keywords = keywords;
        request.Ticked = ticked;
        return session->RunSearch(request);
    }

    std::vector<std::string> RowUrls() const {
        std::vector<std::string> urls;
        for (const ResultRow& row : session->Rows().Rows()) {
            urls.push_back(row.Url);
        }
        return urls;
    }
    std::vector<std::string> Urls(const std::vector<std::string>& paths_) const {
        std::vector<std::string> urls;
        for (const std::string& path : paths_) {
            urls.push_back(server.Url(path));
        }
        return urls;
    }
    // The paths the server saw requested with `method`, in order.
    std::vector<std::string> Requested(const std::string& method) const {
        std::vector<std::string> seen;
        for (const SeenRequest& request : server.Requests()) {
            if (request.method == method) {
                seen.push_back(request.path);
            }
        }
        return seen;
    }
    size_t CacheFileCount() const {
        const std::filesystem::path cache = paths.CacheFolder();
        if (!std::filesystem::exists(cache)) {
            return 0;
        }
        return size_t(std::distance(std::filesystem::directory_iterator(cache),
                                    std::filesystem::directory_iterator()));
    }
    bool Completed() const { return port.StatusText() == "Completed Search"; }

    TestServer server;
    // The picker's ticks for Go; without them every engine is ticked.
    std::optional<std::vector<bool>> ticked;
};

} // namespace vestrel::test
