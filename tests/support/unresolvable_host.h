// A host name no lookup can find, refused on this machine before any query goes out. A name
// under .invalid alone is still asked of the system's name server: off the loopback, and as
// slowly as that server answers on a loaded machine.
#pragma once

#include <string>

namespace vestrel::test {

// A label holds 63 bytes at most: the resolver refuses a longer one without asking anyone.
inline const std::string kUnresolvableHost = std::string(64, 'x') + ".invalid";

} // namespace vestrel::test
