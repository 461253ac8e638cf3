// Loopback ports of the tests' own servers: listening on one, and whether one listens.
#pragma once

#include <string>

namespace vestrel::test {

// A socket listening on 127.0.0.1 at a port the system chose, which `port` receives; throws
// "<who>: cannot listen on 127.0.0.1" when there is none.
int ListenOnLoopback(int backlog, int& port, const std::string& who);

// True once a connection to 127.0.0.1:port is accepted.
bool LoopbackListening(int port);

} // namespace vestrel::test
