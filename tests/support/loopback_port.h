// Whether a server of the tests' own has begun listening on a loopback port.
#pragma once

namespace vestrel::test {

// True once a connection to 127.0.0.1:port is accepted.
bool LoopbackListening(int port);

} // namespace vestrel::test
