/*
 * Starts a program with posix_spawn, its standard streams redirected, and gathers its exit code
 * and output once it ends. Caught output goes to files and not pipes, so a child that writes much
 * does not block until the parent reads. pid_ is positive only while a child is still to be
 * reaped: Wait sets it to -1, after which signals and the destructor do nothing.
 */
#include "support/child_process.h"

#include "support/file_bytes.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>

extern char** environ;

namespace vestrel::test {
namespace {

// posix_spawn's file actions, released on every path.
class FileActions {
public:
    FileActions() { posix_spawn_file_actions_init(&actions_); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    posix_spawn_file_actions_t* Get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

} // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::string& outputTo) {
    FileActions actions;
    posix_spawn_file_actions_addopen(actions.Get(), 0, "/dev/null", O_RDONLY, 0);
    const std::string output = outputTo.empty() ? files_.File("out") : outputTo;
    posix_spawn_file_actions_addopen(actions.Get(), 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(actions.Get(), 2, files_.File("err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    // argv points into the strings of `all`, so that vector must stay unchanged until the spawn
    // returns; the null pointer marks the end of the list.
    std::vector<char*> argv;
    for (std::string& arg : all) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, program.c_str(), actions.Get(), nullptr, argv.data(), environ) != 0) {
        pid_ = -1;
        throw std::runtime_error("cannot start " + program);
    }
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        // SIGKILL cannot be caught or ignored, so the wait that follows comes to an end.
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

void ChildProcess::Interrupt() {
    Signal(SIGINT);
}

void ChildProcess::Signal(int signal) {
    if (pid_ > 0) {
        kill(pid_, signal);
    }
}

ProcessOutcome ChildProcess::Wait() {
    ProcessOutcome outcome;
    int status = 0;
    // A signal handled by the parent can interrupt the wait, which is then simply repeated.
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    // An exit with 3 gives 3; an end by SIGKILL (9) gives 137.
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    outcome.out = ReadBytes(files_.File("out"));
    outcome.err = ReadBytes(files_.File("err"));
    return outcome;
}

ProcessOutcome RunProcess(const std::string& program, const std::vector<std::string>& args,
                          const std::string& outputTo) {
    ChildProcess child(program, args, outputTo);
    return child.Wait();
}

} // namespace vestrel::test
