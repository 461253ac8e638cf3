#include "cli/interrupt.h"

#include <csignal>
#include <unistd.h>

namespace vestrel {
namespace {

volatile std::sig_atomic_t presses = 0;

extern "C" void OnInterrupt(int) {
    presses = presses + 1;
    if (presses >= 2) {
        // Only async-signal-safe calls here: no flushing, no destructors.
        _exit(kInterruptedExit);
    }
}

} // namespace

void InstallInterruptHandler() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a wait in progress returns at once and the run hears the press sooner.
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
}

bool Interrupted() {
    return presses > 0;
}

} // namespace vestrel
