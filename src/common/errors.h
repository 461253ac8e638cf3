// Failures of Vestrel operations: exceptions whose message is what the error box shows.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace vestrel {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file that could not be opened for reading.
class FileOpenError : public Error {
public:
    explicit FileOpenError(const std::string& path) : Error("Cannot open file " + path) {}
};

// A file that could not be created or written.
class FileCreateError : public Error {
public:
    explicit FileCreateError(const std::string& path) : Error("Cannot create file " + path) {}
};

// A file larger than its reader accepts: "The <kind> <path> is larger than <limit> MB".
class FileTooLargeError : public Error {
public:
    FileTooLargeError(const std::string& kind, const std::string& path, size_t limitMegabytes)
        : Error("The " + kind + " " + path + " is larger than " + std::to_string(limitMegabytes) +
                " MB") {}
};

} // namespace vestrel
