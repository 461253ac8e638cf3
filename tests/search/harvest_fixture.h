// A session on a temporary program folder, for tests of the harvest and the search run.
#pragma once

#include "common/line_file.h"
#include "search/harvest/harvest.h"
#include "session/session.h"
#include "support/one_at_a_time.h"
#include "support/recording_port.h"
#include "support/temp_dir.h"

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace vestrel::test {

// The entries of a page's link list as texts.
inline std::vector<std::string> Texts(const LinkList& links) {
    std::vector<std::string> texts;
    for (size_t n = 0; n < links.size(); ++n) {
        texts.emplace_back(links[n]);
    }
    return texts;
}

class SessionFixture {
public:
    SessionFixture()
        : paths(dir.File("Vestrel")), session(std::make_unique<Session>(port, port, paths)) {
        session->Apply(OneAtATime());
    }

    // Writes a file of the program folder byte for byte.
    std::string WriteFile(const std::string& name, const std::string& bytes) const {
        const std::string path = dir.File(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    TempDir dir;
    RecordingPort port;
    ProgramPaths paths;
    std::unique_ptr<Session> session;
};

} // namespace vestrel::test
