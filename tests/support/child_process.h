// Runs a program of the build as a child process, its standard output and error caught whole.
#pragma once

#include "support/temp_dir.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace vestrel::test {

struct ProcessOutcome {
    int exitCode = -1; // the exit status; 128 + n when signal n ended it
    std::string out;
    std::string err;
};

class ChildProcess {
public:
    // Starts `program` with `args` (without argv[0]); standard input reads nothing. Standard
    // output goes to `outputTo` when one is named (a file, /dev/full), else it is caught.
    ChildProcess(const std::string& program, const std::vector<std::string>& args,
                 const std::string& outputTo = {});
    // Ends a child still running (SIGKILL) and reaps it.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Sends SIGINT, as Ctrl-C in a terminal does.
    void Interrupt();
    // Sends the signal (SIGTERM, as `timeout` and service managers do).
    void Signal(int signal);
    // Waits for the end and returns what it wrote.
    ProcessOutcome Wait();

private:
    TempDir files_;
    pid_t pid_ = -1;
};

// Starts the program and waits for its end.
ProcessOutcome RunProcess(const std::string& program, const std::vector<std::string>& args,
                          const std::string& outputTo = {});

} // namespace vestrel::test
