// What a small run shows, step by step: status texts, progress, busy animation, message pumps.
#include "search/search_run_fixture.h"
#include "session/completion_signal.h"

#include <gtest/gtest.h>

namespace vestrel::test {
namespace {

// One call as text; the pumps inside a request (between the status that announces it and the
// next status) are the client's own and vary with timing, so they are left out.
std::vector<std::string> Shown(const std::vector<PortCall>& calls, const std::string& cacheName) {
    std::vector<std::string> out;
    bool inRequest = false;
    for (const PortCall& c : calls) {
        switch (c.kind) {
        case PortCall::Status: {
            inRequest = c.text.starts_with("Downloading ") || c.text.starts_with("Checking ");
            std::string text = c.text;
            if (const size_t at = text.find(cacheName); !cacheName.empty() && at != text.npos) {
                text.replace(at, cacheName.size(), "<cache>");
            }
            out.push_back("status " + text);
            break;
        }
        case PortCall::ProgressMax:
            out.push_back("max " + std::to_string(c.value));
            break;
        case PortCall::ProgressPosition:
            out.push_back("position " + std::to_string(c.value));
            break;
        case PortCall::Busy:
            out.push_back(c.value != 0 ? "busy" : "idle");
            break;
        case PortCall::ProcessMessages:
            if (!inRequest) {
                out.push_back("pump");
            }
            break;
        case PortCall::OpenKey:
            out.push_back("key " + c.text);
            break;
        }
    }
    return out;
}

TEST_F(SearchRunTest, ASmallRunShowsItsStepsInOrder) {
    server.Get("/serp", TestServer::Text(Page({"/a", "/b", "/A"})));
    WriteEngines({EngineLine("On", "/serp"), EngineLine("Off", "/other")});
    WriteExclusions({});
    ticked = std::vector<bool>{true, false};

    Go();
    std::string cacheName;
    for (const std::string& text : port.StatusTexts()) {
        if (text.starts_with("Finished Downloading ")) {
            cacheName = text.substr(std::string("Finished Downloading ").size());
        }
    }
    ASSERT_TRUE(cacheName.ends_with(".html")) << cacheName;
    const std::string a = server.Url("/a");
    const std::string b = server.Url("/b");
    EXPECT_EQ(Shown(port.Calls(), cacheName),
              (std::vector<std::string>{"busy",
                                        // engine line 0, ticked
                                        "max 1", "status Downloading <cache> to cache",
                                        "status Finished Downloading <cache>", "max 2",
                                        "status Checking Redirect... Item(0)", "status ",
                                        "status Adding " + a, "position 0", "pump", "busy",
                                        "status Checking Redirect... Item(1)", "status ",
                                        "status Adding " + b, "position 1", "pump", "busy",
                                        // a duplicate: probed, then nothing
                                        "status Checking Redirect... Item(2)", "status ",
                                        "position 0", "pump", "busy", "position 0",
                                        // engine line 1, not ticked
                                        "max 1", "position 0", "pump", "busy", "position 1",
                                        // end of the phrase, end of Go
                                        "position 0", "idle", "status Completed Search",
                                        "key " + CompletionKeyPath("Search Complete")}));
}

} // namespace
} // namespace vestrel::test
