// What the window tests that search against the loopback server share: result pages, engine
// lines, the server's request log and delayed actions.
#pragma once

#include "support/test_server.h"
#include "window_actions.h"
#include "window_fixture.h"

#include <QAbstractButton>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace vestrel::test {

// A result page with one link per path on the test server.
inline std::string Page(const TestServer& server, const std::vector<std::string>& paths) {
    std::string page = "<html><body><ol>\n";
    for (const std::string& path : paths) {
        page += "<li><a href=\"" + server.Url(path) + "\">result</a></li>\n";
    }
    return page + "</ol></body></html>\n";
}

// An engine whose query address is `path` on the test server.
inline std::string EngineLine(const TestServer& server, const std::string& title,
                              const std::string& path) {
    return title + "," + server.Url(path) + "?q=,@";
}

// A result page at /serp with one link, /hit, that answers; a program folder whose one engine,
// "Local", asks that page, and no exclusions. The server's log starts empty.
inline void ServeOneHit(TestServer& server, const ProgramFolder& folder) {
    server.ClearRequests();
    server.Get("/serp", TestServer::Text(Page(server, {"/hit"})));
    server.Get("/hit", TestServer::Text("hit"));
    folder.WriteEngines({EngineLine(server, "Local", "/serp")});
    folder.WriteExclusions({});
}

// The request targets the server saw with this method, in order.
inline std::vector<std::string> Requested(const TestServer& server, const std::string& method) {
    std::vector<std::string> targets;
    for (const SeenRequest& request : server.Requests()) {
        if (request.method == method) {
            targets.push_back(request.target);
        }
    }
    return targets;
}

// The same, in sorted order: the result pages of one phrase's engines are asked side by side.
inline std::vector<std::string> RequestedSorted(const TestServer& server,
                                                const std::string& method) {
    std::vector<std::string> targets = Requested(server, method);
    std::sort(targets.begin(), targets.end());
    return targets;
}

// Runs `action` once the window pumps messages `delay` from now (inside the run's requests).
inline void Later(WindowUnderTest& w, std::chrono::milliseconds delay,
                  std::function<void()> action) {
    QTimer::singleShot(delay, w.window.get(), std::move(action));
}

// Runs `action` once, at the first pump (looked at every few milliseconds) at which `condition`
// holds: a click at a moment the test chooses, inside the run's requests.
inline void WhenTrue(WindowUnderTest& w, std::function<bool()> condition,
                     std::function<void()> action) {
    auto* timer = new QTimer(w.window.get());
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, condition, action] {
        if (condition()) {
            timer->stop();
            timer->deleteLater();
            action();
        }
    });
    timer->start();
}

} // namespace vestrel::test
