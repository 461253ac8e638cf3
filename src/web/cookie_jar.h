// The cookies one engine sets, through one proxy, during a run: a jar that only the requests to
// that engine carry (never another engine's, never a link check's). The cookies are lent to a
// request's handle as it starts and taken back, with what the answers set, as its hop ends.
#pragma once

#include <string>
#include <vector>

namespace vestrel {

class CookieJar {
public:
    // The cookies held, one line each in the Netscape cookie file format.
    const std::vector<std::string>& Lines() const { return lines_; }
    // What a request's handle held when its hop ended: the jar's cookies and the new ones.
    void Replace(std::vector<std::string> lines) { lines_ = std::move(lines); }

private:
    std::vector<std::string> lines_;
};

} // namespace vestrel
