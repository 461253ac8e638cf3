/*
 * Runs a real nginx in a temporary directory and reads back what it logged. The constructor writes
 * pages, certificate and configuration, starts the process and returns only once the port accepts
 * connections. Requests parses the access log afresh on each call, and Connections counts the
 * distinct connection numbers in it.
 */
#include "support/nginx_server.h"

#include "support/loopback_port.h"
#include "support/test_ca.h"
#include "support/test_server.h"

#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace vestrel::test {
namespace {

constexpr const char* kProgram = "/usr/sbin/nginx";

} // namespace

bool NginxServer::Installed() {
    return ::access(kProgram, X_OK) == 0;
}

NginxServer::NginxServer(Scheme scheme, int links) : scheme_(scheme == Https ? "https" : "http") {
    if (!Installed()) {
        throw std::runtime_error("nginx is not installed (Debian package nginx)");
    }
    port_ = ClosedPort();
    const std::string d = dir_.Path().string();
    std::string page = "<html><body>";
    for (int k = 0; k < links; ++k) {
        // With `links` at 2 the page links to "/r0" and "/r1"; with 0 it has no links.
        page += "<a href=\"/r" + std::to_string(k) + "\">result " + std::to_string(k) + "</a>";
    }
    page += "</body></html>";
    std::ofstream(dir_.File("serp.html")) << page;
    std::ofstream(dir_.File("index.html")) << "<html><body>ok</body></html>";
    std::string listen = "listen 127.0.0.1:" + std::to_string(port_);
    std::string tls;
    // The certificate must exist before nginx starts, as its configuration names both files.
    if (scheme == Https) {
        TestCa::Trusted().Issue("127.0.0.1", dir_.File("key.pem"), dir_.File("cert.pem"));
        listen += " ssl http2";
        tls = "ssl_certificate " + dir_.File("cert.pem") + ";\nssl_certificate_key " +
              dir_.File("key.pem") + ";\n";
    }
    // The stream is a temporary, so the file is closed before nginx reads it. Running without
    // daemon or master keeps the server in the one process that ChildProcess holds. Log and
    // temporary paths all lie in the test's own directory. The three fields of the log format are
    // read back in the same order by Requests.
    std::ofstream(dir_.File("nginx.conf"))
        << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
        << "error_log " << d << "/error.log warn;\npid " << d << "/nginx.pid;\n"
        << "events { worker_connections 1024; }\n"
        << "http {\n"
        << "  log_format conn '$connection $server_protocol $request_method';\n"
        << "  access_log " << d << "/access.log conn;\n"
        << "  client_body_temp_path " << d << "/body;\n  proxy_temp_path " << d << "/proxy;\n"
        << "  fastcgi_temp_path " << d << "/fastcgi;\n  uwsgi_temp_path " << d << "/uwsgi;\n"
        << "  scgi_temp_path " << d << "/scgi;\n"
        << "  keepalive_requests 10000;\n"
        << "  default_type text/html;\n"
        << "  server {\n    " << listen << ";\n    " << tls << "    root " << d << ";\n"
        << "    location = /serp { try_files /serp.html =404; }\n"
        << "    location / { try_files /index.html =404; }\n"
        << "  }\n}\n";
    process_ = std::make_unique<ChildProcess>(
        kProgram, std::vector<std::string>{"-p", d, "-c", dir_.File("nginx.conf")});
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!LoopbackListening(port_)) {
        if (std::chrono::steady_clock::now() > giveUp) {
            // Leaving by exception still destroys the members made so far, `process_` and `dir_`
            // among them.
            throw std::runtime_error("nginx did not start listening on " + BaseUrl());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// `process_` is declared after `dir_` and so is destroyed first, before the directory it works in.
NginxServer::~NginxServer() = default;

std::string NginxServer::BaseUrl() const {
    return scheme_ + "://127.0.0.1:" + std::to_string(port_);
}

std::vector<NginxServer::Logged> NginxServer::Requests() const {
    std::vector<Logged> logged;
    std::ifstream log(dir_.File("access.log"));
    for (std::string line; std::getline(log, line);) {
        std::istringstream fields(line);
        Logged entry;
        // Splits at spaces, so no logged field may contain one.
        fields >> entry.Connection >> entry.Protocol >> entry.Method;
        logged.push_back(entry);
    }
    return logged;
}

std::size_t NginxServer::Connections() const {
    std::set<std::string> connections;
    for (const Logged& entry : Requests()) {
        // A connection that carried several requests is in the log several times; the set counts
        // it once.
        connections.insert(entry.Connection);
    }
    return connections.size();
}

} // namespace vestrel::test
