/*
 * Answers HTTP requests on two loopback ports, one plain and one TLS, and picks the misbehaviour
 * by the request's path. The constructor prepares certificate, bomb and sockets before it starts
 * one accepting thread per port. Each accepted socket gets a handler thread running Serve, which
 * wraps it in a Connection, does the handshake, reads one request and passes it to Answer. The
 * threads share a stop flag, looked at between waits of at most kTickMs, and a mutex over the page
 * text and the handler list. The destructor sets the flag, then joins the listeners before the
 * handlers.
 */
#include "support/fault_server.h"

#include "support/compressed.h"
#include "support/loopback_port.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace vestrel::test {
namespace {

// How often a waiting thread looks whether the server stops.
constexpr int kTickMs = 50;

// The location goes in unescaped, so the CR, LF and NUL routes reach the wire byte for byte.
std::string Redirect(const std::string& location) {
    return "HTTP/1.0 302 Found\r\nLocation: " + location +
           "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

// Each line in `extra` must end with its own CRLF, because Content-Length follows directly. The
// length counts the bytes as sent, so for a gzip body it is the compressed size.
std::string Ok(const std::string& body, const std::string& extra = {}) {
    return "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n" + extra +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

} // namespace

// Url turns these names into paths and Answer compares paths with the same spellings, so a name
// changed here must change there too. The switch has no default, which lets a compiler warn about
// an enumerator without a case.
std::string FaultName(Fault fault) {
    switch (fault) {
    case Fault::ResetInHeaders:
        return "ResetInHeaders";
    case Fault::ResetInBody:
        return "ResetInBody";
    case Fault::Silence:
        return "Silence";
    case Fault::Drip:
        return "Drip";
    case Fault::EndlessChunks:
        return "EndlessChunks";
    case Fault::RedirectLoop:
        return "RedirectLoop";
    case Fault::RedirectChain:
        return "RedirectChain";
    case Fault::RedirectToFile:
        return "RedirectToFile";
    case Fault::RedirectToFtp:
        return "RedirectToFtp";
    case Fault::RedirectToScript:
        return "RedirectToScript";
    case Fault::CrInLocation:
        return "CrInLocation";
    case Fault::LfInLocation:
        return "LfInLocation";
    case Fault::NulInLocation:
        return "NulInLocation";
    case Fault::NotHttp:
        return "NotHttp";
    case Fault::Status999:
        return "Status999";
    case Fault::GzipBomb:
        return "GzipBomb";
    case Fault::HeadWithBody:
        return "HeadWithBody";
    case Fault::SelfSignedTls:
        return "SelfSignedTls";
    }
    // Reached only by a value that is none of the enumerators.
    return "Unknown";
}

const GzipBody& GzipBombBody() {
    // One gzip member of 1 MB of zeros, repeated: a gzip file may hold many members, and one
    // small compression keeps the test quick however large the bomb.
    static const GzipBody body = [] {
        constexpr std::size_t kMember = 1u << 20;
        constexpr std::size_t kMembers = 64;
        const std::string member = Gzipped(std::string(kMember, '\0'));
        GzipBody made;
        // 1,048,576 bytes times 64 members is 67,108,864 bytes once inflated.
        made.inflated = kMember * kMembers;
        for (std::size_t i = 0; i < kMembers; ++i) {
            made.bytes += member;
        }
        return made;
    }();
    return body;
}

// The certificate of the TLS route: made by the openssl command for this server alone.
struct FaultServer::Tls {
    // Key and certificate are written into `dir`, then loaded into the context. Any failure
    // throws, so a constructed Tls has a usable context.
    explicit Tls(const TempDir& dir) {
        const std::string key = dir.File("key.pem");
        const std::string cert = dir.File("cert.pem");
        // The key has no passphrase, so loading it asks for none. The address stands in the
        // subjectAltName, so a client finds the host name right and only the issuer unknown. The
        // paths are in single quotes for the shell.
        const std::string command =
            "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2"
            " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
            key + "' -out '" + cert + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) {
            throw std::runtime_error("fault server: openssl could not make a certificate");
        }
        context.reset(SSL_CTX_new(TLS_server_method()));
        // The certificate is loaded before the key because OpenSSL then checks that the key
        // belongs to it. The chain stops at the first failure, so a null context is not used.
        if (!context ||
            SSL_CTX_use_certificate_file(context.get(), cert.c_str(), SSL_FILETYPE_PEM) != 1 ||
            SSL_CTX_use_PrivateKey_file(context.get(), key.c_str(), SSL_FILETYPE_PEM) != 1) {
            throw std::runtime_error("fault server: TLS set-up failed");
        }
    }
    struct FreeContext {
        void operator()(SSL_CTX* c) const { SSL_CTX_free(c); }
    };
    std::unique_ptr<SSL_CTX, FreeContext> context;
};

// One accepted socket, plain or TLS, that waits in short steps so a stop is heard.
class FaultServer::Connection {
public:
    // Takes over `fd` and closes it in the destructor; `stopping` is kept by reference and must
    // outlive the object. The socket is made non-blocking so that no read, write or handshake can
    // sleep past a stop; waiting is left to poll.
    Connection(int fd, SSL_CTX* tls, const std::atomic<bool>& stopping)
        : fd_(fd), stopping_(stopping) {
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
        if (tls != nullptr) {
            ssl_.reset(SSL_new(tls));
            SSL_set_fd(ssl_.get(), fd_);
        }
    }
    ~Connection() {
        // After Reset the descriptor is -1 and there is nothing left to close. SSL_free does not
        // close a descriptor given by SSL_set_fd, so a TLS socket is closed here as well.
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    // A copy would close the same descriptor a second time, perhaps after the system has given its
    // number to another socket.
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The TLS handshake; true at once for a plain connection.
    bool Handshake() {
        if (!ssl_) {
            return true;
        }
        for (;;) {
            // On a non-blocking socket SSL_accept returns before the handshake is complete. It is
            // called again each time the socket is ready in the direction OpenSSL asked for.
            const int done = SSL_accept(ssl_.get());
            if (done == 1) {
                return true;
            }
            if (!WaitFor(SSL_get_error(ssl_.get(), done))) {
                return false;
            }
        }
    }

    // The request's header, up to its empty line; empty when the client went first.
    std::string ReadHeader() {
        std::string header;
        char buffer[4096];
        // The size is checked before each read of up to 4096 bytes, so a header without an end
        // stops at 69,631 bytes at most and is returned as it is. Bytes that arrive behind the
        // empty line stay in the string.
        while (header.find("\r\n\r\n") == std::string::npos && header.size() < 65536) {
            const int got = Read(buffer, sizeof buffer);
            // Zero is a close by the client and -1 a failure or a stop; a header read in part is
            // dropped in each case.
            if (got <= 0) {
                return {};
            }
            header.append(buffer, static_cast<std::size_t>(got));
        }
        return header;
    }

    // False when the client has gone or the server stops.
    bool Send(const std::string& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            // One write may take only part of the bytes, so the next one starts behind what has
            // been sent.
            const int wrote = Write(bytes.data() + sent, bytes.size() - sent);
            if (wrote <= 0) {
                return false;
            }
            sent += static_cast<std::size_t>(wrote);
        }
        return true;
    }

    // Ends the connection with a reset instead of an orderly close.
    void Reset() {
        // Lingering switched on with a time of zero makes close drop unsent data and send RST.
        const linger abort{1, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        ::close(fd_);
        // Keeps the destructor from closing the number again.
        fd_ = -1;
    }

private:
    struct FreeSsl {
        void operator()(SSL* s) const { SSL_free(s); }
    };

    // Waits for the socket as the last call asks; false on a real failure or a stop.
    bool WaitFor(int sslError) {
        // A plain connection comes here only from Read, so it waits for input and ignores
        // `sslError`. With TLS a read may need to write and a write may need to read, so OpenSSL's
        // answer decides the direction.
        short events = POLLIN;
        if (ssl_) {
            if (sslError == SSL_ERROR_WANT_WRITE) {
                events = POLLOUT;
            } else if (sslError != SSL_ERROR_WANT_READ) {
                // Anything but a wish to read or write, such as a closed session, cannot be cured
                // by waiting.
                return false;
            }
        }
        while (!stopping_) {
            pollfd wait{fd_, events, 0};
            const int ready = ::poll(&wait, 1, kTickMs);
            if (ready > 0) {
                // A hang-up or a socket error also counts as ready; the caller's repeated call
                // then reports it.
                return true;
            }
            // A poll of zero is a tick that ran out, and an interrupted one is harmless; both go
            // round to look at the flag again.
            if (ready < 0 && errno != EINTR) {
                return false;
            }
        }
        return false;
    }

    int Read(char* buffer, std::size_t size) {
        for (;;) {
            if (ssl_) {
                const int got = SSL_read(ssl_.get(), buffer, static_cast<int>(size));
                if (got > 0) {
                    return got;
                }
                // SSL_get_error must follow the failed call directly on this thread, since it
                // reads the thread's error queue.
                if (!WaitFor(SSL_get_error(ssl_.get(), got))) {
                    return -1;
                }
                continue;
            }
            const ssize_t got = ::recv(fd_, buffer, size, 0);
            // Zero is passed on as the client's orderly close; only negative results are looked at
            // further.
            if (got >= 0) {
                return static_cast<int>(got);
            }
            if ((errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) || !WaitFor(0)) {
                return -1;
            }
        }
    }

    int Write(const char* bytes, std::size_t size) {
        for (;;) {
            // Looked at on each pass, because an endless route whose client reads quickly may
            // never have to wait and would otherwise miss the stop.
            if (stopping_) {
                return -1;
            }
            if (ssl_) {
                // After an unfinished SSL_write OpenSSL wants the same buffer and length again.
                // The loop repeats the call with both unchanged.
                const int wrote = SSL_write(ssl_.get(), bytes, static_cast<int>(size));
                if (wrote > 0) {
                    return wrote;
                }
                if (!WaitFor(SSL_get_error(ssl_.get(), wrote))) {
                    return -1;
                }
                continue;
            }
            // MSG_NOSIGNAL makes a write to a closed connection fail with EPIPE instead of raising
            // SIGPIPE.
            const ssize_t wrote = ::send(fd_, bytes, size, MSG_NOSIGNAL);
            if (wrote >= 0) {
                return static_cast<int>(wrote);
            }
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                return -1;
            }
            // Waits one tick at most. The result does not matter, as the loop looks at the flag
            // and tries the send again in any case.
            pollfd wait{fd_, POLLOUT, 0};
            ::poll(&wait, 1, kTickMs);
        }
    }

    // Owned; -1 once Reset has closed it.
    int fd_;
    const std::atomic<bool>& stopping_;
    // Null for a plain connection, which is how the methods tell the two kinds apart.
    std::unique_ptr<SSL, FreeSsl> ssl_;
};

// The directory `files_` is declared before `tls_` and so exists when the certificate is written
// into it.
FaultServer::FaultServer() : tls_(std::make_unique<Tls>(files_)) {
    GzipBombBody(); // made now, not while a client waits for its answer
    plainFd_ = ListenOnLoopback(64, plainPort_, "fault server");
    // The destructor does not run for a constructor that throws, so the first socket is closed by
    // hand when the second cannot be opened.
    try {
        tlsFd_ = ListenOnLoopback(64, tlsPort_, "fault server");
    } catch (...) {
        ::close(plainFd_);
        throw;
    }
    // The threads start last, when both sockets and the TLS context they use are in place.
    listeners_.emplace_back([this] { Listen(plainFd_, false); });
    listeners_.emplace_back([this] { Listen(tlsFd_, true); });
}

FaultServer::~FaultServer() {
    // Set before any join, since the threads leave their loops only when they see it.
    stopping_ = true;
    for (std::thread& listener : listeners_) {
        listener.join();
    }
    // No handler is added once the listeners are gone.
    for (std::thread& handler : handlers_) {
        // The mutex is not held here: a handler may need it to read the page, and joining that
        // handler under the lock would never return.
        handler.join();
    }
    ::close(plainFd_);
    ::close(tlsFd_);
}

// `path` is appended as it is and must begin with a slash.
std::string FaultServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(plainPort_) + path;
}

void FaultServer::SetPage(std::string html) {
    // Answer copies the page under the same lock, so a request gets the old text or the new one
    // whole.
    const std::lock_guard lock(mutex_);
    page_ = std::move(html);
}

std::string FaultServer::Url(Fault fault) const {
    if (fault == Fault::SelfSignedTls) {
        return "https://127.0.0.1:" + std::to_string(tlsPort_) + "/tls";
    }
    // Fault::Drip becomes "/Drip", the spelling Answer looks for.
    return Url("/" + FaultName(fault));
}

void FaultServer::Listen(int listenFd, bool tls) {
    while (!stopping_) {
        pollfd wait{listenFd, POLLIN, 0};
        // A timeout and a failed poll both go back to the flag.
        if (::poll(&wait, 1, kTickMs) <= 0) {
            continue;
        }
        const int fd = ::accept(listenFd, nullptr, nullptr);
        if (fd < 0) {
            continue;
        }
        // Counted before the handler starts, so a connection counts even if it never sends a
        // request.
        ++accepted_;
        const std::lock_guard lock(mutex_);
        // The handler receives the descriptor by value and its Connection closes it. Finished
        // threads stay in the list until the destructor joins them.
        handlers_.emplace_back([this, fd, tls] { Serve(fd, tls); });
    }
}

bool FaultServer::Pause(int milliseconds) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!stopping_ && std::chrono::steady_clock::now() < until) {
        // Pause(1000) sleeps in steps of 50 ms, so a stop is noticed after about one step; a pause
        // shorter than a tick sleeps only its own length.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(milliseconds, kTickMs)));
    }
    return !stopping_;
}

void FaultServer::Serve(int fd, bool tls) {
    // A TLS write to a client that has gone must fail, not end the test program with SIGPIPE:
    // blocked here, the signal stays with this thread and the write reports EPIPE.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    // Owns the socket from here on, so each return below closes it.
    Connection connection(fd, tls ? tls_->context.get() : nullptr, stopping_);
    if (!connection.Handshake()) {
        return;
    }
    const std::string header = connection.ReadHeader();
    const std::size_t methodEnd = header.find(' ');
    // An empty header, from a client that left early, has no space and ends here without an
    // answer.
    if (methodEnd == std::string::npos) {
        return;
    }
    const std::size_t pathEnd = header.find(' ', methodEnd + 1);
    // For "GET /Drip?x=1 HTTP/1.0" the spaces are at 3 and 13, which gives the 9 characters
    // "/Drip?x=1"; the next line cuts the query and leaves "/Drip".
    std::string path = header.substr(methodEnd + 1, pathEnd - methodEnd - 1);
    path = path.substr(0, path.find('?'));
    Answer(connection, header.substr(0, methodEnd), path);
}

void FaultServer::Answer(Connection& c, const std::string& method, const std::string& path) {
    const bool head = method == "HEAD";
    // For HEAD the last `bodySize` bytes are cut off, so the headers, Content-Length included,
    // stay those of the GET.
    const auto body = [head](const std::string& answer, std::size_t bodySize) {
        return head ? answer.substr(0, answer.size() - bodySize) : answer;
    };
    if (path == "/page") {
        std::string page;
        {
            // Only the copy is made under the lock. Sending under it would let a slow client hold
            // up SetPage and the accepting of connections.
            const std::lock_guard lock(mutex_);
            page = page_;
        }
        c.Send(body(Ok(page), page.size()));
        return;
    }
    if (path == "/landing" || path == "/good.html" || path == "/tls") {
        const std::string page = "<html><body>landing</body></html>";
        c.Send(body(Ok(page), page.size()));
        return;
    }
    if (path.starts_with("/RedirectChain")) {
        // The bare "/RedirectChain" has no number and reads as hop 0. Hops 0 to 9,999 each
        // redirect to the next and hop 10,000 answers "end", which makes 10,000 redirects.
        const int hop = std::atoi(path.c_str() + std::string("/RedirectChain").size());
        if (hop >= kRedirectChainLength) {
            c.Send(body(Ok("end"), 3));
        } else {
            c.Send(Redirect("/RedirectChain" + std::to_string(hop + 1)));
        }
        return;
    }
    if (path == "/ResetInHeaders") {
        // Breaks off inside a header name, so the client never sees the end of the headers.
        c.Send("HTTP/1.0 200 OK\r\nContent-Ty");
        Pause(100); // the client has the bytes before the reset
        c.Reset();
    } else if (path == "/ResetInBody") {
        // Promises 100,000 bytes and sends only the start of them before the reset.
        c.Send("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: 100000\r\n\r\n" +
               std::string(head ? "" : "<html><body>the first part of a long pa"));
        Pause(100);
        c.Reset();
    } else if (path == "/Silence") {
        while (Pause(kTickMs)) {
        }
    } else if (path == "/Drip") {
        const std::string answer = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html>";
        // The index wraps round, so after the last byte the answer starts again as more body.
        // Without a Content-Length the client has no end to wait for but the close.
        for (std::size_t i = 0; Pause(1000) && c.Send(std::string(1, answer[i % answer.size()]));
             ++i) {
        }
    } else if (path == "/EndlessChunks") {
        // Chunked coding belongs to HTTP/1.1, hence the other version here. A HEAD gets the
        // headers alone.
        if (!c.Send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n"
                    "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n") ||
            head) {
            return;
        }
        // The chunk size is written in hexadecimal: 1000 is 4,096 bytes, the same as 0x1000. The
        // zero-sized chunk that would end the body is not sent.
        const std::string chunk = "1000\r\n" + std::string(0x1000, 'x') + "\r\n";
        while (c.Send(chunk)) {
        }
    } else if (path == "/RedirectLoop") {
        c.Send(Redirect("/RedirectLoop"));
    } else if (path == "/RedirectToFile") {
        c.Send(Redirect("file:///etc/passwd"));
    } else if (path == "/RedirectToFtp") {
        c.Send(Redirect("ftp://127.0.0.1/pub/file.html"));
    } else if (path == "/RedirectToScript") {
        c.Send(Redirect("javascript:alert(document.cookie)"));
    } else if (path == "/CrInLocation") {
        c.Send(Redirect("/landing\rSet-Cookie: planted=1"));
    } else if (path == "/LfInLocation") {
        c.Send(Redirect("/landing\nSet-Cookie: planted=1"));
    } else if (path == "/NulInLocation") {
        // The length is given because a plain C string would end at the NUL: 8 bytes, the NUL and
        // 10 more make 19.
        c.Send(Redirect(std::string("/landing\0/elsewhere", 19)));
    } else if (path == "/NotHttp") {
        c.Send("SSH-2.0-OpenSSH_9.2p1\r\nProtocol mismatch.\r\n");
    } else if (path == "/Status999") {
        const std::string page = "<html><body>odd</body></html>";
        // Apart from the status number the answer is well formed, with a length that matches its
        // body.
        c.Send("HTTP/1.0 999 Odd\r\nContent-Type: text/html\r\nContent-Length: " +
               std::to_string(page.size()) + "\r\n\r\n" + (head ? "" : page));
    } else if (path == "/GzipBomb") {
        const std::string& bomb = GzipBombBody().bytes;
        c.Send(body(Ok(bomb, "Content-Encoding: gzip\r\n"), bomb.size()));
    } else if (path == "/HeadWithBody") {
        // The body goes out whatever the method.
        c.Send(Ok(std::string(65536, 'h')));
    } else {
        // Any other path ends here.
        c.Send("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
    }
}

} // namespace vestrel::test
