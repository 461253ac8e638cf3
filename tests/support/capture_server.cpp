/*
 * Runs the scripted server on one background thread that polls a wake pipe, the listening socket
 * and the open connections. The constructor opens the pipe and the socket before it starts the
 * thread; the destructor writes to the pipe, joins the thread and only then closes those
 * descriptors. Serve passes readable connections to Receive, which gathers a header, logs it and
 * replies. The test's thread reads the two logs, so both sides lock the mutex; the connections
 * live in Serve alone and need no lock.
 */
#include "support/capture_server.h"

#include "support/loopback_port.h"

#include <algorithm>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace vestrel::test {

struct CaptureServer::Connection {
    int fd = -1;
    int number = 0;
    std::string pending; // bytes of a request whose header has not ended yet
    bool silent = false; // held open without ever answering
};

CaptureServer::CaptureServer(std::string reply)
    : CaptureServer(std::vector<Reply>{Reply(std::move(reply))}) {}

CaptureServer::CaptureServer(std::vector<Reply> replies, AfterReply after)
    : replies_(std::move(replies)), after_(after) {
    // Receive picks a reply with size() - 1, which would wrap around on an empty list; a single
    // empty reply makes such a server silent instead.
    if (replies_.empty()) {
        replies_.emplace_back("");
    }
    int wake[2];
    if (::pipe(wake) != 0) {
        throw std::runtime_error("capture server: no pipe");
    }
    wakeRead_ = wake[0];
    wakeWrite_ = wake[1];
    listenFd_ = ListenOnLoopback(8, port_, "capture server");
    // Started last, because Serve reads the descriptors set above.
    thread_ = std::thread([this] { Serve(); });
}

CaptureServer::~CaptureServer() {
    const char stop = 'x';
    // The byte's value is not looked at: its arrival alone ends the poll, which otherwise waits
    // without a timeout.
    [[maybe_unused]] const auto written = ::write(wakeWrite_, &stop, 1);
    thread_.join();
    ::close(listenFd_);
    ::close(wakeRead_);
    ::close(wakeWrite_);
}

std::string CaptureServer::BaseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

std::vector<std::string> CaptureServer::Requests() const {
    const std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<int> CaptureServer::RequestConnections() const {
    const std::lock_guard lock(mutex_);
    return requestConnections_;
}

namespace {

bool Send(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error return; a SIGPIPE would end the test program.
        const ssize_t wrote = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (wrote <= 0) {
            return false;
        }
        sent += static_cast<size_t>(wrote);
    }
    return true;
}

} // namespace

bool CaptureServer::Receive(Connection& connection) {
    char buffer[4096];
    const ssize_t got = ::read(connection.fd, buffer, sizeof buffer);
    if (got <= 0) {
        return false;
    }
    // What a silent connection sends is read and dropped, or poll would report it again at once.
    if (connection.silent) {
        return true;
    }
    connection.pending.append(buffer, static_cast<size_t>(got));
    // Searched in all the bytes so far, since the empty line may be split between two reads.
    const size_t end = connection.pending.find("\r\n\r\n");
    if (end == std::string::npos) {
        return true;
    }
    Reply reply("");
    {
        const std::lock_guard lock(mutex_);
        // Taken before the push, so the size is this request's own index: with two replies,
        // requests 0, 1 and 2 get replies 0, 1 and 1.
        reply = replies_[std::min(requests_.size(), replies_.size() - 1)];
        requests_.push_back(connection.pending.substr(0, end + 4));
        requestConnections_.push_back(connection.number);
    }
    connection.pending.erase(0, end + 4);
    if (reply.bytes.empty()) {
        connection.silent = true;
        return true;
    }
    if (!Send(connection.fd, reply.bytes)) {
        return false;
    }
    if (!reply.tail.empty()) {
        std::this_thread::sleep_for(reply.pause);
        // The client may have gone meanwhile; the tail is then simply lost.
        Send(connection.fd, reply.tail);
    }
    return after_ == KeepOpen;
}

void CaptureServer::Serve() {
    std::vector<Connection> connections;
    int accepted = 0;
    for (;;) {
        // The pipe and the listener hold slots 0 and 1, so connection i is at slot i + 2.
        std::vector<pollfd> waitFor = {{wakeRead_, POLLIN, 0}, {listenFd_, POLLIN, 0}};
        for (const Connection& connection : connections) {
            waitFor.push_back({connection.fd, POLLIN, 0});
        }
        if (::poll(waitFor.data(), waitFor.size(), -1) < 0 || (waitFor[0].revents & POLLIN) != 0) {
            break;
        }
        // Requests first, in the order their connections were accepted; then a new connection.
        for (size_t i = 0; i < connections.size(); ++i) {
            if ((waitFor[i + 2].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
                continue;
            }
            if (!Receive(connections[i])) {
                ::close(connections[i].fd);
                // Only marked here: erasing inside the loop would shift the later connections away
                // from their slots.
                connections[i].fd = -1;
            }
        }
        std::erase_if(connections, [](const Connection& c) { return c.fd < 0; });
        if ((waitFor[1].revents & POLLIN) != 0) {
            const int fd = ::accept(listenFd_, nullptr, nullptr);
            if (fd >= 0) {
                connections.push_back(Connection{fd, accepted++, {}, false});
            }
        }
    }
    for (const Connection& connection : connections) {
        ::close(connection.fd);
    }
}

} // namespace vestrel::test
