// A session on a temporary program folder and a loopback server, for the checking passes.
#pragma once

#include "common/program_paths.h"
#include "common/result_row.h"
#include "session/session.h"
#include "support/one_at_a_time.h"
#include "support/recording_port.h"
#include "support/temp_dir.h"
#include "support/test_server.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace vestrel::test {

class CheckingFixture {
public:
    CheckingFixture() : paths(dir.File("Vestrel")) {
        std::ofstream(paths.ExclusionPath(), std::ios::binary) << "excluded.example\r\n";
        session = std::make_unique<Session>(port, port, paths);
        // One row at a time unless a test asks for more.
        session->Apply(OneAtATime());
    }

    void AddRow(const std::string& url, const std::string& status = kStatusPending,
                int image = kImagePending) {
        session->Rows().Append(ResultRow{"Engine", "phrase", url, status, image});
    }

    std::vector<std::string> Urls() const {
        std::vector<std::string> out;
        for (const ResultRow& row : session->Rows().Rows()) {
            out.push_back(row.Url);
        }
        return out;
    }

    // Runs `action` on the first pump after the server has seen a request for `path`: a moment
    // inside that request, as a click while it waits.
    void OnPumpOnceRequested(const std::string& path, RecordingPort::Action action) {
        port.When(
            [this, path](const PortCall& c) {
                if (c.kind != PortCall::ProcessMessages) {
                    return false;
                }
                const std::vector<std::string> seen = server.RequestedPaths();
                return std::find(seen.begin(), seen.end(), path) != seen.end();
            },
            std::move(action));
    }

    // An address on a port nothing listens on.
    static std::string RefusedUrl(const std::string& path) {
        return "http://127.0.0.1:" + std::to_string(ClosedPort()) + path;
    }

    TempDir dir;
    TestServer server;
    RecordingPort port;
    ProgramPaths paths;
    std::unique_ptr<Session> session;
};

} // namespace vestrel::test
