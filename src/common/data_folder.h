// Where the lists and the cache live: beside the program when its folder is writable, else in
// the user's data folder, seeded from the lists installed beside the program.
#pragma once

#include <string>

namespace vestrel {

// The user's data folder for Vestrel: $XDG_DATA_HOME/Vestrel, or ~/.local/share/Vestrel when
// XDG_DATA_HOME is unset or not an absolute path. Empty when neither can be named.
std::string UserDataFolder();

// Empty when the program folder is writable (the lists stay beside the program). Otherwise the
// user's data folder, made with its cache folder, and given a copy of each list installed beside
// the program that it does not hold yet: the user's own edited lists are never replaced.
// A data folder that cannot be made is returned all the same; the first file operation in it
// then fails with the usual message.
std::string ChooseDataFolder(const std::string& programFile);

} // namespace vestrel
