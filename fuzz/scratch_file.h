// A file for fuzz targets to write each input to: one scratch folder per process, in memory
// where the system has one, since the line-file writer syncs every write.
#pragma once

#include <cstdlib>
#include <string>
#include <unistd.h>

inline std::string ScratchFile(const std::string& name) {
    static const std::string folder = [] {
        std::string made = (::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
        made += "/vestrel-fuzz-XXXXXX";
        if (::mkdtemp(made.data()) == nullptr) {
            std::abort();
        }
        return made;
    }();
    return folder + "/" + name;
}
