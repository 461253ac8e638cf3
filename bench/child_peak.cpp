// Runs a command and writes its peak resident memory in KiB and its exit status into a file: a
// process forked from a benchmark that holds its servers in memory would report that memory as
// its own peak, one forked from this small program reports only what the command holds.
// Usage: child_peak REPORT_FILE COMMAND [ARGUMENTS...]
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: child_peak REPORT_FILE COMMAND [ARGUMENTS...]\n");
        return 2;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        return 126;
    }
    if (child == 0) {
        ::execvp(argv[2], argv + 2);
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child) {
        return 126;
    }
    std::FILE* report = std::fopen(argv[1], "w");
    if (report == nullptr) {
        return 126;
    }
    std::fprintf(report, "%ld %d\n", usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    std::fclose(report);
    return 0;
}
